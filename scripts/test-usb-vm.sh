#!/usr/bin/env bash
# test-usb-vm.sh: runs the updater against the virtual amplifier as a real USB-MIDI device inside
# a throwaway virtual machine (scripts/in-vm.sh, readied by scripts/usb-gadget-machine.sh): the
# console cases and the window's update with the Release build (tests/usb/), then the .exe
# under Wine on Windows MIDI over the same USB amplifier (tests/wine/WindowsMidiTest.cpp, its
# USB cases). Uses what the earlier stages left: the Release build in build/, the .exe in
# build-windows/bin and the Wine prefix in build/wine-prefix. Nothing is built here. Where the
# machine cannot make USB devices this says why and fails.
set -euo pipefail
cd "$(dirname "$0")/.."

build=$PWD/build
usb_tests=$build/bin/orvik_usb_tests
windows_tests=$build/bin/orvik_windows_midi_tests

for needed in "$usb_tests" "$build/bin/orvik-go-updater" "$build/bin/orvik-go-emulator" "$build/bin/orvik-image-tool"; do
    if [ ! -x "$needed" ]; then
        echo "test-usb-vm.sh: $needed is missing; build the Release build first" >&2
        exit 1
    fi
done

with_windows=0
if [ -x "$windows_tests" ] && [ -e "$PWD/build-windows/bin/orvik-go-updater.exe" ] && [ -e "$build/wine-prefix/system.reg" ]; then
    with_windows=1
    # The prefix is shared with the machine, so no Wine server of this machine may hold it.
    WINEPREFIX=$build/wine-prefix wineserver -k >/dev/null 2>&1 || true
elif [ "${ORVIK_REQUIRE_WINDOWS:-}" = 1 ]; then
    echo "test-usb-vm.sh: the Windows build or its Wine prefix is missing; run scripts/test-windows.sh first" >&2
    exit 1
fi

# Two amplifiers can be plugged in at once. The window's cases get an X server of the machine's
# own; the command stays on one line: the machine's shell does not read the quoting a line break
# would get.
status=0
ORVIK_REQUIRE_USB_GADGET=1 scripts/in-vm.sh --memory 1024 --share "$build" --share "$PWD/build-windows" \
    --timeout "${ORVIK_VM_TIMEOUT:-1200}" \
    scripts/usb-gadget-machine.sh 2 sh -c 'xvfb-run -a -s "-screen 0 1280x1024x24" "$0" --gtest_color=no || exit $?; [ "$2" = 1 ] || exit 0; export WINEPREFIX="$1/wine-prefix" WINEDEBUG=-all ORVIK_WINDOWS_MIDI_OVER_USB=1 && wineserver -p && "$3" --gtest_color=no --gtest_filter="*Usb*"; status=$?; wineserver -k; exit $status' \
    "$usb_tests" "$build" "$with_windows" "$windows_tests" || status=$?

case $status in
    0) ;;
    125) echo "test-usb-vm.sh: FAILED: the virtual machine cannot run here or cannot make USB devices (see above); the USB cases did not run" >&2 ;;
    124) echo "test-usb-vm.sh: FAILED: the USB cases did not finish in time" >&2 ;;
    *) echo "test-usb-vm.sh: FAILED (status $status)" >&2 ;;
esac

exit $status
