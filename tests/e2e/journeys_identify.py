"""Journeys of the identification cards drawn at once from the main view's web process, and of
the interface faults found beside them: the reset dialog's backdrop over the title bar, a native
tooltip dropped on a view change, the wallpaper map's tiles and the feedback form at both text
sizes (pictures to look at)."""

import json
import os
import time

from harness import Failure
from journeys_system import call
from journeys_ui import IDENTIFY, start_driven
from journeys_wm import mac
from screen import Screen, shares

# The two seeded displays side by side inside the X screen, and where GTK puts their cards.
BOXES = [{"X": 149, "Y": 288, "WIDTH": 421, "HEIGHT": 324},
         {"X": 869, "Y": 288, "WIDTH": 421, "HEIGHT": 324}]


def side_by_side(h, env):
    mac(h, env, "set", "/displays/0/bounds", json.dumps({"x": 0, "y": 0, "w": 720, "h": 900}))
    mac(h, env, "set", "/displays/1/bounds", json.dumps({"x": 720, "y": 0, "w": 720, "h": 900}))


def vivid(pixel):
    return max(pixel) > 120 and max(pixel) - min(pixel) > 60


def dark(pixel):
    return max(pixel) < 100


def number_shown(screen, card):
    """The card's number drawn: its gradient's vivid pixels over the card's dark background
    where the number lies (an empty window is one flat colour, white or dark)."""
    box = {"X": card["X"] + int(0.35 * card["WIDTH"]), "Y": card["Y"] + int(0.18 * card["HEIGHT"]),
           "WIDTH": int(0.3 * card["WIDTH"]), "HEIGHT": int(0.32 * card["HEIGHT"])}
    number, background = shares(screen.grab(box), (vivid, dark))
    return number > 0.02 and background > 0.3


def all_windows(h, pid):
    """Every window of the program titled Lumivane, mapped or not."""
    return set(h.x("xdotool", "search", "--pid", str(pid), "--name", "^Lumivane$",
                   check=False).split())


def web_process_ids(pid):
    """The WebKit web processes the program started."""
    found = []
    for entry in os.listdir("/proc"):
        try:
            with open(f"/proc/{entry}/stat") as stat:
                fields = stat.read().rsplit(")", 1)
            if int(fields[1].split()[1]) == pid and fields[0].endswith("(WebKitWebProces"):
                found.append(int(entry))
        except (OSError, ValueError, IndexError):
            continue
    return found


def web_processes(pid):
    return len(web_process_ids(pid))


def web_anonymous_kib(pid):
    """The web processes' anonymous memory: their heaps, script engine and caches."""
    total = 0
    for process in web_process_ids(pid):
        with open(f"/proc/{process}/smaps_rollup") as rollup:
            total += sum(int(line.split()[1]) for line in rollup if line.startswith("Anonymous:"))
    return total


def status_kib(pid, field):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith(field):
                return int(line.split()[1])
    raise Failure(f"no {field} in /proc/{pid}/status")


def own_pss_kib(pid):
    """The PSS less the mapped files' pages: their share falls and rises as other programs
    mapping the same libraries (a web process still ending, another WebKit program) come and
    go, while the program holds the same memory. VmRSS counts those pages whole."""
    fields = {}
    with open(f"/proc/{pid}/smaps_rollup") as rollup:
        for line in rollup:
            name, _, rest = line.partition(":")
            if name in ("Pss", "Pss_File"):
                fields[name] = int(rest.split()[0])
    if len(fields) != 2:
        raise Failure(f"no Pss and Pss_File in /proc/{pid}/smaps_rollup")
    return fields["Pss"] - fields["Pss_File"]


def journey_identify_cards_painted_at_once(h):
    """Each card's window shows its number on the first frame it is on screen (the view waits
    for its page's first painted frame before the window shows), and the cards start no web
    process: they share the main window's."""
    env = h.new_home("painted")
    side_by_side(h, env)
    driver = start_driven(h, env)
    h.x("xdotool", "mousemove", "0", "0")  # no tooltip window among the program's
    screen = Screen(h.display)
    try:
        pid = driver.program.pid
        processes = web_processes(pid)
        for _ in range(3):
            before = all_windows(h, pid)
            answer = driver.execute_async(IDENTIFY, None)
            if answer != "onull":
                raise Failure(f"identify_displays answered {answer!r}")
            deadline = time.monotonic() + 3.0
            first_frames = {}
            while len(first_frames) < 2 and time.monotonic() < deadline:
                for window in all_windows(h, pid) - before - set(first_frames):
                    if screen.viewable(window):
                        x, y = screen.origin(window)
                        card = next((b for b in BOXES if (b["X"], b["Y"]) == (x, y)), None)
                        if card is None:
                            raise Failure(f"a card window showed at {x}, {y}")
                        first_frames[window] = number_shown(screen, card)
            if len(first_frames) != 2 or not all(first_frames.values()):
                h.root_screenshot("first-frame")
                raise Failure(f"first frames on screen showing the number: {first_frames}")
            if web_processes(pid) != processes:
                raise Failure(f"{web_processes(pid)} web processes with the cards, "
                              f"{processes} before")
            h.wait_for(lambda: not all_windows(h, pid) - before, 8, "the cards to close")
        h.root_screenshot("after")
    finally:
        screen.close()
        driver.close()


def journey_identify_leaves_no_memory(h):
    """200 identifications, each replacing the last one's cards at once: once the last cards
    closed, the program's resident memory is back within a few MiB of where it started (after
    a few calls that fill the one-time caches), and so is its PSS without the files' pages. The
    shared web process gives the cards' memory back at its next cleanup poll (every 30 s)."""
    env = h.new_home("memory")
    side_by_side(h, env)
    driver = start_driven(h, env)
    h.x("xdotool", "mousemove", "0", "0")  # no tooltip window among the program's
    try:
        pid = driver.program.pid
        before_windows = all_windows(h, pid)
        web_before = web_anonymous_kib(pid)

        def calls(count):
            for _ in range(count):
                answer = driver.execute_async(IDENTIFY, None)
                if answer != "onull":
                    raise Failure(f"identify_displays answered {answer!r}")
            h.wait_for(lambda: not all_windows(h, pid) - before_windows, 10, "the cards to close")
            time.sleep(3)

        calls(10)
        rss, pss = status_kib(pid, "VmRSS:"), own_pss_kib(pid)
        started = time.monotonic()
        calls(200)
        rss_after, pss_after = status_kib(pid, "VmRSS:"), own_pss_kib(pid)
        print(f"       200 calls in {time.monotonic() - started:.0f} s: VmRSS {rss / 1024:.1f} → "
              f"{rss_after / 1024:.1f} MiB, PSS less files {pss / 1024:.1f} → "
              f"{pss_after / 1024:.1f} MiB",
              flush=True)
        if rss_after - rss > 4 * 1024 or pss_after - pss > 4 * 1024:
            raise Failure(f"VmRSS {rss} → {rss_after} KiB, "
                          f"PSS less files {pss} → {pss_after} KiB")
        # The cleanup takes the cards' fonts and freed heap (60 to 80 MiB after these calls).
        # What it leaves depends on how far the replaced pages got; their script heaps wait for
        # the engine's own collection, which may be long after.
        web_after = web_anonymous_kib(pid)
        try:
            h.wait_for(lambda: web_after - web_anonymous_kib(pid) > 20 * 1024, 45,
                       "the web process to give the cards' memory back")
        except Failure:
            raise Failure(f"web process anonymous memory {web_before} KiB before the calls, "
                          f"{web_after} KiB after, "
                          f"{web_anonymous_kib(pid)} KiB 45 s later") from None
        print(f"       web process anonymous memory {web_before / 1024:.1f} → "
              f"{web_after / 1024:.1f} → {web_anonymous_kib(pid) / 1024:.1f} MiB", flush=True)
    finally:
        driver.close()


def visible_windows(h, pid):
    return set(h.x("xdotool", "search", "--onlyvisible", "--pid", str(pid), check=False).split())


def page_point(h, pid, rect):
    """The screen point at the centre of a rectangle of the main window's page."""
    main = max((w for w in visible_windows(h, pid)), key=lambda w: h.geometry(w)["WIDTH"])
    box = h.geometry(main)
    return (str(int(box["X"] + rect["x"] + rect["width"] / 2)),
            str(int(box["Y"] + rect["y"] + rect["height"] / 2)))


RECT = "const r = document.querySelector(arguments[0]).getBoundingClientRect(); " \
       "return {x: r.x, y: r.y, width: r.width, height: r.height};"


def show(h, driver, view, selector):
    answer = call(driver, "show_main_window", {"view": view})
    if answer != "onull":
        raise Failure(f"show_main_window answered {answer!r}")
    h.wait_for(lambda: driver.execute(f"return !!document.querySelector({json.dumps(selector)});"),
               10, f"the {view} page")


def journey_identify_page_faults_mended(h):
    """The reset dialog's backdrop is what lies under the title bar's centre while it is open;
    the dashboard map's native tooltip is gone after a keyboard view change; pictures of the
    wallpaper map and of the feedback form at normal and large text."""
    env = h.new_home("faults")
    driver = start_driven(h, env)
    try:
        pid = driver.program.pid
        show(h, driver, "settings", ".settings .open-reset")
        driver.execute("document.querySelector('.settings .open-reset').click();")
        h.wait_for(lambda: driver.execute("return !!document.querySelector('.overlay .reset');"),
                   5, "the reset dialog")
        hit = driver.execute("""
            const r = document.querySelector('.tb').getBoundingClientRect();
            const at = document.elementFromPoint(r.x + r.width / 2, r.y + r.height / 2);
            return at?.closest('.overlay') ? 'overlay' : at?.className ?? null;""")
        if hit != "overlay":
            raise Failure(f"under the title bar's centre with the dialog open: {hit!r}")
        time.sleep(0.5)
        h.root_screenshot("reset-backdrop")
        driver.execute("document.querySelector('.overlay .btn.cancel').click();")
        h.wait_for(lambda: driver.execute("return !document.querySelector('.overlay');"), 5,
                   "the dialog to close")

        show(h, driver, "dashboard", ".smap .tile[title]")
        before = visible_windows(h, pid)
        x, y = page_point(h, pid, driver.execute(RECT, ".smap .tile[title]"))
        h.x("xdotool", "mousemove", x, y)
        h.wait_for(lambda: visible_windows(h, pid) - before, 10, "the tile's tooltip")
        h.root_screenshot("tooltip")
        # The keyboard: the sidebar's "Système" focused and pressed, the pointer left at rest.
        driver.execute("""[...document.querySelectorAll('.sb .nav')]
            .find((b) => b.textContent.trim() === 'Système').focus();""")
        h.x("xdotool", "key", "Return")
        h.wait_for(lambda: driver.execute("return document.querySelector('.main h1')"
                                          "?.textContent.trim() === 'Système';"), 10,
                   "the system page")
        try:
            h.wait_for(lambda: not visible_windows(h, pid) - before, 3, "the tooltip to go")
        except Failure:
            h.root_screenshot("tooltip-left")
            raise Failure("the dashboard's tooltip stayed over the system page")
        # Tooltips still come back once the pointer meets one again.
        show(h, driver, "dashboard", ".smap .tile[title]")
        h.x("xdotool", "mousemove", "0", "0")
        time.sleep(0.3)
        h.x("xdotool", "mousemove", x, y)
        h.wait_for(lambda: visible_windows(h, pid) - before, 10, "the tile's tooltip again")
        h.x("xdotool", "mousemove", "0", "0")

        for size in ("normal", "large"):
            if size == "large":  # the title bar's text size button, as a user sets it
                driver.execute("document.querySelector('.tb .aa:not(.theme)').click();")
                h.wait_for(lambda: driver.execute(
                    "return document.documentElement.classList.contains('text-large');"), 5,
                    "the large text")
            show(h, driver, "appearance", ".wall .smap .tile")
            driver.execute("document.querySelector('.main .wall').scrollIntoView();")
            time.sleep(0.6)
            h.root_screenshot(f"wallpaper-map-{size}")
            show(h, driver, "feedback", ".email")
            time.sleep(0.6)
            h.root_screenshot(f"feedback-{size}")
            clipped = driver.execute("""
                const e = document.querySelector('.email');
                const c = document.createElement('canvas').getContext('2d');
                const s = getComputedStyle(e);
                c.font = `${s.fontSize} ${s.fontFamily}`;
                const text = c.measureText(e.placeholder).width;
                return text > e.clientWidth - parseFloat(s.paddingLeft) - parseFloat(s.paddingRight)
                  ? [text, e.clientWidth] : null;""")
            if clipped:
                raise Failure(f"the e-mail placeholder at {size} text is cut: {clipped}")
    finally:
        driver.close()
