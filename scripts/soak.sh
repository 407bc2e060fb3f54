#!/usr/bin/env bash
# The soak, run by hand (not in CI): ten FTP servers at once, real ones on large generated trees
# and misbehaving ones of our own, searched hundreds of times by zozevor-find and by the window
# (offscreen) with Search, Stop and Exit at random moments, and zozevor-find against protocol
# chaos, a seed of its own each run, all in the AddressSanitizer, UndefinedBehaviorSanitizer and
# LeakSanitizer build. Prints its figures at the end and exits non-zero on any failure. Needs root
# (vsftpd chroots into the trees).
#
#   scripts/soak.sh                          full length: 300 Search/Stop runs of the window,
#                                            100 of zozevor-find, 50 Exits, 200 chaos runs
#                                            (20 to 40 minutes)
#   scripts/soak.sh --runs 20 --exits 5 --chaos-runs 20
#                                            a smoke check of a few minutes
#   scripts/soak.sh --parts chaos --chaos-runs 2000
#                                            chaos only, for longer
#   scripts/soak.sh --seed N                 the same random choices again
#
# Every other option goes to tests/soak/soak.py (--help lists them).
set -euo pipefail
cd "$(dirname "$0")/.."

if [[ $(id -u) -ne 0 ]]; then
    echo "soak.sh: run as root: vsftpd chroots into the generated trees" >&2
    exit 2
fi
scripts/deps.sh build gui test bench

build_dir=build-soak
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZOZEVOR_SANITIZE=address,undefined \
    -DZOZEVOR_BUILD_GUI=ON > "$build_dir.configure.log" 2>&1 ||
    { cat "$build_dir.configure.log"; exit 1; }
cmake --build "$build_dir" -j2 --target zozevor-find window_soak

export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS="detect_leaks=1:${ASAN_OPTIONS:-}"
exec /usr/bin/python3 tests/soak/soak.py --find "$build_dir/src/cli/zozevor-find" \
    --window "$build_dir/tests/soak/window_soak" "$@"
