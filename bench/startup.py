#!/usr/bin/python3
"""Start-up of the game until its first painted frame, and its peak memory,
against a bare Qt window of the same size with one Japanese label and two
buttons, on a private X display and a private session bus, as on a desktop.

    bench/startup.py BUILD_DIR [RUNS] [--busy CPU] [--display :N] [--host SITE]
                     [--before OTHER_BUILD_DIR]

Both programs are launched in turn (interleaved), RUNS times each (20 unless
given) after two warm-up launches; a probe preloaded into each ends it once
its first frame is painted. Prints every program's median and fastest times
and peak memory, and last the ratios of the medians, game over bare, with the
median of the ratios of launches side by side, which a machine that slows
down or speeds up during the run moves less.

--busy CPU keeps that processor busy with an endless loop for the whole run.
Run under taskset to try fewer processors, e.g. taskset -c 2,3
bench/startup.py build/release 40 --busy 3. The load average of the machine
is printed before and after. --display uses a running X server instead of a
private Xvfb.

--host SITE launches one more program in the same turns, the game offering a
game against another device (`zanporu --host --address 127.0.0.1 --site
SITE`), listening on its port, its link printed and its link window shown
beside the main one; its peak memory is compared with the plain game's.
--before OTHER_BUILD_DIR launches that build's game in the same turns too, such
as a build of an older commit, and compares the two games.

Both get the same bus: without one, the bare window would spend time trying
to start a bus of its own, which the game knows not to do.
"""

import os
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE.parent / "tests" / "e2e"))
from test_instrumented import session_bus  # noqa: E402
from window_session import start_xvfb, stop_group  # noqa: E402


def launch(command, env):
    binary = command[0]
    started = time.monotonic_ns()
    errors = tempfile.TemporaryFile()
    proc = subprocess.Popen(command, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                            stderr=errors)
    # A host prints its link before the probe's line.
    line = proc.stdout.readline()
    while line and not line.strip().isdigit():
        line = proc.stdout.readline()
    _, status, usage = os.wait4(proc.pid, 0)
    proc.returncode = os.waitstatus_to_exitcode(status)
    proc.stdout.close()
    errors.seek(0)
    said = errors.read().decode(errors="replace").strip()
    errors.close()
    if not line.strip().isdigit():
        raise RuntimeError(f"{binary} painted no frame (exit {proc.returncode}): {said}")
    return (int(line) - started) / 1e6, usage.ru_maxrss / 1024


def busy_loop(cpu):
    """An endless loop on one processor, in a process group of its own."""
    return subprocess.Popen([sys.executable, "-c", "while True: pass"],
                            preexec_fn=lambda: os.sched_setaffinity(0, {cpu}),
                            stdin=subprocess.DEVNULL, start_new_session=True)


def main():
    args = [a for a in sys.argv[1:]]
    busy = None
    if "--busy" in args:
        at = args.index("--busy")
        busy = int(args[at + 1])
        del args[at:at + 2]
    display = None
    if "--display" in args:
        at = args.index("--display")
        display = args[at + 1]
        del args[at:at + 2]
    site = None
    if "--host" in args:
        at = args.index("--host")
        site = Path(args[at + 1]).resolve()
        del args[at:at + 2]
    before = None
    if "--before" in args:
        at = args.index("--before")
        before = Path(args[at + 1]).resolve()
        del args[at:at + 2]
    if len(args) not in (1, 2) or any(a.startswith("--") for a in args):
        print(__doc__)
        return 2
    build = Path(args[0]).resolve()
    runs = int(args[1]) if len(args) == 2 else 20
    programs = {"game": [str(build / "ui" / "zanporu")],
                "bare": [str(build / "bench" / "bench_bare_window")]}
    if before is not None:
        programs["before"] = [str(before / "ui" / "zanporu")]
    if site is not None:
        programs["host"] = programs["game"] + ["--host", "--address", "127.0.0.1",
                                               "--site", str(site)]
    probe = build / "bench" / "libfirst_frame_probe.so"
    print(f"processors {sorted(os.sched_getaffinity(0))}, busy {busy}, load average before "
          f"{' '.join(f'{x:.1f}' for x in os.getloadavg())}")
    looping = busy_loop(busy) if busy is not None else None
    with open(os.devnull, "wb") as log:
        xvfb = None
        if display is None:
            xvfb, display = start_xvfb(log)
        bus, address = session_bus()
        try:
            env = {k: v for k, v in os.environ.items()
                   if k not in ("WAYLAND_DISPLAY", "QT_QPA_PLATFORM")}
            env.update(DISPLAY=display, LD_PRELOAD=str(probe), LANG="C.UTF-8",
                       DBUS_SESSION_BUS_ADDRESS=address)
            times = {name: [] for name in programs}
            memory = {name: [] for name in programs}
            for run in range(runs + 2):
                order = list(programs) if run % 2 == 0 else list(reversed(programs))
                for name in order:
                    elapsed, peak = launch(programs[name], env)
                    if run >= 2:
                        times[name].append(elapsed)
                        memory[name].append(peak)
        finally:
            stop_group(bus)
            if xvfb is not None:
                stop_group(xvfb)
            if looping is not None:
                stop_group(looping)
    print(f"{runs} interleaved launches each after 2 warm-ups, {time.strftime('%Y-%m-%d')}")
    for name in programs:
        print(f"{name}: start-up median {statistics.median(times[name]):.1f} ms "
              f"(fastest {min(times[name]):.1f} ms), peak memory median "
              f"{statistics.median(memory[name]):.1f} MiB")
    startup = statistics.median(times["game"]) / statistics.median(times["bare"])
    peak = statistics.median(memory["game"]) / statistics.median(memory["bare"])
    paired = statistics.median(g / b for g, b in zip(times["game"], times["bare"]))
    print(f"start-up ratio {startup:.2f} (launch by launch {paired:.2f})")
    print(f"peak memory ratio {peak:.2f}")
    if site is not None:
        extra = statistics.median(h - g for h, g in zip(memory["host"], memory["game"]))
        print(f"hosting: peak memory {statistics.median(memory['host']) - statistics.median(memory['game']):.1f} MiB "
              f"above the plain game's (launch by launch {extra:.1f} MiB), start-up "
              f"{statistics.median(times['host']) / statistics.median(times['game']):.2f} of the plain game's")
    if before is not None:
        paired = statistics.median(g / b for g, b in zip(times["game"], times["before"]))
        print(f"game against the other build: start-up "
              f"{statistics.median(times['game']) / statistics.median(times['before']):.2f} "
              f"(launch by launch {paired:.2f}), peak memory "
              f"{statistics.median(memory['game']) - statistics.median(memory['before']):+.1f} MiB")
    print(f"load average after {' '.join(f'{x:.1f}' for x in os.getloadavg())}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
