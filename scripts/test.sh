#!/usr/bin/env bash
# Builds Zozevor and runs every test. Options:
#   --sanitize LIST     build with these sanitizers (address,undefined or thread)
#   --build-dir DIR     where to build (default build, build-<sanitizer> or build-<type>)
#   --build-type TYPE   CMake build type (default RelWithDebInfo, Debug with sanitizers)
#   --label REGEX       run only the tests whose CTest label matches
#   --werror            treat compiler warnings as errors, as CI does
#   --build-only        build, but run no test
set -euo pipefail
cd "$(dirname "$0")/.."

sanitize=""
build_dir=""
build_type=""
label=""
werror=OFF
run_tests=1
while [[ $# -gt 0 ]]; do
    case "$1" in
        --sanitize) sanitize="$2"; shift 2 ;;
        --build-dir) build_dir="$2"; shift 2 ;;
        --build-type) build_type="$2"; shift 2 ;;
        --label) label="$2"; shift 2 ;;
        --werror) werror=ON; shift ;;
        --build-only) run_tests=0; shift ;;
        *) echo "test.sh: unknown option $1" >&2; exit 2 ;;
    esac
done
if [[ -z "$build_type" ]]; then
    build_type=RelWithDebInfo
    [[ -z "$sanitize" ]] || build_type=Debug
elif [[ -z "$build_dir" && -z "$sanitize" ]]; then
    build_dir="build-${build_type,,}"
fi
[[ -n "$build_dir" ]] || build_dir="build${sanitize:+-${sanitize//,/-}}"

scripts/deps.sh build gui test

cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE="$build_type" \
    -DZOZEVOR_SANITIZE="$sanitize" -DZOZEVOR_WERROR="$werror" > "$build_dir.configure.log" 2>&1 ||
    { cat "$build_dir.configure.log"; exit 1; }
cmake --build "$build_dir" -j "$(nproc)"
[[ $run_tests -eq 1 ]] || exit 0

export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:${ASAN_OPTIONS:-}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:${UBSAN_OPTIONS:-}"
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:${TSAN_OPTIONS:-}"
ctest_args=(--test-dir "$build_dir" --output-on-failure -j "$(nproc)" --timeout 600)
[[ -z "$label" ]] || ctest_args+=(-L "$label")
ctest "${ctest_args[@]}"
