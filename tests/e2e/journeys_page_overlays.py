"""Journeys of the other edition's views and pages in the real program on the emulated Mac:
the scenarios page reached through show_main_window, a scenario saved there run from "Lancer"
and from its keys, the start page's stub toast, and the four overlay views drawn in the
injected-globals frame under the content policy."""

import json
import re

from harness import IN_TARGET, Failure
from journeys_system import call
from journeys_ui import VIOLATIONS, check_policy_kept, file_holds, start_driven
from journeys_wm import machine

STUB = "Fonction disponible uniquement sous Windows (pas encore sur Mac)"

# What the page shows: heading, sidebar, toasts, and whether a dialog is open.
PAGE = IN_TARGET + """
return {
  heading: doc.querySelector('.main h1')?.textContent.trim() ?? null,
  nav: [...doc.querySelectorAll('.sb .nav')].map((b) => b.textContent.trim()),
  toasts: [...doc.querySelectorAll('.toasts .toast')].map((t) => t.textContent.trim()),
  dialog: !!doc.querySelector('[role="dialog"]'),
  cards: [...doc.querySelectorAll('.card.scen')]
    .map((c) => c.textContent.replace(/\\s+/g, ' ').trim()),
};
"""

# Clicks the first button of the page (or of a part of it) whose text is the one given.
CLICK_TEXT = IN_TARGET + """
const [text, within] = arguments;
const root = within ? doc.querySelector(within) : doc;
const button = [...root.querySelectorAll('button')].find((b) => b.textContent.trim() === text);
if (!button) return false;
button.click();
return true;
"""

# Runs a small script on the target with `doc` and `win`; answers what it returns.
def run(driver, script, *args):
    return driver.execute(IN_TARGET + script, *args)


def page(driver):
    return driver.execute(PAGE)


def click_text(h, driver, text, within=None):
    h.wait_for(lambda: driver.execute(CLICK_TEXT, text, within), 10, f"the button {text!r}")


def wait_toast(h, driver, text):
    try:
        h.wait_for(lambda: text in page(driver)["toasts"], 10, f"the toast {text!r}")
    except Failure:
        raise Failure(f"no toast {text!r}: {page(driver)}")


def show_view(h, driver, view, heading):
    answer = call(driver, "show_main_window", {"view": view})
    if answer != "onull":
        raise Failure(f"show_main_window answered {answer!r}")
    h.wait_for(lambda: page(driver)["heading"] == heading, 10, f"the page {heading!r}")


def driven(h, env):
    driver = start_driven(h, env)
    h.x("xdotool", "mousemove", "0", "0")  # no stray tooltip in the pictures
    return driver


def dark(h, env):
    return machine(h, env)["preferences"]["NSGlobalDomain"].get("AppleInterfaceStyle") == "Dark"


def journey_page_scenarios_saved_and_run(h):
    """show_main_window {view: "scenarios"} shows the page the sidebar lacks; a scenario made
    there with a light theme and Ctrl+Alt+L is stored, listed by list_hotkeys, runs from
    "Lancer" and again from its keys."""
    env = h.new_home("scenarios")
    driver = driven(h, env)
    try:
        show_view(h, driver, "scenarios", "Scénarios")
        if "Scénarios" in page(driver)["nav"]:
            raise Failure(f"the macOS sidebar lists the scenarios: {page(driver)['nav']}")
        click_text(h, driver, "Nouveau scénario")
        h.wait_for(lambda: page(driver)["dialog"], 5, "the editor")
        run(driver, """
            const name = doc.querySelector('[aria-label="Nom du scénario"]');
            name.value = 'Lumière';
            name.dispatchEvent(new win.Event('input'));
            doc.querySelector('[role="switch"][aria-label="Thème sombre"]').click();""")
        theme_shown = "return !!doc.querySelector('select[aria-label=\"Thème sombre\"]');"
        h.wait_for(lambda: run(driver, theme_shown), 5, "the theme choice")
        run(driver, """
            const theme = doc.querySelector('select[aria-label="Thème sombre"]');
            theme.selectedIndex = 1;
            theme.dispatchEvent(new win.Event('change'));
            doc.querySelector('[aria-label="Raccourci du scénario"]').click();""")
        recorder = "doc.querySelector('[aria-label=\"Raccourci du scénario\"]')"
        listening = f"return {recorder}.textContent.includes('Appuie sur la combinaison');"
        h.wait_for(lambda: run(driver, listening), 5, "the shortcut recorder to listen")
        run(driver, f"""{recorder}.dispatchEvent(new win.KeyboardEvent('keydown',
              {{ code: 'KeyL', key: 'l', ctrlKey: true, altKey: true, bubbles: true }}));""")
        click_text(h, driver, "Enregistrer")
        wait_toast(h, driver, "« Lumière » enregistré")
        shown = page(driver)
        card = any("Thème clair" in c and "Ctrl+Alt+L" in c for c in shown["cards"])
        if shown["dialog"] or not card:
            raise Failure(f"after the save: {shown}")
        driver.screenshot("scenarios")
        hotkeys = json.loads(call(driver, "list_hotkeys", {})[1:])
        if not any(row.get("keys") == "Ctrl+Alt+L" for row in hotkeys):
            raise Failure(f"list_hotkeys answered {hotkeys}")
        h.wait_for(lambda: file_holds(env, b'"hotkey":"Ctrl+Alt+L"'), 10,
                   "the scenario in the settings file")

        if not dark(h, env):
            raise Failure("the seeded Mac is not dark")
        click_text(h, driver, "Lancer", ".card.scen")
        wait_toast(h, driver, "« Lumière » appliqué")
        h.wait_for(lambda: not dark(h, env), 10, "the Mac to turn light from Lancer")

        answer = call(driver, "set_appearance", {"key": "darkMode", "value": True})
        if not answer.startswith("o"):
            raise Failure(f"set_appearance answered {answer!r}")
        h.wait_for(lambda: dark(h, env), 10, "the Mac dark again")
        h.x("xdotool", "key", "ctrl+alt+l")
        h.wait_for(lambda: not dark(h, env), 15, "the Mac to turn light from Ctrl+Alt+L")
        check_policy_kept(driver)
    finally:
        driver.close()


def journey_page_start_menu_stub(h):
    """"Ouvrir le menu" on the start page gives the Windows-only message as an error toast."""
    driver = driven(h, h.new_home("start"))
    try:
        show_view(h, driver, "start", "Démarrer et barre des tâches")
        click_text(h, driver, "Ouvrir le menu")
        wait_toast(h, driver, STUB)
        driver.screenshot("start")
        check_policy_kept(driver)
    finally:
        driver.close()


TRAY = """
return {
  tiles: [...doc.querySelectorAll('.tray .smap .tile')].map((t) => t.getAttribute('aria-label')),
  savers: [...doc.querySelectorAll('.tray [role="switch"]')]
    .map((s) => s.getAttribute('aria-label'))
    .filter((l) => l.startsWith('Écran de veille sur ')),
  version: doc.querySelector('.tray header small')?.textContent.trim(),
  dark: doc.querySelector('.tray [role="switch"][aria-label="Mode sombre"]')
    ?.getAttribute('aria-checked'),
};
"""


def overlay(h, driver, data, selector):
    driver.execute("document.getElementById('ui-frame')?.remove();")  # one view at a time
    driver.load_in_frame(overlay=data, theme={"pref": "dark", "light": False})
    h.wait_for(lambda: run(driver, f"return !!doc.querySelector({json.dumps(selector)});"), 10,
               f"the {data['kind']} view")
    if not run(driver, "return doc.documentElement.classList.contains('lmvn-overlay');"):
        raise Failure(f"the {data['kind']} frame is not marked as an overlay")


def error_line(driver, view):
    return run(driver, f"return doc.querySelector('{view} .err')?.textContent;")


def check_frame_policy(driver, what):
    violations = driver.execute(VIOLATIONS)
    if violations:
        raise Failure(f"{what}: content policy violations {violations}")


def journey_page_overlay_views(h):
    """The four views of the other edition through the injected-globals frame: the tray panel
    with the seeded displays, the start menu computing 2+3*4, a placement panel with two
    screens and the clock screensaver; none breaks the content policy."""
    driver = driven(h, h.new_home("overlays"))
    try:
        overlay(h, driver, {"kind": "tray"}, ".tray")
        # The panel's sub-line is the size alone for displays without an alias.
        want_tiles = ["Écran 1 · Apple Écran Retina intégré · 13″", "Écran 2 · Dell U2720Q · 27″"]
        tray = {}

        def tray_loaded():
            tray.update(driver.execute(IN_TARGET + TRAY))
            return tray["tiles"] == want_tiles and tray["version"] and tray["dark"] == "true"

        try:
            h.wait_for(tray_loaded, 10, "the tray panel's displays")
        except Failure:
            raise Failure(f"the tray panel shows {tray}")
        if tray["savers"] != ["Écran de veille sur Écran 1", "Écran de veille sur Écran 2"]:
            raise Failure(f"the tray's screensaver switches: {tray['savers']}")
        # A Windows-only switch answers the stub message in the panel's error line.
        run(driver, "doc.querySelector('.tray [aria-label=\"Lumière chaude\"]').click();")
        h.wait_for(lambda: error_line(driver, ".tray") == STUB, 10,
                   "the stub message in the tray's error line")
        driver.screenshot("tray")
        check_frame_policy(driver, "tray")

        overlay(h, driver, {"kind": "start"}, ".start input")
        run(driver, """
            const input = doc.querySelector('.start input');
            input.value = '2+3*4';
            input.dispatchEvent(new win.Event('input'));""")
        h.wait_for(lambda: run(driver, "return doc.querySelector('.results li b')?.textContent;")
                   == "= 14", 5, "= 14")
        driver.screenshot("start")
        check_frame_policy(driver, "start")

        snap = {"kind": "snap", "hwnd": 1, "title": "Notes", "topmost": False, "opacity": 255,
                "screens": [
                    {"number": 1, "name": "Écran Retina intégré", "gdi": "a", "current": True,
                     "x": 0, "y": 0, "width": 1440, "height": 900, "named": False,
                     "widthMm": 286, "heightMm": 179, "inches": 13.3},
                    {"number": 2, "name": "DELL U2720Q", "gdi": "b", "current": False,
                     "x": 1440, "y": -540, "width": 2560, "height": 1440, "named": False,
                     "widthMm": 597, "heightMm": 336, "inches": 27}]}
        overlay(h, driver, snap, ".snap .smap .tile")
        tiles = run(driver, "return doc.querySelectorAll('.snap .smap .tile').length;")
        if tiles != 2:
            raise Failure(f"the placement panel shows {tiles} screens")
        run(driver, "doc.querySelectorAll('.snap .smap .tile')[1].click();")
        move = "return doc.querySelector('.snap .move')?.textContent ?? '';"
        want = "Déplacer sur l’écran 2 sans changer la taille"
        h.wait_for(lambda: run(driver, move).startswith(want), 5, "the move line")
        run(driver, "doc.querySelector('.snap .actions button').click();")
        h.wait_for(lambda: error_line(driver, ".snap") == STUB, 10, "the stub message in the panel")
        driver.screenshot("snap")
        check_frame_policy(driver, "snap")

        overlay(h, driver, {"kind": "saver", "mode": "clock"}, ".saver .time")
        time_text = run(driver, "return doc.querySelector('.saver .time').textContent;")
        if not re.fullmatch(r"\d\d:\d\d", time_text):
            raise Failure(f"the screensaver's clock reads {time_text!r}")
        driver.screenshot("saver")
        check_frame_policy(driver, "saver")
    finally:
        driver.close()
