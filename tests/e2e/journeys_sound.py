"""Journeys of sound in the real program: the microphone shortcut toggles the emulated default
input once per press, and the page says what it became."""

from harness import Failure
from journeys_ui import start_driven
from journeys_wm import machine

# Collects the text of every toast the page shows from now on, however short its life.
WATCH_TOASTS = """
window.__toasts = [];
new MutationObserver((records) => {
  for (const record of records) {
    for (const node of record.addedNodes) {
      if (node.nodeType !== 1) continue;
      for (const toast of [node, ...node.querySelectorAll('.toast')]) {
        if (toast.matches('.toasts .toast')) window.__toasts.push(toast.textContent.trim());
      }
    }
  }
}).observe(document.body, { childList: true, subtree: true });
"""

TOASTS = "return window.__toasts;"


def default_input(doc):
    audio = doc["audio"]
    return next(d for d in audio["devices"] if d["id"] == audio["default_input"])["input"]


def journey_sound_mic_shortcut_toggles(h):
    """Ctrl+Alt+Shift+M mutes the default microphone with the toast "Micro coupé", and the
    next press makes it live again with "Micro réactivé"."""
    env = h.new_home("mic")
    driver = start_driven(h, env)
    try:
        driver.execute(WATCH_TOASTS)
        if default_input(machine(h, env)).get("mute") != 0:
            raise Failure(f"the microphone starts as {default_input(machine(h, env))}")
        shown = []
        for mute, toast in ((1, "Micro coupé"), (0, "Micro réactivé")):
            h.x("xdotool", "key", "ctrl+alt+shift+m")
            h.wait_for(lambda: len(driver.execute(TOASTS)) > len(shown), 15, f"the toast {toast}")
            shown.append(toast)
            microphone = default_input(machine(h, env))
            if microphone.get("mute") != mute:
                raise Failure(f"after {toast!r} the microphone is {microphone}")
            if driver.execute(TOASTS) != shown:
                raise Failure(f"the toasts read {driver.execute(TOASTS)}, expected {shown}")
        driver.screenshot("unmuted")
    finally:
        driver.close()
