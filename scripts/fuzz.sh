#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a while (default 60 s each) from its
# seed corpus in tests/fuzz/corpus/<target>. New inputs go to a scratch folder, not into the
# repository. Fails on any crash, hang (over 10 s for one input), leak or sanitizer report.
#   scripts/fuzz.sh [SECONDS_PER_TARGET]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
scripts/deps.sh build fuzz
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DZOZEVOR_FUZZ=ON > build-fuzz.configure.log 2>&1 || { cat build-fuzz.configure.log; exit 1; }
cmake --build build-fuzz -j "$(nproc)"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
status=0
for binary in build-fuzz/tests/fuzz/Fuzz*; do
    target=$(basename "$binary")
    seeds=tests/fuzz/corpus/$target
    mkdir -p "$scratch/$target"
    echo "== $target: $seconds s"
    if ! "$binary" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=4096 \
        -print_final_stats=1 -artifact_prefix="$scratch/" "$scratch/$target" \
        ${seeds:+$( [[ -d $seeds ]] && echo "$seeds")} > "$scratch/$target.log" 2>&1; then
        tail -40 "$scratch/$target.log"
        for crash in "$scratch"/crash-* "$scratch"/timeout-* "$scratch"/leak-* "$scratch"/oom-*; do
            [[ -e $crash ]] && { echo "finding: $crash"; xxd "$crash" | head -20; }
        done
        status=1
    else
        grep -E "stat::number_of_executed_units|cov:" "$scratch/$target.log" | tail -2
    fi
done
exit $status
