#!/usr/bin/env bash
# Builds Zozevor and starts the window. Extra arguments go to the program.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh build gui
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo > build.configure.log 2>&1 ||
    { cat build.configure.log; exit 1; }
cmake --build build -j "$(nproc)"
if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" && -z "${QT_QPA_PLATFORM:-}" ]]; then
    cat >&2 <<'TEXT'
run.sh: built, but there is no display to show the window on (neither DISPLAY nor
WAYLAND_DISPLAY is set). Either
  - set DISPLAY (for example DISPLAY=:0 when you are logged in at the machine's screen, or
    connect with ssh -X),
  - run it under a virtual X server:  xvfb-run scripts/run.sh  (Debian package xvfb), or
  - search without a window:  build/src/cli/zozevor-find --help
TEXT
    exit 1
fi
exec build/src/app/zozevor "$@"
