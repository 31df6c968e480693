"""Journeys of the interface in the real program: the window revealed by ui_ready, the macOS
frame, the look buttons kept across a restart, the identification card, the content policy
and a screen that shows something."""

import struct
import time
import zlib

from harness import Failure
from journeys_app import data_file, main_window_visible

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

# Loads the interface anew in a frame over the whole window. The frame's first window is kept
# for a document of its own origin, so what is set on it here is there before the page's own
# scripts run: the policy watch sees the whole load, and overlay globals arrive as the native
# side's injected script would put them. The page is served by the scheme with its policy.
LOAD_IN_FRAME = """
const [overlay, theme, done] = arguments;
const frame = document.createElement('iframe');
frame.id = 'ui-frame';
frame.style.cssText = 'position: fixed; inset: 0; width: 100%; height: 100%; border: 0; z-index: 9';
frame.src = '/index.html';
document.body.append(frame);
const w = frame.contentWindow;
w.__uiViolations = [];
w.addEventListener('securitypolicyviolation',
  (e) => w.__uiViolations.push(`${e.violatedDirective} ${e.blockedURI}`));
if (overlay) {
  w.__LMVN_OVERLAY__ = overlay;
  w.__LMVN_THEME__ = theme;
}
frame.addEventListener('load',
  () => done(frame.contentWindow === w ? 'loaded' : 'the frame got another window'),
  { once: true });
"""

# Scripts below run in the frame when there is one, else in the window.
IN_TARGET = """
const win = document.getElementById('ui-frame')?.contentWindow ?? window;
const doc = win.document;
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

CARD = IN_TARGET + """
const done = arguments[arguments.length - 1];
doc.fonts.ready.then(() => {
  const q = (s) => doc.querySelector(s);
  const text = (s) => (q(s) ? q(s).textContent : null);
  const card = q('.ident');
  const box = card && card.getBoundingClientRect();
  done({
    root: [...doc.documentElement.classList].sort(),
    number: text('.ident .num'),
    name: text('.ident .name'),
    pill: text('.ident .pill'),
    detail: text('.ident .detail'),
    frame: !!q('.sb') || !!q('.tb'),
    fills: !!box && box.width === win.innerWidth && box.height === win.innerHeight,
    cursor: card && win.getComputedStyle(card).cursor,
    syne: [...doc.fonts].some((f) => f.family.includes('Syne') && f.status === 'loaded'),
  });
});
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

        loaded = driver.execute_async(LOAD_IN_FRAME, None, None)
        if loaded != "loaded":
            raise Failure(f"the interface in a frame: {loaded}")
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
    finally:
        h.x("xdotool", "mouseup", "1")
    h.wait_for(lambda: main_window(h, pid)["X"] > before["X"] + 60, 5,
               "the window to follow the title bar")


def check_frame(h, driver):
    h.wait_for(lambda: driver.execute(FRAME)["inter"], 10, "the text font")
    frame = driver.execute(FRAME)
    want = {"title": "Lumivane", "nav": MAC_SIDEBAR, "active": ["Accueil"], "mac": True,
            "padding": "84px", "windowButtons": 0, "brand": ["Lumivane", "par Quenmark"],
            "credit": "Développé par Quenmark", "logo": True, "inter": True, "ask": True,
            # French text needs the Latin files alone.
            "faces": ["Inter Variable U+0-ff", "Syne Variable U+0-ff"]}
    wrong = {key: frame[key] for key, value in want.items() if frame[key] != value}
    if wrong or not frame["bodyFont"].startswith('"Inter Variable"') or not frame["stylesheets"]:
        raise Failure(f"the frame differs: {wrong or frame}")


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


def journey_ui_identify_card(h):
    """The overlay entry with the injected globals draws the identification card alone, in
    its fixed dark look, under the content policy."""
    driver = start_driven(h, h.new_home("card"))
    try:
        data = {"kind": "identify", "number": 2, "name": "DELL U2723QE",
                "model": "DELL U2723QE", "inches": 27, "primary": True,
                "resolution": "2560×1440", "refresh": 60, "connector": "DisplayPort"}
        loaded = driver.execute_async(LOAD_IN_FRAME, data, {"pref": "dark", "light": False})
        if loaded != "loaded":
            raise Failure(f"the overlay entry: {loaded}")
        h.wait_for(lambda: driver.execute(IN_TARGET + "return !!doc.querySelector('.ident');"),
                   10, "the card")
        # Measured and pictured once the entrance (a scale from 90 %) has ended.
        h.wait_for(lambda: driver.execute(IN_TARGET + "return doc.getAnimations()"
                                         ".every((a) => a.playState === 'finished');"),
                   5, "the end of the entrance")
        card = driver.execute_async(CARD)
        want = {"number": "2", "name": "DELL U2723QE", "pill": "Écran principal",
                "detail": "2560×1440 · 60 Hz · DisplayPort", "frame": False, "fills": True,
                "cursor": "none", "syne": True}
        wrong = {key: card[key] for key, value in want.items() if card[key] != value}
        if wrong or "lmvn-overlay" not in card["root"] or "theme-dark" not in card["root"] \
                or "theme-light" in card["root"]:
            raise Failure(f"the card differs: {wrong or card['root']}")
        box = main_window(h, driver.program.pid)
        check_not_blank(driver.screenshot("card"), box)
        violations = driver.execute(VIOLATIONS)
        if violations:
            raise Failure(f"content policy violations while loading: {violations}")
    finally:
        driver.close()
