"""Journey of the update check: the program, pointed at the loopback service, finds a version on
its first periodic pass, shows it in the page's banner and blinks its menu-bar icon; the
banner's install opens the download page and shows the instruction in an error toast."""

import json
import os
import time

from harness import Failure
from journeys_app import icon_box
from journeys_ui import click, read_png, start_driven

UPDATE_PATH = "/api/apps/lumivane/update/darwin/x86_64/1.3.1"
INSTRUCTION = ("La nouvelle version Mac se télécharge depuis la page qui vient de s'ouvrir : "
               "remplace Lumivane dans Applications, tes réglages sont conservés")


def write_answers(folder, answers):
    path = os.path.join(folder, "answers.json")
    with open(path + ".new", "w", encoding="utf-8") as out:
        json.dump(answers, out)
    os.replace(path + ".new", path)


def orange_pixels(h, name):
    """Pixels of the badge's orange in the tray panel, from a screenshot."""
    box = h.geometry(h.tray_window())
    n, rows = read_png(h.root_screenshot(name), box["Y"] + box["HEIGHT"])
    count = 0
    for y in range(box["Y"], box["Y"] + box["HEIGHT"]):
        row = rows[y]
        for x in range(box["X"], box["X"] + box["WIDTH"]):
            r, g, b = row[x * n], row[x * n + 1], row[x * n + 2]
            if r > 225 and 150 < g < 210 and b < 120:
                count += 1
    return count


def open_runs(env):
    path = os.path.join(env["HOME"], ".emulated-mac", "log.jsonl")
    try:
        with open(path, encoding="utf-8") as log:
            entries = [json.loads(line) for line in log if line.strip()]
    except OSError:
        return []
    return [entry for entry in entries if entry.get("tool") == "open"]


def journey_update_found_on_first_pass(h):
    env = h.new_home("update")
    folder = os.path.join(env["HOME"], "service")
    os.makedirs(folder)
    write_answers(folder, {UPDATE_PATH: {"status": 204}})
    stub = h.spawn("https-stub", [h.program("https-stub"), folder], env)
    base = stub.expect(r"^listening (https://127\.0\.0\.1:\d+)$", 10).group(1)
    env = dict(env, LUMIVANE_TEST_SERVICE=base,
               LUMIVANE_TEST_SERVICE_ROOT=os.path.join(folder, "root.pem"))

    driver = start_driven(h, env)
    try:
        # The page's own check at start finds nothing; the first pass, 8 s after start, finds
        # 9.9.9 and announces it.
        stub.expect("^request GET " + UPDATE_PATH + "$", 15)
        write_answers(folder, {UPDATE_PATH: {"status": 200, "body": json.dumps({
            "version": "9.9.9", "notes": "Plus rapide",
            "platforms": {"darwin-x86_64": {"url": "https://dl/x", "signature": "s"}}})}})
        stub.expect("^request GET " + UPDATE_PATH + "$", 20)
        banner = "return document.querySelector('.upd b')?.textContent.trim() ?? null;"
        h.wait_for(lambda: driver.execute(banner) == "Lumivane 9.9.9 est disponible", 10,
                   "the update banner")

        icon_box(h)
        counts = []
        for i in range(8):
            counts.append(orange_pixels(h, f"icon-{i}"))
            time.sleep(0.3)
        if max(counts) == 0 or min(counts) == max(counts):
            raise Failure(f"the icon does not blink: orange pixels per shot {counts}")

        before = len(open_runs(env))
        click(driver, ".upd .btn.primary")
        toasts = "return [...document.querySelectorAll('.toasts .toast.error')]" \
                 ".map((t) => t.textContent.trim());"
        h.wait_for(lambda: any(INSTRUCTION in toast for toast in driver.execute(toasts)), 10,
                   "the instruction in an error toast")
        h.wait_for(lambda: len(open_runs(env)) > before, 10, "open to run")
        page = base + "/telechargement/lumivane?platform=macos"
        if open_runs(env)[before]["args"] != [page]:
            raise Failure(f"open ran with {open_runs(env)[before]['args']}, not {page}")
        h.root_screenshot("installed")
    finally:
        driver.close()
