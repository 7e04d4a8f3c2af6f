#!/usr/bin/env bash
# Builds the Windows executable from Debian: build-windows/bin/orvik-go-updater.exe, cross-compiled
# with MinGW-w64 (cmake/mingw-w64-x86_64.cmake) and linked statically, so it runs as it is on
# Windows and under Wine. Also builds orvik-picture-check.exe, which the Windows tests run, and
# what a player downloads, in build-windows/packages/: a zip and an installer (CPack, NSIS's
# makensis), each with the .exe, ble_firmware.fw beside it and a README.txt.
# Options after the script's name go to the cross build's configuration (without them, the
# stand-ins are built, whatever an earlier run named), e.g.
#   ./build-windows.sh -DORVIK_FIRMWARE_IMAGE_FILE=/path/image.bin -DORVIK_BLUETOOTH_FIRMWARE_FILE=/path/ble_firmware.fw
set -euo pipefail
cd "$(dirname "$0")"

scripts/install-deps.sh
. scripts/ccache-env.sh
jobs=${ORVIK_JOBS:-$(nproc)}

for tool in x86_64-w64-mingw32-g++-posix x86_64-w64-mingw32-windres makensis; do
    command -v "$tool" >/dev/null || { echo "build-windows.sh: $tool is missing" >&2; exit 1; }
done

# The embedded firmware image is generated at build time by the image tool, which must run on
# this machine: a small native build of the plain C++ parts provides it.
scripts/configure.sh build-windows/host -DCMAKE_BUILD_TYPE=Release -DORVIK_WIRE_ONLY=ON \
    -DORVIK_BUILD_TESTS=OFF >/dev/null
cmake --build build-windows/host --target orvik-image-tool -j"$jobs"

scripts/configure.sh build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
    -DCMAKE_BUILD_TYPE=Release -DORVIK_BUILD_TESTS=OFF \
    -DORVIK_HOST_IMAGE_TOOL="$PWD/build-windows/host/bin/orvik-image-tool" \
    -DORVIK_FIRMWARE_IMAGE_FILE= -DORVIK_BLUETOOTH_FIRMWARE_FILE= -DORVIK_VENDOR_CONTROLLER_LIBRARY= "$@" >/dev/null
cmake --build build-windows --target orvik-go-updater orvik-picture-check orvik_ble_sample -j"$jobs"

rm -rf build-windows/packages
(cd build-windows && cpack >/dev/null)
rm -rf build-windows/packages/_CPack_Packages

echo "Built build-windows/bin/orvik-go-updater.exe"
for package in build-windows/packages/*.zip build-windows/packages/*.exe; do
    echo "Built $package"
done
