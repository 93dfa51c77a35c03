"""What an installation of the relay must hold, checked on its folder tree.

Shared by test_install.py (cmake --install --component relay) and
test_deb.py (the unpacked zanporu-relay package). check() looks at an
installation prefix (the folder that holds bin/, lib/ and share/); every
fault raises Failure with a sentence that says what is wrong.
"""

import gzip
import http.client
import os
import re
import shlex
import signal
import subprocess
import time
from pathlib import Path

from installed_tree import check_that

PROGRAM = "zanporu-relay"
HERE = Path(__file__).resolve().parent
VERIFY_UNIT = HERE.parent / "relay" / "verify_unit.sh"
# What the relay may link against: Qt Core, Qt Network, Qt WebSockets and the
# C and C++ run-times; none of a display, fonts, the session bus or the
# game's QR codes.
LINKED = re.compile(r"lib(Qt6(Core|Network|WebSockets)|stdc\+\+|gcc_s|c|m)\.so\.\d+")


def needed_libraries(program):
    dynamic = subprocess.run(["readelf", "-d", str(program)], capture_output=True, text=True,
                             timeout=30, check=True).stdout
    return re.findall(r"\(NEEDED\)\s+Shared library: \[([^\]]+)\]", dynamic)


def manual_options(text):
    """The options the manual page's OPTIONS section names in its tags."""
    section = text.split("\n.SH OPTIONS", 1)[-1].split("\n.SH ", 1)[0].replace("\\-", "-")
    tags = re.findall(r"^\.TP\n(.*)$", section, re.MULTILINE)
    return {o for tag in tags for o in re.findall(r"(?<![\w-])--?[a-z][\w-]*", tag)}


def help_options(program):
    usage = subprocess.run([program, "--help"], capture_output=True, text=True, timeout=30,
                           stdin=subprocess.DEVNULL)
    check_that(usage.returncode == 0, f"{PROGRAM} --help ended with {usage.returncode}")
    listed = "\n".join(line.split("  ", 2)[1] if line.startswith("  ") else ""
                       for line in usage.stdout.splitlines())
    options = set(re.findall(r"(?<![\w-])--?[a-z][\w-]*", listed))
    check_that(options, f"{PROGRAM} --help lists no options:\n{usage.stdout}")
    return options


def serves(program, site, arguments):
    """The program with the arguments its unit gives it, then on port 0 of
    the loopback interface with --site (the last of an option given twice
    counts): it names its port, answers the page's index.html with its bytes
    and the page's headers, and on SIGTERM goes away with status 0."""
    relay = subprocess.Popen([str(program), *arguments, "--address", "127.0.0.1", "--port", "0",
                              "--site", str(site)],
                             stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                             stderr=subprocess.PIPE)
    try:
        said = b""
        deadline = time.monotonic() + 10
        while not (match := re.search(rb"Listening on 127\.0\.0\.1 port (\d+)", said)):
            check_that(time.monotonic() < deadline and relay.poll() is None,
                       f"{PROGRAM} {' '.join(relay.args[1:])} named no port: {said.decode(errors='replace')}")
            said += os.read(relay.stderr.fileno(), 4096)
        connection = http.client.HTTPConnection("127.0.0.1", int(match.group(1)), timeout=10)
        connection.request("GET", "/index.html")
        answer = connection.getresponse()
        body = answer.read()
        connection.close()
        check_that(answer.status == 200 and body == (Path(site) / "index.html").read_bytes(),
                   f"{PROGRAM} answers /index.html with {answer.status} and {len(body)} bytes")
        policy = answer.getheader("Content-Security-Policy") or ""
        check_that("default-src 'self'" in policy and answer.getheader("X-Content-Type-Options") == "nosniff",
                   f"{PROGRAM} sends /index.html without the page's headers: {answer.getheaders()}")
        relay.send_signal(signal.SIGTERM)
        check_that(relay.wait(timeout=10) == 0, f"{PROGRAM} ended with {relay.returncode} on SIGTERM")
    finally:
        if relay.poll() is None:
            relay.kill()
            relay.wait()
        relay.stderr.close()


def check(prefix, version, installed_at, site):
    """Checks the relay's installation under prefix, built for the prefix
    installed_at ("/usr"); site is a folder of the page's files (with its
    index.html) for the program to serve. Returns the path of the program."""
    prefix = Path(prefix)
    program = prefix / "bin" / PROGRAM
    check_that(program.is_file() and os.access(program, os.X_OK),
               f"no program at {program.relative_to(prefix)}")
    unwanted = [name for name in needed_libraries(program) if not LINKED.fullmatch(name)]
    check_that(not unwanted, f"{PROGRAM} links against {unwanted}")

    # The unit starts the program where it is installed, and systemd takes
    # every key of it, its manual page found in this tree.
    unit = prefix / "lib" / "systemd" / "system" / f"{PROGRAM}.service"
    check_that(unit.is_file(), f"no unit at {unit.relative_to(prefix)}")
    starts = [shlex.split(line) for line in
              re.findall(r"^ExecStart=(.*)$", unit.read_text("utf-8"), re.MULTILINE)]
    check_that([start[:1] for start in starts] == [[f"{installed_at}/bin/{PROGRAM}"]],
               f"the unit starts {starts}, not {installed_at}/bin/{PROGRAM}")
    manuals = prefix / "share" / "man"
    verified = subprocess.run(["bash", str(VERIFY_UNIT), str(unit), str(program), str(manuals)],
                              capture_output=True, text=True, timeout=60)
    check_that(verified.returncode == 0, f"the installed unit: {verified.stdout}{verified.stderr}")

    # The manual page: of this version, set by man without one warning, and
    # naming every option the program has and no other.
    manual = manuals / "man1" / f"{PROGRAM}.1.gz"
    check_that(manual.is_file(), f"no manual page at {manual.relative_to(prefix)}")
    with gzip.open(manual, "rt", encoding="utf-8") as f:
        text = f.read()
    title = re.search(r"^\.TH .*$", text, re.MULTILINE)
    check_that(title and re.match(rf'^\.TH ZANPORU-RELAY 1 \d{{4}}-\d\d-\d\d "{PROGRAM} {re.escape(version)}" ',
                                  title.group(0)),
               f"the manual page has the title {title and title.group(0)!r}, not one of version {version}")
    env = dict(os.environ, LC_ALL="C.UTF-8", MANWIDTH="80")
    shown = subprocess.run(["man", "--warnings", "-E", "UTF-8", "-l", str(manual)], env=env,
                           capture_output=True, text=True, timeout=60)
    check_that(shown.returncode == 0 and "SYNOPSIS" in shown.stdout and not shown.stderr.strip(),
               f"man -l {manual.name} ended with {shown.returncode}:\n{shown.stderr}")
    options, documented = help_options(program), manual_options(text)
    check_that(options == documented,
               f"the manual page's OPTIONS lack {sorted(options - documented)} "
               f"and name {sorted(documented - options)}, which {PROGRAM} --help does not")

    # Its own copyright and changelog, where Debian looks for a package's.
    doc = prefix / "share" / "doc" / PROGRAM
    check_that("License: MIT" in (doc / "copyright").read_text("utf-8"),
               "the relay's copyright file does not give the MIT licence")
    with gzip.open(doc / "changelog.Debian.gz", "rt", encoding="utf-8") as f:
        first = f.readline()
    check_that(re.match(rf"^zanporu \({re.escape(version)}-\d+\) ", first),
               f"the relay's changelog starts with {first!r}")

    # And nothing else.
    expected = {program, unit, manual, doc / "copyright", doc / "changelog.Debian.gz"}
    installed = {p for p in prefix.rglob("*") if not p.is_dir()}
    extra = sorted(str(p.relative_to(prefix)) for p in installed - expected)
    check_that(not extra, f"installed besides the relay: {extra}")

    serves(program, site, starts[0][1:])
    return program
