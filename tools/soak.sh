#!/usr/bin/env bash
# A long soak of the real window under AddressSanitizer and
# UndefinedBehaviorSanitizer: random presses anywhere on both boards with every
# button, restarts, and the settings dialog answered every way it can be.
#
#   bash tools/soak.sh [EVENTS_PER_SEED [SEED]]
#
# Without arguments: seeds 1 to 4, 250000 events each, a million in all. A
# failure names its seed and event; pass them back here to replay it.
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/packages.sh

install_missing "${BUILD_PACKAGES[@]}"
cmake --preset asan >/dev/null
cmake --build --preset asan --parallel "$(nproc)" --target tst_soak

export QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1
export ZANPORU_SOAK_EVENTS="${1:-250000}"
if [ -n "${2:-}" ]; then
    export ZANPORU_SOAK_SEED="$2"
fi
exec build/asan/tests/widgets/tst_soak
