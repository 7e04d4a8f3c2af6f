#!/usr/bin/env bash
# test-thread-sanitizer.sh [BUILD_DIR]: builds the updater, the virtual amplifier and the tests
# with ThreadSanitizer and runs the tests where threads meet: the device object and its queues,
# the device manager, the MCU update session, the update run, the main component's states and
# closing, and the window tests (under Xvfb when there is no display). Tests whose names end in
# "Slow" (real 30-second waits) are left out. Every report fails the stage, including reports
# from the updater and emulator processes that the end-to-end tests start.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-tsan}

run_with_display() {
    if [ -n "${DISPLAY:-}" ]; then "$@"; else xvfb-run -a -s "-screen 0 1280x1024x24" "$@"; fi
}

. scripts/ccache-env.sh
scripts/configure.sh "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVIK_SANITIZE=thread >/dev/null
cmake --build "$build" -j"$(nproc)" --target orvik_wire_tests orvik_unit_tests orvik_e2e_tests orvik_ble_sample

reports="$PWD/$build/tsan-reports"
rm -rf "$reports" && mkdir -p "$reports"
# Each process writes its reports to a file of its own; an empty folder at the end means none.
export TSAN_OPTIONS="suppressions=$PWD/tests/tsan.supp log_path=$reports/report second_deadlock_stack=1 history_size=4"

# Device object and queues, sessions, Bluetooth download state, manager, update run, window.
tests='^(ReplyQueue|ReplySlots|Routing|SysexFramer|GenericDeviceSession|FirmwareUpdate|FirmwareUpdateStop'
tests+='|BluetoothDownload|BluetoothErrorEvent|DeviceManagerTest|UpdateRun|UpdateRunStop|MainComponentTest|WindowCloseAndRaceTest'
tests+='|WindowEndToEndTest|WindowCloseEndToEndTest)\.'
status=0
(cd "$build" && run_with_display ctest --output-on-failure -j"$(nproc)" -R "$tests" -E "Slow") || status=$?

if compgen -G "$reports/report*" >/dev/null; then
    echo "ThreadSanitizer reported:"
    cat "$reports"/report*
    status=1
fi

exit $status
