#!/usr/bin/env bash
# Sets up what is missing, builds from scratch and runs the whole test suite. Two chains run side
# by side, so that one chain's compiling overlaps the other's tests, which mostly wait on the
# virtual amplifier's real delays:
#   release:    the Release build and all its tests; the console cases on the ALSA sequencer in a
#               throwaway virtual machine (with the Release binaries); the Windows build and its
#               tests under Wine; the .exe on Windows MIDI (Wine's ALSA driver) in a throwaway
#               virtual machine; the amplifier as a real USB-MIDI device (a USB gadget that the
#               machine's own USB-MIDI driver enumerates) under the console, the window and the
#               .exe, in a throwaway virtual machine; the ThreadSanitizer build and the tests
#               where threads meet.
#   sanitizers: the AddressSanitizer and UndefinedBehaviorSanitizer build and the suite again
#               (without the tests named *Slow, whose real 30-second waits the Release run keeps);
#               the fuzzers, for a bounded time, when clang is present.
# The sanitizer builds are optimised lightly and keep line tables only (see CMakeLists.txt).
# Each chain writes its log to test-logs/<chain>.log; the stage lines show while they run, and
# each whole log is printed when both chains have ended.
set -euo pipefail
cd "$(dirname "$0")"

# Every include points down the layers (app, ui, update, session, device, protocol, platform).
scripts/check-layers.sh

scripts/install-deps.sh
. scripts/ccache-env.sh

jobs=$(nproc)
export ORVIK_JOBS=$jobs
logs=$PWD/test-logs
rm -rf "$logs" && mkdir -p "$logs"

# Window tests need a display; each ctest run without one gets a virtual display of its own.
# The two chains look for a free display number from different starting points, so that they
# never race for the same one.
run_with_display() {
    if [ -n "${DISPLAY:-}" ]; then "$@"; else xvfb-run -a -n "$display_from" -s "-screen 0 1280x1024x24" "$@"; fi
}

stage() { echo "== $* ($(date +%H:%M:%S))"; }

release_chain() {
    display_from=120
    stage "Release build and tests"
    rm -rf build
    scripts/configure.sh build -DCMAKE_BUILD_TYPE=Release
    cmake --build build -j"$jobs"
    (cd build && run_with_display ctest --output-on-failure -j"$jobs")

    stage "Console cases on the ALSA sequencer, in a virtual machine (Release binaries)"
    scripts/test-alsa-vm.sh build

    stage "Windows build and tests under Wine"
    scripts/test-windows.sh

    stage "The Windows build on Windows MIDI (Wine's ALSA driver), in a virtual machine"
    scripts/test-windows-midi-vm.sh

    stage "The amplifier as a real USB-MIDI device: the console, the window and the .exe over it, in a virtual machine"
    ORVIK_REQUIRE_WINDOWS=1 scripts/test-usb-vm.sh

    stage "ThreadSanitizer build and tests"
    rm -rf build-tsan
    scripts/test-thread-sanitizer.sh build-tsan
}

sanitizer_chain() {
    display_from=140
    stage "AddressSanitizer and UndefinedBehaviorSanitizer build and tests"
    rm -rf build-sanitize
    scripts/configure.sh build-sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVIK_SANITIZE=ON
    cmake --build build-sanitize -j"$jobs"
    export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
    export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
    export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
    (cd build-sanitize && run_with_display ctest --output-on-failure -j"$jobs" -E "Slow")

    stage "Fuzzing every parser (when clang is present)"
    scripts/test-fuzz.sh
}

start=$SECONDS
(set -euo pipefail; release_chain) >"$logs/release.log" 2>&1 &
release_pid=$!
(set -euo pipefail; sanitizer_chain) >"$logs/sanitizers.log" 2>&1 &
sanitizer_pid=$!

# The stage lines of both chains as they start.
tail -q -n +1 -F "$logs/release.log" "$logs/sanitizers.log" 2>/dev/null > >(grep --line-buffered '^== ') &
progress_pid=$!

failed=()
wait "$release_pid" || failed+=(release)
wait "$sanitizer_pid" || failed+=(sanitizers)
kill "$progress_pid" 2>/dev/null || true
wait "$progress_pid" 2>/dev/null || true

for chain in release sanitizers; do
    echo
    echo "################ $chain chain: test-logs/$chain.log"
    cat "$logs/$chain.log"
done

echo
echo "== Whole run: $(( (SECONDS - start) / 60 )) min $(( (SECONDS - start) % 60 )) s"
if [ ${#failed[@]} -gt 0 ]; then
    echo "FAILED chains: ${failed[*]} (see their logs above)"
    exit 1
fi
echo "All tests passed."
