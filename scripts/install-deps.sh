#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the demo need, when any is missing.
set -euo pipefail

# Each line serves one stage: the build and JUCE's headers and libraries (ALSA, FreeType,
# libpng, libjpeg, X11 and its extensions); the tests; the window tests (Xvfb, xdotool,
# xwininfo, ImageMagick's import and convert); the fuzzers; the throwaway virtual machine; the
# Windows cross build, its packages (NSIS's makensis for the installer, unzip for their test) and Wine.
packages=(
    cmake make g++ pkg-config ccache
    juce-modules-source
    libasound2-dev libfreetype-dev libpng-dev libjpeg-dev
    libx11-dev libxrandr-dev libxinerama-dev libxcursor-dev libxcomposite-dev libxext-dev
    libgtest-dev libgmock-dev
    xvfb xauth xdotool x11-utils imagemagick
    clang libclang-rt-14-dev
    qemu-system-x86 linux-image-amd64 busybox-static cpio
    g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix mingw-w64-x86-64-dev libz-mingw-w64-dev nsis unzip wine64 wine
)

missing=()
for package in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "ok installed" || missing+=("$package")
done

if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    sudo_cmd=()
    [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
    export DEBIAN_FRONTEND=noninteractive
    "${sudo_cmd[@]}" apt-get update -qq
    "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
