#!/usr/bin/python3
"""Installs the built game, and the relay, into scratch folders and checks
what lands where.

    test_install.py BUILD_DIR VERSION INSTALL_PREFIX

cmake --install puts the program in bin/ and the menu entry, the icons, the
software-centre description and the licences under share/; see
installed_tree.py for what each must be. cmake --install --component relay
puts the relay, its unit, its manual page and its licence in a folder of
their own: relay_tree.py, which has the relay serve a page of one file.
INSTALL_PREFIX is the prefix the build was configured for, which the menu
entry's and the unit's paths to the programs name.
"""

import subprocess
import sys
import tempfile
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))

import installed_tree  # noqa: E402
import relay_tree  # noqa: E402


def main():
    if len(sys.argv) != 4:
        print(__doc__)
        return 2
    build_dir, version, configured_prefix = sys.argv[1:]
    with tempfile.TemporaryDirectory(prefix="zanporu-install-") as prefix:
        done = subprocess.run(["cmake", "--install", build_dir, "--prefix", prefix],
                              capture_output=True, text=True, timeout=120)
        if done.returncode != 0:
            print(done.stdout + done.stderr)
            print("FAIL: cmake --install did not finish")
            return 1
        try:
            program = installed_tree.check(prefix, ["bin"], version, configured_prefix)
        except installed_tree.Failure as failure:
            print(f"FAIL: {failure}")
            return 1
        print(f"PASS: installed as {Path(program).relative_to(prefix)} and its files")
    with tempfile.TemporaryDirectory(prefix="zanporu-relay-install-") as scratch:
        prefix = Path(scratch) / "prefix"
        done = subprocess.run(["cmake", "--install", build_dir, "--component", "relay",
                               "--prefix", str(prefix)], capture_output=True, text=True, timeout=120)
        if done.returncode != 0:
            print(done.stdout + done.stderr)
            print("FAIL: cmake --install --component relay did not finish")
            return 1
        site = Path(scratch) / "site"
        site.mkdir()
        (site / "index.html").write_text("<!doctype html><title>ザンポル</title>\n", "utf-8")
        try:
            program = relay_tree.check(prefix, version, configured_prefix, site)
        except installed_tree.Failure as failure:
            print(f"FAIL: {failure}")
            return 1
        print(f"PASS: the relay installed as {program.relative_to(prefix)} and its files")
    return 0


if __name__ == "__main__":
    sys.exit(main())
