#!/usr/bin/env bash
# Installs what is missing, builds the game with warnings as errors and runs
# every test: the rules, the window on Qt's offscreen platform, and the real
# program on a virtual display.
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/packages.sh

install_missing "${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}"
cmake --preset ci
cmake --build --preset ci --parallel "$(nproc)"
ctest --preset ci --parallel "$(nproc)"
