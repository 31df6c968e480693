"""Journeys of the "Bureau et Dock", "Son" and "Système" pages in the real program on the
emulated Mac, driven as a user drives them: real clicks, a real drag of a slider and the native
file dialog typed into with xdotool; what changed is read back from the emulated Mac."""

import json
import os
import struct
import time
import zlib

from harness import Failure
from journeys_desktop import dock_pid
from journeys_sound import TOASTS, WATCH_TOASTS
from journeys_ui import check_not_blank, check_policy_kept, click, program_windows, start_driven
from journeys_wm import mac, machine

# The text an AppleScript refused by macOS ends in.
AUTOMATION_REFUSED = ("macOS demande ton accord : Réglages Système › Confidentialité et "
                      "sécurité › Automatisation › autorise Lumivane")
OTHER_EDITION_ONLY = "Fonction disponible uniquement sous Windows (pas encore sur Mac)"

# The page in view: its title, what "Chargement…" hides, and the state of its controls.
PAGE = """
const q = (s) => document.querySelector(s);
const all = (s) => [...document.querySelectorAll(s)];
return {
  title: q('.main h1')?.textContent.trim() ?? null,
  cards: all('.main .card').length,
  switches: Object.fromEntries(all('.main [data-key] [role="switch"]')
    .map((t) => [t.closest('[data-key]').dataset.key, t.getAttribute('aria-checked')])),
  segments: Object.fromEntries(all('.main [data-key] .seg button.active')
    .map((b) => [b.closest('[data-key]').dataset.key, b.textContent.trim()])),
  dockSize: q('.main [data-key="dockSize"] .val')?.textContent ?? null,
  outputs: all('.main .out').map((c) => [c.querySelector('.name').textContent.trim(),
    c.querySelector('.chip').textContent.trim(), c.querySelector('.val').textContent]),
  radios: all('.main .radio').map((r) => [r.querySelector('b').textContent.trim(),
    r.querySelector('[role="switch"]').getAttribute('aria-checked')]),
  powers: all('.main .powers button').map((b) => b.textContent.trim()),
  tiles: all('.main .wall .smap .tile').map((b) => b.textContent.replace(/\\s+/g, ' ').trim()),
};
"""

# The box of an element in the page, in CSS pixels of the view.
BOX = """
const r = document.querySelector(arguments[0]).getBoundingClientRect();
return {x: r.left, y: r.top, w: r.width, h: r.height};
"""


# ---- helpers ------------------------------------------------------------------------------

def page_state(driver):
    return driver.execute(PAGE)


def click_text(driver, css, text):
    """A real click on the element matching css whose text is text."""
    xpath = (f"//*[contains(concat(' ', normalize-space(@class), ' '), ' {css} ')]"
             f"[normalize-space()={json.dumps(text, ensure_ascii=False)}]")
    found = driver.command("POST", "/element", {"using": "xpath", "value": xpath})
    driver.command("POST", f"/element/{next(iter(found.values()))}/click", {})


def open_page(h, driver, label, title):
    click_text(driver, "nav", label)
    h.wait_for(lambda: page_state(driver)["title"] == title, 15, f"the page {title}")


def wait_state(h, driver, test, what, timeout=15):
    try:
        h.wait_for(lambda: test(page_state(driver)), timeout, what)
    except Failure:
        raise Failure(f"{what}: {page_state(driver)}")


def wait_toast(h, driver, text, timeout=15):
    try:
        h.wait_for(lambda: text in driver.execute(TOASTS), timeout, f"the toast {text!r}")
    except Failure:
        raise Failure(f"no toast {text!r}; toasts: {driver.execute(TOASTS)}")


def tool_runs(h, env, tool, *prefix):
    """The tools' log entries of one tool whose arguments begin with prefix."""
    entries = map(json.loads, mac(h, env, "log").splitlines())
    return [e["args"] for e in entries
            if e.get("tool") == tool and e.get("args", [])[:len(prefix)] == list(prefix)]


def largest_window(h, pid):
    """The main window: other windows titled Lumivane (a tooltip, for one) are smaller."""
    windows = program_windows(h, pid).values()
    if not windows:
        raise Failure("no main window")
    return max(windows, key=lambda box: box["WIDTH"] * box["HEIGHT"])


def drag_slider(h, driver, selector, start, end):
    """Presses the pointer on a range input at the fraction start of its width, moves it in
    steps to end and releases it there, with xdotool: the events a hand makes."""
    window = largest_window(h, driver.program.pid)
    box = driver.execute(BOX, selector)
    y = window["Y"] + int(box["y"] + box["h"] / 2)
    x0 = window["X"] + int(box["x"] + box["w"] * start)
    x1 = window["X"] + int(box["x"] + box["w"] * end)
    h.x("xdotool", "mousemove", str(x0), str(y), "mousedown", "1")
    try:
        for step in range(1, 9):
            h.x("xdotool", "mousemove", str(x0 + (x1 - x0) * step // 8), str(y))
            time.sleep(0.05)
    finally:
        h.x("xdotool", "mouseup", "1")


def looks(h, driver, name):
    """Screenshots of the page in view: as it is, light with large text, then back."""
    box = largest_window(h, driver.program.pid)
    check_not_blank(driver.screenshot(f"{name}-dark"), box)
    click(driver, ".tb .aa.theme")
    click(driver, ".tb .aa:not(.theme)")
    h.wait_for(lambda: driver.execute(
        "const c = document.documentElement.classList;"
        "return c.contains('theme-light') && c.contains('text-large');"), 10, "the light look")
    time.sleep(0.4)
    check_not_blank(driver.screenshot(f"{name}-light-large"), box)
    # WebDriver's own click misplaces its point under the large text's zoom.
    driver.execute("document.querySelector('.tb .aa.theme').click();"
                   "document.querySelector('.tb .aa:not(.theme)').click();")
    h.wait_for(lambda: driver.execute(
        "return !document.documentElement.classList.contains('text-large');"), 10,
        "the normal text size")


def tiny_png(path):
    """A valid 1×1 PNG, so the file dialog finds an image where it is told to look."""
    def chunk(kind, body):
        return (struct.pack(">I", len(body)) + kind + body +
                struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as png:
        header = struct.pack(">IIBBBBB", 1, 1, 8, 2, 0, 0, 0)
        png.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header)
                  + chunk(b"IDAT", zlib.compress(b"\x00\x80\x60\xc0")) + chunk(b"IEND", b""))


def open_dialog_window(h):
    found = h.x("xdotool", "search", "--onlyvisible", "--name", "^Ouvrir$", check=False).split()
    return found[0] if found else None


# ---- journeys -----------------------------------------------------------------------------

def journey_page_desktop_dock(h):
    """On "Bureau et Dock": "Gauche" writes the Dock's orientation, restarts the stand-in Dock
    and the control follows the answer; dragging the icon size writes one integer, on release;
    with Automation refused, "Mode sombre" shows the refusal and nothing moves."""
    env = h.new_home("dock")
    driver = start_driven(h, env)
    try:
        driver.execute(WATCH_TOASTS)
        open_page(h, driver, "Bureau et Dock", "Bureau et Dock")
        wait_state(h, driver, lambda s: s["segments"].get("dockPosition") == "Bas",
                   "the Dock position read from the Mac")
        looks(h, driver, "desktop")

        before = dock_pid(machine(h, env))
        mac(h, env, "log", "--clear")
        click(driver, '[data-key="dockPosition"] .seg button:first-child')
        wait_state(h, driver, lambda s: s["segments"].get("dockPosition") == "Gauche",
                   "the position control to follow the answer")
        doc = machine(h, env)
        if doc["preferences"]["com.apple.dock"].get("orientation") != "left":
            raise Failure(f"the Dock preferences: {doc['preferences']['com.apple.dock']}")
        if dock_pid(doc) == before or tool_runs(h, env, "killall") != [["Dock"]]:
            raise Failure(f"the Dock was not restarted once: {tool_runs(h, env, 'killall')}")

        mac(h, env, "log", "--clear")
        drag_slider(h, driver, '[data-key="dockSize"] input', 0.1, 0.6)
        h.wait_for(lambda: tool_runs(h, env, "defaults", "write", "com.apple.dock", "tilesize"),
                   15, "the icon size written")
        time.sleep(1.0)  # room for a second write, which must not come
        writes = tool_runs(h, env, "defaults", "write", "com.apple.dock", "tilesize")
        if len(writes) != 1 or writes[0][3] != "-int" or not writes[0][4].isdigit():
            raise Failure(f"the icon size was written as {writes}")
        size = int(writes[0][4])
        if not 16 < size < 128:
            raise Failure(f"the drag wrote {size}")
        wait_state(h, driver, lambda s: s["dockSize"] == f"{size} px", "the size label")
        if machine(h, env)["preferences"]["com.apple.dock"].get("tilesize") != size:
            raise Failure("the emulated Dock does not hold the dragged size")

        dark = machine(h, env)["preferences"]["NSGlobalDomain"].get("AppleInterfaceStyle")
        shown = page_state(driver)["switches"]["darkMode"]
        mac(h, env, "refuse", "automation")
        click(driver, '[data-key="darkMode"] [role="switch"]')
        wait_toast(h, driver, AUTOMATION_REFUSED)
        time.sleep(0.5)
        if page_state(driver)["switches"]["darkMode"] != shown:
            raise Failure("the dark-mode switch moved after a refusal")
        if machine(h, env)["preferences"]["NSGlobalDomain"].get("AppleInterfaceStyle") != dark:
            raise Failure("the Mac's appearance changed after a refusal")
        driver.screenshot("refused")
        check_policy_kept(driver)
    finally:
        driver.close()


def journey_page_desktop_wallpaper(h):
    """A click on the second display's tile opens the native image dialog; the path typed into
    it becomes that display's desktop picture, and only its."""
    env = h.new_home("wallpaper")
    image = os.path.join(env["HOME"], "Images", "lac.png")
    tiny_png(image)
    driver = start_driven(h, env)
    try:
        driver.execute(WATCH_TOASTS)
        open_page(h, driver, "Bureau et Dock", "Bureau et Dock")
        wait_state(h, driver, lambda s: len(s["tiles"]) == 2, "the two display tiles")
        first = machine(h, env)["displays"][0]["desktop_picture"]
        driver.execute("document.querySelector('.main .wall').scrollIntoView();")
        time.sleep(0.4)
        driver.screenshot("wallpapers")
        driver.execute("document.querySelectorAll('.main .wall .smap .tile')[1].click();")
        h.wait_for(lambda: open_dialog_window(h) is not None, 15, "the open dialog")
        dialog = open_dialog_window(h)
        time.sleep(0.5)
        driver.screenshot("dialog")
        h.x("xdotool", "windowactivate", "--sync", dialog, check=False)
        h.x("xdotool", "key", "ctrl+l")
        time.sleep(0.3)
        h.x("xdotool", "type", "--delay", "20", image)
        time.sleep(0.3)
        h.x("xdotool", "key", "Return")
        wait_toast(h, driver, "Fond d’écran changé", 20)
        displays = machine(h, env)["displays"]
        if displays[1]["desktop_picture"] != image or displays[0]["desktop_picture"] != first:
            raise Failure(f"the desktop pictures: {[d['desktop_picture'] for d in displays]}")
        wait_state(h, driver, lambda s: "lac.png" in s["tiles"][1], "the tile's file name")
    finally:
        driver.close()


def journey_page_desktop_sound(h):
    """On "Son": a click on another output's card makes it the default output of the emulated
    Mac; dragging its volume writes the volume once, on release."""
    env = h.new_home("sound")
    driver = start_driven(h, env)
    try:
        driver.execute(WATCH_TOASTS)
        open_page(h, driver, "Son", "Son")
        wait_state(h, driver, lambda s: len(s["outputs"]) >= 2, "the output cards")
        looks(h, driver, "sound")
        click_text(driver, "name", "AirPods Pro de Camille")
        wait_toast(h, driver, "Son envoyé vers AirPods Pro de Camille")
        audio = machine(h, env)["audio"]
        if audio["default_output"] != 64:
            raise Failure(f"the default output is {audio['default_output']}")
        wait_state(h, driver, lambda s: ["AirPods Pro de Camille", "Par défaut"] in
                   [o[:2] for o in s["outputs"]], "the card marked default")

        # A write lets one through, then fails once: still there with skip 0, it saw one write.
        mac(h, env, "fault", json.dumps({"call": "coreaudio.set", "match": {"selector": "volm"},
                                         "kind": "refuse_write", "skip": 1, "times": 1}))
        index = [o[0] for o in page_state(driver)["outputs"]].index("AirPods Pro de Camille")
        drag_slider(h, driver, f".main .out:nth-child({index + 1}) input", 0.2, 0.8)
        wait_state(h, driver, lambda s: s["outputs"][index][2] != "60%", "the volume label")
        time.sleep(1.5)
        label = page_state(driver)["outputs"][index][2]
        faults = [f for f in machine(h, env)["faults"] if f.get("call") == "coreaudio.set"]
        if len(faults) != 1 or faults[0].get("skip") != 0:
            raise Failure(f"the volume was not written exactly once: {faults}")
        airpods = next(d for d in machine(h, env)["audio"]["devices"] if d["id"] == 64)
        volume = airpods["output"]["volume"]["0"]  # a 32-bit float in CoreAudio
        if f"{round(volume * 100)}%" != label or abs(volume * 100 - round(volume * 100)) > 1e-4:
            raise Failure(f"the emulated volume {volume} for the label {label}")
        if OTHER_EDITION_ONLY in driver.execute(TOASTS):
            raise Failure("the Windows-only sessions load was not quiet")
    finally:
        driver.close()


def journey_page_desktop_system(h):
    """On "Système": Wi-Fi off and on again; "Redémarrer" sends nothing on the first click and
    runs its script on the second; "Vider la corbeille" runs its script; "Vider le
    presse-papiers" says that it works under Windows only."""
    env = h.new_home("system")
    driver = start_driven(h, env)
    try:
        driver.execute(WATCH_TOASTS)
        open_page(h, driver, "Système", "Système")
        wait_state(h, driver, lambda s: s["radios"], "the Wi-Fi row")
        looks(h, driver, "system")
        name = page_state(driver)["radios"][0][0]
        for on, word in ((False, "désactivé"), (True, "activé")):
            click(driver, ".main .radio [role='switch']")
            wait_toast(h, driver, f"{name} {word}")
            wait_state(h, driver, lambda s: s["radios"][0][1] == str(on).lower(),
                       f"the Wi-Fi switch {word}")
            port = machine(h, env)["network"]["hardware_ports"][0]
            if port["power"] is not on:
                raise Failure(f"after {word} the Wi-Fi port is {port}")

        mac(h, env, "log", "--clear")
        click_text(driver, "btn", "Redémarrer")
        wait_state(h, driver, lambda s: "Confirmer ?" in s["powers"], "the armed button")
        time.sleep(0.5)
        if tool_runs(h, env, "osascript") or machine(h, env)["session"]["state"] != "active":
            raise Failure("the first click on Redémarrer did something")
        driver.screenshot("armed")
        click_text(driver, "btn", "Confirmer ?")
        h.wait_for(lambda: machine(h, env)["session"]["state"] == "restarting", 15,
                   "the session to restart")

        click_text(driver, "btn", "Vider la corbeille")
        wait_toast(h, driver, "Corbeille vidée")
        if machine(h, env)["trash"]["items"] != 0 or not any(
                "empty trash" in " ".join(args) for args in tool_runs(h, env, "osascript")):
            raise Failure(f"the Trash: {machine(h, env)['trash']}")

        click_text(driver, "btn", "Vider le presse-papiers")
        wait_toast(h, driver, OTHER_EDITION_ONLY)
        check_policy_kept(driver)
    finally:
        driver.close()
