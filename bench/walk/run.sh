#!/usr/bin/env bash
# The walk benchmark in one command: builds zozevor-find, installs vsftpd and rclone if missing,
# then times full walks on vsftpd and pyftpdlib: a large tree on plain loopback, a 500-folder
# tree with 10 ms and with 50 ms of added delay each way, and watches memory on an endless
# listing.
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
        --size medium --rtt-ms 20 --tls
    # One walk of rclone --checkers 1 takes minutes at this distance: it is timed once.
    "$netdelay" run 50 -- /usr/bin/python3 bench/walk/walk_bench.py --find "$find_bin" \
        --size medium --rtt-ms 100 --slow-rounds 1
else
    echo "netdelay not found at $netdelay: the delayed runs are skipped"
fi
