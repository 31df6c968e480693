"""Journeys of the "Fenêtres" and "Écrans" pages in the real program on the emulated Mac: a
preset places the last frontmost window, the Accessibility card follows the permission, the
shortcut switch, a display's new name everywhere and after a restart, identification, the
primary display, the pages' own stylesheets, and screenshots in both themes."""

import json
import time

from harness import Failure
from journeys_app import main_window_visible
from journeys_ui import click, file_holds, program_windows, read_cards, start_driven
from journeys_wm import (LEFT_HALF, frames, mac, machine, tracker_passes, unchanged, wait_frame,
                         work_area, zone_frame)

ELEMENT = "element-6066-11e4-a52e-4f735466cecf"
ENTER = "\ue007"

# The first element matching a selector whose text, blanks folded, is the one given.
FIND = """
const [selector, text] = arguments;
return [...document.querySelectorAll(selector)]
  .find((e) => e.textContent.replace(/\\s+/g, ' ').trim() === text) ?? null;
"""

# What the two pages show, read from the window.
STATE = """
const q = (s) => document.querySelector(s);
const fold = (e) => (e ? e.textContent.replace(/\\s+/g, ' ').trim() : null);
const all = (s) => [...document.querySelectorAll(s)];
return {
  toasts: all('.toasts .toast').map(fold),
  access: fold(q('.wins .access b')),
  app: fold(q('.wins .app')),
  groups: all('.wins .group h2').map(fold),
  tiles: all('.main .smap .tile').map((t) => t.getAttribute('title')),
  cards: all('.disp .screen').map((c) => ({
    badge: fold(c.querySelector('.badge')),
    title: fold(c.querySelector('.title')),
    chips: [...c.querySelectorAll('.chips > *')].map(fold),
  })),
  sheets: all('link[rel="stylesheet"]').map((l) => l.getAttribute('href')),
  light: document.documentElement.classList.contains('theme-light'),
};
"""

# Both emulated displays inside the X screen, side by side, so their cards can be seen.
SIDE_BY_SIDE = ({"x": 0, "y": 0, "w": 720, "h": 900}, {"x": 720, "y": 0, "w": 720, "h": 900})


# ---- helpers ------------------------------------------------------------------------------

def state(driver):
    return driver.execute(STATE)


def press(driver, selector, text):
    """A real click on the element of that selector and text."""
    found = driver.execute(FIND, selector, text)
    if not found:
        raise Failure(f"nothing {selector!r} reads {text!r}")
    driver.command("POST", f"/element/{found[ELEMENT]}/click", {})


def open_page(h, driver, label, root):
    press(driver, ".sb .nav", label)
    h.wait_for(lambda: driver.execute(f"return !!document.querySelector('{root}');"), 10,
               f"the page {label}")


def expect_state(h, driver, test, what, timeout=10):
    try:
        h.wait_for(lambda: test(state(driver)), timeout, what)
    except Failure:
        raise Failure(f"{what}: {state(driver)}")


def expect_toast(h, driver, test, what):
    expect_state(h, driver, lambda s: any(test(t) for t in s["toasts"]), what)


def focus_away_and_back(h, pid):
    """Gives the focus to another X window, then back to the program's main window."""
    other = h.spawn("xmessage", ["xmessage", "-name", "lumivane-e2e-other", "autre"],
                    h.base_env(h.temp))
    found = []

    def mapped():
        found[:] = h.x("xdotool", "search", "--onlyvisible", "--classname",
                       "lumivane-e2e-other", check=False).split()
        return bool(found)

    h.wait_for(mapped, 10, "the other window")
    h.x("xdotool", "windowactivate", "--sync", found[0])
    main = [w for w, box in program_windows(h, pid).items() if box["WIDTH"] > 200]
    if not main:
        raise Failure("no main window to focus")
    h.x("xdotool", "windowactivate", "--sync", main[0])
    other.stop()


def photograph(h, driver, name):
    """A screenshot once the fades are over, with the pointer off the window (no tooltip)."""
    h.x("xdotool", "mousemove", "2", "898")
    time.sleep(0.6)
    driver.screenshot(name)


def tools_runs(h, env, tool):
    return [entry for entry in map(json.loads, mac(h, env, "log").splitlines())
            if entry.get("tool") == tool]


def side_by_side(h, env):
    for index, bounds in enumerate(SIDE_BY_SIDE):
        mac(h, env, "set", f"/displays/{index}/bounds", json.dumps(bounds))


# ---- journeys -----------------------------------------------------------------------------

def journey_page_windows_preset_places_last_frontmost(h):
    """With TextEdit last in front and its window moved onto the external display, "Moitié
    gauche" places it on the left half of the first listed display (the page's first target),
    as the native placement does, and toasts the application's name."""
    env = h.new_home("preset")
    mac(h, env, "focus", "TextEdit")
    driver = start_driven(h, env)
    try:
        tracker_passes(h, env)
        mac(h, env, "focus", "Lumivane")
        tracker_passes(h, env)
        open_page(h, driver, "Fenêtres", ".wins")
        expect_state(h, driver, lambda s: s["app"] == "TextEdit", "the last application named")

        doc = machine(h, env)
        window = next(app for app in doc["applications"] if app["name"] == "TextEdit")[
            "main_window"]
        mac(h, env, "move-window", str(window), "2200", "100")
        doc = machine(h, env)
        main = next(d for d in doc["displays"] if (d["bounds"]["x"], d["bounds"]["y"]) == (0, 0))
        want = zone_frame(LEFT_HALF, work_area(doc, main), 8)
        before = frames(doc)
        press(driver, ".wins .preset", "Moitié gauche")
        wait_frame(h, env, window, want, "TextEdit's window on the first display")
        unchanged(before, frames(machine(h, env)), window)
        expect_toast(h, driver, lambda t: t == "TextEdit : moitié gauche", "the preset's toast")
    finally:
        driver.close()


def journey_page_windows_permission_card(h):
    """Without the Accessibility trust the card asks for it and a preset toasts the "PERM:"
    refusal; "Autoriser" prompts and opens the Settings pane; once trust is granted, the window
    coming back into focus turns the card to "Prêt"."""
    env = h.new_home("permission")
    mac(h, env, "refuse", "accessibility")
    mac(h, env, "focus", "TextEdit")
    driver = start_driven(h, env)
    try:
        tracker_passes(h, env)
        open_page(h, driver, "Fenêtres", ".wins")
        asking = "Autorise Lumivane à déplacer tes fenêtres"
        expect_state(h, driver, lambda s: s["access"] == asking, "the permission card")
        press(driver, ".wins .preset", "Moitié gauche")
        expect_toast(h, driver, lambda t: t.startswith("PERM:"), "the refusal's toast")
        photograph(h, driver, "refused")

        prompts = machine(h, env)["permissions"].get("accessibility_prompts", 0)
        press(driver, ".wins .access button", "Autoriser")

        def settings_opened():
            return any(any("x-apple.systempreferences:" in arg for arg in run["args"])
                       for run in tools_runs(h, env, "open"))

        h.wait_for(settings_opened, 10, "the Settings address in the tools' log")
        h.wait_for(lambda: machine(h, env)["permissions"]["accessibility_prompts"] > prompts,
                   10, "the prompting check")
        if state(driver)["access"] != asking:
            raise Failure(f"the card changed while still refused: {state(driver)}")

        mac(h, env, "grant", "accessibility")
        focus_away_and_back(h, driver.program.pid)
        expect_state(h, driver, lambda s: s["access"] == "Prêt", "the card after the grant")
    finally:
        driver.close()


def journey_page_windows_shortcuts_off(h):
    """Switching the placement shortcuts off leaves only the "Son" group in the list."""
    env = h.new_home("shortcuts")
    driver = start_driven(h, env)
    try:
        open_page(h, driver, "Fenêtres", ".wins")
        press(driver, ".wins .tabs button", "Raccourcis")
        expect_state(h, driver, lambda s: {"Son", "Fenêtres"} <= set(s["groups"]),
                     "the shortcut groups")
        photograph(h, driver, "shortcuts")
        click(driver, '.wins [role="switch"]')
        expect_state(h, driver, lambda s: s["groups"] == ["Son"], "the groups once switched off")
        expect_toast(h, driver, lambda t: t == "Raccourcis désactivés", "the switch's toast")
    finally:
        driver.close()


def journey_page_displays_rename_and_identify(h):
    """A name given to display 2 shows on its card, on both pages' maps and on its
    identification card, which opens over that display alone and is gone 3.2 s later; the name
    is still there after a restart."""
    env = h.new_home("rename")
    side_by_side(h, env)
    driver = start_driven(h, env)
    pid = driver.program.pid
    try:
        open_page(h, driver, "Écrans", ".disp")
        expect_state(h, driver, lambda s: len(s["cards"]) == 2, "two display cards")
        click(driver, '.disp .screen:nth-child(2) button[aria-label="Renommer cet écran"]')
        h.wait_for(lambda: driver.execute("return !!document.querySelector('.disp input');"), 5,
                   "the name editor")
        field = driver.command("POST", "/element",
                               {"using": "css selector", "value": ".disp input.alias"})
        driver.command("POST", f"/element/{field[ELEMENT]}/value", {"text": "Bureau" + ENTER})
        expect_toast(h, driver, lambda t: t == "Écran 2 renommé « Bureau »", "the rename toast")
        expect_state(h, driver, lambda s: s["cards"][1]["title"] == "Bureau" and any(
            (t or "").startswith("Bureau") for t in s["tiles"]), "the new name on the page")

        # Identifying display 2 from its card: one card window, over that display.
        others = set(program_windows(h, pid))
        main_handle = driver.command("GET", "/window")
        press(driver, ".disp .screen:nth-child(2) .chip", "Identifier")
        opened = time.monotonic()
        new = {}

        def card_shown():
            new.clear()
            new.update({w: b for w, b in program_windows(h, pid).items() if w not in others})
            return len(new) == 1

        h.wait_for(card_shown, 3, "one identification card")
        box = next(iter(new.values()))
        centre = box["X"] + box["WIDTH"] / 2
        if not 720 <= centre < 1440:
            raise Failure(f"the card lies at {box}, not over display 2")
        h.wait_for(lambda: not set(program_windows(h, pid)) - others, 6.5, "the card to close")
        if time.monotonic() - opened < 3.0:
            raise Failure("the card closed before its time")
        # Read on a card of its own: switching WebDriver to a new view can take seconds on a
        # loaded machine, and a card may close before it is read.
        for _ in range(4):
            press(driver, ".disp .screen:nth-child(2) .chip", "Identifier")
            h.wait_for(card_shown, 3, "the identification card again")
            cards = read_cards(h, driver, main_handle)
            if cards is not None:
                break
        else:
            raise Failure("the card closed each time before it could be read")
        if [c["name"] for c in cards] != ["Bureau"]:
            raise Failure(f"the identification card shows {cards}")

        open_page(h, driver, "Fenêtres", ".wins")
        expect_state(h, driver, lambda s: any((t or "").startswith("Bureau") for t in s["tiles"]),
                     "the new name on the window page's map")
        h.wait_for(lambda: file_holds(env, b'"Bureau"'), 10, "the name in the settings file")
    finally:
        driver.close()
        driver.program.stop()

    driver = start_driven(h, env)
    try:
        open_page(h, driver, "Écrans", ".disp")
        expect_state(h, driver, lambda s: [c["title"] for c in s["cards"]][1:] == ["Bureau"],
                     "the name after a restart")
    finally:
        driver.close()


def journey_page_displays_make_primary(h):
    """"Rendre principal" on display 2 moves the emulated origins and renumbers the page."""
    env = h.new_home("primary")
    driver = start_driven(h, env)
    try:
        open_page(h, driver, "Écrans", ".disp")
        expect_state(h, driver, lambda s: [c["badge"] for c in s["cards"]] == ["1", "2"],
                     "two numbered cards")
        before = state(driver)["cards"]
        press(driver, ".disp .screen .chip", "Rendre principal")
        expect_toast(h, driver, lambda t: t == "Écran 2 est maintenant l’écran principal",
                     "the primary toast")
        origins = {d["id"]: (d["bounds"]["x"], d["bounds"]["y"])
                   for d in machine(h, env)["displays"]}
        if origins != {1: (-1440, 540), 2: (0, 0)}:
            raise Failure(f"the displays' origins are {origins}")
        expect_state(h, driver, lambda s: [(c["badge"], c["title"]) for c in s["cards"]] == [
            ("1", before[1]["title"]), ("2", before[0]["title"])], "the renumbered cards")
        cards = state(driver)["cards"]
        if "Principal" not in cards[0]["chips"] or "Rendre principal" not in cards[1]["chips"]:
            raise Failure(f"the chips after the change: {cards}")
    finally:
        driver.close()


def journey_page_stylesheets_and_screenshots(h):
    """Each page's stylesheet is linked only once the page is first shown; both pages are
    photographed in the dark and the light theme."""
    env = h.new_home("looks")
    mac(h, env, "focus", "TextEdit")
    driver = start_driven(h, env)

    def linked(name):
        return any(f"/assets/{name}-" in (href or "") for href in state(driver)["sheets"])

    try:
        h.wait_for(lambda: main_window_visible(h, driver.program.pid), 10, "the window")
        if linked("Windows") or linked("Displays"):
            raise Failure(f"page stylesheets before any visit: {state(driver)['sheets']}")
        open_page(h, driver, "Fenêtres", ".wins")
        h.wait_for(lambda: linked("Windows"), 10, "the window page's stylesheet")
        if linked("Displays"):
            raise Failure("the displays page's stylesheet came with the window page")
        photograph(h, driver, "windows-dark")
        open_page(h, driver, "Écrans", ".disp")
        h.wait_for(lambda: linked("Displays"), 10, "the displays page's stylesheet")
        photograph(h, driver, "displays-dark")

        dark = state(driver)["light"]
        click(driver, ".tb .aa.theme")
        h.wait_for(lambda: state(driver)["light"] != dark, 10, "the other theme")
        photograph(h, driver, "displays-light" if not dark else "displays-other")
        open_page(h, driver, "Fenêtres", ".wins")
        photograph(h, driver, "windows-light" if not dark else "windows-other")
    finally:
        driver.close()
