#!/usr/bin/env bash
# bench-windows-midi-vm.sh: the time per WriteFlash chunk of a full update (the embedded-size
# image, 2,934 chunks) on the system's MIDI inside a throwaway virtual machine, with the Linux
# updater and with the Windows .exe under Wine (whose ALSA driver carries Windows MIDI over the
# sequencer), each against the virtual amplifier as a sequencer client and as a real USB-MIDI
# device (a gadget on dummy_hcd, enumerated by snd-usb-audio; scripts/usb-gadget-machine.sh).
# On USB it also says how long the amplifier was away at each re-enumeration. Uses what scripts/test-windows.sh left (build/, its Wine prefix,
# build-windows/bin). Prints one line per link; docs/benchmark.md says what the figures mean.
# ORVIK_BENCH_UPDATER and ORVIK_BENCH_EXE name other binaries to time, below build/ and
# build-windows/ (the folders the machine sees), e.g. an older build copied there.
set -euo pipefail
cd "$(dirname "$0")/.."

build=$PWD/build
updater=${ORVIK_BENCH_UPDATER:-$build/bin/orvik-go-updater}
exe=${ORVIK_BENCH_EXE:-$PWD/build-windows/bin/orvik-go-updater.exe}
for needed in "$updater" "$build/bin/orvik-go-emulator" "$exe" \
              "$build/wine-prefix/system.reg" "$build/resources/firmware/orvik_go_mcu_firmware.bin"; do
    [ -e "$needed" ] || { echo "bench-windows-midi-vm.sh: $needed is missing; run scripts/test-windows.sh first" >&2; exit 1; }
done
WINEPREFIX=$build/wine-prefix wineserver -k >/dev/null 2>&1 || true

# Runs inside the machine: one update per link, each line of the updater's output but the
# middle progress lines stamped with the time it arrived (bash's clock, no process per line); the chunks between "Updating: 1%" (chunk 30) and "Updating: 100%" are timed,
# and the whole run from the updater's start (and from its first line, after Wine has started) to its last line.
inner=$(mktemp "$build/bench-windows-midi-XXXXXX.sh")
trap 'rm -f "$inner"' EXIT
cat >"$inner" <<'INNER'
set -eu
build=$1 updater=$2 exe=$3
export WINEPREFIX=$build/wine-prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
# The run logs go to the machine's own /tmp, as a user's go to a local disk: the Wine prefix is
# shared over 9p, where each logged line costs tens of milliseconds under emulation.
export ORVIK_LOG_FOLDER=/tmp/orvik-logs
wineserver -p
cp "$exe" /tmp/updater.exe
image=$build/resources/firmware/orvik_go_mcu_firmware.bin

# measure LINK AMPLIFIER_OPTION UPDATER...: one update; AMPLIFIER_OPTION --alsa or --usb, and
# $usb_options more options for the USB amplifier. The amplifier traces nothing: its trace, read
# on the same emulated CPU, would cost the run time of its own.
measure() {
    link=$1 kind=$2; shift 2
    mkdir -p /tmp/amp
    if [ "$kind" = --usb ]; then
        "$build/bin/orvik-go-emulator" --usb dummy_udc.0 --dir /tmp/amp ${usb_options:-} >/dev/null 2>&1 &
        tries=0
        until grep -q 'Orvik GO at usb' /proc/asound/cards || [ $tries -ge 200 ]; do sleep 0.1; tries=$((tries + 1)); done
    else
        "$build/bin/orvik-go-emulator" --alsa --same-client --dir /tmp/amp >/dev/null 2>&1 &
        sleep 1
    fi
    amplifier=$!
    start=$EPOCHREALTIME
    # The progress lines between 2% and 99% (one per chunk) are left out before the stamping:
    # the shell loop costs a good part of a millisecond per line on the emulated CPU, which the
    # updater shares.
    "$@" 2>/dev/null | grep --line-buffered -v -E '^Updating: ([2-9]|[1-9][0-9])%\r?$' \
        | while IFS= read -r line; do printf "%s %s\n" "$EPOCHREALTIME" "$line"; done >/tmp/stamped.txt || true
    kill "$amplifier"; wait "$amplifier" 2>/dev/null || true
    awk -v link="$link" -v start="$start" '
        / Updating: 1%/   { if (!first) first = $1 }
        / Updating: 100%/ { last = $1 }
        NR == 1           { begin = $1 }
        / Firmware upgraded!/ { ok = 1; done = $1 }
        END { if (ok && first && last) printf "%s: %.2f ms per chunk (2904 chunks in %.1f s), whole run %.1f s, %.1f s of it after the first line\n", link, (last - first) * 1000 / 2904, last - first, done - start, done - begin;
              else printf "%s: the update did not finish\n", link }' /tmp/stamped.txt
}

# measure_away LINK UPDATER...: one more update over USB, the amplifier's plug lines stamped: it
# is away from "unplugged" until the host side has made its card again.
measure_away() {
    link=$1; shift
    "$build/bin/orvik-go-emulator" --usb dummy_udc.0 --dir /tmp/amp --trace 2>/dev/null \
        | grep --line-buffered -v '^[RT]X' | while IFS= read -r line; do printf "%s %s\n" "$EPOCHREALTIME" "$line"; done >/tmp/plugs.txt &
    tries=0
    until grep -q ' card ' /tmp/plugs.txt 2>/dev/null || [ $tries -ge 200 ]; do sleep 0.1; tries=$((tries + 1)); done
    "$@" >/dev/null 2>&1 || true
    pkill -f orvik-go-emulator || true; wait 2>/dev/null || true
    awk -v link="$link" '/ unplugged$/ { away = $1 } / card / && away { printf "%s: away %.2f s until its card was back\n", link, $1 - away; away = 0 }' /tmp/plugs.txt
    rm -f /tmp/plugs.txt
}

measure "ALSA sequencer, Linux updater" --alsa "$updater" --path "$image"
measure "Windows MIDI under Wine (its ALSA driver), .exe" --alsa wine /tmp/updater.exe --path "Z:$image"
measure "USB-MIDI (snd-usb-audio), Linux updater" --usb "$updater" --path "$image"
# Wine's driver keeps the devices it listed at start, and an input open that fails while the
# amplifier is away leaves the device taken for the rest of the process: the amplifier comes back
# within the updater's 1-second grace (docs/virtual-machine.md).
usb_options="--reenumerate-ms 200" measure "USB-MIDI under Wine (its ALSA driver), .exe" --usb wine /tmp/updater.exe --path "Z:$image"
measure_away "USB-MIDI (snd-usb-audio), Linux updater" "$updater" --path "$image"
wineserver -k
INNER

scripts/in-vm.sh --memory 1024 --share "$build" --share "$PWD/build-windows" \
    --timeout "${ORVIK_VM_TIMEOUT:-900}" scripts/usb-gadget-machine.sh 1 bash "$inner" "$build" "$updater" "$exe"
