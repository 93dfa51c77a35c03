#!/usr/bin/env bash
# The committed font must be exactly what tools/subset_font.py cuts from Noto
# Sans CJK JP today, so a new or changed text is never left without its glyphs.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

committed="$root/assets/fonts/NotoSansJP-Zanporu.otf"
/usr/bin/python3 "$root/tools/subset_font.py" "$scratch/font.otf" >/dev/null
if ! cmp -s "$scratch/font.otf" "$committed"; then
    echo "assets/fonts/NotoSansJP-Zanporu.otf differs from what tools/subset_font.py makes:" >&2
    /usr/bin/python3 - "$scratch/font.otf" "$committed" >&2 <<'PY'
import sys
from fontTools.ttLib import TTFont
made, committed = (set(TTFont(p).getBestCmap()) for p in sys.argv[1:])
print("  missing:", "".join(map(chr, sorted(made - committed))) or "-")
print("  not needed:", "".join(map(chr, sorted(committed - made))) or "-")
PY
    echo "run tools/subset_font.py and commit the font" >&2
    exit 1
fi
echo "assets/fonts/NotoSansJP-Zanporu.otf matches tools/subset_font.py"
