#!/usr/bin/python3
"""A stand-in for a D-Bus bus that never answers, on a unix socket.

    silent_bus.py accept|handshake|close SOCKET_PATH

accept: takes every connection and reads whatever comes, saying nothing, as a
bus whose daemon hangs before its first word does.
handshake: agrees to the client's authentication (the few text lines a bus
exchanges before its messages), then reads on and never replies to a
message, as a bus whose daemon hangs afterwards does.
close: closes every connection at once: a bus that refuses, which is no
silence.

Prints "ready" once the socket listens; runs until it is killed.
"""

import os
import secrets
import socket
import sys
import threading


def serve_client(client, mode):
    with client:
        if mode == "close":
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


def serve(mode, path):
    listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    if os.path.exists(path):
        os.unlink(path)
    listener.bind(path)
    listener.listen(16)
    return listener


def main():
    if len(sys.argv) != 3 or sys.argv[1] not in ("accept", "handshake", "close"):
        print(__doc__)
        return 2
    mode, path = sys.argv[1:]
    listener = serve(mode, path)
    print("ready", flush=True)
    while True:
        client, _ = listener.accept()
        threading.Thread(target=serve_client, args=(client, mode), daemon=True).start()


if __name__ == "__main__":
    sys.exit(main())
