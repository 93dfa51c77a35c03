#!/usr/bin/env bash
# Installs what is missing, builds the game with warnings as errors and runs
# every test: the rules, the window on Qt's offscreen platform, and the real
# program on a virtual display, and the page in headless Chromium, Firefox and
# WebKitGTK.
# The rules and the window are then built and run once more under
# AddressSanitizer and UndefinedBehaviorSanitizer, and under ThreadSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/packages.sh

install_missing "${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}" "${WEB_PACKAGES[@]}"
install_npm
jobs=$(nproc)

# puppeteer-core drives the machine's chromium and firefox-esr; it never
# fetches a browser. The page's build takes its hashing library from here,
# and the package's tests build the page.
PUPPETEER_SKIP_DOWNLOAD=1 npm ci --ignore-scripts --no-audit --no-fund

cmake --preset ci
cmake --build --preset ci --parallel "$jobs"
ctest --preset ci --parallel "$jobs"

cmake --preset web
cmake --build --preset web --parallel "$jobs"
ctest --preset web

cmake --preset asan
cmake --build --preset asan --parallel "$jobs"
# The soak plays 10^5 events here (four seeds of 25000); tools/soak.sh plays 10^6.
ZANPORU_SOAK_EVENTS=25000 ctest --preset asan --parallel "$jobs" --label-exclude "e2e|tools"

# The start-up threads hand pictures and fonts to the window's thread; the
# thread checker watches the widget tests and the soak (10^5 events again,
# about 15 s). Qt's own libraries are excused in tests/tsan.supp.
cmake --preset tsan
cmake --build --preset tsan --parallel "$jobs"
ZANPORU_SOAK_EVENTS=25000 ctest --preset tsan --parallel "$jobs" --label-exclude "e2e|tools"
