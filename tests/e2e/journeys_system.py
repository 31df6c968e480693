"""Journeys of the system controls in the real program, called through the page's bridge:
keep-awake's caffeinate watches the program and ends with it, "lock" locks the emulated
session, and the frame shows the system information awaited before ui_ready."""

import os
import signal

from harness import Failure
from journeys_ui import start_driven
from journeys_wm import machine

CALL = """
const [name, args, done] = arguments;
window.webkit.messageHandlers.lumivane.postMessage([name, JSON.stringify(args)])
  .then((reply) => done(reply), (e) => done('rejected ' + e));
"""


def call(driver, name, args):
    return driver.execute_async(CALL, name, args)


def keep_awake_entries(h, env):
    return machine(h, env).get("keep_awake", [])


def journey_system_keep_awake_ends_with_the_program(h):
    """set_keep_awake true starts one caffeinate watching the program's pid; once the program
    is killed outright (no exit work), caffeinate ends by itself."""
    env = h.new_home("keep-awake")
    driver = start_driven(h, env)
    pid = driver.program.pid
    try:
        os_line = driver.execute("return document.querySelector('.sys .os')?.textContent;")
        if os_line != "macOS Sequoia":
            raise Failure(f"the frame shows the system as {os_line!r}")
        answer = call(driver, "set_keep_awake", {"on": True})
        if answer != "onull":
            raise Failure(f"set_keep_awake answered {answer!r}")
        watching = []

        def started():
            watching[:] = [entry for entry in keep_awake_entries(h, env)
                           if entry.get("watch_pid") == pid]
            return len(watching) == 1

        h.wait_for(started, 10, "a caffeinate watching the program")
        entry = watching[0]
        if entry["args"] != ["-d", "-i", "-w", str(pid)]:
            raise Failure(f"caffeinate runs with {entry['args']}")
    finally:
        driver.close()
    os.kill(pid, signal.SIGKILL)
    driver.program.wait(10)
    h.wait_for(lambda: all(e["pid"] != entry["pid"] for e in keep_awake_entries(h, env)), 10,
               "caffeinate to end with the program")


def journey_system_lock_locks_the_session(h):
    """power_action "lock" sends the lock keystroke: the emulated session is locked."""
    env = h.new_home("lock")
    driver = start_driven(h, env)
    try:
        answer = call(driver, "power_action", {"action": "lock"})
        if answer != "onull":
            raise Failure(f"power_action answered {answer!r}")
        state = machine(h, env)["session"]["state"]
        if state != "locked":
            raise Failure(f"the session is {state!r}")
    finally:
        driver.close()
