#!/usr/bin/python3
"""The source archive that the dist target writes.

    test_source_archive.py BUILD_DIR SOURCE_DIR VERSION

Made twice, a second apart, it must be the same bytes; it must hold exactly
the files of the last commit under zanporu-VERSION/, each as committed (links
as links), every member at the commit's time, and the commit's time in
assets/package/source-date-epoch, from which a package built from the
unpacked archive takes its time stamps. (That the unpacked archive builds and
passes its tests is not tried here: that is a whole build.)

Exits 77 (skipped) outside a git checkout.
"""

import hashlib
import subprocess
import sys
import tarfile
import time
from pathlib import Path

SKIPPED = 77


class Failure(AssertionError):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def git(source, *args):
    return subprocess.run(["git", "-C", str(source), *args], capture_output=True, check=True,
                          timeout=60).stdout


def make(build_dir, archive):
    done = subprocess.run(["cmake", "--build", str(build_dir), "--target", "dist"],
                          capture_output=True, text=True, timeout=120)
    check(done.returncode == 0, f"the dist target failed:\n{done.stdout}{done.stderr}")
    check(archive.is_file(), f"the dist target wrote no {archive.name}")
    return archive.read_bytes()


def committed(source):
    """Path -> (mode, blob) of every file of the last commit."""
    files = {}
    for line in git(source, "ls-tree", "-r", "-z", "HEAD").split(b"\0"):
        if line:
            meta, _, path = line.partition(b"\t")
            mode, _, blob = meta.decode().split()
            files[path.decode()] = (mode, blob)
    return files


def blob_of(data):
    return hashlib.sha1(b"blob %d\0" % len(data) + data).hexdigest()


def main():
    if len(sys.argv) != 4:
        print(__doc__)
        return 2
    build_dir, source, version = Path(sys.argv[1]), Path(sys.argv[2]), sys.argv[3]
    if subprocess.run(["git", "-C", str(source), "rev-parse", "HEAD"],
                      capture_output=True).returncode != 0:
        print("SKIP: not a git checkout")
        return SKIPPED
    top = f"zanporu-{version}"
    archive = build_dir / f"{top}.tar.gz"
    epoch = int(git(source, "log", "-1", "--format=%ct"))
    try:
        first = make(build_dir, archive)
        time.sleep(1.1)
        check(make(build_dir, archive) == first, f"{archive.name} differs when made again")

        expected = committed(source)
        found = {}
        with tarfile.open(archive) as tar:
            for member in tar:
                check(member.name == top or member.name.startswith(f"{top}/"),
                      f"{member.name} is not under {top}/")
                check(member.mtime == epoch, f"{member.name} has the time {member.mtime}")
                check(member.uid == 0 and member.gid == 0, f"{member.name} is not root's")
                path = member.name[len(top) + 1:]
                if member.issym():
                    found[path] = ("120000", blob_of(member.linkname.encode()))
                elif member.isfile():
                    data = tar.extractfile(member).read()
                    mode = "100755" if member.mode & 0o111 else "100644"
                    if path == "assets/package/source-date-epoch":
                        check(data.decode().strip() == str(epoch),
                              f"{path} holds {data!r}, not the commit's time {epoch}")
                    else:
                        found[path] = (mode, blob_of(data))
        expected.pop("assets/package/source-date-epoch", None)
        check(found.keys() == expected.keys(),
              f"the archive lacks {sorted(expected.keys() - found.keys())[:5]} and adds "
              f"{sorted(found.keys() - expected.keys())[:5]}")
        changed = sorted(p for p in found if found[p] != expected[p])
        check(not changed, f"in the archive, not as committed: {changed[:5]}")
    except Failure as failure:
        print(f"FAIL: {failure}")
        return 1
    print(f"PASS: {archive.name}, {len(found) + 1} files of the last commit, the same bytes twice")
    return 0


if __name__ == "__main__":
    sys.exit(main())
