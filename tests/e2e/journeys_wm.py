"""Journeys of window placement: a global shortcut and the icon's menu place an emulated window,
read back from the emulated Mac. Expected frames come from the machine state and the settings."""

import json
import subprocess

from harness import Failure
from journeys_app import icon_box, main_window_visible

LEFT_HALF = (0.0, 0.0, 0.5, 1.0)

# Shortcuts other than Ctrl+Alt+Left, each with the zone it places the window into, in an order
# where every press moves the window.
ZONE_KEYS = (
    ("ctrl+alt+Right", (0.5, 0.0, 0.5, 1.0)),
    ("ctrl+alt+Down", (0.0, 0.5, 1.0, 0.5)),
    ("ctrl+alt+Up", (0.0, 0.0, 1.0, 0.5)),
    ("ctrl+alt+k", (0.5, 0.5, 0.5, 0.5)),
    ("ctrl+alt+g", (2 / 3, 0.0, 1 / 3, 1.0)),
    ("ctrl+alt+e", (0.0, 0.0, 2 / 3, 1.0)),
    ("ctrl+alt+Return", (0.0, 0.0, 1.0, 1.0)),  # "maximize": the whole work area with the gap
)


# ---- the emulated Mac ----------------------------------------------------------------------

def mac(h, env, *args):
    result = subprocess.run([h.program("emulated-mac"), *args], env=env, capture_output=True,
                            text=True, timeout=20)
    if result.returncode != 0:
        raise Failure(f"emulated-mac {' '.join(args)}: {result.stderr.strip()}")
    return result.stdout


def machine(h, env):
    return json.loads(mac(h, env, "state"))


def application(doc, pid):
    return next(app for app in doc["applications"] if app["pid"] == pid)


def frames(doc):
    """Every window's frame by its id."""
    return {window["id"]: tuple(window[key] for key in ("x", "y", "w", "h"))
            for app in doc["applications"] for window in app["windows"]}


def work_area(doc, display):
    """A display's bounds less the menu bar and, on the Dock's display, the Dock (the emulated
    Mac's documented rule)."""
    bounds = display["bounds"]
    x, y, w, h = bounds["x"], bounds["y"], bounds["w"], bounds["h"]
    prefs = doc.get("preferences", {})
    if not prefs.get("NSGlobalDomain", {}).get("_HIHideMenuBar", False):
        y += display.get("menu_bar", 0)
        h -= display.get("menu_bar", 0)
    displays = doc["displays"]
    main = next((d for d in displays if (d["bounds"]["x"], d["bounds"]["y"]) == (0, 0)),
                displays[0])
    dock_display = doc.get("dock_display")
    if display["id"] != (main["id"] if dock_display is None else dock_display):
        return x, y, w, h
    dock = prefs.get("com.apple.dock", {})
    thickness = 4 if dock.get("autohide") else min(max(dock.get("tilesize", 48), 16), 128) + 22
    side = dock.get("orientation", "bottom")
    if side == "left":
        return x + thickness, y, w - thickness, h
    if side == "right":
        return x, y, w - thickness, h
    return x, y, w, h - thickness


def display_of(doc, frame):
    """The display holding the window's centre, else the main one."""
    x, y, w, h = frame
    cx, cy = x + w / 2, y + h / 2
    for display in doc["displays"]:
        b = display["bounds"]
        if b["x"] <= cx < b["x"] + b["w"] and b["y"] <= cy < b["y"] + b["h"]:
            return display
    return next(d for d in doc["displays"] if (d["bounds"]["x"], d["bounds"]["y"]) == (0, 0))


def zone_frame(zone, work, gap):
    """A zone of a work area with the gap kept at its edges and between neighbours."""
    zx, zy, zw, zh = zone
    wx, wy, ww, wh = work
    half = gap / 2
    left = half if zx <= 0.001 else 0
    top = half if zy <= 0.001 else 0
    right = half if zx + zw >= 0.999 else 0
    bottom = half if zy + zh >= 0.999 else 0
    return (wx + zx * ww + half + left, wy + zy * wh + half + top,
            max(zw * ww - gap, 120) - left - right, max(zh * wh - gap, 80) - top - bottom)


def expected_frame(doc, window, zone, gap):
    frame = frames(doc)[window]
    return zone_frame(zone, work_area(doc, display_of(doc, frame)), gap)


def same(a, b):
    return all(abs(p - q) < 1e-6 for p, q in zip(a, b))


def wait_frame(h, env, window, want, what):
    seen = {}

    def placed():
        seen["frame"] = frames(machine(h, env))[window]
        return same(seen["frame"], want)

    try:
        h.wait_for(placed, 15, what)
    except Failure:
        raise Failure(f"{what}: window {window} is at {seen.get('frame')}, expected {want}")


def unchanged(before, after, moved):
    changed = [window for window in before if window != moved and before[window] != after[window]]
    if changed:
        raise Failure(f"windows {changed} moved too: {[after[w] for w in changed]}")


def tracker_passes(h, env, count=3):
    """Waits until the program asked AppKit for the frontmost application count more times.
    A fault that fires count times and then removes itself marks the queries; the tracker makes
    them one after the other, so once the last fired the earlier answers were acted upon (unless
    each came later than the tracker's 3 s wait)."""
    mac(h, env, "fault", json.dumps({"call": "appkit.frontmost_application", "kind": "slow",
                                     "delay_ms": 0, "times": count}))

    def fired():
        return not any(fault.get("call") == "appkit.frontmost_application"
                       for fault in machine(h, env)["faults"])

    h.wait_for(fired, 15, "the frontmost-application tracker")


# ---- the program ---------------------------------------------------------------------------

def set_gap(h, env, gap):
    """Saves the gap with the program's own command layer; answers the gap read back."""
    calls = f'save_settings {{"settings":{{"windows":{{"gap":{gap}}}}}}}\nget_settings\n'
    result = subprocess.run([h.program("lumivane-invoke")], input=calls, env=env,
                            capture_output=True, text=True, timeout=30)
    answers = [line for line in result.stdout.splitlines() if line.startswith(("ok ", "err "))]
    if result.returncode != 0 or len(answers) != 2 or not all(a.startswith("ok ") for a in answers):
        raise Failure(f"lumivane-invoke answered {result.stdout!r} {result.stderr!r}")
    return json.loads(answers[1][3:])["windows"]["gap"]


def start(h, env):
    """The program, hidden, with its icon in the tray (setup grabs the shortcuts before it
    builds the icon, which the tray embeds without a turn of the program's main loop)."""
    program = h.spawn("lumivane", [h.program("lumivane"), "--minimized"], env)
    box = icon_box(h)
    if program.proc.poll() is not None:
        raise Failure(f"the program ended (log: {program.log_path})")
    return program, box


def menu_shown(h):
    """The menu's own window is mapped (the main window stays hidden, the icon is small); GTK
    holds the keyboard grab before it maps it."""
    out = h.x("xdotool", "search", "--onlyvisible", "--class", "lumivane", check=False)
    return any(h.geometry(window)["HEIGHT"] > 150 for window in out.split())


def journey_wm_shortcut_places_focused_window(h):
    """Ctrl+Alt+Left puts the focused window on the left half of its display's work area, with
    the gap of the settings, on the built-in display and then on the external one."""
    env = h.new_home("shortcut")
    gap = set_gap(h, env, 12)
    if gap != 12:
        raise Failure(f"the gap reads back as {gap}")
    start(h, env)

    doc = machine(h, env)
    app = application(doc, doc["frontmost_pid"])
    window = app["focused_window"]
    for step, move in (("built-in display", None), ("external display", (2200, 100))):
        if move:
            mac(h, env, "move-window", str(window), *map(str, move))
            doc = machine(h, env)
        before = frames(doc)
        want = expected_frame(doc, window, LEFT_HALF, gap)
        if same(before[window], want):
            raise Failure(f"{step}: window {window} is already at {want}")
        h.x("xdotool", "key", "ctrl+alt+Left")
        wait_frame(h, env, window, want, f"{app['name']}'s window on the {step}")
        unchanged(before, frames(machine(h, env)), window)


def journey_wm_shortcut_keys(h):
    """The arrows, letters and Enter of the window shortcuts reach their placements."""
    env = h.new_home("keys")
    gap = set_gap(h, env, 8)
    start(h, env)
    doc = machine(h, env)
    window = application(doc, doc["frontmost_pid"])["focused_window"]
    for keys, zone in ZONE_KEYS:
        want = expected_frame(machine(h, env), window, zone, gap)
        h.x("xdotool", "key", keys)
        wait_frame(h, env, window, want, keys)


def journey_wm_menu_places_last_frontmost(h):
    """"Moitié gauche" in the icon's menu places the window of the application last in front
    before the program itself (here one with a main window and no focused one)."""
    env = h.new_home("menu")
    gap = set_gap(h, env, 8)
    mac(h, env, "focus", "TextEdit")
    program, (x, y) = start(h, env)
    tracker_passes(h, env)
    mac(h, env, "focus", "Lumivane")
    tracker_passes(h, env)  # the program in front is never remembered

    doc = machine(h, env)
    textedit = next(app for app in doc["applications"] if app["name"] == "TextEdit")
    window = textedit["main_window"]
    before = frames(doc)
    want = expected_frame(doc, window, LEFT_HALF, gap)

    h.x("xdotool", "mousemove", str(x), str(y), "click", "3")
    h.wait_for(lambda: menu_shown(h), 10, "the icon's menu")
    # The header is disabled: the first item the keyboard reaches is "Moitié gauche".
    h.x("xdotool", "key", "Down", "Return")
    wait_frame(h, env, window, want, "TextEdit's main window")
    unchanged(before, frames(machine(h, env)), window)
    if main_window_visible(h, program.pid):
        raise Failure("the main window was revealed, as after a failed placement")


def journey_wm_menu_without_remembered_app_reveals(h):
    """With only the program ever in front there is no window to place: "Moitié gauche" moves
    nothing and reveals the main window instead."""
    env = h.new_home("menu-none")
    mac(h, env, "focus", "Lumivane")  # stays in front: the program takes this entry's place
    program, (x, y) = start(h, env)
    tracker_passes(h, env)
    before = frames(machine(h, env))

    h.x("xdotool", "mousemove", str(x), str(y), "click", "3")
    h.wait_for(lambda: menu_shown(h), 10, "the icon's menu")
    h.x("xdotool", "key", "Down", "Return")
    h.wait_for(lambda: main_window_visible(h, program.pid), 15, "the revealed main window")
    unchanged(before, frames(machine(h, env)), None)
