#!/usr/bin/env python3
"""Writes the game's script for the page: its compiled module in base64, put
into the template where it says @MODULE_BASE64@.

    embed_module.py TEMPLATE.js MODULE.wasm OUT.js
"""

import base64
import sys


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    template, module, out = sys.argv[1:]
    with open(template, encoding="utf-8") as f:
        text = f.read()
    if text.count("@MODULE_BASE64@") != 1:
        sys.exit(f"{template}: no single @MODULE_BASE64@ to replace")
    with open(module, "rb") as f:
        encoded = base64.b64encode(f.read()).decode("ascii")
    with open(out, "w", encoding="utf-8") as f:
        f.write(text.replace("@MODULE_BASE64@", encoded))


if __name__ == "__main__":
    main()
