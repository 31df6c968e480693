"""Identification cards in the release program, two displays: for each call, the time from the
identify_displays answer to each card's window becoming visible and to its number showing on
screen (pixels read from the X server until the number's gradient appears over the card's dark
background), whether the first visible frame already showed it, and the memory (PSS) and web
processes of the tree before the calls, while the cards are up (and how fast it grows over
the second half of the calls), after they closed, and once more a while later.

Environment: LUMIVANE_BENCH_IDENTIFY_CALLS (default 10)."""

import os
import statistics
import sys
import time

root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(root, "tests", "e2e"))
sys.path.insert(0, os.path.join(root, "bench"))
from harness import Failure, Harness  # noqa: E402
from journeys_ui import IDENTIFY, start_driven  # noqa: E402
from journeys_identify import (all_windows, number_shown, side_by_side,  # noqa: E402
                               web_processes)
from screen import Screen  # noqa: E402
from shell_bench import pss_kib  # noqa: E402

CALLS = int(os.environ.get("LUMIVANE_BENCH_IDENTIFY_CALLS", "10"))
SETTLE = 35  # one poll of the web process's memory cleanup (30 s) and a margin


def watch_cards(h, screen, pid, before, deadline):
    """After an answer: per new card window, seconds to visible and to its number on screen,
    and whether the first frame grabbed once it was visible showed the number."""
    started = time.monotonic()
    seen, cards = set(), {}
    while time.monotonic() < deadline and (len(cards) < 2 or
                                           any("number" not in c for c in cards.values())):
        if len(seen) < 2:
            seen |= all_windows(h, pid) - before
        for window in seen:
            card = cards.get(window)
            if card is None:
                if not screen.on_screen(window):
                    continue
                now = time.monotonic() - started
                box = h.geometry(window)
                card = cards[window] = {"box": box, "visible": now}
                card["first_frame"] = number_shown(screen, box)
                if card["first_frame"]:
                    card["number"] = now
            if "number" not in card and number_shown(screen, card["box"]):
                card["number"] = time.monotonic() - started
    return cards


def anonymous_mib(pid):
    """The tree's anonymous memory (heaps, script engine, caches): unlike PSS or private
    memory, it does not move when other programs using the same libraries start or end."""
    return pss_kib(pid, "Anonymous:") / 1024


def slope(values):
    """Least-squares growth per step."""
    if len(values) < 2:
        return 0.0
    mean_x, mean_y = (len(values) - 1) / 2, statistics.fmean(values)
    return (sum((x - mean_x) * (y - mean_y) for x, y in enumerate(values)) /
            sum((x - mean_x) ** 2 for x in range(len(values))))


def main():
    build = os.environ.get("LUMIVANE_BUILD") or os.path.join(root, "build-release-driven")
    h = Harness(build, os.path.join(build, "bench-artifacts"))
    h.journey = "identify"
    try:
        h.start_session()
        screen = Screen(h.display)
        env = h.new_home("identify")
        side_by_side(h, env)
        driver = start_driven(h, env)
        h.x("xdotool", "mousemove", "0", "0")  # no tooltip window among the program's
        pid = driver.program.pid
        time.sleep(3)
        figures = {"pss_before": pss_kib(pid) / 1024, "web_before": web_processes(pid),
                   "anonymous_before": anonymous_mib(pid)}
        visible, number, first_frames, during, web_during = [], [], [], [], []
        for call in range(CALLS):
            before = all_windows(h, pid)
            answer = driver.execute_async(IDENTIFY, None)
            if answer != "onull":
                raise Failure(f"identify_displays answered {answer!r}")
            cards = watch_cards(h, screen, pid, before, time.monotonic() + 3.0)
            during.append(pss_kib(pid) / 1024)
            web_during.append(web_processes(pid))
            for card in cards.values():
                visible.append(card["visible"])
                number.append(card.get("number", float("inf")))
                first_frames.append(card["first_frame"])
            print(f"call {call}: PSS {during[-1]:.1f} MiB, {web_during[-1]} web; " + "; ".join(
                f"visible {c['visible'] * 1000:.0f} ms, number "
                f"{c.get('number', float('inf')) * 1000:.0f} ms, first frame "
                f"{'number' if c['first_frame'] else 'empty'}" for c in cards.values()),
                file=sys.stderr, flush=True)
            h.wait_for(lambda: not all_windows(h, pid) - before, 8, "the cards to close")
            time.sleep(0.5)
        time.sleep(2)
        figures["pss_after"] = pss_kib(pid) / 1024
        figures["web_after"] = web_processes(pid)
        time.sleep(SETTLE)  # what the web process frees on its own timers is gone by then
        figures["pss_settled"] = pss_kib(pid) / 1024
        figures["anonymous_settled"] = anonymous_mib(pid)
        driver.close()
    finally:
        h.stop_session()
    print(f"identification cards, {CALLS} calls with two displays, medians")
    print("| figure | value |")
    print("|---|---|")
    print(f"| answer → card window visible | {statistics.median(visible) * 1000:.0f} ms |")
    print(f"| answer → number on screen | {statistics.median(number) * 1000:.0f} ms "
          f"(slowest {max(number) * 1000:.0f} ms) |")
    print(f"| first visible frame shows the number | {sum(first_frames)} of {len(first_frames)} |")
    print(f"| PSS of the tree before the calls | {figures['pss_before']:.1f} MiB |")
    print(f"| PSS of the tree while the cards are up | {statistics.median(during):.1f} MiB |")
    print(f"| PSS of the tree after the calls | {figures['pss_after']:.1f} MiB |")
    print(f"| PSS of the tree {SETTLE} s later (growth since before) | "
          f"{figures['pss_settled']:.1f} MiB "
          f"({figures['pss_settled'] - figures['pss_before']:+.1f} MiB) |")
    print(f"| anonymous memory of the tree before / {SETTLE} s after the calls | "
          f"{figures['anonymous_before']:.1f} / {figures['anonymous_settled']:.1f} MiB "
          f"({figures['anonymous_settled'] - figures['anonymous_before']:+.1f} MiB) |")
    half = during[len(during) // 2:]
    print(f"| PSS growth per call while the cards are up, over the last {len(half)} calls | "
          f"{slope(half) * 1024:.0f} KiB |")
    print(f"| web processes before / with the cards / after | {figures['web_before']} / "
          f"{statistics.median(web_during):.0f} / {figures['web_after']} |")


if __name__ == "__main__":
    main()
