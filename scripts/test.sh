#!/usr/bin/env bash
# Builds Zozevor and runs every test. Options:
#   --sanitize LIST   build with these sanitizers (address,undefined or thread)
#   --build-dir DIR   where to build (default build, or build-<sanitizer>)
#   --label REGEX     run only the tests whose CTest label matches
set -euo pipefail
cd "$(dirname "$0")/.."

sanitize=""
build_dir=""
label=""
while [[ $# -gt 0 ]]; do
    case "$1" in
        --sanitize) sanitize="$2"; shift 2 ;;
        --build-dir) build_dir="$2"; shift 2 ;;
        --label) label="$2"; shift 2 ;;
        *) echo "test.sh: unknown option $1" >&2; exit 2 ;;
    esac
done
[[ -n "$build_dir" ]] || build_dir="build${sanitize:+-${sanitize//,/-}}"

scripts/deps.sh build gui test

build_type=RelWithDebInfo
[[ -z "$sanitize" ]] || build_type=Debug
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE="$build_type" \
    -DZOZEVOR_SANITIZE="$sanitize" > "$build_dir.configure.log" 2>&1 ||
    { cat "$build_dir.configure.log"; exit 1; }
cmake --build "$build_dir" -j "$(nproc)"

export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:${ASAN_OPTIONS:-}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:${UBSAN_OPTIONS:-}"
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:${TSAN_OPTIONS:-}"
ctest_args=(--test-dir "$build_dir" --output-on-failure -j "$(nproc)" --timeout 600)
[[ -z "$label" ]] || ctest_args+=(-L "$label")
ctest "${ctest_args[@]}"
