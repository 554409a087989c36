#!/usr/bin/env bash
# Configures and builds into ./build (or $QM_BUILD_DIR). Extra arguments go to cmake;
# $QM_BUILD_TARGETS, when set, names the only targets to build.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${QM_BUILD_DIR:-build}
LAUNCHER=()
# Rebuilds of other checkouts reuse the compiled objects when ccache is there.
if command -v ccache >/dev/null 2>&1; then
  LAUNCHER=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${LAUNCHER[@]}" "$@" >/dev/null
# shellcheck disable=SC2086 # the targets are words
cmake --build "$BUILD_DIR" -j"$(nproc)" ${QM_BUILD_TARGETS:+--target $QM_BUILD_TARGETS}
