#!/usr/bin/env bash
# Sets up what is missing, builds, starts the virtual amplifier on a temporary folder of
# virtual MIDI ports and starts the updater against it. Options pass through to the updater:
#   ./run.sh              the window (needs a display)
#   ./run.sh --version    a console operation
# ORVIK_EMULATOR_OPTIONS adds options to the virtual amplifier, e.g. "--fw-version 1.13.0.189".
set -euo pipefail
cd "$(dirname "$0")"

scripts/install-deps.sh
. scripts/ccache-env.sh
scripts/configure.sh build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j"$(nproc)" >/dev/null

ports=$(mktemp -d /tmp/orvik-ports-XXXXXX)
# shellcheck disable=SC2086
build/bin/orvik-go-emulator --dir "$ports" ${ORVIK_EMULATOR_OPTIONS:-} &
emulator=$!
trap 'kill "$emulator" 2>/dev/null; wait "$emulator" 2>/dev/null; rm -rf "$ports"' EXIT

for _ in $(seq 100); do
    [ -S "$ports/in/Orvik GO" ] && [ -S "$ports/out/Orvik GO" ] && break
    sleep 0.05
done

if [ $# -eq 0 ] && [ -z "${DISPLAY:-}" ]; then
    echo "No display for the window; run a console operation instead, e.g. ./run.sh --version" >&2
    exit 1
fi

# The Bluetooth firmware file is looked for in the working directory.
cd build
# Runs against the virtual amplifier log into build/logs, not into the user's own log folder.
export ORVIK_LOG_FOLDER="${ORVIK_LOG_FOLDER:-$PWD/logs}"
ORVIK_VIRTUAL_MIDI="$ports" bin/orvik-go-updater "$@"
