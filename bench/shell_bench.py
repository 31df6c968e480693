"""The shell against a bare WebKitGTK window on the same page: time from start to the page's
readiness call, the bridge's round-trip time, and the memory (PSS) of the program with its web
processes. Median of several runs, under a private Xvfb display."""

import os
import statistics
import sys
import time

root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(root, "tests", "e2e"))
from harness import Harness  # noqa: E402

RUNS = 5


def descendants(pid):
    children = {}
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open(f"/proc/{entry}/stat") as stat:
                    parent = int(stat.read().rsplit(")", 1)[1].split()[1])
                children.setdefault(parent, []).append(int(entry))
            except (OSError, ValueError, IndexError):
                continue
    found, todo = [], [pid]
    while todo:
        current = todo.pop()
        found.append(current)
        todo.extend(children.get(current, []))
    return found


def pss_kib(pid, field="Pss:"):
    total = 0
    for process in descendants(pid):
        try:
            with open(f"/proc/{process}/smaps_rollup") as rollup:
                for line in rollup:
                    if line.startswith(field):
                        total += int(line.split()[1])
        except OSError:
            continue
    return total


def measure(harness, name, argv, env):
    started = time.monotonic()
    process = harness.spawn(name, argv, env)
    process.expect(r"^page-ready", timeout=30)
    ready_ms = (time.monotonic() - started) * 1000
    # "bench round_trip_us V" (the shell) or "bench {…"value":V}" (the yardstick's raw text).
    match = process.expect(r'^bench (?:round_trip_us (\S+)|.*"value":([-+.\deE]+))', timeout=60)
    round_trip = float(match.group(1) or match.group(2))
    process.expect(r"^done", timeout=10)
    time.sleep(1.5)  # let the web processes settle
    memory = pss_kib(process.pid) / 1024
    process.stop()
    harness.processes.remove(process)
    return ready_ms, round_trip, memory


def main():
    build = os.environ.get("LUMIVANE_BUILD") or os.path.join(root, "build")
    harness = Harness(build, os.path.join(build, "bench-artifacts"))
    programs = {
        "shell": [harness.program("shell_host"), "--page", "bench.html"],
        "yardstick": [harness.program("shell_yardstick"), "bench.html"],
    }
    results = {name: [] for name in programs}
    try:
        harness.start_session()
        # One home per program, warmed by a first run (font caches), as a user's would be.
        homes = {name: harness.new_home(name) for name in programs}
        for name, argv in programs.items():
            harness.journey = f"{name}-warm-up"
            measure(harness, name, argv, homes[name])
        for run in range(RUNS):
            for name, argv in programs.items():
                harness.journey = f"{name}-{run}"
                results[name].append(measure(harness, name, argv, homes[name]))
    finally:
        harness.stop_session()
    print(f"{'shell benchmark (median of ' + str(RUNS) + ')':<34}{'start→ready ms':>16}"
          f"{'round trip µs':>16}{'PSS MiB':>10}")
    for name, rows in results.items():
        ready, trip, memory = (statistics.median(column) for column in zip(*rows))
        print(f"{name:<34}{ready:>16.0f}{trip:>16.1f}{memory:>10.1f}")


if __name__ == "__main__":
    main()
