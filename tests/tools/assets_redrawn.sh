#!/usr/bin/env bash
# The committed pictures must be exactly what tools/draw_assets.py draws, so a
# change to the drawing is never left without its pictures (or the reverse).
# assets/ also holds files the script does not draw (the desktop entry, the
# font): only pictures are compared.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

pictures() {
    (cd "$1" && find . -type f \( -name '*.gif' -o -name '*.ico' -o -name '*.png' \) | sort)
}

/usr/bin/python3 "$root/tools/draw_assets.py" "$scratch" >/dev/null
if ! diff <(pictures "$scratch") <(pictures "$root/assets"); then
    echo "assets/ holds other pictures than tools/draw_assets.py draws" >&2
    exit 1
fi
status=0
while read -r picture; do
    if ! cmp -s "$scratch/$picture" "$root/assets/$picture"; then
        echo "assets/${picture#./} differs from what tools/draw_assets.py draws" >&2
        status=1
    fi
done < <(pictures "$scratch")
if [ $status -ne 0 ]; then
    echo "run tools/draw_assets.py and commit the pictures" >&2
    exit 1
fi
echo "assets/ matches tools/draw_assets.py"
