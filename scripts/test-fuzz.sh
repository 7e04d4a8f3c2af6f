#!/usr/bin/env bash
# test-fuzz.sh: builds the libFuzzer targets with clang (wire-only build in build-fuzz/) and
# runs each one for a bounded time, ORVIK_FUZZ_SECONDS (default 20) per target, starting from
# its committed seed corpus in tests/fuzz/corpus/<target>/ (standard output of the code under
# test is closed, so only the fuzzer's own report shows). The seeds are only read; what the
# fuzzer finds goes to a scratch folder. Any crash, leak or failed check fails the script.
set -euo pipefail
cd "$(dirname "$0")/.."

if ! command -v clang++ >/dev/null 2>&1; then
    echo "clang++ not found: fuzzing skipped"
    exit 0
fi

. scripts/ccache-env.sh
jobs=${ORVIK_JOBS:-$(nproc)}
seconds=${ORVIK_FUZZ_SECONDS:-20}

rm -rf build-fuzz
CC=clang CXX=clang++ scripts/configure.sh build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DORVIK_WIRE_ONLY=ON -DORVIK_BUILD_FUZZERS=ON -DORVIK_BUILD_TESTS=OFF >/dev/null
cmake --build build-fuzz -j"$jobs"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

for fuzzer in build-fuzz/bin/fuzz_*; do
    name=$(basename "$fuzzer")
    mkdir -p "$scratch/$name"
    seeds=()
    [ -d "tests/fuzz/corpus/$name" ] && seeds=("tests/fuzz/corpus/$name")
    echo "-- $name (${seconds} s)"
    # A finding is written into the scratch folder (-artifact_prefix) and fails the run; so
    # does an input that takes more than 25 s (no wait of the updater may go on for ever).
    if ! "$fuzzer" -max_total_time="$seconds" -timeout=25 -rss_limit_mb=2048 -print_final_stats=1 -close_fd_mask=1 \
            -artifact_prefix="$scratch/$name/" "$scratch/$name" "${seeds[@]}" >"$scratch/$name.log" 2>&1; then
        tail -n 40 "$scratch/$name.log"
        echo "$name failed"
        exit 1
    fi
    grep -E '^stat::number_of_executed_units|^Done' "$scratch/$name.log" | tail -n 2 || true
done
