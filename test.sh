#!/usr/bin/env bash
# Sets up what is missing, builds from scratch and runs the whole test suite through ctest:
# once in a Release build, once with AddressSanitizer and UndefinedBehaviorSanitizer, the
# threaded parts once more with ThreadSanitizer, then the fuzzers for a bounded time when clang
# is present.
set -euo pipefail
cd "$(dirname "$0")"

scripts/install-deps.sh
. scripts/ccache-env.sh

jobs=$(nproc)
# Window tests need a display; a virtual one is started when there is none.
run_with_display() {
    if [ -n "${DISPLAY:-}" ]; then "$@"; else xvfb-run -a -s "-screen 0 1280x1024x24" "$@"; fi
}

echo "== Release build and tests"
rm -rf build
scripts/configure.sh build -DCMAKE_BUILD_TYPE=Release
cmake --build build -j"$jobs"
(cd build && run_with_display ctest --output-on-failure -j"$jobs")

echo "== Sanitizer build and tests"
rm -rf build-sanitize
scripts/configure.sh build-sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVIK_SANITIZE=ON
cmake --build build-sanitize -j"$jobs"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# Tests whose names end in "Slow" take the real 30-second waits; once, in the Release run, is enough.
(cd build-sanitize && run_with_display ctest --output-on-failure -j"$jobs" -E "Slow")

echo "== ThreadSanitizer build and tests"
rm -rf build-tsan
scripts/test-thread-sanitizer.sh build-tsan

if command -v clang++ >/dev/null 2>&1; then
    echo "== Fuzzing the receive path"
    rm -rf build-fuzz
    CC=clang CXX=clang++ scripts/configure.sh build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DORVIK_WIRE_ONLY=ON -DORVIK_BUILD_FUZZERS=ON -DORVIK_BUILD_TESTS=OFF
    cmake --build build-fuzz -j"$jobs"
    for fuzzer in build-fuzz/bin/fuzz_*; do
        "$fuzzer" -max_total_time="${ORVIK_FUZZ_SECONDS:-30}" -rss_limit_mb=2048 -print_final_stats=1 2>&1 | tail -n 3
    done
fi

echo "All tests passed."
