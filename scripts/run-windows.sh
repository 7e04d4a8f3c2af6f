#!/usr/bin/env bash
# Runs the Windows build (./build-windows.sh) under Wine against the native virtual amplifier,
# which offers its ports over TCP for it. Options pass through to the updater:
#   scripts/run-windows.sh              the window (needs a display)
#   scripts/run-windows.sh --version    a console operation
# ORVIK_EMULATOR_OPTIONS adds options to the virtual amplifier, e.g. "--fw-version 1.13.0.189".
set -euo pipefail
cd "$(dirname "$0")/.."

exe=build-windows/bin/orvik-go-updater.exe
if [ ! -f "$exe" ]; then
    echo "No $exe yet: run ./build-windows.sh first" >&2
    exit 1
fi

scripts/install-deps.sh
. scripts/ccache-env.sh
scripts/configure.sh build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build --target orvik-go-emulator orvik_ble_sample -j"$(nproc)" >/dev/null

if [ $# -eq 0 ] && [ -z "${DISPLAY:-}" ]; then
    echo "No display for the window; run a console operation instead, e.g. $0 --version" >&2
    exit 1
fi

export WINEPREFIX="${WINEPREFIX:-$PWD/build-windows/wine-prefix}" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
wine wineboot -i >/dev/null 2>&1   # a new prefix takes about 10 s once

ports=$(mktemp -d /tmp/orvik-ports-XXXXXX)
# shellcheck disable=SC2086
build/bin/orvik-go-emulator --dir "$ports" --tcp "$ports/tcp" ${ORVIK_EMULATOR_OPTIONS:-} &
emulator=$!
trap 'kill "$emulator" 2>/dev/null; wait "$emulator" 2>/dev/null; rm -rf "$ports"' EXIT

for _ in $(seq 100); do
    [ -f "$ports/tcp/in/Orvik GO" ] && [ -f "$ports/tcp/out/Orvik GO" ] && break
    sleep 0.05
done

# The Bluetooth firmware file is looked for in the working directory; drive Z: is the root.
cd build
ORVIK_VIRTUAL_MIDI="Z:$ports/tcp" wine "../$exe" "$@" | cat
