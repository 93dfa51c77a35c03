#!/usr/bin/python3
"""Builds the Debian package from a release build and tries it.

    test_deb.py SOURCE_DIR VERSION

The package is made by the "package" presets in SOURCE_DIR/build/package (a
second run only rebuilds what changed). Then: lintian must report no error;
its control fields must name the libraries the program links against and
recommend, not require, the full Japanese font; apt must be able to resolve
its dependencies on this system (a simulated install); unpacked with dpkg -x,
every file must be where the menu entry and the description say, the page's
files (built first by the "web" presets) among them; and the
unpacked program must show its window on a private X display.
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
    debs = list(out.glob("*.deb"))
    check_that(len(debs) == 1, f"cpack made {debs}")
    return debs[0]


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


def lintian(deb):
    done = subprocess.run(["lintian", "--fail-on", "error", str(deb)], capture_output=True,
                          text=True, timeout=300, stdin=subprocess.DEVNULL)
    report = [line for line in done.stdout.splitlines() if line.strip()]
    errors = [line for line in report if line.startswith("E:")]
    check_that(done.returncode == 0 and not errors,
               "lintian reports:\n" + "\n".join(report + done.stderr.splitlines()))
    return report


def simulate_install(deb):
    # A path with a slash, so that apt takes it for a file and not a name.
    out = run(["apt-get", "install", "--simulate", "--no-install-recommends", f"./{deb.name}"],
              cwd=deb.parent, timeout=120)
    check_that("Inst zanporu " in out, f"apt would not install the package:\n{out}")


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
        deb = build_package(source)
        print(f"built {deb.name} in {time.monotonic() - started:.1f} s", flush=True)
        arch = run(["dpkg", "--print-architecture"]).strip()
        check_that(deb.name == f"zanporu_{version}-1_{arch}.deb", f"the package is {deb.name}")
        fields = check_control(deb, version)
        print(f"Depends: {fields['Depends']}", flush=True)
        for line in lintian(deb):
            print(f"lintian: {line}", flush=True)
        simulate_install(deb)
        root = scratch / "root"
        run(["dpkg-deb", "-x", str(deb), str(root)])
        program = installed_tree.check(root / "usr", ["games"], version, "/usr",
                                       site=source / "build" / "web" / "site")
        window_shows(program, scratch)
    except Failure as failure:
        print(f"FAIL: {failure}")
        return 1
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    print(f"PASS: {deb.name} installs, holds its files and starts "
          f"({time.monotonic() - started:.1f} s)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
