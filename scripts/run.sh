#!/usr/bin/env bash
# Builds Zozevor and starts the window. Extra arguments go to the program.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh build gui
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo > build.configure.log 2>&1 ||
    { cat build.configure.log; exit 1; }
cmake --build build -j "$(nproc)"
if [[ -x build/src/app/zozevor ]]; then
    exec build/src/app/zozevor "$@"
fi
echo "Built everything; the window (zozevor) does not exist yet. zozevor-find, if built, is in build/src/cli/."
