"""Journeys of the interface in the real program: the window revealed by ui_ready, the macOS
frame, the look buttons kept across a restart, the identification card, the content policy
and a screen that shows something."""

import itertools
import json
import struct
import time
import zlib

from harness import IN_TARGET, Failure
from journeys_app import data_file, main_window_visible
from journeys_wm import mac

# The native watchdog reveals the window after 8 s and a hidden view's animation frames come
# after 6 to 7 s: a window shown well before either was revealed by ui_ready's short timer
# (about a second on an idle machine; the margin is for a loaded one).
REVEAL_LIMIT = 5.0

MAC_SIDEBAR = ["Accueil", "Fenêtres", "Écrans", "Bureau et Dock", "Son", "Système",
               "Avis et idées", "Paramètres"]

# Collects the content policy violations of the window from now on.
WATCH_POLICY = """
window.__uiViolations = [];
document.addEventListener('securitypolicyviolation',
  (e) => window.__uiViolations.push(`${e.violatedDirective} ${e.blockedURI}`));
"""

VIOLATIONS = IN_TARGET + "return win.__uiViolations;"

# What the frame and the look show, read from the page.
LOOK = """
const root = document.documentElement;
const size = document.querySelector('.tb .aa:not(.theme)');
const theme = document.querySelector('.tb .aa.theme');
return {
  light: root.classList.contains('theme-light'),
  dark: root.classList.contains('theme-dark'),
  large: root.classList.contains('text-large'),
  zoom: root.style.zoom,
  scheme: root.style.colorScheme,
  sizeLabel: size && size.getAttribute('aria-label'),
  sizeOn: !!size && size.classList.contains('on'),
  themeLabel: theme && theme.getAttribute('aria-label'),
  toasts: [...document.querySelectorAll('.toasts .toast')].map((t) => t.textContent.trim()),
};
"""

FRAME = IN_TARGET + """
const tb = doc.querySelector('.tb');
const logo = doc.querySelector('.tb img');
return {
  title: doc.title,
  nav: [...doc.querySelectorAll('.sb .nav')].map((b) => b.textContent.trim()),
  active: [...doc.querySelectorAll('.sb .nav.active')].map((b) => b.textContent.trim()),
  mac: tb.classList.contains('mac'),
  padding: win.getComputedStyle(tb).paddingLeft,
  windowButtons: doc.querySelectorAll('.tb .ctrl').length,
  brand: [...doc.querySelectorAll('.tb .brand span')].map((t) => t.textContent.trim()),
  credit: doc.querySelector('.sb .credit').textContent.replace(/\\s+/g, ' ').trim(),
  logo: !!logo && logo.complete && logo.naturalWidth > 0,
  bodyFont: win.getComputedStyle(doc.body).fontFamily,
  inter: [...doc.fonts].some((f) => f.family.includes('Inter') && f.status === 'loaded'),
  faces: [...doc.fonts].filter((f) => f.status !== 'unloaded')
    .map((f) => `${f.family} ${f.unicodeRange.split(',')[0]}`).sort(),
  stylesheets: doc.styleSheets.length,
  ask: !!doc.querySelector('.main .ask.card'),
};
"""

# What an identification card shows, read from its overlay window's page.
CARD = """
const q = (s) => document.querySelector(s);
const text = (s) => (q(s) ? q(s).textContent : null);
const card = q('.ident');
return {
  root: [...document.documentElement.classList].sort(),
  number: text('.ident .num'),
  name: text('.ident .name'),
  pill: text('.ident .pill'),
  detail: text('.ident .detail'),
  frame: !!q('.sb') || !!q('.tb'),
  fills: !!card && card.offsetWidth === window.innerWidth
    && card.offsetHeight === window.innerHeight,
  cursor: card && getComputedStyle(card).cursor,
};
"""


# Calls identify_displays through the page's bridge; answers the reply ("o" or "e" and JSON).
IDENTIFY = """
const [id, done] = arguments;
window.webkit.messageHandlers.lumivane.postMessage(['identify_displays', JSON.stringify({id})])
  .then(done, (e) => done(`rejected ${e}`));
"""


# ---- helpers ------------------------------------------------------------------------------

def read_png(path, rows_needed):
    """The first rows_needed rows of an 8-bit RGB or RGBA PNG, as (channels, list of rows)."""
    with open(path, "rb") as png:
        data = png.read()
    pos, chunks = 8, []
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
            if depth != 8 or colour not in (2, 6) or interlace:
                raise Failure(f"{path}: unexpected PNG layout")
        elif kind == b"IDAT":
            chunks.append(body)
        pos += 12 + length
    n = 3 if colour == 2 else 4
    stride = width * n
    raw = zlib.decompressobj().decompress(b"".join(chunks), (stride + 1) * min(rows_needed, height))
    rows, prev = [], bytearray(stride)
    for y in range(min(rows_needed, height)):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        if kind == 1:
            for i in range(n, stride):
                line[i] = (line[i] + line[i - n]) & 255
        elif kind == 2:
            line = bytearray((a + b) & 255 for a, b in zip(line, prev))
        elif kind == 3:
            for i in range(stride):
                line[i] = (line[i] + (((line[i - n] if i >= n else 0) + prev[i]) >> 1)) & 255
        elif kind == 4:
            for i in range(stride):
                a = line[i - n] if i >= n else 0
                b, c = prev[i], (prev[i - n] if i >= n else 0)
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(line)
        prev = line
    return n, rows


def blank(shot, box):
    """Whether a part of a screenshot (n, rows) holds no picture: few colours, or one that
    covers nearly all of it. Answers the verdict and what it was drawn from."""
    n, rows = shot
    counts = {}
    for y in range(max(0, box["Y"]), min(len(rows), box["Y"] + box["HEIGHT"]), 3):
        row = rows[y]
        for x in range(max(0, box["X"]), box["X"] + box["WIDTH"], 3):
            pixel = bytes(row[x * n:x * n + 3])
            counts[pixel] = counts.get(pixel, 0) + 1
    total = sum(counts.values())
    top = max(counts.values(), default=0)
    verdict = total == 0 or len(counts) < 50 or top > 0.9 * total
    return verdict, f"{len(counts)} colours, the commonest on {top} of {total} samples"


def check_not_blank(path, box):
    shot = read_png(path, box["Y"] + box["HEIGHT"])
    is_blank, detail = blank(shot, box)
    if is_blank:
        raise Failure(f"{path}: the window looks blank ({detail})")
    return shot, detail


def main_window(h, pid):
    for window in h.x("xdotool", "search", "--onlyvisible", "--pid", str(pid), "--name",
                      "^Lumivane$", check=False).split():
        box = h.geometry(window)
        if box["WIDTH"] > 200:
            return box
    raise Failure("no main window")


def program_windows(h, pid):
    """The program's visible windows titled Lumivane: {X window id: geometry}."""
    found = {}
    for window in h.x("xdotool", "search", "--onlyvisible", "--pid", str(pid), "--name",
                      "^Lumivane$", check=False).split():
        found[window] = h.geometry(window)
    return found


def start_driven(h, env):
    """The program under WebDriver, once its window is revealed (ui_ready came: the interface
    is booted), with the content policy watched."""
    driver = h.webdriver("lumivane", [h.program("lumivane")], env)
    h.wait_for(lambda: main_window_visible(h, driver.program.pid), 20, "the main window")
    h.wait_for(lambda: driver.execute("return !!document.querySelector('.tb.mac');"), 10,
               "the macOS title bar")
    driver.execute(WATCH_POLICY)
    return driver


def check_policy_kept(driver):
    violations = driver.execute(VIOLATIONS)
    if violations:
        raise Failure(f"content policy violations: {violations}")


def click(driver, selector):
    found = driver.command("POST", "/element", {"using": "css selector", "value": selector})
    driver.command("POST", f"/element/{next(iter(found.values()))}/click", {})


def expect_look(h, driver, want, what):
    def matches():
        look = driver.execute(LOOK)
        return all(look[key] == value for key, value in want.items() if key != "toasts") and \
            all(toast in look["toasts"] for toast in want.get("toasts", ()))

    try:
        h.wait_for(matches, 10, what)
    except Failure:
        raise Failure(f"{what}: {driver.execute(LOOK)}")


def file_holds(env, *fragments):
    try:
        with open(data_file(env), "rb") as data:
            text = data.read()
    except OSError:
        return False
    return all(fragment in text for fragment in fragments)


# ---- journeys -----------------------------------------------------------------------------

def journey_ui_revealed_by_ui_ready(h):
    """The hidden main window is revealed by ui_ready within about a second of start, long
    before the watchdog, and what it shows is a picture, not a blank window."""
    env = h.new_home("reveal")
    started = time.monotonic()
    program = h.spawn("lumivane", [h.program("lumivane")], env)
    h.wait_for(lambda: main_window_visible(h, program.pid), 10, "the main window")
    elapsed = time.monotonic() - started
    print(f"       the main window was revealed {elapsed:.2f} s after start", flush=True)
    if elapsed > REVEAL_LIMIT:
        raise Failure(f"the main window was revealed only {elapsed:.1f} s after start")
    box = main_window(h, program.pid)
    shot, detail = check_not_blank(h.root_screenshot("revealed"), box)
    print(f"       the revealed window: {detail}", flush=True)
    # The same measure calls the bare desktop beside the window blank.
    if box["X"] >= 30:
        desktop = {"X": 0, "Y": box["Y"], "WIDTH": box["X"] - 10, "HEIGHT": box["HEIGHT"]}
        if not blank(shot, desktop)[0]:
            raise Failure(f"the bare desktop was not called blank ({blank(shot, desktop)[1]})")


def journey_ui_mac_frame(h):
    """Booted on the emulated Mac: the macOS sidebar and title bar, the fonts, the logo and the
    stylesheet loaded, and a whole load of the interface under the content policy reports no
    violation."""
    driver = start_driven(h, h.new_home("frame"))
    try:
        check_frame(h, driver)
        driver.screenshot("frame")
        check_policy_kept(driver)
        drag_title_bar(h, driver.program.pid)

        driver.load_in_frame()
        check_frame(h, driver)
        # Greek text fetches the Greek file of the family, under the policy too.
        greek = driver.execute_async(IN_TARGET + """
            const done = arguments[arguments.length - 1];
            const span = doc.createElement('span');
            span.style.fontFamily = 'Inter Variable';
            span.textContent = 'Ελληνικά';
            doc.body.append(span);
            doc.fonts.load("14px 'Inter Variable'", span.textContent).then(
              (faces) => done(faces.map((f) => `${f.unicodeRange.split(',')[0]} ${f.status}`)),
              (e) => done(`failed ${e}`));""")
        if greek != ["U+370-377 loaded"]:
            raise Failure(f"Greek text loaded {greek}")
        violations = driver.execute(VIOLATIONS)
        # The watch does see violations: an image from elsewhere is blocked and reported.
        driver.execute(IN_TARGET + "new win.Image().src = 'https://example.org/x.png';")
        h.wait_for(lambda: len(driver.execute(VIOLATIONS)) > len(violations), 5,
                   "the report of a blocked image")
        if violations:
            raise Failure(f"content policy violations while loading: {violations}")
    finally:
        driver.close()


def drag_title_bar(h, pid):
    """The title bar, between the brand and the buttons, moves the window when dragged."""
    before = main_window(h, pid)
    x, y = before["X"] + before["WIDTH"] // 2, before["Y"] + 20
    h.x("xdotool", "mousemove", str(x), str(y), "mousedown", "1")
    try:
        for step in range(1, 6):
            h.x("xdotool", "mousemove", str(x + 24 * step), str(y + 12 * step))
            time.sleep(0.05)  # pointer motion spread over a few events, as a hand makes it
        # The drag starts once the page's request reaches the window manager, later on a busy
        # machine: the button stays down, the pointer stirring, until the window follows.
        wiggle = itertools.count()

        def followed():
            h.x("xdotool", "mousemove", str(x + 120 + next(wiggle) % 2), str(y + 60))
            return main_window(h, pid)["X"] > before["X"] + 60

        h.wait_for(followed, 5, "the window to follow the title bar")
    finally:
        h.x("xdotool", "mouseup", "1")


def check_frame(h, driver):
    want = {"title": "Lumivane", "nav": MAC_SIDEBAR, "active": ["Accueil"], "mac": True,
            "padding": "84px", "windowButtons": 0, "brand": ["Lumivane", "par Quenmark"],
            "credit": "Développé par Quenmark", "logo": True, "inter": True, "ask": True,
            # French text needs the Latin files alone.
            "faces": ["Inter Variable U+0-ff", "Syne Variable U+0-ff"]}
    seen = {}

    def differences():
        frame = seen["frame"] = driver.execute(FRAME)
        wrong = {key: frame[key] for key, value in want.items() if frame[key] != value}
        if not frame["bodyFont"].startswith('"Inter Variable"') or not frame["stylesheets"]:
            wrong["bodyFont"], wrong["stylesheets"] = frame["bodyFont"], frame["stylesheets"]
        return wrong

    # The fonts and the dashboard's cards arrive after the first frame, later on a busy machine.
    try:
        h.wait_for(lambda: not differences(), 10, "the frame")
    except Failure:
        raise Failure(f"the frame differs: {differences() or seen['frame']}") from None


def journey_ui_look_survives_restart(h):
    """The theme and text-size buttons change the look at once, save it in the settings, and
    the next start shows it from its first frame."""
    env = h.new_home("look")
    driver = start_driven(h, env)
    try:
        # The seeded Mac is dark: the "auto" theme ends dark once the page has read it, and
        # only then does the button's next theme stay what it is.
        h.wait_for(lambda: driver.execute(LOOK)["dark"], 10, "the dark look of the dark Mac")
        look = driver.execute(LOOK)
        if look["light"] == look["dark"] or look["large"] or look["zoom"] != "1":
            raise Failure(f"the first look: {look}")
        light = not look["light"]  # the button switches to the other theme
        theme = "light" if light else "dark"
        click(driver, ".tb .aa.theme")
        click(driver, ".tb .aa:not(.theme)")
        changed = {"light": light, "dark": not light, "scheme": theme, "large": True,
                   "zoom": "1.18", "sizeOn": True, "sizeLabel": "Texte de taille normale",
                   "themeLabel": "Thème sombre" if light else "Thème clair"}
        expect_look(h, driver, dict(changed, toasts=[
            "Thème Lumivan jour" if light else "Thème Lumivan nuit", "Texte agrandi"]),
            "the look after the clicks")
        fragments = (f'"theme":"{theme}"'.encode(), b'"textSize":"large"')
        h.wait_for(lambda: file_holds(env, *fragments), 10, "the look in the settings file")
        check_policy_kept(driver)
    finally:
        driver.close()
        driver.program.stop()

    driver = start_driven(h, env)
    try:
        look = driver.execute(LOOK)
        wrong = {key: look[key] for key, value in changed.items() if look[key] != value}
        if wrong or look["toasts"]:
            raise Failure(f"after the restart: {look}")
        driver.screenshot("restarted")
    finally:
        driver.close()


def open_cards(h, driver, others, boxes):
    """Calls identify_displays through the page's bridge and answers the two new card windows,
    left to right, once both are mapped at the expected boxes and the earlier cards are gone."""
    pid = driver.program.pid
    before = set(program_windows(h, pid)) - others
    answer = driver.execute_async(IDENTIFY, None)
    if answer != "onull":
        raise Failure(f"identify_displays answered {answer!r}")
    found = {}

    def replaced():
        windows = program_windows(h, pid)
        found.clear()
        found.update({w: box for w, box in windows.items() if w not in others | before})
        return len(found) == 2 and not before & set(windows)

    h.wait_for(replaced, 3, "two new cards in place of the earlier ones")
    cards = sorted(found, key=lambda w: found[w]["X"])
    if [found[w] for w in cards] != boxes:
        raise Failure(f"the cards lie at {[found[w] for w in cards]}")
    return cards


def check_card_window(h, window):
    """Undecorated, above the others, on every workspace, never given the input focus."""
    props = h.x("xprop", "-id", window, "_NET_WM_STATE", "_NET_WM_DESKTOP",
                "_NET_FRAME_EXTENTS", "WM_HINTS")
    # openbox marks a window on every workspace by its desktop, not by a state.
    sticky = "_NET_WM_STATE_STICKY" in props or "_NET_WM_DESKTOP(CARDINAL) = 4294967295" in props
    if "_NET_WM_STATE_ABOVE" not in props or not sticky \
            or "_NET_FRAME_EXTENTS(CARDINAL) = 0, 0, 0, 0" not in props \
            or "accepts input or input focus: False" not in props:
        raise Failure(f"the card window {window}: {props}")


def read_cards(h, driver, main_handle):
    """What every overlay page shows, through WebDriver (WebKit lists the overlays' views), by
    number; None when a card closed before it could be read."""
    cards = []
    try:
        for handle in driver.command("GET", "/window/handles"):
            if handle == main_handle:
                continue
            driver.command("POST", "/window", {"handle": handle})
            h.wait_for(lambda: driver.execute("return !!document.querySelector('.ident .num');"),
                       3, "a card")
            cards.append(driver.execute(CARD))
    except Failure:
        return None
    finally:
        driver.command("POST", "/window", {"handle": main_handle})
    return sorted(cards, key=lambda card: card["number"])


def journey_ui_identify_card(h):
    """identify_displays through the page's bridge opens one undecorated card window on each
    emulated display, above the others and on every workspace, without taking the focus; each
    card shows its display's number and name in the fixed dark look. A second call within the
    3.2 s replaces the cards at once, and its own close by themselves 3.2 s later, not sooner."""
    env = h.new_home("card")
    # The seeded external display lies above the X screen: two displays side by side inside it.
    mac(h, env, "set", "/displays/0/bounds", json.dumps({"x": 0, "y": 0, "w": 720, "h": 900}))
    mac(h, env, "set", "/displays/1/bounds", json.dumps({"x": 720, "y": 0, "w": 720, "h": 900}))
    # Each card 0.36 of the display's height, 1.3 times as wide, centred; GTK takes whole pixels.
    boxes = [{"X": 149, "Y": 288, "WIDTH": 421, "HEIGHT": 324},
             {"X": 869, "Y": 288, "WIDTH": 421, "HEIGHT": 324}]
    want = [{"number": "1", "name": "Écran Retina intégré", "pill": "Écran principal",
             "detail": "Apple Écran Retina intégré · 720×900 · 60 Hz · Intégré"},
            {"number": "2", "name": "DELL U2720Q", "pill": None,
             "detail": "Dell U2720Q · 720×900 · 60 Hz"}]
    # Off the tray, where an earlier journey clicked: the icon's tooltip, a window titled
    # Lumivane too, would show whenever the hover delay ends and count as a card left open.
    h.x("xdotool", "mousemove", "0", "0")
    driver = start_driven(h, env)
    try:
        pid = driver.program.pid
        others = set(program_windows(h, pid))
        main_handle = driver.command("GET", "/window")
        active = h.x("xdotool", "getactivewindow").strip()

        first_called = time.monotonic()
        first = open_cards(h, driver, others, boxes)
        for window in first:
            check_card_window(h, window)
        if h.x("xdotool", "getactivewindow").strip() != active:
            raise Failure("the cards took the focus")
        if time.monotonic() - first_called > 3.0:
            print("       the first cards may have closed by themselves before the second call",
                  flush=True)

        # Called again when a loaded machine let the cards close before they were read (switching
        # WebDriver to a new view can take seconds there).
        for _ in range(4):
            called = time.monotonic()
            open_cards(h, driver, others, boxes)
            cards = read_cards(h, driver, main_handle)
            if cards is not None:
                break
        else:
            raise Failure("the cards closed each time before they could be read")
        wrong = [card for card, expected in zip(cards, want)
                 if any(card[key] != value for key, value in expected.items())
                 or card["frame"] or not card["fills"] or card["cursor"] != "none"
                 or "lmvn-overlay" not in card["root"]
                 or "theme-dark" not in card["root"] or "theme-light" in card["root"]]
        if len(cards) != 2 or wrong:
            raise Failure(f"the cards differ: {cards}")

        # Not sooner than their 3.2 s; how much later depends on the machine's load, so the
        # limit only says that they close by themselves.
        h.wait_for(lambda: not set(program_windows(h, pid)) - others, 15, "the cards to close")
        if time.monotonic() - called < 3.0:
            raise Failure("the cards closed before their time")
    finally:
        driver.close()
