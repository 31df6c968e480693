"""Journeys of the reviews-and-ideas and settings pages in the real program: a review and an idea
reach the loopback service with their exact form bodies (a double click posting once) and
nothing typed reaches the program's log, also while update checks stall; export and import through the native file dialogs;
a file that is not a configuration refused; a reset that keeps the look; start at login from
the build folder and from a copy inside an application folder."""

import hashlib
import json
import os
import re
import shutil
import time

from harness import Failure
from journeys_app import main_window_visible
from journeys_ui import click, start_driven

REVIEWS_PATH = "/api/apps/lumivane/reviews"
ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
LOGIN_ITEM = os.path.join("Library", "LaunchAgents", "be.quenmark.lumivane.plist")

TOASTS = "return [...document.querySelectorAll('.toasts .toast')].map((t) => t.textContent.trim());"


# ---- helpers ------------------------------------------------------------------------------

def form_encode(pairs):
    """The form body as the maker's service expects it, written apart from the program."""
    def one(text):
        out = []
        for byte in text.encode("utf-8"):
            char = chr(byte)
            if char.isascii() and (char.isalnum() or char in "*-._"):
                out.append(char)
            elif char == " ":
                out.append("+")
            else:
                out.append(f"%{byte:02X}")
        return "".join(out)

    return "&".join(f"{one(name)}={one(value)}" for name, value in pairs)


def seeded_device_id():
    with open(os.path.join(ROOT, "platform", "mac", "seed.json"), encoding="utf-8") as seed:
        uuid = re.search(r'"platform_uuid":\s*"([^"]*)"', seed.read()).group(1)
    return hashlib.sha256(f"be.quenmark.lumivane:{uuid}".encode()).digest()[:16].hex()


def element(driver, selector):
    found = driver.command("POST", "/element", {"using": "css selector", "value": selector})
    return found, next(iter(found.values()))


def type_into(driver, selector, text):
    _, ref = element(driver, selector)
    driver.command("POST", f"/element/{ref}/click", {})
    driver.command("POST", f"/element/{ref}/value", {"text": text})


def double_click(driver, selector):
    """Two presses in quick succession, as the pointer gives them; both reach the page."""
    driver.execute("if (!window.__presses) for (const kind of ['pointerdown', 'mousedown'])"
                   " document.addEventListener(kind, (e) => window.__presses.push(e.type),"
                   " { capture: true }); window.__presses = [];")
    found, _ = element(driver, selector)
    press = [{"type": "pointerDown", "button": 0}, {"type": "pointerUp", "button": 0}]
    driver.command("POST", "/actions", {"actions": [{
        "type": "pointer", "id": "mouse", "parameters": {"pointerType": "mouse"},
        "actions": [{"type": "pointerMove", "origin": found, "x": 0, "y": 0}, *press, *press]}]})
    driver.command("DELETE", "/actions")
    presses = driver.execute("return window.__presses;")
    if presses.count("pointerdown") != 2 and presses.count("mousedown") != 2:
        raise Failure(f"the double click on {selector} gave {presses}")


def open_page(h, driver, label, ready_selector):
    path = f"//nav[contains(@class,'sb')]//button[normalize-space(.)='{label}']"
    found = driver.command("POST", "/element", {"using": "xpath", "value": path})
    driver.command("POST", f"/element/{next(iter(found.values()))}/click", {})
    h.wait_for(lambda: driver.execute("return !!document.querySelector(arguments[0]);",
                                      ready_selector), 10, f"the page {label}")


def press(driver, selector):
    """A click from the page's script: WebDriver misplaces its pointer once the large text
    zooms the root."""
    driver.execute("document.querySelector(arguments[0]).click();", selector)


def wait_toast(h, driver, text, what=None):
    try:
        h.wait_for(lambda: text in driver.execute(TOASTS), 15, what or f"the toast {text!r}")
    except Failure:
        raise Failure(f"no toast {text!r}; toasts: {driver.execute(TOASTS)}")


def next_post(stub, timeout=15):
    """The next POST the stub received: (target, content type, body)."""
    target = stub.expect(r"^request POST (\S+)$", timeout).group(1)
    content_type = stub.expect(r"^content-type (.*)$", 5).group(1)
    body = json.loads(stub.expect(r"^body (.*)$", 5).group(1))
    return target, content_type, body


def start_stub(h, env, answers=None):
    folder = os.path.join(env["HOME"], "service")
    os.makedirs(folder)
    with open(os.path.join(folder, "answers.json"), "w", encoding="utf-8") as out:
        json.dump(answers or {REVIEWS_PATH: {"status": 200, "body": ""}}, out)
    stub = h.spawn("https-stub", [h.program("https-stub"), folder], env)
    base = stub.expect(r"^listening (https://127\.0\.0\.1:\d+)$", 10).group(1)
    return stub, dict(env, LUMIVANE_TEST_SERVICE=base,
                      LUMIVANE_TEST_SERVICE_ROOT=os.path.join(folder, "root.pem"))


# ---- reviews and ideas --------------------------------------------------------------------

def journey_page_feedback_review_and_idea(h):
    stub, env = start_stub(h, h.new_home("feedback"))
    name, email = "Zéphyrine Ô", "zephyrine+avis@exemple.fr"
    comment = "Très pratique ~ 100 % utile : merci"
    idea = "Un mode nuit à 22:00, s’il te plaît ~ +1"
    driver = start_driven(h, env)
    try:
        open_page(h, driver, "Avis et idées", ".send-review")
        click(driver, ".stars .star:nth-child(4)")
        type_into(driver, ".review textarea.comment", comment)
        type_into(driver, ".review input.name", name)
        type_into(driver, ".review input.email", email)
        click(driver, ".consent input")
        h.root_screenshot("review-typed")
        double_click(driver, ".send-review")

        device = seeded_device_id()
        want = form_encode([
            ("app", "lumivane"), ("rating", "4"), ("comment", comment), ("publish", "false"),
            ("name", name), ("email", email), ("locale", "fr"), ("platform", "windows"),
            ("version", "1.3.1"), ("deviceId", device)])
        got = next_post(stub)
        if got != (REVIEWS_PATH, "application/x-www-form-urlencoded", want):
            raise Failure(f"the review reached the service as {got}, not {want}")
        wait_toast(h, driver, "Merci pour ton avis !")
        h.wait_for(lambda: driver.execute(
            "return document.querySelector('.review .done')?.textContent ?? '';").find(
                "Merci !") >= 0, 10, "the thank-you box")

        type_into(driver, ".idea-text", idea)
        double_click(driver, ".send-idea")
        want_idea = form_encode([
            ("app", "lumivane"), ("rating", "3"), ("comment", "💡 Suggestion : " + idea),
            ("publish", "false"), ("name", name), ("email", ""), ("locale", "fr"),
            ("platform", "windows"), ("version", "1.3.1")])
        got = next_post(stub)
        if got != (REVIEWS_PATH, "application/x-www-form-urlencoded", want_idea):
            raise Failure(f"the idea reached the service as {got}, not {want_idea}")
        wait_toast(h, driver, "Idée envoyée à l’équipe Quenmark, merci !")
        state = driver.execute("return [document.querySelector('.idea .done')?.textContent ?? '',"
                               " document.querySelector('.idea-text').value];")
        if "Idée reçue !" not in state[0] or state[1] != "":
            raise Failure(f"after the idea: box {state[0]!r}, text {state[1]!r}")
        h.root_screenshot("sent")

        # each double click posted once (the program's own update check may GET meanwhile)
        time.sleep(1.5)
        extra = [line for line in stub.drain(0.5) if line.startswith("request POST ")]
        if extra:
            raise Failure(f"more requests than sends: {extra}")
    finally:
        driver.close()
    driver.program.stop()
    with open(driver.program.log_path, encoding="utf-8", errors="replace") as log:
        text = log.read()
    for secret in (name, email, device, "Z%C3%A9phyrine", "zephyrine"):
        if secret in text:
            raise Failure(f"the program's log holds {secret!r} ({driver.program.log_path})")


UPDATE_PATH = "/api/apps/lumivane/update/darwin/x86_64/1.3.1"


def journey_page_feedback_while_checks_stall(h):
    """More update checks than the network pool has threads, each held by a service that sends a
    byte a second: a review and an idea sent from the page are still posted and thanked."""
    stub, env = start_stub(h, h.new_home("stalled"), {
        REVIEWS_PATH: {"status": 200, "body": ""},
        UPDATE_PATH: {"status": 200, "body": " " * 4096, "trickle_ms": 1000}})
    driver = start_driven(h, env)
    try:
        open_page(h, driver, "Avis et idées", ".send-review")
        driver.execute("for (let i = 0; i < 80; i++) {"
                       "  window.webkit.messageHandlers.lumivane"
                       "    .postMessage(['check_update', '{}']).catch(() => {});"
                       "}")
        for _ in range(64):  # every thread of the checks' lane is held
            stub.expect(r"^request GET " + re.escape(UPDATE_PATH) + "$", 30)
        click(driver, ".stars .star:nth-child(5)")
        type_into(driver, ".review textarea.comment", "Malgré tout")
        click(driver, ".send-review")
        if next_post(stub)[0] != REVIEWS_PATH:
            raise Failure("the review went elsewhere")
        wait_toast(h, driver, "Merci pour ton avis !")
        type_into(driver, ".idea-text", "Une idée qui passe")
        click(driver, ".send-idea")
        if next_post(stub)[0] != REVIEWS_PATH:
            raise Failure("the idea went elsewhere")
        wait_toast(h, driver, "Idée envoyée à l’équipe Quenmark, merci !")
        h.root_screenshot("sent-while-stalled")
    finally:
        driver.close()
    driver.program.stop()


# ---- settings -----------------------------------------------------------------------------

def file_dialog(h, title):
    """The GTK file chooser the page opened, activated for typing."""
    found = []

    def shown():
        found[:] = h.x("xdotool", "search", "--onlyvisible", "--name", f"^{title}$",
                       check=False).split()
        return bool(found)

    h.wait_for(shown, 15, f"the dialog {title}")
    window = found[0]
    h.x("xdotool", "windowactivate", "--sync", window, check=False)
    time.sleep(0.5)  # the chooser's entry takes the focus after mapping
    return window


def choose_path(h, title, path, shot):
    """Types path into the chooser (the location entry of an open dialog, the name of a save
    dialog) and confirms."""
    file_dialog(h, title)
    if title == "Ouvrir":
        h.x("xdotool", "key", "ctrl+l")
    else:
        h.x("xdotool", "key", "ctrl+a")
    time.sleep(0.3)
    h.x("xdotool", "type", "--delay", "20", path)
    time.sleep(0.3)
    h.root_screenshot(shot)
    h.x("xdotool", "key", "Return")
    h.wait_for(lambda: not h.x("xdotool", "search", "--onlyvisible", "--name", f"^{title}$",
                               check=False).split(), 10, f"the dialog {title} to close")


LOOK = """
const root = document.documentElement;
return {
  light: root.classList.contains('theme-light'),
  large: root.classList.contains('text-large'),
  theme: document.querySelector('.theme button[aria-pressed="true"]')?.textContent.trim(),
  size: document.querySelector('.text-size button[aria-pressed="true"]')?.textContent.trim(),
};
"""


def expect_look(h, driver, want, what):
    try:
        h.wait_for(lambda: driver.execute(LOOK) == want, 10, what)
    except Failure:
        raise Failure(f"{what}: {driver.execute(LOOK)}")


def journey_page_settings_export_import(h):
    env = h.new_home("files")
    folder = os.path.join(env["HOME"], "Documents")
    os.makedirs(folder)
    exported = os.path.join(folder, "export.json")
    driver = start_driven(h, env)
    try:
        open_page(h, driver, "Paramètres", ".settings .export")
        click(driver, ".text-size button:nth-child(1)")
        click(driver, ".theme button:nth-child(2)")
        expect_look(h, driver, {"light": False, "large": False, "theme": "Nuit", "size": "Normale"},
                    "the dark look")

        click(driver, ".settings .export")
        choose_path(h, "Enregistrer", exported, "save-dialog")
        wait_toast(h, driver, "Configuration exportée")
        with open(exported, encoding="utf-8") as data:
            settings = json.load(data)
        if settings["general"]["theme"] != "dark":
            raise Failure(f"the export holds the theme {settings['general']['theme']!r}")

        settings["general"]["theme"] = "light"
        settings["general"]["textSize"] = "large"
        other = os.path.join(folder, "autre.json")
        with open(other, "w", encoding="utf-8") as out:
            json.dump(settings, out)
        click(driver, ".settings .import")
        choose_path(h, "Ouvrir", other, "open-dialog")
        wait_toast(h, driver, "Configuration importée")
        expect_look(h, driver, {"light": True, "large": True, "theme": "Jour", "size": "Grande"},
                    "the imported look at once")
        h.root_screenshot("imported")

        stray = os.path.join(folder, "notes.json")
        with open(stray, "w", encoding="utf-8") as out:
            out.write("bonjour")
        press(driver, ".settings .import")
        choose_path(h, "Ouvrir", stray, "open-stray")
        wait_toast(h, driver, "Ce fichier n'est pas une configuration Lumivane valide")
        expect_look(h, driver, {"light": True, "large": True, "theme": "Jour", "size": "Grande"},
                    "the look after a refused import")
        driver.execute("document.querySelector('.settings .about')"
                       ".scrollIntoView({ block: 'end', behavior: 'instant' });")
        time.sleep(0.4)
        h.root_screenshot("refused")
    finally:
        driver.close()


def journey_page_settings_reset_keeps_look(h):
    env = h.new_home("reset")
    driver = start_driven(h, env)
    try:
        open_page(h, driver, "Paramètres", ".settings .open-reset")
        click(driver, ".start-minimized")
        h.wait_for(lambda: driver.execute(
            "return document.querySelector('.start-minimized').getAttribute('aria-checked');")
            == "true", 10, "start minimised on")
        click(driver, ".theme button:nth-child(3)")
        click(driver, ".text-size button:nth-child(2)")
        look = {"light": True, "large": True, "theme": "Jour", "size": "Grande"}
        expect_look(h, driver, look, "the light, large look")

        press(driver, ".settings .open-reset")
        h.wait_for(lambda: driver.execute(
            "return document.activeElement?.getAttribute('role');") == "alertdialog", 10,
            "the reset dialog with the focus")
        time.sleep(0.4)  # the fade
        h.root_screenshot("reset-dialog")
        press(driver, ".reset .confirm")
        wait_toast(h, driver, "Tous les réglages de Lumivane ont été remis à zéro")
        h.wait_for(lambda: not driver.execute(
            "return !!document.querySelector('[role=alertdialog]');"), 10, "the dialog to close")
        expect_look(h, driver, look, "the look kept by the reset")
        state = driver.execute(
            "return document.querySelector('.start-minimized').getAttribute('aria-checked');")
        if state != "false":
            raise Failure(f"start minimised after the reset: {state}")
        h.root_screenshot("after-reset")
    finally:
        driver.close()


def autostart_state(driver):
    return driver.execute(
        "return document.querySelector('.autostart').getAttribute('aria-checked');")


def start_driven_from(h, env, program):
    driver = h.webdriver("lumivane", [program], env)
    h.wait_for(lambda: main_window_visible(h, driver.program.pid), 20, "the main window")
    return driver


def journey_page_settings_autostart(h):
    env = h.new_home("autostart")
    item = os.path.join(env["HOME"], LOGIN_ITEM)
    driver = start_driven(h, env)
    try:
        open_page(h, driver, "Paramètres", ".settings .autostart")
        if autostart_state(driver) == "true":  # on by default: switched off first
            click(driver, ".autostart")
            wait_toast(h, driver, "Démarrage automatique désactivé")
        h.wait_for(lambda: autostart_state(driver) == "false", 10, "the switch off")
        click(driver, ".autostart")
        wait_toast(h, driver, "Ouvre Lumivane depuis l'appli (Lumivane.app) pour l'activer")
        time.sleep(0.5)
        if autostart_state(driver) != "false" or os.path.exists(item):
            raise Failure(f"from the build folder: switch {autostart_state(driver)}, "
                          f"login item {os.path.exists(item)}")
        h.root_screenshot("refused")
    finally:
        driver.close()
    driver.program.stop()

    bundle = os.path.join(env["HOME"], "Applications", "Lumivane.app")
    macos = os.path.join(bundle, "Contents", "MacOS")
    os.makedirs(macos)
    program = os.path.join(macos, "lumivane")
    shutil.copy2(h.program("lumivane"), program)
    os.symlink(os.path.join(h.bin, "mac-tools"), os.path.join(macos, "mac-tools"))
    driver = start_driven_from(h, env, program)
    try:
        open_page(h, driver, "Paramètres", ".settings .autostart")
        if autostart_state(driver) == "true":  # the first run's wish was not written at its end
            click(driver, ".autostart")
            h.wait_for(lambda: autostart_state(driver) == "false", 10, "the switch off")
        h.wait_for(lambda: not os.path.exists(item), 10, "the login item removed")
        click(driver, ".autostart")
        wait_toast(h, driver, "Lumivane démarrera avec Windows")
        h.wait_for(lambda: autostart_state(driver) == "true", 10, "the switch on")
        with open(item, encoding="utf-8") as plist:
            text = plist.read()
        if f"<string>{bundle}</string>" not in text:
            raise Failure(f"the login item does not open {bundle}: {text}")
        h.root_screenshot("on")
    finally:
        driver.close()
