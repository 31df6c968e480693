"""Journeys of scenarios in the real program: a scenario saved through the page's bridge runs
from its shortcut, and the page reloads the settings it changed."""

import json

from harness import Failure
from journeys_system import call, keep_awake_entries
from journeys_ui import start_driven
from journeys_wm import machine

# Records the answer of every get_settings the page sends from now on.
WATCH_RELOADS = """
window.__reloads = [];
// Held by the page: a wrapper nothing refers to can be collected, and the next read of
// messageHandlers.lumivane would then give a fresh one without this hook.
const handler = (window.__watchedPort = window.webkit.messageHandlers.lumivane);
const post = handler.postMessage.bind(handler);
handler.postMessage = (message) => {
  const reply = post(message);
  if (message[0] === 'get_settings') reply.then((text) => window.__reloads.push(text));
  return reply;
};
"""

SCENARIO = {"id": "soir", "name": "Soirée", "color": "", "icon": "", "hotkey": "Ctrl+Alt+S",
            "schedule": [], "actions": {"darkMode": False, "keepAwake": True}}


def journey_scenario_shortcut_applies_and_reloads(h):
    """Ctrl+Alt+S of a saved scenario turns the Mac light, starts caffeinate and the page
    reloads keepAwake true; an unknown id is refused."""
    env = h.new_home("scenario")
    driver = start_driven(h, env)
    try:
        saved = call(driver, "save_settings", {"settings": {"scenarios": [SCENARIO]}})
        if not saved.startswith("o{"):
            raise Failure(f"save_settings answered {saved!r}")
        hotkeys = json.loads(call(driver, "list_hotkeys", {})[1:])
        if not any(row.get("keys") == "Ctrl+Alt+S" for row in hotkeys):
            raise Failure(f"list_hotkeys answered {hotkeys}")
        driver.execute(WATCH_RELOADS)
        h.x("xdotool", "key", "ctrl+alt+s")
        mac = {}

        def light():
            mac.update(machine(h, env))
            return mac["preferences"]["NSGlobalDomain"].get("AppleInterfaceStyle") != "Dark"

        h.wait_for(light, 15, "the Mac to turn light")
        h.wait_for(lambda: len(keep_awake_entries(h, env)) == 1, 10, "one caffeinate")

        def reloaded():
            return any(json.loads(text[1:])["power"]["keepAwake"] is True
                       for text in driver.execute("return window.__reloads;")
                       if text.startswith("o"))

        h.wait_for(reloaded, 10, "the page to reload keepAwake true")
        unknown = call(driver, "run_scenario", {"id": "Soir"})
        if unknown != 'e"Scénario introuvable"':
            raise Failure(f"run_scenario of an unknown id answered {unknown!r}")
    finally:
        driver.close()
