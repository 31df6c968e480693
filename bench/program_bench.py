"""The whole program (release build, real interface, warmed home) against the bare-window
yardstick with the program's rendering settings, alternated in one Xvfb session: time from start
to the main window visible, PSS of the process tree once start has settled, and CPU of the tree
while idle with the window shown, then hidden. Medians, and the ratio pair by pair.

Environment: LUMIVANE_BENCH_PAIRS (default 5), LUMIVANE_BENCH_IDLE_S (default 60),
LUMIVANE_BENCH_SETTLE_S (default 3)."""

import os
import statistics
import sys
import time

root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(root, "tests", "e2e"))
sys.path.insert(0, os.path.join(root, "bench"))
from harness import Failure, Harness  # noqa: E402
from shell_bench import descendants, pss_kib  # noqa: E402

PAIRS = int(os.environ.get("LUMIVANE_BENCH_PAIRS", "5"))
IDLE_S = float(os.environ.get("LUMIVANE_BENCH_IDLE_S", "60"))
SETTLE_S = float(os.environ.get("LUMIVANE_BENCH_SETTLE_S", "3"))
TICK = os.sysconf("SC_CLK_TCK")


def cpu_ticks(pid):
    """utime+stime of each process of the tree, its reaped children's included."""
    ticks = {}
    for process in descendants(pid):
        try:
            with open(f"/proc/{process}/stat") as stat:
                fields = stat.read().rsplit(")", 1)[1].split()
            ticks[process] = sum(int(value) for value in fields[11:15])
        except (OSError, ValueError, IndexError):
            continue
    return ticks


def idle_cpu_percent(pid, seconds):
    """Percent of one core the tree used over `seconds` (a process gone meanwhile is counted in
    its parent's reaped-children time; one that appeared counts whole)."""
    before, started = cpu_ticks(pid), time.monotonic()
    time.sleep(seconds)
    after, elapsed = cpu_ticks(pid), time.monotonic() - started
    used = sum(value - before.get(process, 0) for process, value in after.items())
    return 100.0 * used / TICK / elapsed


def visible_windows(harness, pid):
    """The program's mapped windows wider than an icon."""
    found = []
    out = harness.x("xdotool", "search", "--onlyvisible", "--pid", str(pid), check=False)
    for window in out.split():
        try:
            if harness.geometry(window)["WIDTH"] > 200:
                found.append(window)
        except Failure:
            continue
    return found


def wait_visible(harness, process, started, ready_line):
    """Seconds from `started` until a window is visible (and, for the yardstick, its page
    has said it is ready: the program shows its window only once its interface is)."""
    deadline = started + 60
    ready = ready_line is None
    while True:
        if not ready:
            ready = any(line.startswith(ready_line) for line in process.drain())
        if ready and visible_windows(harness, process.pid):
            return time.monotonic() - started
        if process.proc.poll() is not None:
            raise Failure(f"{process.name} ended at start (log: {process.log_path})")
        if time.monotonic() > deadline:
            raise Failure(f"{process.name}: no visible window (log: {process.log_path})")
        time.sleep(0.01)


def hide_program(harness, process, windows):
    """Closes the main window the way a user does (the window manager's close, Alt+F4): the
    program keeps running in the menu bar."""
    for window in windows:
        harness.x("xdotool", "windowactivate", "--sync", window, check=False)
        harness.x("xdotool", "key", "alt+F4")


def hide_yardstick(harness, process, windows):
    """The bare window has no menu bar to go to: its window is unmapped, as a hidden one is."""
    for window in windows:
        harness.x("xdotool", "windowunmap", "--sync", window)


def run(harness, program, env, full=True):
    started = time.monotonic()
    process = harness.spawn(program["name"], program["argv"], env)
    try:
        figures = {"start": wait_visible(harness, process, started, program["ready_line"])}
        time.sleep(SETTLE_S)
        if not full:
            return figures
        figures["pss"] = pss_kib(process.pid) / 1024
        figures["anon"] = pss_kib(process.pid, "Pss_Anon:") / 1024
        figures["idle_shown"] = idle_cpu_percent(process.pid, IDLE_S)
        program["hide"](harness, process, visible_windows(harness, process.pid))
        harness.wait_for(lambda: not visible_windows(harness, process.pid), 10, "hidden window")
        if process.proc.poll() is not None:
            raise Failure(f"{process.name} ended when hidden (log: {process.log_path})")
        time.sleep(SETTLE_S)
        figures["idle_hidden"] = idle_cpu_percent(process.pid, IDLE_S)
        return figures
    finally:
        process.stop()
        harness.processes.remove(process)


FIGURES = [
    ("start", "start → main window visible", "s", 2),
    ("pss", f"PSS of the tree, {SETTLE_S:g} s after visible", "MiB", 1),
    ("anon", "of which anonymous (not shared with other programs)", "MiB", 1),
    ("idle_shown", f"idle CPU of the tree, {IDLE_S:g} s, shown", "% core", 3),
    ("idle_hidden", f"idle CPU of the tree, {IDLE_S:g} s, hidden", "% core", 3),
]


def ratio(a, b):
    return a / b if b > 0 else float("inf")


def report(results):
    program, yardstick = results["program"], results["yardstick"]
    print(f"whole program against the yardstick: {len(program)} alternated pairs, medians")
    print("| figure | the program | the yardstick | ratio | ratio per pair | program − yardstick |")
    print("|---|---|---|---|---|---|")
    for key, label, unit, digits in FIGURES:
        mine = [run[key] for run in program]
        theirs = [run[key] for run in yardstick]
        ratios = [ratio(a, b) for a, b in zip(mine, theirs)]
        excess = statistics.median(a - b for a, b in zip(mine, theirs))
        print(f"| {label} | {statistics.median(mine):.{digits}f} {unit} "
              f"| {statistics.median(theirs):.{digits}f} {unit} "
              f"| {statistics.median(ratios):.2f} "
              f"| {' '.join(f'{value:.2f}' for value in ratios)} "
              f"| {excess:+.{digits}f} {unit} |")


def main():
    build = os.environ.get("LUMIVANE_BUILD") or os.path.join(root, "build-release")
    harness = Harness(build, os.path.join(build, "bench-artifacts"))
    programs = [
        {"name": "program", "argv": [harness.program("lumivane")], "ready_line": None,
         "hide": hide_program},
        {"name": "yardstick",
         "argv": [harness.program("shell_yardstick"), "--no-acceleration", "idle.html"],
         "ready_line": "page-ready", "hide": hide_yardstick},
    ]
    results = {program["name"]: [] for program in programs}
    try:
        harness.start_session()
        # One home per program, warmed by a first run (font caches, web data, the emulated
        # Mac's state, the settings file), as a user's would be.
        homes = {program["name"]: harness.new_home(program["name"]) for program in programs}
        for program in programs:
            harness.journey = f"{program['name']}-warm-up"
            run(harness, program, homes[program["name"]], full=False)
        for pair in range(PAIRS):
            order = programs if pair % 2 == 0 else list(reversed(programs))
            for program in order:
                harness.journey = f"{program['name']}-{pair}"
                results[program["name"]].append(run(harness, program, homes[program["name"]]))
                print(f"pair {pair} {program['name']}: " + ", ".join(
                    f"{key} {value:.3f}" for key, value in results[program["name"]][-1].items()),
                    file=sys.stderr, flush=True)
    finally:
        harness.stop_session()
    report(results)


if __name__ == "__main__":
    main()
