#!/usr/bin/env bash
# The committed pictures must be exactly what tools/draw_assets.py draws, so a
# change to the drawing is never left without its pictures (or the reverse).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

/usr/bin/python3 "$root/tools/draw_assets.py" "$scratch" >/dev/null
if ! diff -r "$scratch" "$root/assets"; then
    echo "assets/ differs from what tools/draw_assets.py draws: run it and commit the pictures" >&2
    exit 1
fi
echo "assets/ matches tools/draw_assets.py"
