#!/usr/bin/python3
"""Starts the built game beside session and accessibility buses that never
answer, and beside a user bus that exists only in the runtime folder.

    test_buses.py PATH/TO/zanporu

Every case runs on one private X display, each with its own home and runtime
folders and its own buses, and with the accessibility bridge on as a screen
reader would have it (forced on, or asked of the accessibility service):

- a bus that keeps silent (a stand-in that accepts and never speaks, one that
  finishes the handshake and then never answers, on a unix socket and over
  tcp: and nonce-tcp:, a real bus daemon that is stopped, a silent
  AT_SPI_BUS_ADDRESS, a silent bus in the runtime folder, a registered
  accessibility service that never answers, a stopped accessibility bus
  daemon): the window shows within the limit, the game says
  in one sentence which bus it starts without, and a press on a cell places a
  ship;
- a bus that refuses at once (no socket at the address, or one that closes
  every connection): nothing to wait for, so nothing is said, and the game
  plays;
- a real bus only at $XDG_RUNTIME_DIR/bus, with no DBUS_SESSION_BUS_ADDRESS:
  the game keeps it, says nothing, and a screen reader finds its window;
- a working accessibility bus named in AT_SPI_BUS_ADDRESS beside a session
  whose accessibility service hangs, or beside a silent session bus: the game
  keeps the named bus (its bridge connects there) and says nothing about it.
"""

import os
import re
import signal
import subprocess
import sys
import tempfile
import time
from pathlib import Path

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE))
import window_session as tw  # noqa: E402
from window_session import RIGHT, SHIP, Failure, check, start_xvfb, stop_group  # noqa: E402

TITLE = "ザンポル"
WINDOW_LIMIT = 1.0  # seconds from launch until the window shows, whatever the buses do
SESSION_SILENT = ("zanporu: セッションバスが応答しないため、"
                  "セッションバスなしで起動します。")
ACCESSIBILITY_SILENT = ("zanporu: アクセシビリティバスが応答しないため、"
                        "アクセシビリティバスなしで起動します。")


class Buses:
    """The buses of one case, and everything started for them."""

    def __init__(self, root):
        self.root = Path(root)
        self.home, self.runtime = self.root / "home", self.root / "runtime"
        self.home.mkdir()
        self.runtime.mkdir(mode=0o700)
        self.env = {k: v for k, v in os.environ.items()
                    if k not in ("DISPLAY", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS",
                                 "AT_SPI_BUS_ADDRESS", "QT_QPA_PLATFORM", "XDG_SESSION_TYPE")}
        self.env.update(HOME=str(self.home), XDG_RUNTIME_DIR=str(self.runtime), LANG="C.UTF-8",
                        QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
        self.started = []  # process groups
        self.stopped = []  # pids sent SIGSTOP, to be woken before they are ended
        self.pids = []  # processes the buses started, ended last

    def stand_in(self, mode, where):
        """A stand-in bus at a unix socket's path, on "tcp" or on "nonce-tcp";
        returns its address."""
        if where == "nonce-tcp":
            where = f"nonce-tcp:{self.root / 'nonce'}"
        proc = subprocess.Popen([sys.executable, str(HERE / "silent_bus.py"), mode, str(where)],
                                stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                start_new_session=True)
        self.started.append(proc)
        ready, _, address = proc.stdout.readline().decode().strip().partition(" ")
        check(ready == "ready" and address, f"the {mode} stand-in did not start")
        return address

    def daemon(self, path, kind=("--session",), env=None):
        """A real session bus daemon listening at path; its services see no display."""
        proc = subprocess.Popen(["dbus-daemon", *kind, "--nofork", "--print-address=1",
                                 f"--address=unix:path={path}"],
                                env=env or self.env, stdin=subprocess.DEVNULL,
                                stdout=subprocess.PIPE,
                                stderr=subprocess.DEVNULL, start_new_session=True)
        self.started.append(proc)
        address = proc.stdout.readline().decode().strip()
        check(address, "the bus daemon did not start")
        return proc, address

    def session_daemon(self):
        """A real session bus daemon for the game, named in its environment."""
        proc, address = self.daemon(self.root / "session")
        self.env["DBUS_SESSION_BUS_ADDRESS"] = address
        return proc, address

    def accessibility_bus(self):
        """An accessibility bus of its own, as a desktop names it in
        AT_SPI_BUS_ADDRESS; the registry it starts for a screen reader is
        told the same address, and asks no accessibility service."""
        path = self.root / "a11y"
        _, address = self.daemon(path, ("--config-file=/usr/share/defaults/at-spi2/"
                                        "accessibility.conf",),
                                 dict(self.env, AT_SPI_BUS_ADDRESS=f"unix:path={path}"))
        return address

    def call(self, address, dest, path, method, *args):
        done = subprocess.run(["dbus-send", f"--bus={address}", "--print-reply", f"--dest={dest}",
                               path, method, *args],
                              capture_output=True, text=True, timeout=10, check=False)
        check(done.returncode == 0, f"{method} on {address}: {done.stderr.strip()}")
        return done.stdout

    def accessibility_service(self, address):
        """Starts the session's accessibility service; returns its pid, the
        pid of the accessibility bus daemon it started."""
        reply = self.call(address, "org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus.GetAddress")
        bus_path = re.search(r'unix:path=([^,"]+)', reply)[1]
        owner = self.call(address, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                          "org.freedesktop.DBus.GetConnectionUnixProcessID", "string:org.a11y.Bus")
        service = int(owner.split()[-1])
        # The accessibility bus daemon is the one listening at its private path.
        daemons = [int(p.name) for p in Path("/proc").iterdir() if p.name.isdigit()
                   and bus_path in _cmdline(p) and "dbus-daemon" in _cmdline(p)]
        check(len(daemons) == 1, f"{len(daemons)} accessibility bus daemons at {bus_path}")
        self.pids += [service, daemons[0]]
        return service, daemons[0]

    def stop(self, pid):
        os.kill(pid, signal.SIGSTOP)
        self.stopped.append(pid)

    def close(self):
        for pid in self.stopped:
            _signal(pid, signal.SIGCONT)
        for proc in reversed(self.started):
            stop_group(proc)
            if proc.stdout:
                proc.stdout.close()
        for pid in self.pids:
            _signal(pid, signal.SIGTERM)


def _cmdline(proc_dir):
    try:
        return (proc_dir / "cmdline").read_bytes().replace(b"\0", b" ").decode(errors="replace")
    except OSError:
        return ""


def _signal(pid, sig):
    try:
        os.kill(pid, sig)
    except ProcessLookupError:
        pass


# ---------------------------------------------------------------------------
# The cases: each sets up its buses and returns the sentence expected on
# stderr (None: nothing at all).


def silent_accept(buses):
    buses.env["DBUS_SESSION_BUS_ADDRESS"] = buses.stand_in("accept", buses.root / "session")
    return SESSION_SILENT


def silent_after_handshake(buses):
    buses.env["DBUS_SESSION_BUS_ADDRESS"] = buses.stand_in("handshake", buses.root / "session")
    return SESSION_SILENT


def silent_tcp_accept(buses):
    buses.env["DBUS_SESSION_BUS_ADDRESS"] = buses.stand_in("accept", "tcp")
    return SESSION_SILENT


def silent_tcp_after_handshake(buses):
    buses.env["DBUS_SESSION_BUS_ADDRESS"] = buses.stand_in("handshake", "tcp")
    return SESSION_SILENT


def silent_nonce_tcp_after_handshake(buses):
    buses.env["DBUS_SESSION_BUS_ADDRESS"] = buses.stand_in("handshake", "nonce-tcp")
    return SESSION_SILENT


def stopped_daemon(buses):
    daemon, _ = buses.session_daemon()
    buses.stop(daemon.pid)
    return SESSION_SILENT


def silent_accessibility_address(buses):
    buses.session_daemon()
    buses.env["AT_SPI_BUS_ADDRESS"] = buses.stand_in("handshake", buses.root / "a11y")
    return ACCESSIBILITY_SILENT


def silent_runtime_bus(buses):
    buses.stand_in("accept", buses.runtime / "bus")
    return SESSION_SILENT


def silent_accessibility_service(buses):
    _, address = buses.session_daemon()
    service, _ = buses.accessibility_service(address)
    buses.stop(service)
    # Not forced on, the bridge asks the service whether a screen reader is on.
    del buses.env["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"]
    return ACCESSIBILITY_SILENT


def stopped_accessibility_daemon(buses):
    _, address = buses.session_daemon()
    _, daemon = buses.accessibility_service(address)
    buses.stop(daemon)
    return ACCESSIBILITY_SILENT


def stale_address(buses):
    buses.env["DBUS_SESSION_BUS_ADDRESS"] = f"unix:path={buses.root / 'gone'}"
    return None


def closing_bus(buses):
    buses.env["DBUS_SESSION_BUS_ADDRESS"] = buses.stand_in("close", buses.root / "session")
    return None


def runtime_bus_answers(buses):
    buses.daemon(buses.runtime / "bus")
    return None


def named_accessibility_bus_beside_silent_service(buses):
    """The accessibility bus named in AT_SPI_BUS_ADDRESS answers; the
    session's accessibility service hangs. The bridge is not forced on: a
    named accessibility bus is enough to switch it on."""
    _, address = buses.session_daemon()
    service, _ = buses.accessibility_service(address)
    buses.stop(service)
    buses.env["AT_SPI_BUS_ADDRESS"] = buses.accessibility_bus()
    del buses.env["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"]
    return None


SILENT = [
    ("a stand-in that accepts and never speaks", silent_accept),
    ("a stand-in that finishes the handshake, then keeps silent", silent_after_handshake),
    ("a tcp: stand-in that accepts and never speaks", silent_tcp_accept),
    ("a tcp: stand-in that finishes the handshake, then keeps silent", silent_tcp_after_handshake),
    ("a nonce-tcp: stand-in that finishes the handshake, then keeps silent",
     silent_nonce_tcp_after_handshake),
    ("a stopped session bus daemon", stopped_daemon),
    ("a silent AT_SPI_BUS_ADDRESS", silent_accessibility_address),
    ("a silent bus at $XDG_RUNTIME_DIR/bus", silent_runtime_bus),
    ("a registered accessibility service that never answers", silent_accessibility_service),
    ("a stopped accessibility bus daemon", stopped_accessibility_daemon),
]
REFUSING = [
    ("a stale bus address", stale_address),
    ("a bus that closes every connection", closing_bus),
]
def named_accessibility_bus_beside_silent_session(buses):
    """The accessibility bus named in AT_SPI_BUS_ADDRESS answers; the session
    bus keeps silent."""
    buses.env["DBUS_SESSION_BUS_ADDRESS"] = buses.stand_in("handshake", buses.root / "session")
    buses.env["AT_SPI_BUS_ADDRESS"] = buses.accessibility_bus()
    return SESSION_SILENT


# Each with what shows that the bus was kept, given the game and its environment.
ANSWERING = [
    ("a real bus only at $XDG_RUNTIME_DIR/bus", runtime_bus_answers,
     lambda proc, env: found_by_screen_reader(proc, env)),
    ("AT_SPI_BUS_ADDRESS answering, the accessibility service silent",
     named_accessibility_bus_beside_silent_service,
     lambda proc, env: connected_to(proc, env["AT_SPI_BUS_ADDRESS"])),
    ("AT_SPI_BUS_ADDRESS answering, the session bus silent",
     named_accessibility_bus_beside_silent_session,
     lambda proc, env: connected_to(proc, env["AT_SPI_BUS_ADDRESS"])),
]


# ---------------------------------------------------------------------------


def launch(binary, env, root):
    errors = open(Path(root, "stderr"), "w+b")
    started = time.monotonic()
    proc = subprocess.Popen([binary], env=env, cwd=root, stdin=subprocess.DEVNULL,
                            stdout=subprocess.DEVNULL, stderr=errors, start_new_session=True)
    window = None
    while window is None and time.monotonic() - started < WINDOW_LIMIT + 10:
        if proc.poll() is not None:
            break
        found = tw.visible_windows(proc.pid, TITLE)
        window = found[0] if found else None
        if window is None:
            time.sleep(0.01)
    return proc, errors, window, time.monotonic() - started


def stderr_lines(errors):
    errors.seek(0)
    return errors.read().decode(errors="replace").splitlines()


def takes_a_press(window):
    """A press on a cell of the right board places a ship there."""
    origin, _ = tw.GameProcess.geometry(window)
    x, y = tw.cell_centre(RIGHT, "B2")
    x, y = origin[0] + x, origin[1] + y
    # mousemove --sync waits for a motion, and the display outlives the cases:
    # the pointer may still be on the spot the last case pressed.
    tw.run(["xdotool", "mousemove", str(x + 1), str(y + 1)])
    tw.run(["xdotool", "mousemove", "--sync", str(x), str(y), "click", "1"])
    pictures = tw.Pictures()
    deadline = time.monotonic() + tw.STEP_LIMIT
    while True:
        shot = Path(tempfile.mktemp(suffix=".png"))
        tw.run(["import", "-window", "root", f"PNG:{shot}"], timeout=10)
        from PIL import Image

        with Image.open(shot) as image:
            shown = tw.Screen(image.convert("RGB"), origin, pictures).cell(RIGHT, "B2")
        shot.unlink()
        if shown == SHIP:
            return
        check(time.monotonic() < deadline, f"a press on B2 of the right board shows {shown}")
        time.sleep(0.1)


FIND_ON_BUS = """
import sys, time, pyatspi
pid, deadline = int(sys.argv[1]), time.monotonic() + 10
while time.monotonic() < deadline:
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and app.get_process_id() == pid:
            print([c.name for c in app if c is not None and c.getRoleName() == "frame"])
            sys.exit(0)
    time.sleep(0.1)
sys.exit(1)
"""


def found_by_screen_reader(proc, env):
    done = subprocess.run(["/usr/bin/python3", "-c", FIND_ON_BUS, str(proc.pid)], env=env,
                          capture_output=True, text=True, timeout=30, check=False)
    check(done.returncode == 0, "a screen reader does not find the game on the accessibility bus"
                                f" {done.stderr.strip()[-300:]}")
    check(done.stdout.strip() == f"['{TITLE}']",
          f"a screen reader finds the windows {done.stdout.strip()}")


def connected_to(proc, address):
    """The game holds a connection to the bus at address: its accessibility
    bridge went there. (Qt 6.4's bridge connects to a bus named in
    AT_SPI_BUS_ADDRESS but does not register the application with that bus's
    registry, so a screen reader cannot be asked.)"""
    deadline = time.monotonic() + 10
    while True:
        names = subprocess.run(["dbus-send", f"--bus={address}", "--print-reply",
                                "--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
                                "org.freedesktop.DBus.ListNames"],
                               capture_output=True, text=True, timeout=10, check=False)
        check(names.returncode == 0, f"the bus at {address} does not answer: {names.stderr}")
        pids = []
        for name in re.findall(r'string "(:[^"]+)"', names.stdout):
            owner = subprocess.run(["dbus-send", f"--bus={address}", "--print-reply",
                                    "--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
                                    "org.freedesktop.DBus.GetConnectionUnixProcessID",
                                    f"string:{name}"],
                                   capture_output=True, text=True, timeout=10, check=False)
            if owner.returncode == 0:
                pids.append(int(owner.stdout.split()[-1]))
        if proc.pid in pids:
            return
        check(time.monotonic() < deadline, f"the game is not connected to the bus at {address}")
        time.sleep(0.2)


def try_case(binary, display, name, setup, answered):
    with tempfile.TemporaryDirectory(prefix="zanporu-buses-") as root:
        buses = Buses(root)
        proc = errors = None
        try:
            sentence = setup(buses)
            env = dict(buses.env, DISPLAY=display)
            proc, errors, window, took = launch(binary, env, root)
            if window is not None and took > WINDOW_LIMIT:
                # A loaded machine can be slow to start anything; a hung bus
                # takes 25 s or more, so one more try tells them apart.
                stop_group(proc)
                errors.close()
                proc, errors, window, took = launch(binary, env, root)
            check(window is not None, f"no window ({took:.1f} s, exit {proc.poll()}, "
                                      f"stderr {stderr_lines(errors)})")
            check(took <= WINDOW_LIMIT, f"the window took {took:.2f} s")
            takes_a_press(window)
            if answered is not None:
                answered(proc, dict(buses.env, DISPLAY=display))
            lines = stderr_lines(errors)
            expected = [sentence] if sentence else []
            check(lines == expected, f"stderr holds {lines}, expected {expected}")
            return took
        finally:
            if proc is not None:
                stop_group(proc)
            if errors is not None:
                errors.close()
            buses.close()


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    binary = os.path.abspath(sys.argv[1])
    failed = 0
    with tempfile.TemporaryFile() as log:
        xvfb, display = start_xvfb(log)
        os.environ["DISPLAY"] = display  # for xdotool and import
        try:
            for name, setup, *answered in SILENT + REFUSING + ANSWERING:
                try:
                    took = try_case(binary, display, name, setup, *answered or [None])
                except (Failure, subprocess.TimeoutExpired) as error:
                    failed += 1
                    print(f"FAIL {name}: {error}", flush=True)
                    continue
                print(f"PASS {name}: window in {took:.2f} s", flush=True)
        finally:
            stop_group(xvfb)
    total = len(SILENT) + len(REFUSING) + len(ANSWERING)
    print(f"{total - failed} passed, {failed} failed", flush=True)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
