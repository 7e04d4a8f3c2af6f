#!/usr/bin/env bash
# configure.sh BUILD_DIR [cmake options...]: configures a build, using ccache when present.
set -euo pipefail
build_dir=$1; shift
launcher=()
if command -v ccache >/dev/null 2>&1; then
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
cmake -S "$(dirname "$0")/.." -B "$build_dir" "${launcher[@]}" "$@"
