#!/usr/bin/env bash
# bench-windows-midi-vm.sh: the time per WriteFlash chunk of a full update (the embedded-size
# image, 2,934 chunks) on the system's MIDI inside a throwaway virtual machine, once with the
# Linux updater over the ALSA sequencer and once with the Windows .exe under Wine, whose ALSA
# driver carries Windows MIDI over the same sequencer. Both against the virtual amplifier as a
# sequencer client. Uses what scripts/test-windows.sh left (build/, its Wine prefix,
# build-windows/bin). Prints one line per link; docs/benchmark.md says what the figures mean.
set -euo pipefail
cd "$(dirname "$0")/.."

build=$PWD/build
for needed in "$build/bin/orvik-go-updater" "$build/bin/orvik-go-emulator" "$PWD/build-windows/bin/orvik-go-updater.exe" \
              "$build/wine-prefix/system.reg" "$build/resources/firmware/orvik_go_mcu_firmware.bin"; do
    [ -e "$needed" ] || { echo "bench-windows-midi-vm.sh: $needed is missing; run scripts/test-windows.sh first" >&2; exit 1; }
done
WINEPREFIX=$build/wine-prefix wineserver -k >/dev/null 2>&1 || true

# Runs inside the machine: one update per link, each line of the updater's output stamped with
# the time it arrived (bash's clock, no process per line); the chunks between "Updating: 1%" (chunk 30) and "Updating: 100%" are timed.
inner=$(mktemp "$build/bench-windows-midi-XXXXXX.sh")
trap 'rm -f "$inner"' EXIT
cat >"$inner" <<'INNER'
set -eu
build=$1
modprobe snd-seq
export WINEPREFIX=$build/wine-prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
wineserver -p
cp "$build/../build-windows/bin/orvik-go-updater.exe" /tmp/updater.exe
image=$build/resources/firmware/orvik_go_mcu_firmware.bin

measure() {
    link=$1; shift
    mkdir -p /tmp/amp
    "$build/bin/orvik-go-emulator" --alsa --same-client --dir /tmp/amp >/dev/null 2>&1 &
    amplifier=$!
    sleep 1
    "$@" 2>/dev/null | while IFS= read -r line; do printf "%s %s\n" "$EPOCHREALTIME" "$line"; done >/tmp/stamped.txt || true
    kill "$amplifier"; wait "$amplifier" 2>/dev/null || true
    awk -v link="$link" '
        / Updating: 1%/   { if (!first) first = $1 }
        / Updating: 100%/ { last = $1 }
        / Firmware upgraded!/ { ok = 1 }
        END { if (ok && first && last) printf "%s: %.2f ms per chunk (2904 chunks in %.1f s)\n", link, (last - first) * 1000 / 2904, last - first;
              else printf "%s: the update did not finish\n", link }' /tmp/stamped.txt
}

measure "ALSA sequencer, Linux updater" "$build/bin/orvik-go-updater" --path "$image"
measure "Windows MIDI under Wine (its ALSA driver), .exe" wine /tmp/updater.exe --path "Z:$image"
wineserver -k
INNER

scripts/in-vm.sh --memory 1024 --share "$build" --share "$PWD/build-windows" \
    --timeout "${ORVIK_VM_TIMEOUT:-900}" bash "$inner" "$build"
