#!/usr/bin/python3
"""Runs deploy/nginx-site.conf in Debian's nginx and holds it to the relay.

    test_nginx_site.py NGINX_SITE_CONF SITE_FOLDER_CPP RELAY

The site file is included, as it is but for its two paths (its port, a free
one of 127.0.0.1, and its root, a folder of the test's own), in a throwaway
nginx.conf, and nginx runs in the foreground under this test, on the loopback
interface only. The folder holds one small file of every type the page's
files have: the types the relay's own site (SITE_FOLDER_CPP, the relay's and
the desktop host's table of them) serves. Beside nginx, RELAY serves the same
folder with --site. For every file, nginx must answer what the relay answers:
the same bytes, the same type, the page's headers (its content security
policy, nosniff, Cache-Control); a file it sends again only if changed (its
ETag); and it refuses every method but GET and HEAD, and /ws, which is the
relays'.
"""

import http.client
import re
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time
from pathlib import Path

# The headers that say how a file is to be taken, kept and shown.
PAGE_HEADERS = ("Content-Type", "Content-Security-Policy", "Cache-Control", "X-Content-Type-Options")
# What one file of each type holds: enough for nginx and the relay to tell
# one from the other, and nothing either reads.
SAMPLE = {
    "html": b"<!doctype html><title>page</title>\n",
    "css": b"body { margin: 0 }\n",
    "js": b"\"use strict\";\n",
    "webmanifest": b"{\"name\": \"page\"}\n",
}


class Failure(AssertionError):
    pass


def check_that(condition, message):
    if not condition:
        raise Failure(message)


def served_types(site_folder_cpp):
    """The extensions of the page's files, from the relay's table of types."""
    text = Path(site_folder_cpp).read_text("utf-8")
    found = re.findall(r'\{QStringLiteral\("([a-z0-9]+)"\), "[a-z]+/[^"]+"\}', text)
    check_that(len(found) >= 5 and "html" in found,
               f"found the types {found} in {site_folder_cpp}: has its table changed its form?")
    return found


def make_site(folder, extensions):
    folder.mkdir(mode=0o755)
    names = []
    for extension in extensions:
        name = "index.html" if extension == "html" else f"file.{extension}"
        (folder / name).write_bytes(SAMPLE.get(extension, f"{extension} bytes\n".encode()))
        (folder / name).chmod(0o644)
        names.append(name)
    return names


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def nginx_config(scratch, site_conf, root, port):
    """The site's file with its port and root put here, in an nginx.conf of
    its own that runs in the foreground and writes only into scratch."""
    text = Path(site_conf).read_text("utf-8")
    text, listens = re.subn(r"(?m)^(\s*)listen 127\.0\.0\.1:\d+;", rf"\1listen 127.0.0.1:{port};", text)
    text, roots = re.subn(r"(?m)^(\s*)root /var/www/zanporu;", rf"\1root {root};", text)
    check_that(listens == 1 and roots == 1,
               f"{site_conf} has {listens} 'listen 127.0.0.1:PORT;' and {roots} "
               "'root /var/www/zanporu;', one of each expected")
    (scratch / "site.conf").write_text(text, "utf-8")
    temp = {name: scratch / name for name in ("body", "proxy", "fastcgi", "uwsgi", "scgi")}
    config = scratch / "nginx.conf"
    config.write_text(f"""daemon off;
worker_processes 1;
pid {scratch}/nginx.pid;
error_log stderr warn;
events {{ worker_connections 64; }}
http {{
    access_log off;
    client_body_temp_path {temp['body']};
    proxy_temp_path {temp['proxy']};
    fastcgi_temp_path {temp['fastcgi']};
    uwsgi_temp_path {temp['uwsgi']};
    scgi_temp_path {temp['scgi']};
    include {scratch}/site.conf;
}}
""", "utf-8")
    return config


def wait_for_port(port, process, log, seconds=10):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if process.poll() is not None:
            raise Failure(f"nginx ended with {process.returncode}:\n{log.read_text(errors='replace')}")
        try:
            socket.create_connection(("127.0.0.1", port), timeout=1).close()
            return
        except OSError:
            time.sleep(0.05)
    raise Failure(f"nginx took no connection on port {port} within {seconds} s")


def start_relay(relay, root, scratch):
    log = open(scratch / "relay.log", "w+b")
    process = subprocess.Popen([relay, "--site", str(root), "--port", "0", "--address", "127.0.0.1"],
                               stdin=subprocess.DEVNULL, stdout=log, stderr=subprocess.STDOUT)
    deadline = time.monotonic() + 10
    while time.monotonic() < deadline:
        log.seek(0)
        said = log.read().decode(errors="replace")
        match = re.search(r"port (\d+)", said)
        if match:
            return process, int(match.group(1))
        check_that(process.poll() is None, f"the relay ended with {process.returncode}:\n{said}")
        time.sleep(0.05)
    raise Failure("the relay named no port within 10 s")


def ask(port, method, path, headers=None):
    connection = http.client.HTTPConnection("127.0.0.1", port, timeout=10)
    try:
        connection.request(method, path, headers=headers or {})
        response = connection.getresponse()
        return response.status, dict(response.getheaders()), response.read()
    finally:
        connection.close()


def compare(nginx, relay, names):
    checked = 0
    for path in ["/", *[f"/{name}" for name in names]]:
        status, headers, body = ask(nginx, "GET", path)
        relay_status, relay_headers, relay_body = ask(relay, "GET", path)
        check_that(relay_status == 200, f"the relay answers GET {path} with {relay_status}")
        check_that(status == 200 and body == relay_body,
                   f"nginx answers GET {path} with {status} and {len(body)} bytes, "
                   f"the relay with {relay_status} and {len(relay_body)}")
        for name in PAGE_HEADERS:
            check_that(headers.get(name) == relay_headers.get(name),
                       f"GET {path}: nginx sends {name}: {headers.get(name)!r}, "
                       f"the relay {relay_headers.get(name)!r}")
        # Asked again with the tag it gave, it sends nothing new, and still
        # the page's headers, which a browser keeps from the last answer.
        tag = headers.get("ETag")
        check_that(tag, f"GET {path}: nginx sends no ETag")
        again, again_headers, again_body = ask(nginx, "GET", path, {"If-None-Match": tag})
        check_that(again == 304 and again_body == b"",
                   f"GET {path} with its own ETag: nginx answers {again} and {len(again_body)} bytes")
        check_that(again_headers.get("Content-Security-Policy") == relay_headers["Content-Security-Policy"],
                   f"GET {path} answered 304 without the page's content security policy")
        status, headers, body = ask(nginx, "HEAD", path)
        check_that(status == 200 and body == b"" and headers.get("Content-Type") == relay_headers["Content-Type"],
                   f"HEAD {path}: nginx answers {status}, {headers.get('Content-Type')!r}")
        checked += 1
    return checked


def refusals(nginx):
    """Every other method, on a file that is there; and /ws, which nginx never
    serves: only 4xx, and the page's headers even then."""
    cases = [(method, "/index.html") for method in ("POST", "PUT", "DELETE", "PATCH", "OPTIONS")]
    cases += [("GET", "/ws"), ("GET", "/ws?room=00112233445566778899aabbccddeeff"),
              ("GET", "/missing.js")]
    for method, path in cases:
        status, headers, body = ask(nginx, method, path)
        check_that(400 <= status < 500, f"nginx answers {method} {path} with {status}")
        check_that(SAMPLE["html"] not in body, f"nginx answers {method} {path} with the file's bytes")
        check_that(headers.get("X-Content-Type-Options") == "nosniff",
                   f"nginx refuses {method} {path} without nosniff")
    return len(cases)


def stop(process):
    if process.poll() is None:
        process.send_signal(signal.SIGTERM)
        try:
            process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()


def main():
    if len(sys.argv) != 4:
        print(__doc__)
        return 2
    site_conf, site_folder_cpp, relay = sys.argv[1:]
    nginx_program = shutil.which("nginx") or "/usr/sbin/nginx"
    scratch = Path(tempfile.mkdtemp(prefix="zanporu-nginx-"))
    scratch.chmod(0o755)  # nginx's workers read the site as another user
    processes = []
    try:
        root = scratch / "site"
        names = make_site(root, served_types(site_folder_cpp))
        for name in ("body", "proxy", "fastcgi", "uwsgi", "scgi"):
            (scratch / name).mkdir()
        log = scratch / "nginx.log"
        for attempt in range(3):
            port = free_port()
            config = nginx_config(scratch, site_conf, root, port)
            tried = subprocess.run([nginx_program, "-e", "stderr", "-t", "-p", str(scratch), "-c", str(config)],
                                   capture_output=True, text=True, timeout=30)
            check_that(tried.returncode == 0, f"nginx -t refuses the site:\n{tried.stderr}")
            with open(log, "wb") as out:
                nginx = subprocess.Popen([nginx_program, "-e", "stderr", "-p", str(scratch), "-c", str(config)],
                                         stdin=subprocess.DEVNULL, stdout=out, stderr=subprocess.STDOUT)
            try:
                wait_for_port(port, nginx, log)
                processes.append(nginx)
                break
            except Failure:
                stop(nginx)
                # The port was taken between finding it free and nginx's bind.
                if attempt == 2 or "Address already in use" not in log.read_text(errors="replace"):
                    raise
        # Started, it has nothing to say about the site (a refused request is
        # logged as an error later, as it should be).
        warnings = log.read_text(errors="replace").strip()
        check_that(not warnings, f"nginx says:\n{warnings}")
        relay_process, relay_port = start_relay(relay, root, scratch)
        processes.append(relay_process)
        served = compare(port, relay_port, names)
        refused = refusals(port)
    except Failure as failure:
        print(f"FAIL: {failure}")
        return 1
    finally:
        for process in processes:
            stop(process)
        shutil.rmtree(scratch, ignore_errors=True)
    print(f"PASS: nginx serves {served} paths of {len(names)} types as the relay does and refuses {refused} requests")
    return 0


if __name__ == "__main__":
    sys.exit(main())
