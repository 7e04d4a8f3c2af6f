#!/usr/bin/env bash
# The Windows stage of ./test.sh: cross-builds the .exe and its zip and installer (build-windows.sh),
# then runs the Wine tests (tests/wine/: the .exe, the zip's content, the installer run silently
# and the installed updater started from another folder) against the native virtual amplifier
# over the TCP variant of the virtual MIDI ports, under Xvfb. The native side reuses the Release
# build folder, build/, adding only what the Wine tests need, and the Windows MIDI cases that
# scripts/test-windows-midi-vm.sh runs next.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
. scripts/ccache-env.sh
jobs=$(nproc)

for tool in x86_64-w64-mingw32-g++-posix x86_64-w64-mingw32-windres makensis unzip wine wineboot wineserver; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "test-windows.sh: $tool is missing although install-deps.sh ran" >&2
        exit 1
    fi
done

start=$SECONDS
./build-windows.sh
echo "== Windows build: $((SECONDS - start)) s"

start=$SECONDS
scripts/configure.sh build -DCMAKE_BUILD_TYPE=Release -DORVIK_WINDOWS_BIN_DIR="$PWD/build-windows/bin" >/dev/null
cmake --build build --target orvik_wine_tests orvik_windows_midi_tests -j"$jobs"

# One prefix for all runs, made before any test starts (a cold one takes about 10 s); Wine's
# server is ended afterwards so nothing of it outlives the stage.
export WINEPREFIX="$PWD/build/wine-prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winedbg.exe=d"
wine wineboot -i >/dev/null 2>&1
wineserver -w
trap 'wineserver -k >/dev/null 2>&1 || true' EXIT

run_with_display() {
    if [ -n "${DISPLAY:-}" ]; then "$@"; else xvfb-run -a -s "-screen 0 1280x1024x24" "$@"; fi
}

# Wine sets up a display's graphics adapter when the first window opens on it; a window that asks
# for the adapters before that gets none, and JUCE's window then crashes in CreateDXGIFactory.
# So one window is opened and closed first (with no amplifier), while Wine's server stays up for
# the whole stage so the set-up holds for the tests.
# shellcheck disable=SC2016
run_with_display bash -c '
    set -e
    wineserver -p
    ports=$(mktemp -d)
    ORVIK_VIRTUAL_MIDI=$ports timeout 10 wine build-windows/bin/orvik-go-updater.exe >/dev/null 2>&1 || true
    rm -rf "$ports"
    cd build && ctest --output-on-failure -j"$0" -L wine' "$jobs"
echo "== Wine tests: $((SECONDS - start)) s"
