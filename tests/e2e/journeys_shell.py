"""Journeys of the web-view shell, driven through the test program shell_host."""

import os
import socket
import time

from harness import Failure


def start_host(h, name="host", env=None, args=()):
    env = env or h.new_home(name)
    host = h.spawn(name, [h.program("shell_host"), *args], env)
    host.expect(r"^ready$")
    return host, env


def journey_test_page(h):
    """The test page, served by the scheme, checks the bridge, events and the policy in the main
    window, and the grants in a "tray-" and an "ident-" window."""
    host, _ = start_host(h, args=["--window", "tray-1", "--window", "ident-1"])
    failures, done = [], set()
    while len(done) < 3:
        line = host.expect(r"^(check |done )", timeout=30).string
        if line.startswith("done "):
            done.add(line[5:])
        elif not line.endswith(" ok"):
            failures.append(line)
    h.root_screenshot("page")
    if failures:
        raise Failure("; ".join(failures))
    counts = {label: sum(line.startswith(f"check {label} ") for line in host.seen)
              for label in ("main", "tray-1", "ident-1")}
    if counts != {"main": 17, "tray-1": 6, "ident-1": 3}:
        raise Failure(f"checks reported per window: {counts}")


def journey_close_last_window(h):
    """The close button raises a close request; the last window closed ends the program with 0."""
    host, _ = start_host(h)
    window = h.x("xdotool", "search", "--name", "^Lumivane$").split()[0]
    box = h.geometry(window)
    # The close button: the first of the three, 14 px in from the top-left corner.
    h.x("xdotool", "mousemove", str(box["X"] + 20), str(box["Y"] + 20), "click", "1")
    host.expect(r"^close-requested main$", timeout=10)
    host.expect(r"^exit$", timeout=10)
    if host.wait(10) != 0:
        raise Failure("the program did not end with status 0")


def journey_second_launch(h):
    """A second launch hands its arguments to the first and ends with status 0, showing nothing."""
    second_launch(h, h.new_home("host"))


def journey_second_launch_without_bus(h):
    """The same without a session bus (an address that leads nowhere, so GLib starts none)."""
    env = h.new_home("host")
    env["DBUS_SESSION_BUS_ADDRESS"] = "unix:path=" + os.path.join(env["HOME"], "no-bus")
    second_launch(h, env)


def second_launch(h, env):
    first, env = start_host(h, env=env)
    second = h.spawn("second", [h.program("shell_host"), "--minimized"], env)
    status = second.wait(15)
    if status != 0:
        raise Failure(f"second launch ended with status {status}")
    if any(line == "ready" for line in second.drain(0.2)):
        raise Failure("the second launch ran its setup")
    first.expect(r"^second-instance .*--minimized$", timeout=10)


def journey_second_launch_beside_silent_peers(h):
    """Peers that connect to the single-instance socket and send nothing hold nobody up: a
    second launch still reaches the first instance in its usual time."""
    first, env = start_host(h)
    path = os.path.join(env["XDG_RUNTIME_DIR"], "lumivane", "instance.sock")
    silent = []
    for _ in range(8):  # a main loop held 2 s by each would need 16 s
        peer = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        peer.connect(path)
        silent.append(peer)
    try:
        started = time.monotonic()
        second = h.spawn("second", [h.program("shell_host"), "--minimized"], env)
        first.expect(r"^second-instance .*--minimized$", timeout=6)
        if second.wait(6) != 0:
            raise Failure("the second launch did not end with status 0")
        if time.monotonic() - started > 6:
            raise Failure("the second launch waited for the silent peers")
    finally:
        for peer in silent:
            peer.close()


# Each message is posted raw to the handler; the reply of each must be the refusal.
BRIDGE_REFUSALS = {
    "NUL in the name": '["bench\\u0000zzz", \'{"name":"nul-name"}\']',
    "NUL in the arguments": '["bench", \'{"name":"nul-args"}\\u0000zz\']',
    "lone surrogate in the name": '["bench\\ud800", \'{"name":"lone-name"}\']',
    "lone surrogate in the arguments": '["bench", \'{"name":"lone-\\udc00"}\']',
    "three elements": '["bench", \'{"name":"three"}\', "x"]',
    "a number for the arguments": '["bench", 5]',
    "a number for the name": '[5, \'{"name":"number"}\']',
}


def journey_bridge_refuses_inexact_messages(h):
    """A NUL, a lone surrogate, a third element or a number in a bridge message: the message is
    refused with "invalid bridge message" and nothing runs."""
    env = h.new_home("bridge")
    driver = h.webdriver("host", [h.program("shell_host")], env)
    driver.program.expect(r"^ready$")
    try:
        for case, message in BRIDGE_REFUSALS.items():
            reply = driver.execute_async(
                "const done = arguments[arguments.length - 1];"
                f"window.webkit.messageHandlers.lumivane.postMessage({message})"
                ".then((r) => done(String(r)), (e) => done('rejected ' + e));")
            if reply != 'e"invalid bridge message"':
                raise Failure(f"{case}: replied {reply!r}")
        reply = driver.execute_async(
            "const done = arguments[arguments.length - 1];"
            "window.webkit.messageHandlers.lumivane.postMessage(['bench', '{\"name\":\"valid\"}'])"
            ".then((r) => done(String(r)), (e) => done('rejected ' + e));")
        if reply != "onull":
            raise Failure(f"a valid message replied {reply!r}")
        driver.program.expect(r"^bench valid null$", timeout=5)
        ran = [line for line in driver.program.seen if line.startswith("bench ")]
        if ran != ["bench valid null"]:
            raise Failure(f"refused messages ran: {ran}")
    finally:
        driver.close()


def journey_shortcuts(h):
    """A held shortcut reaches the callback once; one grabbed elsewhere is refused."""
    other = h.spawn("other", [h.program("shell_host"), "--shortcut", "Ctrl+Alt+Shift+J"],
                    h.new_home("other"))
    other.expect(r"^shortcut Ctrl\+Alt\+Shift\+J registered \d+$")
    host = h.spawn("host", [h.program("shell_host"), "--shortcut", "Ctrl+Alt+Shift+K",
                            "--shortcut", "Ctrl+Alt+Shift+J"], h.new_home("host"))
    shortcut_id = host.expect(r"^shortcut Ctrl\+Alt\+Shift\+K registered (\d+)$").group(1)
    host.expect(r"^shortcut Ctrl\+Alt\+Shift\+J refused ")
    host.expect(r"^ready$")
    h.x("xdotool", "keydown", "ctrl+alt+shift+k")
    time.sleep(1.5)  # long enough for the server's auto-repeat to start
    h.x("xdotool", "keyup", "k")
    h.x("xdotool", "keyup", "ctrl+alt+shift")
    host.expect(rf"^shortcut-event {shortcut_id} pressed$", timeout=5)
    host.expect(rf"^shortcut-event {shortcut_id} released$", timeout=5)
    host.drain(0.5)
    presses = [line for line in host.seen if line.endswith(" pressed")]
    if len(presses) != 1:
        raise Failure(f"{len(presses)} presses reported for one held shortcut")


def journey_tray(h):
    """The icon embeds in trayer; a left click is reported on release without a menu, a right
    click opens the menu."""
    host, _ = start_host(h, args=["--tray"])
    if "odd-image refused" not in host.seen:
        raise Failure("an image of the wrong length was accepted")
    trayer = h.tray_window()

    def icon_embedded():
        return h.geometry(trayer)["WIDTH"] >= 16

    h.wait_for(icon_embedded, 10, "the icon in trayer")
    time.sleep(0.5)
    box = h.geometry(trayer)
    x, y = box["X"] + box["WIDTH"] // 2, box["Y"] + box["HEIGHT"] // 2
    h.x("xdotool", "mousemove", str(x), str(y), "click", "1")
    host.expect(r"^tray-event left down$", timeout=5)
    host.expect(r"^tray-event left up$", timeout=5)
    h.root_screenshot("tray")
    if any(line.startswith("menu ") for line in host.drain(0.5)):
        raise Failure("a left click chose a menu item")
    h.x("xdotool", "mousemove", str(x), str(y), "click", "3")
    host.expect(r"^tray-event right down$", timeout=5)
    time.sleep(0.5)
    h.root_screenshot("tray-menu")
    # The last item of the open menu is "Quitter".
    h.x("xdotool", "key", "Up", "Return")
    host.expect(r"^menu quit$", timeout=5)
    host.expect(r"^exit$", timeout=10)
    if host.wait(10) != 0:
        raise Failure("the program did not end with status 0 after quit")


def journey_webdriver(h):
    """WebKitWebDriver drives the shell's window: the page, a command round trip, a screenshot."""
    env = h.new_home("webdriver")
    driver = h.webdriver("host", [h.program("shell_host")], env)
    driver.program.expect(r"^ready$")
    try:
        title = driver.command("GET", "/title")
        if title != "Shell test":
            raise Failure(f"title {title!r}")
        label = driver.execute("return window.__LMVN_WINDOW__.label;")
        if label != "main":
            raise Failure(f"label {label!r}")
        answer = driver.execute_async(
            "const done = arguments[arguments.length - 1];"
            "import('/assets/shell.js').then((m) => m.invoke('echo', {a: [1, 'é']}))"
            ".then((v) => done(JSON.stringify(v)), (e) => done('rejected ' + e));")
        if answer != '{"a":[1,"é"]}':
            raise Failure(f"echo answered {answer!r}")
        # A native dialog opens over the window; Escape cancels it and the page gets null.
        driver.execute(
            "window.__dialog = 'pending';"
            "import('/assets/shell.js').then((m) => m.dialog.open({}))"
            ".then((v) => { window.__dialog = v; }, (e) => { window.__dialog = 'rejected ' + e; });")
        h.wait_for(lambda: len(h.window_ids("shell_host")) > 2, 10, "the open dialog")
        time.sleep(0.5)
        driver.screenshot("dialog")
        h.x("xdotool", "key", "Escape")
        h.wait_for(lambda: driver.execute("return window.__dialog;") != "pending", 10,
                   "the dialog's answer")
        result = driver.execute("return window.__dialog;")
        if result is not None:
            raise Failure(f"a cancelled dialog answered {result!r}")
        driver.screenshot("window")
    finally:
        driver.close()


def journey_drag_region(h):
    """Pressing the primary button on a drag region and moving the pointer moves the window."""
    host, _ = start_host(h)
    host.expect(r"^done main$", timeout=30)
    window = h.x("xdotool", "search", "--name", "^Lumivane$").split()[0]
    before = h.geometry(window)
    x, y = before["X"] + 400, before["Y"] + 20  # on the bar, right of the window buttons
    h.x("xdotool", "mousemove", str(x), str(y), "mousedown", "1")
    time.sleep(0.3)
    for step in range(1, 6):
        h.x("xdotool", "mousemove", str(x + 24 * step), str(y + 12 * step))
        time.sleep(0.05)
    h.x("xdotool", "mouseup", "1")
    h.wait_for(lambda: h.geometry(window)["X"] > before["X"] + 60, 5, "the window to move")
    after = h.geometry(window)
    if abs(after["Y"] - before["Y"] - 60) > 20:
        raise Failure(f"moved from {before} to {after}")
    # A plain click starts no drag: the window does not follow the pointer afterwards.
    h.x("xdotool", "mousemove", str(after["X"] + 400), str(after["Y"] + 20), "click", "1")
    time.sleep(0.5)
    h.x("xdotool", "mousemove", str(after["X"] + 600), str(after["Y"] + 300))
    time.sleep(0.5)
    if h.geometry(window) != after:
        raise Failure("a click on the drag region left the window following the pointer")
