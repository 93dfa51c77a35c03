#!/usr/bin/python3
"""A stand-in for a D-Bus bus that never answers, on a unix socket or on TCP.

    silent_bus.py accept|handshake|close SOCKET_PATH|tcp|nonce-tcp:NONCE_FILE

accept: takes every connection and reads whatever comes, saying nothing, as a
bus whose daemon hangs before its first word does.
handshake: agrees to the client's authentication (the few text lines a bus
exchanges before its messages), then reads on and never replies to a
message, as a bus whose daemon hangs afterwards does.
close: closes every connection at once: a bus that refuses, which is no
silence.

With tcp, it listens on a free port of 127.0.0.1; with nonce-tcp, it also
writes the nonce a client must send first into NONCE_FILE, and reads those
sixteen bytes before the handshake.

Prints "ready" and the bus address once the socket listens; runs until it is
killed.
"""

import os
import secrets
import socket
import sys
import threading


NONCE_SIZE = 16


def receive_exactly(client, size):
    data = b""
    while len(data) < size:
        more = client.recv(size - len(data))
        if not more:
            return None
        data += more
    return data


def serve_client(client, mode, nonce):
    with client:
        if mode == "close":
            return
        if nonce is not None and receive_exactly(client, NONCE_SIZE) != nonce:
            return
        if mode == "handshake":
            pending = b""
            while True:
                data = client.recv(4096)
                if not data:
                    return
                pending += data.lstrip(b"\0")
                while b"\r\n" in pending:
                    line, pending = pending.split(b"\r\n", 1)
                    if line.startswith(b"AUTH"):
                        client.sendall(b"OK " + secrets.token_hex(16).encode() + b"\r\n")
                    elif line.startswith(b"NEGOTIATE_UNIX_FD"):
                        client.sendall(b"AGREE_UNIX_FD\r\n")
                    elif line.startswith(b"BEGIN"):
                        mode = "accept"
                        break
                if mode == "accept":
                    break
        while client.recv(4096):
            pass


def listen(where):
    """The listening socket, the bus address a client connects to, and the
    nonce it must send first (None: none)."""
    if where == "tcp" or where.startswith("nonce-tcp:"):
        listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        listener.bind(("127.0.0.1", 0))
        port = listener.getsockname()[1]
        if where == "tcp":
            return listener, f"tcp:host=127.0.0.1,port={port}", None
        nonce_file = where.split(":", 1)[1]
        nonce = secrets.token_bytes(NONCE_SIZE)
        with open(nonce_file, "wb") as out:
            out.write(nonce)
        return listener, f"nonce-tcp:host=127.0.0.1,port={port},noncefile={nonce_file}", nonce
    listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    if os.path.exists(where):
        os.unlink(where)
    listener.bind(where)
    return listener, f"unix:path={where}", None


def main():
    if len(sys.argv) != 3 or sys.argv[1] not in ("accept", "handshake", "close"):
        print(__doc__)
        return 2
    mode, where = sys.argv[1:]
    listener, address, nonce = listen(where)
    listener.listen(16)
    print("ready", address, flush=True)
    while True:
        client, _ = listener.accept()
        threading.Thread(target=serve_client, args=(client, mode, nonce), daemon=True).start()


if __name__ == "__main__":
    sys.exit(main())
