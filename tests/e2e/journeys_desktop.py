"""Journeys of the desktop preferences in the real program: the page's automatic theme follows
the emulated Mac's appearance, and a Dock change sent through the page's bridge restarts the
Dock."""

import json

from harness import Failure
from journeys_ui import LOOK, start_driven
from journeys_wm import mac, machine

# Calls a command through the page's script bridge, as the interface's own module does.
INVOKE = """
const [name, args, done] = arguments;
window.webkit.messageHandlers.lumivane.postMessage([name, JSON.stringify(args)])
  .then((reply) => done(reply), (e) => done('rejected ' + e));
"""


def dock_pid(doc):
    return next(app["pid"] for app in doc["applications"] if app["process_name"] == "Dock")


def journey_desktop_light_mac_and_dock_position(h):
    """With the Mac set light before start, the page in the "auto" theme starts light; the
    dockPosition "left" change through the bridge writes the preference, restarts the Dock and
    answers the state read afterwards."""
    env = h.new_home("desktop")
    # GTK's own dark theme makes the page's media query say dark: light can only come from
    # the Mac's appearance.
    env["GTK_THEME"] = "Adwaita:dark"
    mac(h, env, "set", "/preferences/NSGlobalDomain", json.dumps({"AppleShowAllExtensions": False}))
    before = dock_pid(machine(h, env))
    driver = start_driven(h, env)
    try:
        h.wait_for(lambda: driver.execute(LOOK)["light"], 10, "the light look of a light Mac")
        look = driver.execute(LOOK)
        if look["dark"] or look["scheme"] != "light":
            raise Failure(f"a light Mac in the auto theme: {look}")

        reply = driver.execute_async(INVOKE, "set_appearance", {"key": "dockPosition",
                                                                "value": "left"})
        if not reply.startswith("o"):
            raise Failure(f"set_appearance answered {reply!r}")
        change = json.loads(reply[1:])
        if change["restartExplorer"] is not False or change["appearance"]["dockPosition"] != "left":
            raise Failure(f"set_appearance answered {change}")
        doc = machine(h, env)
        if doc["preferences"]["com.apple.dock"]["orientation"] != "left":
            raise Failure(f"the Dock preferences: {doc['preferences']['com.apple.dock']}")
        if dock_pid(doc) == before:
            raise Failure("the Dock was not restarted")
        runs = [entry for entry in map(json.loads, mac(h, env, "log").splitlines())
                if entry.get("tool") in ("defaults", "killall")]
        # The page asked for the appearance (27 reads) before the change and its restart.
        if not runs or runs[0]["args"] != ["read", "NSGlobalDomain", "AppleInterfaceStyle"]:
            raise Failure(f"the page did not read the appearance first: {runs[:1]}")
        killed = [entry["args"] for entry in runs if entry["tool"] == "killall"]
        if killed != [["Dock"]]:
            raise Failure(f"killall ran {killed}")
    finally:
        driver.close()
