"""Journeys of the program itself: start, second launch, clean-up argument, minimised start,
and quitting from the menu-bar menu after a settings change made through the page."""

import json
import os
import time

from harness import Failure


def main_window_visible(h, pid):
    """The main window is mapped (the icon, embedded in the tray, is a small window too)."""
    out = h.x("xdotool", "search", "--onlyvisible", "--pid", str(pid), "--name", "^Lumivane$",
              check=False)
    return any(h.geometry(window)["WIDTH"] > 200 for window in out.split())


def start(h, name, env, args=()):
    program = h.spawn(name, [h.program("lumivane"), *args], env)
    return program


def icon_box(h):
    trayer = h.tray_window()
    h.wait_for(lambda: h.geometry(trayer)["WIDTH"] >= 16, 15, "the icon in trayer")
    time.sleep(0.5)
    box = h.geometry(trayer)
    return box["X"] + box["WIDTH"] // 2, box["Y"] + box["HEIGHT"] // 2


def journey_app_start(h):
    """The program shows its main window and its menu-bar icon."""
    env = h.new_home("start")
    program = start(h, "lumivane", env)
    h.wait_for(lambda: main_window_visible(h, program.pid), 20, "the main window")
    icon_box(h)
    h.root_screenshot("started")
    if program.proc.poll() is not None:
        raise Failure("the program ended")


def journey_app_second_launch_reveals(h):
    """A second launch reveals the running instance's hidden window and ends with status 0;
    the clean-up argument ends at once and reveals nothing."""
    env = h.new_home("second")
    first = start(h, "first", env, ["--minimized"])
    icon_box(h)
    time.sleep(1)
    if main_window_visible(h, first.pid):
        raise Failure("--minimized showed the window")

    cleanup = start(h, "cleanup", env, ["--lumivane-cleanup"])
    if cleanup.wait(5) != 0:
        raise Failure("--lumivane-cleanup did not end with status 0")
    time.sleep(1)
    if main_window_visible(h, first.pid):
        raise Failure("--lumivane-cleanup revealed the running instance")

    second = start(h, "second", env, ["--minimized"])
    if second.wait(15) != 0:
        raise Failure("the second launch did not end with status 0")
    h.wait_for(lambda: main_window_visible(h, first.pid), 10, "the revealed window")


def journey_app_minimized_until_icon_click(h):
    """Started with --minimized the window stays hidden past the 8 s watchdog, until the icon
    is clicked."""
    env = h.new_home("minimized")
    program = start(h, "lumivane", env, ["--minimized"])
    x, y = icon_box(h)
    time.sleep(9.5)
    if main_window_visible(h, program.pid):
        raise Failure("the window appeared on its own")
    h.x("xdotool", "mousemove", str(x), str(y), "click", "1")
    h.wait_for(lambda: main_window_visible(h, program.pid), 10, "the window after the click")


def data_file(env):
    return os.path.join(env["HOME"], "Library", "Application Support", "Lumivane",
                        "Lumivane.data")


def journey_app_quit_from_menu_writes_settings(h):
    """A settings change made through the page just before quitting from the icon's menu is
    written, and the program ends with status 0."""
    env = h.new_home("quit")
    driver = h.webdriver("lumivane", [h.program("lumivane")], env)
    try:
        x, y = icon_box(h)
        answer = driver.execute_async(
            "const done = arguments[arguments.length - 1];"
            "const call = (name, args) => window.webkit.messageHandlers.lumivane"
            "  .postMessage([name, JSON.stringify(args)]);"
            "call('get_settings', {}).then((reply) => {"
            "  const settings = JSON.parse(reply.slice(1));"
            "  settings.general.theme = 'dark';"
            "  return call('save_settings', {settings});"
            "}).then((reply) => done(reply), (e) => done('rejected ' + e));")
        if not answer.startswith("o") or json.loads(answer[1:])["general"]["theme"] != "dark":
            raise Failure(f"save_settings answered {answer!r}")
        # Within the writer's 1.5 s: the exit work is what writes the change.
        h.x("xdotool", "mousemove", str(x), str(y), "click", "3")
        time.sleep(0.4)
        h.x("xdotool", "key", "Up", "Return")  # the last item: "Quitter Lumivane"
        status = driver.program.wait(15)
    finally:
        driver.close()
    if status != 0:
        raise Failure(f"the program ended with status {status}")
    with open(data_file(env), "rb") as data:
        if b'"theme":"dark"' not in data.read():
            raise Failure("the change made just before quitting was not written")
