#!/usr/bin/python3
"""Builds the Debian packages from a release build and tries them.

    test_deb.py SOURCE_DIR VERSION

The two packages, zanporu (the game) and zanporu-relay, are made by the
"package" presets in SOURCE_DIR/build/package (a second run only rebuilds
what changed). Then: lintian must report no error in either; the game's
control fields must name the libraries the program links against and
recommend, not require, the full Japanese font, and the relay's must name
Qt Core, Qt Network and Qt WebSockets and no library of a display; apt must
be able to resolve their dependencies on this system (a simulated install of
both); no file is in both. Unpacked with dpkg -x, every file of the game must
be where the menu entry and the description say, the page's files (built
first by the "web" presets) among them, and the unpacked program must show
its window on a private X display; every file of the relay must be where
relay_tree.py says, and the unpacked relay must serve the built page.
"""

import os
import shutil
import subprocess
import sys
import tempfile
import time
from pathlib import Path

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE))
sys.path.insert(0, str(HERE.parent / "e2e"))

import installed_tree  # noqa: E402
import relay_tree  # noqa: E402
from installed_tree import Failure, check_that  # noqa: E402


def run(args, cwd=None, timeout=600):
    done = subprocess.run(args, cwd=cwd, capture_output=True, text=True, timeout=timeout,
                          stdin=subprocess.DEVNULL)
    check_that(done.returncode == 0,
               f"{' '.join(map(str, args))} ended with {done.returncode}:\n"
               f"{(done.stdout + done.stderr).strip()}")
    return done.stdout


def build_package(source):
    out = source / "build" / "package"
    for old in out.glob("*.deb"):
        old.unlink()
    jobs = str(max(2, (os.cpu_count() or 2) // 2))
    # The package carries the page's files, built first by their own preset.
    run(["cmake", "--preset", "web"], cwd=source)
    run(["cmake", "--build", "--preset", "web", "--parallel", jobs], cwd=source)
    run(["cmake", "--preset", "package"], cwd=source)
    run(["cmake", "--build", "--preset", "package", "--parallel", jobs], cwd=source)
    run(["cpack", "--preset", "package"], cwd=source)
    debs = {deb.name.split("_")[0]: deb for deb in out.glob("*.deb")}
    check_that(sorted(debs) == ["zanporu", "zanporu-relay"], f"cpack made {sorted(debs)}")
    return debs


def check_control(deb, version):
    fields = {}
    for name in ("Package", "Version", "Section", "Depends", "Recommends", "Maintainer"):
        fields[name] = run(["dpkg-deb", "--field", str(deb), name]).strip()
    check_that(fields["Package"] == "zanporu", f"Package: {fields['Package']}")
    check_that(fields["Version"].startswith(f"{version}-"), f"Version: {fields['Version']}")
    depends = [d.split()[0] for d in fields["Depends"].split(", ") if d]
    # Found by dpkg-shlibdeps in the program itself, not written by hand; the
    # network libraries in its network module, which --host and --join load.
    for library in ("libqt6widgets6", "libqt6gui6", "libqt6core6", "libc6", "libqt6network6",
                    "libqt6websockets6", "libqrencode4"):
        check_that(library in depends, f"Depends: {fields['Depends']} lacks {library}")
    check_that("fonts-noto-cjk" not in fields["Depends"], f"Depends: {fields['Depends']}")
    check_that(fields["Recommends"] == "fonts-noto-cjk", f"Recommends: {fields['Recommends']}")
    return fields


# What the relay's package may depend on: the C and C++ run-times, Qt Core,
# Qt Network and Qt WebSockets (with the ABI package Qt WebSockets names).
RELAY_DEPENDS = {"libc6", "libgcc-s1", "libstdc++6", "libqt6core6", "libqt6network6",
                 "libqt6websockets6", "qt6-websockets-abi"}


def check_relay_control(deb, version):
    fields = {}
    for name in ("Package", "Version", "Section", "Depends", "Recommends"):
        fields[name] = run(["dpkg-deb", "--field", str(deb), name]).strip()
    check_that(fields["Package"] == "zanporu-relay", f"Package: {fields['Package']}")
    check_that(fields["Version"].startswith(f"{version}-"), f"Version: {fields['Version']}")
    check_that(fields["Section"] == "net", f"Section: {fields['Section']}")
    check_that(not fields["Recommends"], f"the relay recommends {fields['Recommends']}")
    depends = {d.split()[0] for d in fields["Depends"].split(", ") if d}
    check_that(depends <= RELAY_DEPENDS,
               f"the relay's package depends on {sorted(depends - RELAY_DEPENDS)}: {fields['Depends']}")
    needed = {"libqt6core6", "libqt6network6", "libqt6websockets6", "libc6"}
    check_that(needed <= depends, f"Depends: {fields['Depends']} lacks {sorted(needed - depends)}")
    return fields


def contents(deb):
    """The files (not folders) of a package, by their installed paths."""
    listing = run(["dpkg-deb", "--contents", str(deb)])
    return {line.split(None, 5)[5].lstrip(".") for line in listing.splitlines()
            if not line.startswith("d")}


def lintian(deb):
    done = subprocess.run(["lintian", "--fail-on", "error", str(deb)], capture_output=True,
                          text=True, timeout=300, stdin=subprocess.DEVNULL)
    report = [line for line in done.stdout.splitlines() if line.strip()]
    errors = [line for line in report if line.startswith("E:")]
    check_that(done.returncode == 0 and not errors,
               "lintian reports:\n" + "\n".join(report + done.stderr.splitlines()))
    return report


def simulate_install(debs):
    # Paths with a slash, so that apt takes them for files and not names.
    out = run(["apt-get", "install", "--simulate", "--no-install-recommends",
               *[f"./{deb.name}" for deb in debs]], cwd=debs[0].parent, timeout=120)
    for deb in debs:
        name = deb.name.split("_")[0]
        check_that(f"Inst {name} " in out, f"apt would not install {name}:\n{out}")


def window_shows(program, scratch):
    import window_session as tw

    log = open(scratch / "xvfb.log", "wb")
    xvfb, display = tw.start_xvfb(log)
    proc = None
    try:
        env = {k: v for k, v in os.environ.items() if k not in ("WAYLAND_DISPLAY",)}
        env.update(DISPLAY=display, QT_QPA_PLATFORM="xcb")
        output = open(scratch / "program.log", "w+b")
        proc = subprocess.Popen([str(program)], env=env, stdin=subprocess.DEVNULL,
                                stdout=output, stderr=subprocess.STDOUT)
        deadline = time.monotonic() + 15
        while True:
            if proc.poll() is not None:
                output.seek(0)
                raise Failure(f"the unpacked program ended with {proc.returncode}:\n"
                              f"{output.read().decode(errors='replace')}")
            found = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(proc.pid),
                                    "--name", "^ザンポル$"], env=env, capture_output=True,
                                   text=True, timeout=5).stdout.split()
            if found:
                break
            check_that(time.monotonic() < deadline, "the unpacked program showed no window")
            time.sleep(0.1)
        # The window manager is offered the large fish, not only the 32 x 32 one;
        # the large sizes follow the first frame.
        deadline = time.monotonic() + 10
        while True:
            icon = subprocess.run(["xprop", "-len", "1000000", "-id", found[0], "_NET_WM_ICON"],
                                  env=env, capture_output=True, text=True, timeout=10).stdout
            missing = [size for size in (32, 256) if f"Icon ({size} x {size})" not in icon]
            if not missing:
                break
            check_that(time.monotonic() < deadline,
                       f"the window offers no {missing[0]} x {missing[0]} icon")
            time.sleep(0.1)
    finally:
        if proc is not None and proc.poll() is None:
            proc.terminate()
            try:
                proc.wait(timeout=5)
            except subprocess.TimeoutExpired:
                proc.kill()
                proc.wait()
        tw.stop_group(xvfb)
        log.close()


def main():
    if len(sys.argv) != 3:
        print(__doc__)
        return 2
    source, version = Path(sys.argv[1]).resolve(), sys.argv[2]
    started = time.monotonic()
    scratch = Path(tempfile.mkdtemp(prefix="zanporu-deb-"))
    try:
        debs = build_package(source)
        deb, relay_deb = debs["zanporu"], debs["zanporu-relay"]
        print(f"built {deb.name} and {relay_deb.name} in {time.monotonic() - started:.1f} s",
              flush=True)
        arch = run(["dpkg", "--print-architecture"]).strip()
        for name, made in debs.items():
            check_that(made.name == f"{name}_{version}-1_{arch}.deb", f"the package is {made.name}")
        fields = check_control(deb, version)
        print(f"Depends: {fields['Depends']}", flush=True)
        relay_fields = check_relay_control(relay_deb, version)
        print(f"the relay's Depends: {relay_fields['Depends']}", flush=True)
        for made in (deb, relay_deb):
            for line in lintian(made):
                print(f"lintian: {line}", flush=True)
        simulate_install([deb, relay_deb])
        # Each file belongs to one package, so that both install side by
        # side: the relay is no longer the game's.
        shared = sorted(contents(deb) & contents(relay_deb))
        check_that(not shared, f"both packages carry {shared}")
        site = source / "build" / "web" / "site"
        root = scratch / "root"
        run(["dpkg-deb", "-x", str(deb), str(root)])
        program = installed_tree.check(root / "usr", ["games"], version, "/usr", site=site)
        relay_root = scratch / "relay-root"
        run(["dpkg-deb", "-x", str(relay_deb), str(relay_root)])
        relay_tree.check(relay_root / "usr", version, "/usr", site)
        window_shows(program, scratch)
    except Failure as failure:
        print(f"FAIL: {failure}")
        return 1
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    print(f"PASS: {deb.name} and {relay_deb.name} install, hold their files and start "
          f"({time.monotonic() - started:.1f} s)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
