#!/usr/bin/python3
"""Plays a whole scripted session of the built program under a tool that
watches it, on a private X display (see scripted_game.py for the session).

    test_instrumented.py memcheck PATH/TO/zanporu SUPPRESSIONS
    test_instrumented.py strace PATH/TO/zanporu

memcheck: valgrind's memcheck with a full leak check. Fails on any definite or
indirect leak and any invalid access or use of undefined memory whose stack
holds a frame of the game's own sources. SUPPRESSIONS names faults of Qt and
the system libraries, each with its reason.

strace: every process and thread of the program traced, with a session bus
running. Fails if the program creates, renames, removes or writes any file, or
opens any socket but the unix sockets of the X server and of the session bus.

    test_instrumented.py logging PATH/TO/zanporu QT_PLUGIN_DIR

logging: the program with every debug message of Qt switched on. Fails unless
it plays to the end and exits 0, and unless Qt's messages from connecting to
the display, which the program holds back until it knows the display opened,
are all printed: the platform plugin loader's three messages for each file in
QT_PLUGIN_DIR/platforms, and the window's events after start-up.
"""

import os
import re
import subprocess
import sys
import tempfile
import time
import xml.etree.ElementTree as ElementTree
from pathlib import Path

HERE = Path(__file__).resolve().parent
SOURCE_ROOT = HERE.parent.parent
sys.path.insert(0, str(HERE))
from scripted_game import ScriptError, play  # noqa: E402
from window_session import die_with_test, end_group_with_test, start_xvfb, stop_group  # noqa: E402


class Failure(Exception):
    pass


def private_env(display, root):
    home, runtime = Path(root, "home"), Path(root, "runtime")
    home.mkdir()
    runtime.mkdir(mode=0o700)
    env = {k: v for k, v in os.environ.items()
           if k not in ("WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "AT_SPI_BUS_ADDRESS",
                        "QT_QPA_PLATFORM", "XDG_SESSION_TYPE", "QT_LINUX_ACCESSIBILITY_ALWAYS_ON")}
    env.update(DISPLAY=display, HOME=str(home), XDG_RUNTIME_DIR=str(runtime), LANG="C.UTF-8")
    return env


def run_session(command, env, cwd, pause, start_limit, close_limit, output_file=None):
    """Plays the session; the program's output is returned. It goes through a
    pipe, or into `output_file` when it may be more than a pipe holds."""
    sink = open(output_file, "w+b") if output_file else subprocess.PIPE
    proc = subprocess.Popen(command, env=env, cwd=cwd, stdin=subprocess.DEVNULL,
                            stdout=sink, stderr=subprocess.STDOUT,
                            start_new_session=True, preexec_fn=die_with_test)
    # The program under strace or valgrind is not our child.
    end_group_with_test(proc)
    output = b""
    try:
        try:
            play(env["DISPLAY"], proc, pause=pause, start_limit=start_limit,
                 close_limit=close_limit)
        except ScriptError as error:
            raise Failure(f"the scripted session broke off: {error}")
        if output_file:
            sink.seek(0)
            output = sink.read()
        else:
            output = proc.stdout.read()
    finally:
        stop_group(proc)
        (sink if output_file else proc.stdout).close()
    if proc.returncode != 0:
        raise Failure(f"the program ended with {proc.returncode}:\n"
                      + output.decode(errors="replace"))
    return output.decode(errors="replace")


# ---------------------------------------------------------------------------
# memcheck


def own_frame(frame):
    directory = frame.findtext("dir") or ""
    return directory == str(SOURCE_ROOT) or directory.startswith(str(SOURCE_ROOT) + os.sep)


def describe_frame(frame):
    where = frame.findtext("file")
    where = f"{where}:{frame.findtext('line')}" if where else frame.findtext("obj") or "?"
    return f"{frame.findtext('fn') or '?'} ({where})"


def memcheck(binary, display, suppressions):
    with tempfile.TemporaryDirectory() as root:
        report = Path(root, "memcheck.xml")
        command = ["valgrind", "--tool=memcheck", "--leak-check=full",
                   "--show-leak-kinds=definite,indirect", "--num-callers=40",
                   f"--suppressions={suppressions}", "--xml=yes", f"--xml-file={report}",
                   binary]
        started = time.monotonic()
        run_session(command, private_env(display, root), root, pause=0.5, start_limit=120,
                    close_limit=120)
        errors = ElementTree.parse(report).getroot().findall("error")
    own, others = [], 0
    for error in errors:
        frames = error.findall("stack/frame")
        if not any(own_frame(f) for f in frames):
            others += 1
            continue
        what = error.findtext("what") or error.findtext("xwhat/text") or error.findtext("kind")
        stack = "\n      ".join(describe_frame(f) for f in frames[:12])
        own.append(f"{error.findtext('kind')}: {what}\n      {stack}")
    print(f"memcheck: {len(errors)} reports after suppressions, {others} without a frame of "
          f"the game's own, in {time.monotonic() - started:.0f} s", flush=True)
    if own:
        raise Failure(f"{len(own)} faults in the game's own code:\n  " + "\n  ".join(own))


# ---------------------------------------------------------------------------
# strace

TRACED = ("open,openat,openat2,creat,mkdir,mkdirat,mknod,mknodat,rename,renameat,renameat2,"
          "link,linkat,symlink,symlinkat,unlink,unlinkat,rmdir,truncate,ftruncate,"
          "write,writev,pwrite64,pwritev,pwritev2,socket,connect,bind,sendto,sendmsg")
CALL = re.compile(r"^(?P<pid>\d+) +(?P<name>\w+)\((?P<args>.*)\) += (?P<result>-?\d+)")
WRITE_FLAGS = ("O_WRONLY", "O_RDWR", "O_CREAT", "O_TRUNC", "O_APPEND")
# What a write may go to besides files: the X connection and the bus (sockets),
# the event loop's wake-ups (eventfd), pipes, and the terminal or /dev/null.
NOT_FILES = re.compile(r"^(socket|pipe|anon_inode):|^/dev/(null|pts/\d+|tty)$")


def session_bus():
    proc = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address=1"],
                            stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                            stderr=subprocess.DEVNULL, start_new_session=True,
                            preexec_fn=die_with_test)
    address = proc.stdout.readline().decode().strip()
    if not address:
        stop_group(proc)
        raise Failure("the session bus did not start")
    return proc, address


def bus_sockets(address):
    """The unix socket paths of a bus address, as strace prints them."""
    paths = set()
    for transport in address.split(";"):
        fields = dict(f.split("=", 1) for f in transport.partition(":")[2].split(",") if "=" in f)
        if "path" in fields:
            paths.add(fields["path"])
        if "abstract" in fields:
            paths.add("@" + fields["abstract"])
    return paths


def whole_calls(lines):
    """Joins the halves strace prints when another thread interrupts a call."""
    pending = {}
    for line in lines:
        pid, _, rest = line.partition(" ")
        if rest.endswith("<unfinished ...>"):
            pending[pid] = line[:-len("<unfinished ...>")].rstrip()
            continue
        resumed = re.match(r" *<\.\.\. \w+ resumed>(.*)", rest)
        if resumed and pid in pending:
            yield pending.pop(pid) + resumed[1]
            continue
        yield line


def judge_trace(lines, allowed_sockets):
    faults = []
    for line in whole_calls(lines):
        call = CALL.match(line)
        if not call:
            continue
        name, args, ok = call["name"], call["args"], int(call["result"]) >= 0
        if name == "socket":
            if not args.startswith("AF_UNIX"):
                faults.append(line)
        elif name in ("connect", "bind", "sendto", "sendmsg"):
            if "sa_family=" in args:
                path = re.search(r'sun_path=(@?"[^"]*")', args)
                where = path[1].replace('"', "") if path else None
                if name != "connect" or where not in allowed_sockets:
                    faults.append(line)
        elif name in ("open", "openat", "openat2", "creat"):
            if ok and (name == "creat" or any(flag in args for flag in WRITE_FLAGS)):
                target = re.search(r'"([^"]*)"', args)
                if not (target and NOT_FILES.match(target[1])):
                    faults.append(line)
        elif name in ("write", "writev", "pwrite64", "pwritev", "pwritev2", "ftruncate"):
            target = re.match(r"\d+<([^>]*)>", args)
            if ok and not (target and NOT_FILES.match(target[1])):
                faults.append(line)
        elif ok:  # a file or folder made, renamed, linked, removed or cut short
            faults.append(line)
    return faults


def private_font_cache(env, root):
    """Points fontconfig at a cache folder of its own, filled before the
    program runs. Otherwise a system cache gone stale (fonts installed or
    changed meanwhile, by whatever else runs on the machine) would be
    written anew by the traced program."""
    cache = Path(root, "fontconfig-cache")
    cache.mkdir()
    config = Path(root, "fonts.conf")
    # The first cache folder named is the one written; the system's
    # configuration, with its own cache folders, follows.
    config.write_text('<?xml version="1.0"?>\n'
                      '<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">\n'
                      f"<fontconfig><cachedir>{cache}</cachedir>"
                      '<include ignore_missing="yes">/etc/fonts/fonts.conf</include>'
                      "</fontconfig>\n")
    env["FONTCONFIG_FILE"] = str(config)
    subprocess.run(["fc-cache"], env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, timeout=120, check=True)


def strace(binary, display):
    number = display.lstrip(":")
    bus, address = session_bus()
    try:
        allowed = {f"@/tmp/.X11-unix/X{number}", f"/tmp/.X11-unix/X{number}", *bus_sockets(address)}
        with tempfile.TemporaryDirectory() as root:
            trace = Path(root, "trace")
            env = private_env(display, root)
            private_font_cache(env, root)
            env["DBUS_SESSION_BUS_ADDRESS"] = address
            command = ["strace", "-f", "-qq", "-y", "-s", "200", "-e", "signal=none",
                       "-e", f"trace={TRACED}", "-o", str(trace), binary]
            run_session(command, env, root, pause=0.2, start_limit=30, close_limit=30)
            lines = trace.read_text(errors="replace").splitlines()
    finally:
        stop_group(bus)
    connects = sum(1 for line in lines if " connect(" in line)
    print(f"strace: {len(lines)} calls traced, {connects} connections", flush=True)
    faults = judge_trace(lines, allowed)
    if faults:
        raise Failure(f"{len(faults)} calls write files or reach beyond the display and the "
                      "bus:\n  " + "\n  ".join(faults[:20]))


# ---------------------------------------------------------------------------
# Qt's own messages


def logging(binary, display, plugin_dir):
    plugins = sorted(p for p in Path(plugin_dir, "platforms").iterdir() if p.suffix == ".so")
    if not plugins:
        raise Failure(f"no platform plugins in {plugin_dir}/platforms")
    with tempfile.TemporaryDirectory() as root:
        env = private_env(display, root)
        env["QT_LOGGING_RULES"] = "*.debug=true"
        output = run_session([binary], env, root, pause=0.2, start_limit=30, close_limit=30,
                             output_file=Path(root, "output"))
    lines = output.splitlines()
    # While it connects to the display the program holds Qt's messages back;
    # each plugin the loader looked at is told in three messages.
    missing = []
    for plugin in plugins:
        for told in (f'qt.core.plugin.factoryloader: looking at "{plugin}"',
                     f"qt.core.plugin.loader: Found metadata in lib {plugin},",
                     "qt.core.plugin.factoryloader: Got keys from plugin meta data"):
            if not any(line.startswith(told) for line in lines):
                missing.append(told)
    # The guard then hands Qt's messages back: what the window does is told.
    events = sum(line.startswith("qt.qpa.events:") for line in lines)
    print(f"logging: {len(lines)} lines, {events} about window events", flush=True)
    if missing or events == 0:
        raise Failure("messages of Qt were lost:\n  " + "\n  ".join(
            missing + ([] if events else ["qt.qpa.events: (none at all)"])))


# ---------------------------------------------------------------------------

ARGUMENTS = {"memcheck": 3, "strace": 2, "logging": 3}


def main():
    args = sys.argv[1:]
    if len(args) < 2 or ARGUMENTS.get(args[0]) != len(args):
        print(__doc__)
        return 2
    binary = os.path.abspath(args[1])
    with tempfile.TemporaryFile() as log:
        xvfb, display = start_xvfb(log)
        try:
            if args[0] == "memcheck":
                memcheck(binary, display, os.path.abspath(args[2]))
            elif args[0] == "logging":
                logging(binary, display, args[2])
            else:
                strace(binary, display)
        except (Failure, subprocess.TimeoutExpired) as error:
            print(f"FAIL {args[0]}: {error}", flush=True)
            return 1
        finally:
            stop_group(xvfb)
    print(f"PASS {args[0]}", flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
