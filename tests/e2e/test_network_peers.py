#!/usr/bin/python3
"""A desktop host against a scripted guest on a real WebSocket.

    test_network_peers.py PATH/TO/zanporu [--keep-shots]

The real program hosts on the loopback address (zanporu --host) on a private
X display; the guest is this script, speaking the two-device protocol over a
WebSocket client of its own (the standard library only), with a fleet sealed
by SHA-256 commitments as docs/protocol.md defines them. The host's window is
played by clicks and read from screenshots and the accessibility bus.

- a guest that answers "miss" for one of its ships is caught on that very
  answer: the host refuses it and leaves, and its window says the answer did
  not match;
- a guest whose connection drops twice in the battle (once with the host's
  shot unread, once with its own shot unanswered) comes back with hello and
  its last-seq-seen, gets what it missed, and the game goes on to its end
  with both reveals verified;
- a socket from a page of another origin, a wrong token, a second guest
  while one plays, and ten wrong tokens (after which not even the right one
  is taken) are turned away;
- once the game is over the host listens no more while the guest is there;
  when the guest drops, the same port listens again, the guest comes back
  and asks for another game, which the host's rematch window offers;
- an offer withdrawn by Cancel in the link's window, or by closing that
  window, leaves nothing listening, and the window plays on against the
  computer.

The screenshots of a failing run are left in ./e2e_network_peers/.
"""

import base64
import ctypes
import ctypes.util
import hashlib
import os
import queue
import shutil
import socket
import struct
import sys
import tempfile
import threading
import time
import traceback
from pathlib import Path
from urllib.parse import urlsplit

sys.path.insert(0, str(Path(__file__).resolve().parent))

from test_two_desktops import (LINK_WINDOW, OTHER_TURN, REMATCH, REMATCH_ASKED,  # noqa: E402
                               REMATCH_WINDOW, WAITING, YOU_WIN, Boards, Device, RematchWindow,
                               message)
from window_session import (CHOOSE_TARGET, ENEMY_MESSAGE, HIT, LEFT, MISS,  # noqa: E402
                            PROGRAM_LANG, RIGHT, SHIP, STEP_LIMIT, Failure, Pictures, cell_xy,
                            check, counts, main)

DID_NOT_MATCH = ("Their answer did not match\ntheir sealed fleet"
                 if PROGRAM_LANG.startswith("en") else "相手の答えが\n封印した配置と合いません")
LINE_WAIT = 30.0  # seconds for a line of the host; the host under load, not the thing measured
WS_GUID = b"258EAFA5-E914-47DA-95CA-C5AB0DC85B11"


def index(name):
    """'D4' -> the cell's number on the wire, column x 6 + row."""
    col, row = cell_xy(name)
    return col * 6 + row


def seal(session_id, game, side, cell, bit, salt):
    """The commitment to one cell: SHA-256 of the 49 bytes of the protocol."""
    data = (b"zanporu/1\0" + session_id + game.to_bytes(4, "big") + bytes([side, cell, bit])
            + salt)
    return hashlib.sha256(data).hexdigest()


# ---------------------------------------------------------------------------
# A WebSocket client, just enough of it for text lines.


class Closed(Exception):
    pass


class WebSocket:
    """One client connection; a thread of its own reads frames, answers the
    host's pings (frames and lines) and queues the text lines."""

    def __init__(self, origin, answer_ping=lambda: None, path="/ws", send_origin=None):
        parts = urlsplit(origin)
        self.sock = socket.create_connection((parts.hostname, parts.port), timeout=LINE_WAIT)
        key = base64.b64encode(os.urandom(16))
        request = (f"GET {path} HTTP/1.1\r\nHost: {parts.netloc}\r\nUpgrade: websocket\r\n"
                   f"Connection: Upgrade\r\nSec-WebSocket-Key: {key.decode()}\r\n"
                   f"Sec-WebSocket-Version: 13\r\nOrigin: {send_origin or origin}\r\n\r\n")
        self.sock.sendall(request.encode("ascii"))
        head = b""
        while b"\r\n\r\n" not in head:
            chunk = self.sock.recv(4096)
            if not chunk:
                raise Closed(f"the host closed the connection during the upgrade: {head!r}")
            head += chunk
        head, self.buffer = head.split(b"\r\n\r\n", 1)
        status, *fields = head.decode("latin-1").split("\r\n")
        self.status = status
        headers = {k.strip().lower(): v.strip() for k, v in (f.split(":", 1) for f in fields)}
        if " 101 " not in status + " ":
            raise Closed(f"the host answered the upgrade with {status!r}")
        accept = base64.b64encode(hashlib.sha1(key + WS_GUID).digest()).decode()
        check(headers.get("sec-websocket-accept") == accept,
              f"the host's Sec-WebSocket-Accept is {headers.get('sec-websocket-accept')!r}")
        self.lines = queue.Queue()
        self.close_code = None
        self.closed = threading.Event()
        self.answer_ping = answer_ping
        self.send_lock = threading.Lock()
        threading.Thread(target=self._read, daemon=True).start()

    def _exactly(self, n):
        while len(self.buffer) < n:
            chunk = self.sock.recv(65536)
            if not chunk:
                raise Closed("end of stream")
            self.buffer += chunk
        data, self.buffer = self.buffer[:n], self.buffer[n:]
        return data

    def _read(self):
        self.sock.settimeout(None)
        try:
            while True:
                first, second = self._exactly(2)
                opcode, length = first & 0x0F, second & 0x7F
                check(not second & 0x80, "the host masked a frame")
                if length == 126:
                    length = struct.unpack(">H", self._exactly(2))[0]
                elif length == 127:
                    length = struct.unpack(">Q", self._exactly(8))[0]
                payload = self._exactly(length)
                if opcode == 0x1:
                    line = payload.decode("ascii")
                    if line.startswith("zp1 0 ping "):
                        self.send(f"zp1 0 pong {self.answer_ping()}")
                    self.lines.put(line)
                elif opcode == 0x9:
                    self._frame(0xA, payload)
                elif opcode == 0x8:
                    self.close_code = struct.unpack(">H", payload[:2])[0] if payload else 1005
                    self._frame(0x8, payload[:2])
                    break
        except (OSError, Closed, Failure):
            pass
        finally:
            self.closed.set()

    def _frame(self, opcode, payload):
        mask = os.urandom(4)
        length = len(payload)
        head = bytes([0x80 | opcode])
        if length < 126:
            head += bytes([0x80 | length])
        else:
            head += bytes([0x80 | 126]) + struct.pack(">H", length)
        body = bytes(b ^ mask[i % 4] for i, b in enumerate(payload))
        with self.send_lock:
            self.sock.sendall(head + mask + body)

    def send(self, line):
        try:
            self._frame(0x1, line.encode("ascii"))
        except OSError:
            pass  # the host has gone; the next read tells

    def next_line(self, what, deadline=None):
        deadline = deadline or time.monotonic() + LINE_WAIT
        while True:
            try:
                return self.lines.get(timeout=0.2)
            except queue.Empty:
                if self.closed.is_set() and self.lines.empty():
                    raise Failure(f"the host closed the connection ({self.close_code}) while "
                                  f"the guest waited for {what}") from None
                if time.monotonic() > deadline:
                    raise Failure(f"no line from the host while waiting for {what}") from None

    def wait_closed(self, what):
        check(self.closed.wait(LINE_WAIT), f"the host did not close the connection {what}")
        return self.close_code

    def drop(self):
        """Gone without a word, as a phone that sleeps or changes network."""
        try:
            self.sock.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass
        self.sock.close()
        self.closed.wait(5)


# ---------------------------------------------------------------------------
# The scripted guest.


class Guest:
    """The guest's side of a session: its sealed fleet, its numbered lines,
    what it has seen of the host's, and the checks of the host's openings."""

    def __init__(self, link, fleet):
        self.origin, self.token = link.split("/#k=")
        self.fleet = {index(c) for c in fleet}
        self.salts = [os.urandom(16) for _ in range(36)]
        self.sent = []  # every game line, by its number - 1
        self.last_seen = 0
        self.host_commits = None
        self.host_answers = {}  # cell -> bit the host's answer opened
        self.fired = []
        self.errors = []
        self.ws = None

    def connect(self):
        self.ws = WebSocket(self.origin, lambda: self.last_seen)
        self.ws.send(f"zp1 0 hello 1 1 {self.token} {self.last_seen}")
        words = self.ws.next_line("the welcome").split()
        check(words[2] == "welcome", f"the host answered hello with {' '.join(words)!r}")
        session_id, game, host_seen = bytes.fromhex(words[4]), int(words[5]), int(words[7])
        if hasattr(self, "session_id"):
            check(session_id == self.session_id, "the session id changed on the new connection")
        self.session_id, self.game = session_id, game
        check(words[6] == "host", f"in game {game} {words[6]} fires first, not the host")
        check(host_seen <= len(self.sent), f"the host saw {host_seen} of {len(self.sent)} lines")
        for line in self.sent[host_seen:]:
            self.ws.send(line)

    def send(self, kind, *fields):
        line = f"zp1 {len(self.sent) + 1} {kind} {' '.join(map(str, fields))}"
        self.sent.append(line)
        self.ws.send(line)

    def commit(self):
        self.send("commit", self.game, *(seal(self.session_id, self.game, 1, i, int(i in self.fleet),
                                               self.salts[i]) for i in range(36)))

    def receive(self, kind, apply=True):
        """The host's next new game line of kind (its words), counted as seen
        unless apply is false (the guest drops the connection before it has
        taken it in)."""
        # The host's pings come between, and do not put the deadline off.
        deadline = time.monotonic() + LINE_WAIT
        while True:
            line = self.ws.next_line(f"a {kind} line", deadline)
            words = line.split()
            check(len(words) >= 3 and words[0] == "zp1", f"the host sent {line!r}")
            seq = int(words[1])
            if seq == 0:
                if words[2] == "error":
                    self.errors.append(line)
                continue
            if seq <= self.last_seen:
                continue  # sent again after a reconnection
            check(seq == self.last_seen + 1, f"the host skipped to line {seq}: {line!r}")
            check(words[2] == kind, f"the host sent {line!r} where a {kind} line was due")
            if apply:
                self.last_seen = seq
            return words

    def take_commit(self):
        words = self.receive("commit")
        check(int(words[3]) == self.game and len(words) == 40, f"the host's commit: {words}")
        self.host_commits = words[4:]

    def answer(self, cell, truthful=True):
        """Takes the host's shot at cell and answers it."""
        words = self.receive("shot")
        check(int(words[5]) == index(cell), f"the host fired at {words[5]}, not {cell}")
        bit = int(index(cell) in self.fleet)
        said = bit if truthful else 1 - bit
        self.send("answer", self.game, words[4], index(cell), "hit" if said else "miss",
                  self.salts[index(cell)].hex())

    def fire(self, cell, then_drop=False):
        self.fired.append(index(cell))
        self.send("shot", self.game, len(self.fired), index(cell))
        if then_drop:
            self.ws.drop()
            self.connect()
        self.take_answer(cell)

    def take_answer(self, cell):
        words = self.receive("answer")
        k, at, said, salt = int(words[4]), int(words[5]), words[6], bytes.fromhex(words[7])
        check((k, at) == (len(self.fired), index(cell)), f"the host answered {words}")
        bit = int(said == "hit")
        check(seal(self.session_id, self.game, 0, at, bit, salt) == self.host_commits[at],
              f"the host's answer {words} does not open its commitment")
        self.host_answers[at] = bit

    def take_reveal(self):
        """The host's reveal, checked whole: 36 openings, the answers, three ships."""
        words = self.receive("reveal")
        openings = words[4:]
        check(len(openings) == 36, f"the host revealed {len(openings)} cells")
        bits = []
        for i, opening in enumerate(openings):
            bit, salt = int(opening[0]), bytes.fromhex(opening[1:])
            check(seal(self.session_id, self.game, 0, i, bit, salt) == self.host_commits[i],
                  f"the host's opening of cell {i} does not match its commitment")
            bits.append(bit)
        for cell, bit in self.host_answers.items():
            check(bits[cell] == bit, f"the host's reveal of cell {cell} disagrees with its answer")
        check(sum(bits) == 3, f"the host revealed {sum(bits)} ships")
        return {i for i, b in enumerate(bits) if b}

    def reveal(self):
        self.send("reveal", self.game, *(f"{int(i in self.fleet)}{self.salts[i].hex()}"
                                         for i in range(36)))


# ---------------------------------------------------------------------------
# Scenarios. The host hides A1 B2 C3, the guest D4 E5 F6; the host fires
# first.

HOST_FLEET = ("A1", "B2", "C3")
GUEST_FLEET = ("D4", "E5", "F6")


def place_host_fleet(host, guest, on_host):
    for cell in HOST_FLEET:
        host.click_cell(RIGHT, cell)
        on_host.right[cell] = SHIP
    guest.take_commit()
    on_host.labels = (counts(3, 3), CHOOSE_TARGET)
    on_host.expect("the battle begins", "battle")


def lying_guest(host, link):
    """The guest answers the host's first shot, at its ship D4, with a miss."""
    guest = Guest(link, GUEST_FLEET)
    guest.connect()
    host.wait_for_no_window(LINK_WINDOW)
    guest.commit()
    on_host = Boards(host)
    place_host_fleet(host, guest, on_host)
    host.click_cell(LEFT, "D4")
    guest.answer("D4", truthful=False)
    lie = len(guest.sent)
    guest.receive("leave")
    check(f"zp1 0 error opening {lie}" in guest.errors,
          f"the host refused the lie with {guest.errors}, not error opening {lie}")
    # Nothing of the lie is applied: the shot stays unanswered on the board.
    on_host.labels = (counts(3, 3), DID_NOT_MATCH)
    on_host.expect("the lie caught", "caught")


def resumed_game(host, link):
    """Two drops in the battle, and the game to its end; then nothing listens."""
    guest = Guest(link, GUEST_FLEET)
    guest.connect()
    host.wait_for_no_window(LINK_WINDOW)
    guest.commit()
    on_host = Boards(host)
    place_host_fleet(host, guest, on_host)

    def host_fires(cell, guest_left, drop_before_answer=False):
        host.click_cell(LEFT, cell)
        if drop_before_answer:
            # The shot reached the guest's socket, but the guest is gone
            # before it took it in: the host must send it again.
            guest.receive("shot", apply=False)
            guest.ws.drop()
            guest.connect()
        guest.answer(cell)
        on_host.left[cell] = HIT
        # The third hit decides the game; the host names the winner only
        # once the guest's reveal has been checked.
        on_host.labels = (counts(3, guest_left),
                          WAITING if guest_left == 0 else
                          message(ENEMY_MESSAGE.get(guest_left), OTHER_TURN))
        on_host.expect(f"the host's shot at {cell} answered", f"fire_{cell}")

    def guest_fires(cell, guest_left, then_drop=False):
        guest.fire(cell, then_drop)
        on_host.right[cell] = MISS
        on_host.labels = (counts(3, guest_left), CHOOSE_TARGET)
        on_host.expect(f"the guest's shot at {cell} arrived", f"take_{cell}")

    host_fires("D4", 2)
    guest_fires("A6", 2)
    host_fires("E5", 1, drop_before_answer=True)
    guest_fires("B6", 1, then_drop=True)
    host_fires("F6", 0)
    revealed = guest.take_reveal()
    check(revealed == {index(c) for c in HOST_FLEET},
          f"the host revealed ships at {sorted(revealed)}")
    guest.reveal()
    on_host.labels = (counts(3, 0), YOU_WIN)
    on_host.expect("both fleets verified", "over")
    check(not guest.errors, f"the host refused lines: {guest.errors}")

    # Once the game is over, nothing listens any more.
    expect_nothing_listens(guest.origin, "after the game ended")

    # The guest drops before the rematch: the same port listens again for it,
    # its token still needed; it comes back, asks for another game, and the
    # host's window beside its main one says so. The host's answer begins it.
    guest.ws.drop()
    parts = urlsplit(guest.origin)
    deadline = time.monotonic() + STEP_LIMIT
    while True:
        try:
            socket.create_connection((parts.hostname, parts.port), timeout=5).close()
            break
        except ConnectionRefusedError:
            check(time.monotonic() < deadline,
                  f"the host does not listen on {parts.netloc} for the guest to come back")
            time.sleep(0.2)
    expect_rejected(link, wrong_token(guest.token), "token", "a wrong token after the game")
    guest.connect()
    check(guest.game == 1, f"the guest came back to game {guest.game}")
    guest.send("rematch", 1)
    asked = RematchWindow(host)
    asked.expect_status(REMATCH_ASKED)
    asked.click(REMATCH)
    guest.receive("rematch")
    host.wait_for_no_window(REMATCH_WINDOW)
    Boards(host).expect("the second game", "rematch")
    check(not guest.errors, f"the host refused lines: {guest.errors}")


def expect_nothing_listens(origin, when):
    """A connection to the host's port is refused (soon, if not at once)."""
    parts = urlsplit(origin)
    deadline = time.monotonic() + STEP_LIMIT
    while True:
        try:
            socket.create_connection((parts.hostname, parts.port), timeout=5).close()
        except ConnectionRefusedError:
            return
        check(time.monotonic() < deadline, f"the host still listens on {parts.netloc} {when}")
        time.sleep(0.2)


CANCEL = "Cancel" if PROGRAM_LANG.startswith("en") else "キャンセル"


def close_window(window):
    """Asks the window to close, as a window manager's close button does
    (WM_DELETE_WINDOW); the private display has no window manager."""
    x11 = ctypes.CDLL(ctypes.util.find_library("X11"))
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XInternAtom.restype = ctypes.c_ulong
    x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                               ctypes.c_void_p]
    x11.XFlush.argtypes = x11.XCloseDisplay.argtypes = [ctypes.c_void_p]

    class ClientMessage(ctypes.Structure):
        _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong),
                    ("send_event", ctypes.c_int), ("display", ctypes.c_void_p),
                    ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                    ("format", ctypes.c_int), ("data", ctypes.c_long * 5),
                    ("padding", ctypes.c_long * 16)]  # an XEvent is 24 longs

    display = x11.XOpenDisplay(None)
    check(display, "cannot open the private display")
    try:
        event = ClientMessage(type=33, window=int(window), format=32,  # 33: ClientMessage
                              message_type=x11.XInternAtom(display, b"WM_PROTOCOLS", 0))
        event.data[0] = x11.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
        check(x11.XSendEvent(display, int(window), 0, 0, ctypes.byref(event)),
              "the close request was not sent")
        x11.XFlush(display)
    finally:
        x11.XCloseDisplay(display)


def withdrawn_offer(how):
    """The offer withdrawn before anyone joined, by Cancel or by closing the
    link's window: nothing listens, and the window plays on against the
    computer."""
    def scenario(host, link):
        if how == "cancel":
            buttons = [rect for _, name, rect in host.accessibles("push button")
                       if name == CANCEL]
            check(len(buttons) == 1, f"{len(buttons)} buttons named {CANCEL!r}")
            x, y, w, h = buttons[0]
            host.click_screen(x + w // 2, y + h // 2)
        else:
            close_window(host.windows_named(LINK_WINDOW)[0])
        host.wait_for_no_window(LINK_WINDOW)
        expect_nothing_listens(link.split("/#k=")[0], f"after the offer was withdrawn ({how})")
        on_host = Boards(host)
        on_host.expect("the offer withdrawn", "withdrawn")
        host.click_cell(RIGHT, "A1")
        on_host.right["A1"] = SHIP
        on_host.expect("a ship placed against the computer", "computer_game")
        check(host.proc.poll() is None, f"the host ended with {host.proc.returncode}")
    return scenario


def expect_rejected(link, token, reason, what):
    origin, _ = link.split("/#k=")
    ws = WebSocket(origin)
    ws.send(f"zp1 0 hello 1 1 {token} 0")
    line = ws.next_line(f"the answer to {what}")
    check(line == f"zp1 0 reject {reason}", f"{what} got {line!r}, not reject {reason}")
    code = ws.wait_closed(f"after {what}")
    check(code == 1000, f"the host closed {what} with {code}, not 1000")


def wrong_token(token):
    """Another 32 hex digits: the link's with its first digit changed."""
    return ("1" if token[0] == "0" else "0") + token[1:]


def refused_guests(host, link):
    """A page of another site, a wrong token, then the guest, then a second
    guest while it plays."""
    origin, token = link.split("/#k=")
    try:
        WebSocket(origin, send_origin="http://127.0.0.2:8080")
        raise Failure("the host took a socket from a page of another origin")
    except Closed as refused:
        check(" 403 " in str(refused), f"a socket of another origin: {refused}")
    expect_rejected(link, wrong_token(token), "token", "a wrong token")
    check(host.windows_named(LINK_WINDOW), "the link's window closed for a wrong token")
    guest = Guest(link, GUEST_FLEET)
    guest.connect()
    host.wait_for_no_window(LINK_WINDOW)
    expect_rejected(link, token, "full", "a second guest with the right token")
    # The first guest plays on.
    guest.commit()
    place_host_fleet(host, guest, Boards(host))


def locked_out(host, link):
    """Ten wrong tokens, and then not even the right one is taken."""
    token = link.split("/#k=")[1]
    for attempt in range(10):
        expect_rejected(link, wrong_token(token), "token", f"wrong token {attempt + 1}")
    try:
        ws = WebSocket(link.split("/#k=")[0])
        ws.send(f"zp1 0 hello 1 1 {token} 0")
        line = ws.next_line("an answer after the lockout")
        raise Failure(f"after ten wrong tokens the host took a connection and said {line!r}")
    except (Closed, ConnectionError) as refused:
        host.result = f"refused: {refused}"
    check(host.windows_named(LINK_WINDOW), "the link's window closed during the lockout")


SCENARIOS = [("lying_guest", lying_guest), ("resumed_game", resumed_game),
             ("refused_guests", refused_guests), ("locked_out", locked_out),
             ("cancelled_offer", withdrawn_offer("cancel")),
             ("closed_offer", withdrawn_offer("close"))]


def play_peers(binary, out_dir, keep_shots, groups):
    """Runs inside the D-Bus session; returns (passed, failed)."""
    pictures = Pictures()
    # The page's files of the build when there are (build/web/site, beside
    # build/ci); the guest here never asks for one, so any folder with a page
    # does otherwise.
    site = Path(binary).resolve().parent.parent.parent / "web" / "site"
    made_site = not (site / "index.html").is_file()
    if made_site:
        site = Path(tempfile.mkdtemp(prefix="zanporu-site-"))
        (site / "index.html").write_text("<!doctype html><title>page</title>\n", encoding="utf-8")
    passed = failed = 0
    for name, scenario in SCENARIOS:
        shots = out_dir / name
        started = time.monotonic()
        try:
            with Device(binary, shots, pictures, "host",
                        ["--host", "--address", "127.0.0.1", "--site", str(site)]) as host:
                link = host.first_line().strip()
                check(link.startswith("http://127.0.0.1:") and "/#k=" in link,
                      f"the host printed {link!r}, not a link")
                host.wait_for_window(LINK_WINDOW)
                host.result = ""
                scenario(host, link)
        except Exception as error:
            detail = str(error) if isinstance(error, Failure) else traceback.format_exc().rstrip()
            print(f"FAIL {name}: {detail}\n     screenshots: {shots}", flush=True)
            failed += 1
            continue
        passed += 1
        extra = f" ({host.result})" if host.result else ""
        print(f"PASS {name} in {time.monotonic() - started:.1f} s{extra}", flush=True)
        if not keep_shots:
            shutil.rmtree(shots, ignore_errors=True)
    if made_site:
        shutil.rmtree(site, ignore_errors=True)
    return passed, failed


if __name__ == "__main__":
    sys.exit(main([], __file__, "e2e_network_peers", __doc__, play=play_peers,
                  screen="1024x768x24"))
