#!/usr/bin/python3
"""Two desktops play each other through a relay, by clicks.

    test_relay_desktops.py PATH/TO/zanporu --relay-binary=PATH/TO/zanporu-relay --part=PART
                           [--keep-shots]

One run of the game makes a room on a relay (zanporu --host --relay SITE)
and prints the room's link; a second joins it by that link (zanporu --join
LINK). Both windows are on one private X display inside one D-Bus session,
and every screen is checked after every step as in test_two_desktops.py.
PART is one of:

  relay      a whole game and a rematch through one zanporu-relay, where a
             third device with the same link is turned away from the full
             room and says so on its window and on stderr;
  altered    a relay of this script's own changes one byte of the host's
             first shot on its way: the guest refuses it as a line whose seal
             does not hold, its screen says the answer did not match, and the
             host's says the other side found its line not to match;
  sigkill    a whole game through Debian's HAProxy in front of three relays,
             with the configuration of deploy/; after the guest's first shot
             the relay that holds the room is killed (SIGKILL), and the game
             goes on to its end on another relay with nothing lost;
  sigterm    the same, the relay told to stop (SIGTERM): it closes both
             sockets as going away (1001) and both ends call again.

Every relay and HAProxy is started here, on the loopback address, and
stopped at the end. The screenshots of a failing run are left in
./e2e_relay_desktops_PART/.
"""

import base64
import hashlib
import os
import re
import signal
import shutil
import socket
import struct
import subprocess
import sys
import threading
import time
import traceback
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))

from test_two_desktops import (GUEST_AT, LINK_WINDOW, OTHER_TURN, Boards, Device,  # noqa: E402
                               hide_fleets, rematch, whole_game)
from window_session import (CHOOSE_TARGET, LEFT, Failure, Pictures,  # noqa: E402
                            check, counts, die_with_test, end_process, main)

SOURCE = Path(__file__).resolve().parents[2]
# The window's words for an answer that did not open the sealed fleet.
DID_NOT_MATCH = "相手の答えが\n封印した配置と合いません"
# ... and what the sender of the line is told.
FOUND_NOT_MATCHING = "相手の判定：こちらの答えが\n封印した配置と合いません"
# What a device turned away from a full room shows, and says on stderr.
ROOM_TAKEN = "対戦の部屋は\nほかの端末が使っています"
ROOM_FULL = "zanporu: 部屋にはもう二台の端末がいるため、対戦できません（4006）。\n"
LINK_FORM = r"{site}/#r=[0-9a-f]{{32}}&k=[0-9a-f]{{32}}&s=[0-9a-f]{{64}}\n"


def option(name):
    for argument in sys.argv[1:]:
        if argument.startswith(f"--{name}="):
            return argument.split("=", 1)[1]
    raise SystemExit(f"--{name}= is missing\n{__doc__}")


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


class Relay:
    """One zanporu-relay on a port the system picks, its log in a file."""

    def __init__(self, binary, log_path, *arguments):
        self.log = open(log_path, "wb")
        self.proc = subprocess.Popen([binary, "--port", "0", *arguments],
                                     stdin=subprocess.DEVNULL, stdout=self.log,
                                     stderr=subprocess.PIPE, preexec_fn=die_with_test)
        said = b""
        deadline = time.monotonic() + 10
        while not re.search(rb"port (\d+)", said):
            check(time.monotonic() < deadline and self.proc.poll() is None,
                  f"the relay said no port: {said!r}")
            said += os.read(self.proc.stderr.fileno(), 200)
        self.port = int(re.search(rb"port (\d+)", said).group(1))
        self.log.write(said)
        threading.Thread(target=self._drain, daemon=True).start()

    def _drain(self):
        for line in self.proc.stderr:
            self.log.write(line)
            self.log.flush()

    def members(self):
        """The connections open to its port now, as the kernel lists them."""
        count = 0
        for table in ("/proc/net/tcp", "/proc/net/tcp6"):
            with open(table, encoding="ascii") as rows:
                for row in list(rows)[1:]:
                    local, state = row.split()[1], row.split()[3]
                    count += state == "01" and int(local.rsplit(":", 1)[1], 16) == self.port
        return count

    def stop(self):
        end_process(self.proc, timeout=5)


class AlteringRelay:
    """A relay of this test's own, on a WebSocket server of Python's standard
    library: it seats whoever joins, pairs the two, and carries their lines,
    except that it changes the last digit of the cell of the first shot the
    host (who joins first) sends."""

    def __init__(self):
        self.server = socket.create_server(("127.0.0.1", 0))
        self.port = self.server.getsockname()[1]
        self.lock = threading.Lock()
        self.seats = []  # (socket, is the host's)
        self.joins = 0
        self.altered = []  # (the line as sent, as carried)
        threading.Thread(target=self._accept, daemon=True).start()

    def close(self):
        self.server.close()
        with self.lock:
            for seat, _ in self.seats:
                seat.close()

    def _accept(self):
        while True:
            try:
                conn, _ = self.server.accept()
            except OSError:
                return
            threading.Thread(target=self._serve, args=(conn,), daemon=True).start()

    @staticmethod
    def _read_exactly(conn, count):
        data = b""
        while len(data) < count:
            chunk = conn.recv(count - len(data))
            if not chunk:
                raise ConnectionError("closed")
            data += chunk
        return data

    def _frame(self, conn):
        first, second = self._read_exactly(conn, 2)
        length = second & 0x7F
        if length == 126:
            length = struct.unpack("!H", self._read_exactly(conn, 2))[0]
        elif length == 127:
            length = struct.unpack("!Q", self._read_exactly(conn, 8))[0]
        mask = self._read_exactly(conn, 4) if second & 0x80 else b"\0\0\0\0"
        payload = bytes(b ^ mask[i % 4] for i, b in enumerate(self._read_exactly(conn, length)))
        return first & 0x0F, payload

    @staticmethod
    def _send(conn, opcode, payload):
        head = bytes([0x80 | opcode])
        if len(payload) < 126:
            head += bytes([len(payload)])
        else:
            head += bytes([126]) + struct.pack("!H", len(payload))
        conn.sendall(head + payload)

    def _serve(self, conn):
        try:
            head = b""
            while b"\r\n\r\n" not in head:
                chunk = conn.recv(4096)
                if not chunk:
                    return
                head += chunk
            key = re.search(rb"(?im)^sec-websocket-key:\s*(\S+)", head).group(1)
            accept = base64.b64encode(hashlib.sha1(
                key + b"258EAFA5-E914-47DA-95CA-C5AB0DC85B11").digest())
            conn.sendall(b"HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\n"
                         b"Connection: Upgrade\r\nSec-WebSocket-Accept: " + accept + b"\r\n\r\n")
            seated = False
            while True:
                opcode, payload = self._frame(conn)
                if opcode == 8:
                    self._send(conn, 8, payload[:2])
                    return
                if opcode == 9:
                    self._send(conn, 10, payload)
                    continue
                if opcode != 1:
                    continue
                line = payload.decode("ascii")
                with self.lock:
                    if not seated:
                        check(line.startswith("zp1 0 join "), f"the first line is {line!r}")
                        seated = True
                        self.joins += 1
                        self.seats.append((conn, not self.seats or self.joins == 1))
                        if len(self.seats) == 2:
                            for seat, _ in self.seats:
                                self._send(seat, 1, b"zp1 0 paired")
                        continue
                    from_host = any(seat is conn and host for seat, host in self.seats)
                    fields = line.split(" ")
                    if from_host and not self.altered and fields[2:3] == ["shot"]:
                        cell = fields[-2]
                        fields[-2] = cell[:-1] + ("1" if cell[-1] != "1" else "2")
                        self.altered.append((line, " ".join(fields)))
                        line = " ".join(fields)
                    for seat, _ in self.seats:
                        if seat is not conn:
                            self._send(seat, 1, line.encode("ascii"))
        except (ConnectionError, OSError):
            pass
        finally:
            with self.lock:
                self.seats = [(seat, host) for seat, host in self.seats if seat is not conn]
            conn.close()


class Balancer:
    """Debian's HAProxy in front of three relays, with the configuration of
    deploy/: its balancing as shipped; only where it listens and what it may
    write to change, and it speaks plain HTTP on the loopback address (the
    TLS of the same configuration is tested in tests/relay)."""

    def __init__(self, relay_binary, folder):
        self.relays = [Relay(relay_binary, folder / f"relay{i + 1}.log", "--per-address", "0")
                       for i in range(3)]
        self.port = free_port()
        config = (SOURCE / "deploy" / "haproxy.cfg").read_text(encoding="utf-8")
        changes = [
            (r"^\s*(log|chroot|user|group) .*$", ""),
            (r"^\s*maxconn 60000$", "    maxconn 1000"),
            (r"^\s*bind :443 .*$", f"    bind 127.0.0.1:{self.port}"),
            (r"^\s*bind :80$", ""),
            (r"^\s*http-request redirect scheme https .*$", ""),
            *((rf"^\s*server relay{i + 1} .*$",
               f"    server relay{i + 1} 127.0.0.1:{relay.port}")
              for i, relay in enumerate(self.relays)),
            (r"^\s*server nginx .*$", f"    server nginx 127.0.0.1:{free_port()}"),
        ]
        for pattern, replacement in changes:
            check(re.search(pattern, config, re.M), f"deploy/haproxy.cfg has no {pattern!r}")
            config = re.sub(pattern, replacement, config, flags=re.M)
        written = folder / "haproxy.cfg"
        written.write_text(config, encoding="utf-8")
        subprocess.run(["/usr/sbin/haproxy", "-c", "-q", "-f", str(written)], check=True,
                       timeout=20)
        self.log = open(folder / "haproxy.log", "wb")
        self.proc = subprocess.Popen(["/usr/sbin/haproxy", "-db", "-f", str(written)],
                                     stdin=subprocess.DEVNULL, stdout=self.log,
                                     stderr=subprocess.STDOUT, preexec_fn=die_with_test)
        deadline = time.monotonic() + 10
        while True:
            try:
                socket.create_connection(("127.0.0.1", self.port), timeout=0.2).close()
                break
            except OSError:
                check(time.monotonic() < deadline and self.proc.poll() is None,
                      "HAProxy does not listen")
                time.sleep(0.1)

    def holder(self):
        """The relay that holds the one room: the one with both members' sockets."""
        held = [relay for relay in self.relays if relay.proc.poll() is None
                and relay.members() >= 2]
        check(len(held) == 1, f"{len(held)} relays hold the room")
        return held[0]

    def stop(self):
        if self.proc.poll() is None:
            self.proc.terminate()
            self.proc.wait(timeout=10)
        for relay in self.relays:
            relay.stop()


def third_turned_away(binary, shots, pictures, link):
    """A third device with the same link finds both seats taken and in use."""
    with Device(binary, shots, pictures, "third", ["--join", link], (350, 300)) as third:
        deadline = time.monotonic() + 15
        while third.labels()[1] != ROOM_TAKEN:
            check(time.monotonic() < deadline, f"the third device says {third.labels()}")
            time.sleep(0.1)
        said = (shots / "third.log").read_bytes().decode("utf-8")
        check(ROOM_FULL in said, f"the third device said {said!r} on stderr")


def offer_and_join(binary, shots, pictures, site, body, third=False):
    """The host makes a room at the site and prints its link; the guest joins
    by it (and a third device is turned away, if asked); body(host, guest)
    plays."""
    with Device(binary, shots, pictures, "host", ["--host", "--relay", site]) as host:
        link = host.first_line()
        check(re.fullmatch(LINK_FORM.format(site=re.escape(site)), link),
              f"the host printed {link!r}, not a relay link of {site}")
        host.wait_for_window(LINK_WINDOW)
        with Device(binary, shots, pictures, "guest", ["--join", link.strip()],
                    GUEST_AT) as guest:
            host.wait_for_no_window(LINK_WINDOW)
            if third:
                third_turned_away(binary, shots, pictures, link.strip())
            body(host, guest)


def altered_shot(host, guest, relay):
    """Both fleets sealed; the host's first shot is changed on its way."""
    on_host, on_guest = Boards(host), Boards(guest)
    hide_fleets(host, guest, on_host, on_guest, ("A1", "B2", "C3"), ("D4", "E5", "F6"))
    on_host.labels = (counts(3, 3), CHOOSE_TARGET)
    on_guest.labels = (counts(3, 3), OTHER_TURN)
    on_host.expect("the battle begins", "battle")
    on_guest.expect("the battle begins", "battle")

    host.click_cell(LEFT, "D4")
    # The guest applies nothing of the line: its board stays as it was, and
    # it says that the other side's line did not match.
    on_guest.labels = (counts(3, 3), DID_NOT_MATCH)
    on_guest.expect("the altered shot arrived", "caught")
    check(len(relay.altered) == 1, f"the relay altered {relay.altered}")
    # The host's shot is never answered, and its game is over too: it is told
    # that the other side found its line not to match.
    on_host.labels = (counts(3, 3), FOUND_NOT_MATCHING)
    on_host.expect("the host's game ended", "host_ended")
    host.click_cell(LEFT, "E5")
    on_host.expect("the host's next press went nowhere", "after")
    on_guest.expect("the host's next press went nowhere", "after")


def play(binary, out_dir, keep_shots, groups):
    """Runs inside the D-Bus session; returns (passed, failed)."""
    part = option("part")
    relay_binary = option("relay-binary")
    pictures = Pictures()
    shots = out_dir / part
    shots.mkdir(parents=True, exist_ok=True)
    started = time.monotonic()
    stops = []
    try:
        if part == "relay":
            relay = Relay(relay_binary, shots / "relay.log")
            stops.append(relay.stop)
            offer_and_join(binary, shots, pictures, f"http://127.0.0.1:{relay.port}",
                           lambda host, guest: (whole_game(host, guest), rematch(host, guest)),
                           third=True)
        elif part == "altered":
            relay = AlteringRelay()
            stops.append(relay.close)
            offer_and_join(binary, shots, pictures, f"http://127.0.0.1:{relay.port}",
                           lambda host, guest: altered_shot(host, guest, relay))
        elif part in ("sigkill", "sigterm"):
            balancer = Balancer(relay_binary, shots)
            stops.append(balancer.stop)
            killed = []

            def kill_after(number):
                if number == 2:
                    holder = balancer.holder()
                    holder.proc.send_signal(signal.SIGKILL if part == "sigkill"
                                            else signal.SIGTERM)
                    holder.proc.wait(timeout=10)
                    killed.append(holder)

            offer_and_join(binary, shots, pictures, f"http://127.0.0.1:{balancer.port}",
                           lambda host, guest: whole_game(host, guest, kill_after))
            check(len(killed) == 1, "no relay was stopped")
        else:
            raise SystemExit(f"no part {part!r}\n{__doc__}")
    except Exception as error:
        detail = str(error) if isinstance(error, Failure) else traceback.format_exc().rstrip()
        print(f"FAIL {part}: {detail}\n     screenshots and logs: {shots}", flush=True)
        return 0, 1
    finally:
        for stop in stops:
            stop()
    print(f"PASS {part} in {time.monotonic() - started:.1f} s", flush=True)
    if not keep_shots:
        shutil.rmtree(shots, ignore_errors=True)
    return 1, 0


if __name__ == "__main__":
    sys.exit(main([], __file__, f"e2e_relay_desktops_{option('part')}", __doc__, play=play,
                  screen="2000x768x24"))
