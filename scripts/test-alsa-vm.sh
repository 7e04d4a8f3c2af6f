#!/usr/bin/env bash
# test-alsa-vm.sh [BUILD_DIR]: runs the console end-to-end cases on the system's MIDI (the ALSA
# sequencer) inside a throwaway virtual machine (scripts/in-vm.sh), with the binaries of an
# existing build (default: build). Nothing is built here. Where the machine cannot run, this
# says so and fails: ./test.sh installs QEMU, the kernel and busybox itself.
set -euo pipefail
cd "$(dirname "$0")/.."

build=$(cd "${1:-build}" && pwd)
tests=$build/bin/orvik_alsa_tests

for binary in "$tests" "$build/bin/orvik-go-updater" "$build/bin/orvik-go-emulator" "$build/bin/orvik-image-tool"; do
    if [ ! -x "$binary" ]; then
        echo "test-alsa-vm.sh: $binary is missing; build the Release build first" >&2
        exit 1
    fi
done

# The sequencer, and "Midi Through" beside the amplifier as on a desktop machine.
status=0
ORVIK_REQUIRE_SEQUENCER=1 scripts/in-vm.sh --share "$build" --timeout "${ORVIK_VM_TIMEOUT:-900}" \
    sh -c 'modprobe snd-seq && modprobe snd-seq-dummy && exec "$0" --gtest_color=no' "$tests" || status=$?

case $status in
    0) ;;
    125) echo "test-alsa-vm.sh: FAILED: the virtual machine cannot run here (see above); the ALSA cases did not run" >&2 ;;
    124) echo "test-alsa-vm.sh: FAILED: the ALSA cases did not finish in time" >&2 ;;
    *) echo "test-alsa-vm.sh: FAILED (status $status)" >&2 ;;
esac

exit $status
