"""Journeys of the home page in the real program on the emulated Mac: the seeded displays on
the map, the three switches acting on the Mac, each quick action's tool run, a display plugged
in shown after a shortcut press, and the page in both themes and large text."""

import json

from harness import Failure
from journeys_sound import TOASTS, WATCH_TOASTS, default_input
from journeys_system import keep_awake_entries
from journeys_ui import LOOK, check_not_blank, check_policy_kept, click, expect_look, \
    file_holds, main_window, start_driven
from journeys_wm import mac, machine

# What the home page shows, read from the page.
DASHBOARD = """
const page = document.querySelector('.main .dash');
if (!page) return null;
const texts = (selector) => [...page.querySelectorAll(selector)].map((e) => e.textContent.trim());
const card = (title) => [...page.querySelectorAll('.cards .card')]
  .find((c) => c.querySelector('h2').textContent.trim() === title);
const state = (title) => {
  const c = card(title);
  const toggle = c.querySelector('[role="switch"]');
  return { text: c.querySelector('.state span').textContent.trim(),
           on: toggle.getAttribute('aria-checked') === 'true',
           label: toggle.getAttribute('aria-label') };
};
return {
  hello: page.querySelector('.hello').textContent.trim(),
  title: page.querySelector('h1').textContent.trim(),
  chips: texts('.chip'),
  tiles: [...page.querySelectorAll('.smap button.tile')].map((t) => t.getAttribute('aria-label')),
  dark: state('Mode sombre'),
  awake: state('Anti-veille'),
  mic: state('Micro'),
  actions: texts('.qa .ql'),
};
"""

MAC_ACTIONS = ["Écrans en veille", "Masquer les autres applis", "Verrouiller",
               "Vider la corbeille", "Relancer le Finder", "Relancer le Dock"]


def dashboard(driver):
    return driver.execute(DASHBOARD)


def wait_dashboard(h, driver, check, what):
    """Waits until check(the page's state) holds; the failure shows what the page showed."""
    try:
        h.wait_for(lambda: (state := dashboard(driver)) is not None and check(state), 15, what)
    except Failure:
        raise Failure(f"{what}: the page shows {dashboard(driver)}")
    return dashboard(driver)


def press(driver, selector):
    """A WebDriver click on an element of the scrolling main area, brought into view first."""
    driver.execute("document.querySelector(arguments[0]).scrollIntoView({block: 'center'});",
                   selector)
    click(driver, selector)


def switch(driver, number):
    press(driver, f".main .dash .cards .card:nth-child({number}) [role='switch']")


# Scrolls the main area, then answers once no animation or transition runs and two frames
# have been drawn since.
SCROLL_AND_SETTLE = """
const [where, done] = arguments;
const main = document.querySelector('.main');
main.scrollTo({ top: where === 'bottom' ? main.scrollHeight : 0, behavior: 'instant' });
const check = () => document.getAnimations().some((a) => a.playState === 'running')
  ? setTimeout(check, 50)
  : requestAnimationFrame(() => requestAnimationFrame(() => done(main.scrollTop)));
check();
"""


def show_all(h, driver, where):
    """The pointer off the window (no tooltip), the main area scrolled to where and still."""
    h.x("xdotool", "mousemove", "0", "0")
    driver.execute_async(SCROLL_AND_SETTLE, where)


def tool_runs(h, env):
    return [json.loads(line) for line in mac(h, env, "log").splitlines()
            if json.loads(line).get("tool")]


def journey_page_dashboard_home(h):
    """The home page greets the Mac's user and shows its two displays; the dark-mode switch sets
    the Mac light and moves with the answer, keep-awake starts caffeinate and is stored, and
    the microphone switch mutes the default input. No content policy violation."""
    env = h.new_home("home")
    driver = start_driven(h, env)
    pid = driver.program.pid
    try:
        driver.execute(WATCH_TOASTS)
        page = wait_dashboard(h, driver, lambda s: s["chips"][:1] == ["2 écrans"], "2 écrans")
        want = {"title": "Ton Mac, exactement comme tu l’aimes.",
                "chips": ["2 écrans", "Veille normale"], "actions": MAC_ACTIONS}
        wrong = {key: page[key] for key, value in want.items() if page[key] != value}
        if wrong or not page["hello"].endswith(", Camille Martin") or len(page["tiles"]) != 2:
            raise Failure(f"the home page: {page}")
        if [page[k]["label"] for k in ("dark", "awake", "mic")] != \
                ["Mode sombre", "Anti-veille", "Micro"]:
            raise Failure(f"the switches' labels: {page}")
        if page["dark"] != {"text": "Activé", "on": True, "label": "Mode sombre"}:
            raise Failure(f"the seeded dark Mac shows {page['dark']}")
        show_all(h, driver, "top")
        driver.screenshot("home")

        switch(driver, 1)
        wait_dashboard(h, driver, lambda s: s["dark"]["text"] == "Désactivé" and
                       not s["dark"]["on"], "the dark-mode switch to move")
        style = machine(h, env)["preferences"]["NSGlobalDomain"].get("AppleInterfaceStyle")
        if style == "Dark":
            raise Failure("the Mac is still dark")

        switch(driver, 2)
        wait_dashboard(h, driver, lambda s: s["awake"]["on"] and "Anti-veille actif" in s["chips"],
                       "the keep-awake switch and chip")
        h.wait_for(lambda: [e.get("watch_pid") for e in keep_awake_entries(h, env)] == [pid], 10,
                   "one caffeinate watching the program")
        h.wait_for(lambda: file_holds(env, b'"keepAwake":true'), 10, "keepAwake in the data file")

        if default_input(machine(h, env)).get("mute") != 0:
            raise Failure(f"the microphone starts as {default_input(machine(h, env))}")
        switch(driver, 3)
        wait_dashboard(h, driver, lambda s: s["mic"]["text"] == "Coupé" and not s["mic"]["on"],
                       "the microphone switch to read Coupé")
        if default_input(machine(h, env)).get("mute") != 1:
            raise Failure(f"the microphone is {default_input(machine(h, env))}")

        want = ["Mode clair activé", "Le PC ne se mettra plus en veille", "Micro coupé"]
        h.wait_for(lambda: driver.execute(TOASTS) == want, 5, "the three toasts")
        show_all(h, driver, "bottom")
        driver.screenshot("switched")
        check_policy_kept(driver)
    finally:
        driver.close()


def journey_page_dashboard_quick_actions(h):
    """Each of the six quick actions runs its tool on the emulated Mac (the log shows it), or
    for "Masquer les autres applis" hides every application but the frontmost one."""
    env = h.new_home("actions")
    driver = start_driven(h, env)
    try:
        wait_dashboard(h, driver, lambda s: s["actions"] == MAC_ACTIONS, "the quick actions")
        expected = {
            1: ("pmset", ["displaysleepnow"]),
            3: ("osascript", None),  # the lock keystroke through System Events
            4: ("osascript", ["-e", 'tell application "Finder" to empty trash']),
            5: ("killall", ["Finder"]),
            6: ("killall", ["Dock"]),
        }
        for number, label in enumerate(MAC_ACTIONS, start=1):
            before = len(tool_runs(h, env))
            press(driver, f".main .dash .qa:nth-child({number})")
            if number == 2:
                def hidden():
                    doc = machine(h, env)
                    others = [a for a in doc["applications"] if a["pid"] != doc["frontmost_pid"]]
                    return others and all(a["hidden"] for a in others)

                h.wait_for(hidden, 10, "the other applications to be hidden")
                continue
            tool, args = expected[number]

            def ran():
                return any(run["tool"] == tool and (args is None or run["args"] == args)
                           for run in tool_runs(h, env)[before:])

            try:
                h.wait_for(ran, 10, f"{label}: {tool} in the tools' log")
            except Failure:
                raise Failure(f"{label}: the log holds {tool_runs(h, env)[before:]}")
        lock = [run for run in tool_runs(h, env) if run["tool"] == "osascript"][0]
        if "keystroke" not in " ".join(lock["args"]):
            raise Failure(f"Verrouiller ran {lock}")
        doc = machine(h, env)
        if doc["power"]["display_sleep_count"] < 1 or doc["trash"]["items"] != 0:
            raise Failure(f"the Mac after the actions: {doc['power']}, {doc['trash']}")
        check_policy_kept(driver)
    finally:
        driver.close()


def journey_page_dashboard_new_display_after_shortcut(h):
    """A display plugged into the emulated Mac shows on the home page once a shortcut press
    made the program announce "settings-changed"."""
    env = h.new_home("plugged")
    driver = start_driven(h, env)
    try:
        wait_dashboard(h, driver, lambda s: len(s["tiles"]) == 2, "the two seeded displays")
        mac(h, env, "add-display")
        h.x("xdotool", "key", "ctrl+alt+Left")
        page = wait_dashboard(h, driver, lambda s: s["chips"][:1] == ["3 écrans"], "3 écrans")
        if len(page["tiles"]) != 3 or not any("Écran externe 3" in t for t in page["tiles"]):
            raise Failure(f"the map after the new display: {page['tiles']}")
        driver.screenshot("three-displays")
    finally:
        driver.close()


def journey_page_dashboard_looks(h):
    """The home page drawn dark, light and with large text, top and bottom: each a picture,
    not a blank window."""
    env = h.new_home("looks")
    driver = start_driven(h, env)
    try:
        wait_dashboard(h, driver, lambda s: len(s["tiles"]) == 2, "the home page")
        h.wait_for(lambda: driver.execute(LOOK)["dark"], 10, "the dark look")
        box = main_window(h, driver.program.pid)
        # WebDriver misplaces clicks once the root is zoomed: the look buttons are clicked by
        # script, as the title bar's own journey does not need to.
        looks = (("dark", None, {"dark": True}),
                 ("light", ".tb .aa.theme", {"light": True}),
                 ("light-large", ".tb .aa:not(.theme)", {"light": True, "large": True}),
                 ("dark-large", ".tb .aa.theme", {"dark": True, "large": True}))
        for name, button, want in looks:
            if button:
                driver.execute("document.querySelector(arguments[0]).click();", button)
            expect_look(h, driver, want, f"the {name} look")
            show_all(h, driver, "top")
            check_not_blank(driver.screenshot(f"{name}-top"), box)
            show_all(h, driver, "bottom")
            driver.screenshot(f"{name}-bottom")
        check_policy_kept(driver)
    finally:
        driver.close()
