#!/usr/bin/env bash
# The walk benchmark in one command: builds zozevor-find, installs vsftpd, lftp and rclone if
# missing, then times a full walk on a large tree on plain loopback and on a small tree with
# 10 ms of added delay each way (20 ms round trip), and watches memory on an endless listing.
set -euo pipefail
cd "$(dirname "$0")/../.."
scripts/deps.sh build bench
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DZOZEVOR_BUILD_GUI=OFF \
    -DBUILD_TESTING=OFF > build-bench.configure.log 2>&1 || { cat build-bench.configure.log; exit 1; }
cmake --build build-bench --target zozevor-find
find_bin=$PWD/build-bench/src/cli/zozevor-find
netdelay=../shared/tools/netdelay/netdelay

/usr/bin/python3 bench/walk/walk_bench.py --find "$find_bin" --size large --endless-seconds 10 \
    --tls
if [[ -x $netdelay ]]; then
    "$netdelay" run 10 -- /usr/bin/python3 bench/walk/walk_bench.py --find "$find_bin" \
        --size small --rtt-ms 20 --tls
else
    echo "netdelay not found at $netdelay: the delayed run is skipped"
fi
