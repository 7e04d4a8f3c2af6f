#!/usr/bin/env bash
# test-windows-midi-vm.sh: runs the Windows build on Windows' own MIDI stack inside a throwaway
# virtual machine (scripts/in-vm.sh): the .exe under Wine without virtual ports, whose ALSA MIDI
# driver offers the machine's sequencer ports as Windows MIDI devices, against the virtual
# amplifier on the sequencer (tests/wine/WindowsMidiTest.cpp). Uses what scripts/test-windows.sh
# left: the .exe in build-windows/bin, the Release build in build/ and its Wine prefix.
set -euo pipefail
cd "$(dirname "$0")/.."

build=$PWD/build
tests=$build/bin/orvik_windows_midi_tests

for needed in "$tests" "$build/bin/orvik-go-emulator" "$PWD/build-windows/bin/orvik-go-updater.exe" "$build/wine-prefix/system.reg"; do
    if [ ! -e "$needed" ]; then
        echo "test-windows-midi-vm.sh: $needed is missing; run scripts/test-windows.sh first" >&2
        exit 1
    fi
done

# The prefix is shared with the machine, so no Wine server of this machine may hold it.
WINEPREFIX=$build/wine-prefix wineserver -k >/dev/null 2>&1 || true

# One Wine server for all runs (a cold start costs about 20 s under emulation); more memory than
# the ALSA stage, since Wine maps large images. The command stays on one line: the machine's
# shell does not read the quoting a line break would get.
status=0
ORVIK_REQUIRE_SEQUENCER=1 scripts/in-vm.sh --memory 1024 --share "$build" --share "$PWD/build-windows" \
    --timeout "${ORVIK_VM_TIMEOUT:-900}" \
    sh -c 'modprobe snd-seq && modprobe snd-seq-dummy && export WINEPREFIX="$1/wine-prefix" WINEDEBUG=-all && wineserver -p && "$0" --gtest_color=no; status=$?; wineserver -k; exit $status' \
    "$tests" "$build" || status=$?

case $status in
    0) ;;
    125) echo "test-windows-midi-vm.sh: FAILED: the virtual machine cannot run here (see above); the cases did not run" >&2 ;;
    124) echo "test-windows-midi-vm.sh: FAILED: the cases did not finish in time" >&2 ;;
    *) echo "test-windows-midi-vm.sh: FAILED (status $status)" >&2 ;;
esac

exit $status
