#!/usr/bin/python3
"""Builds the Debian packages twice from the last commit and compares the bytes.

    test_reproducible.py SOURCE_DIR VERSION

Two clones of the last commit, in folders of different names and depths, are
each built afresh with the package presets, one after the other (so at
different times), under different time zones and locales, with
SOURCE_DATE_EPOCH unset so that the build finds the commit's time itself. Each
build makes two packages, the game's and the relay's; each of the two must be
the same bytes in both builds, and every member of each package and of its
archives must carry the time of the commit. Where the two differ,
diffoscope says where. Both builds run under umask 022, as Debian's build tools
set it: the members of the outer archive take their modes from the umask.

What is not committed is not built. Exits 77 (skipped) outside a git checkout,
e.g. in an unpacked source archive.
"""

import io
import os
import shutil
import subprocess
import sys
import tarfile
import tempfile
import time
from pathlib import Path

SKIPPED = 77

# Where and how each of the two builds runs.
BUILDS = [
    ("first", {"TZ": "UTC", "LANG": "C.UTF-8"}),
    ("second/built/elsewhere", {"TZ": "Asia/Tokyo", "LANG": "C"}),
]


class Failure(Exception):
    pass


def run(args, cwd=None, env=None, timeout=600):
    done = subprocess.run(args, cwd=cwd, env=env, capture_output=True, text=True,
                          timeout=timeout, stdin=subprocess.DEVNULL,
                          preexec_fn=lambda: os.umask(0o022))
    if done.returncode != 0:
        raise Failure(f"{' '.join(map(str, args))} ended with {done.returncode}:\n"
                      f"{(done.stdout + done.stderr).strip()[-3000:]}")
    return done.stdout


def build(source, commit, folder, settings):
    run(["git", "clone", "--quiet", "--no-checkout", str(source), str(folder)])
    run(["git", "-C", str(folder), "checkout", "--quiet", "--detach", commit])
    # The page's build takes its hashing library from npm's folder, which a
    # clone has not: both builds share the checkout's, which npm ci filled.
    if (source / "node_modules").is_dir():
        (folder / "node_modules").symlink_to(source / "node_modules")
    env = {k: v for k, v in os.environ.items() if k not in ("SOURCE_DATE_EPOCH", "LC_ALL")}
    env.update(settings)
    jobs = str(max(2, (os.cpu_count() or 2) // 2))
    run(["cmake", "--preset", "web"], cwd=folder, env=env)
    run(["cmake", "--build", "--preset", "web", "--parallel", jobs], cwd=folder, env=env)
    run(["cmake", "--preset", "package"], cwd=folder, env=env)
    run(["cmake", "--build", "--preset", "package", "--parallel", jobs], cwd=folder, env=env)
    run(["cpack", "--preset", "package"], cwd=folder, env=env)
    debs = {deb.name: deb for deb in (folder / "build" / "package").glob("*.deb")}
    if len(debs) != 2:
        raise Failure(f"cpack made {sorted(debs)} in {folder}")
    return debs


def ar_members(data):
    """The members of an ar archive (a .deb): name, time and contents."""
    if not data.startswith(b"!<arch>\n"):
        raise Failure("the package is not an ar archive")
    members, at = [], 8
    while at < len(data):
        header = data[at:at + 60]
        name, mtime, size = header[:16].strip(), int(header[16:28]), int(header[48:58])
        members.append((name.decode().rstrip("/"), mtime, data[at + 60:at + 60 + size]))
        at += 60 + size + (size % 2)
    return members


def check_times(deb, epoch):
    late = []
    for name, mtime, contents in ar_members(deb.read_bytes()):
        if mtime != epoch:
            late.append(f"{name} ({mtime})")
        if name.startswith(("control.tar", "data.tar")):
            with tarfile.open(fileobj=io.BytesIO(contents)) as archive:
                late += [f"{name}:{m.name} ({m.mtime})" for m in archive if m.mtime != epoch]
    if late:
        raise Failure(f"not at the commit's time {epoch}: " + ", ".join(late[:8]))


def explain(first, second):
    if shutil.which("diffoscope") is None:
        return "(diffoscope is not installed to say where)"
    done = subprocess.run(["diffoscope", "--text", "-", "--max-text-report-size", "60000",
                           str(first), str(second)], capture_output=True, text=True,
                          timeout=300)
    return done.stdout[-60000:] + done.stderr[-2000:]


def main():
    if len(sys.argv) != 3:
        print(__doc__)
        return 2
    source, version = Path(sys.argv[1]).resolve(), sys.argv[2]
    inside = subprocess.run(["git", "-C", str(source), "rev-parse", "HEAD"],
                            capture_output=True, text=True)
    if inside.returncode != 0:
        print("SKIP: not a git checkout, so there is no commit to clone")
        return SKIPPED
    commit = inside.stdout.strip()
    epoch = int(run(["git", "-C", str(source), "log", "-1", "--format=%ct"]).strip())
    started = time.monotonic()
    scratch = Path(tempfile.mkdtemp(prefix="zanporu-twice-"))
    try:
        builds = []
        for folder, settings in BUILDS:
            builds.append(build(source, commit, scratch / folder, settings))
            print(f"built {', '.join(sorted(builds[-1]))} in {folder} at "
                  f"{time.monotonic() - started:.0f} s", flush=True)
        arch = run(["dpkg", "--print-architecture"]).strip()
        names = sorted(f"{name}_{version}-1_{arch}.deb" for name in ("zanporu", "zanporu-relay"))
        for made in builds:
            if sorted(made) != names:
                raise Failure(f"the packages are {sorted(made)}, not {names}")
        for name in names:
            first, second = builds[0][name], builds[1][name]
            if first.read_bytes() != second.read_bytes():
                raise Failure(f"the two builds of {commit[:12]} differ in {name}:\n"
                              f"{explain(first, second)}")
            check_times(first, epoch)
    except (Failure, subprocess.TimeoutExpired) as failure:
        print(f"FAIL: {failure}")
        return 1
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    print(f"PASS: two builds of {commit[:12]} give the same {' and '.join(names)} "
          f"({time.monotonic() - started:.0f} s)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
