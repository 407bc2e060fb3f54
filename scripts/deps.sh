#!/usr/bin/env bash
# Installs the Debian packages that the named groups need, and only those that are missing:
# apt-get update runs only when something is to be installed. Quick when all is present. As a
# normal user it installs through sudo; without sudo it names what is missing and how to
# install it, and fails.
#   scripts/deps.sh build gui test bench fuzz
set -euo pipefail

declare -A GROUP=(
    [build]="cmake ninja-build g++ pkg-config libgtest-dev libgmock-dev libssl-dev"
    [gui]="qt6-base-dev qt6-base-dev-tools libgl-dev"
    [test]="python3 python3-pyftpdlib python3-openssl openssl vsftpd uidmap desktop-file-utils appstream shared-mime-info man-db groff-base"
    [bench]="libbenchmark-dev rclone iptables python3 python3-pyftpdlib vsftpd openssl"
    [fuzz]="clang libclang-rt-14-dev"
    [shot]="xvfb xauth imagemagick"
)

wanted=()
for group in "$@"; do
    [[ -n "${GROUP[$group]+x}" ]] || { echo "deps.sh: unknown group '$group'" >&2; exit 2; }
    read -r -a packages <<< "${GROUP[$group]}"
    wanted+=("${packages[@]}")
done

missing=()
for package in "${wanted[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$package")
    fi
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

# De-duplicate, keeping order.
mapfile -t missing < <(printf '%s\n' "${missing[@]}" | awk '!seen[$0]++')
sudo_cmd=()
if [[ $(id -u) -ne 0 ]]; then
    if ! command -v sudo > /dev/null; then
        echo "deps.sh: these Debian packages are missing: ${missing[*]}" >&2
        echo "Install them as root, then run this again:" >&2
        echo "    apt-get update && apt-get install --no-install-recommends ${missing[*]}" >&2
        exit 1
    fi
    sudo_cmd=(sudo)
fi
echo "Installing missing packages: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
