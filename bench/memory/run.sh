#!/usr/bin/env bash
# The memory benchmark in one command: builds zozevor-find (Release), installs vsftpd if missing,
# then measures its peak resident memory for 60 s each against servers that would make it hold
# ever more (a million subfolders per listing, long names, new unique ids without end, --sort on
# an endless listing) and on an honest large tree. Options go to memory_bench.py, for example
# --seconds 20 or --cases wide-dirs,honest-tree. The honest tree needs root (vsftpd chroots).
set -euo pipefail
cd "$(dirname "$0")/../.."
scripts/deps.sh build bench
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DZOZEVOR_BUILD_GUI=OFF \
    -DBUILD_TESTING=OFF > build-bench.configure.log 2>&1 || { cat build-bench.configure.log; exit 1; }
cmake --build build-bench --target zozevor-find
exec /usr/bin/python3 bench/memory/memory_bench.py \
    --find "$PWD/build-bench/src/cli/zozevor-find" "$@"
