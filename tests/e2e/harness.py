"""The end-to-end harness: a private X display with a window manager and an XEmbed tray, the
session bus of dbus-run-session, programs with a temporary HOME, WebDriver sessions through
WebKitWebDriver, screenshots, and every process stopped by its id with bounded waits."""

import json
import os
import queue
import random
import re
import shutil
import signal
import socket
import subprocess
import tempfile
import threading
import time
import urllib.error
import urllib.request


# Loads the interface anew in a frame over the whole window. The frame's first window is kept
# for a document of its own origin, so what is set on it here is there before the page's own
# scripts run: a policy watch sees the whole load, and the globals of an overlay view (its data
# and theme) arrive as the native side's injected script would put them. The page is served by
# the scheme with its policy.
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

# Put before a script, runs it in the frame of LOAD_IN_FRAME when there is one, else in the
# window: `win` and `doc` are the target's.
IN_TARGET = """
const win = document.getElementById('ui-frame')?.contentWindow ?? window;
const doc = win.document;
"""


class Failure(Exception):
    pass


class Process:
    """A child process whose standard output is read line by line in the background."""

    def __init__(self, harness, name, argv, env, pass_fds=()):
        self.name = name
        self.log_path = os.path.join(harness.artifacts, f"{harness.journey}-{name}.log")
        self.log = open(self.log_path, "w", encoding="utf-8", errors="replace")
        self.proc = subprocess.Popen(argv, env=env, stdin=subprocess.DEVNULL,
                                     stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                                     errors="replace", start_new_session=True, pass_fds=pass_fds)
        self.lines = queue.Queue()
        self.seen = []
        threading.Thread(target=self._read, daemon=True).start()
        harness.processes.append(self)

    def _read(self):
        for line in self.proc.stdout:
            if not self.log.closed:
                self.log.write(line)
                self.log.flush()
            self.lines.put(line.rstrip("\n"))
        self.lines.put(None)

    @property
    def pid(self):
        return self.proc.pid

    def expect(self, pattern, timeout=15):
        """Waits for a line matching pattern; returns the match."""
        regex = re.compile(pattern)
        deadline = time.monotonic() + timeout
        while True:
            left = deadline - time.monotonic()
            if left <= 0:
                raise Failure(f"{self.name}: no line matching {pattern!r} within {timeout} s "
                              f"(log: {self.log_path})")
            try:
                line = self.lines.get(timeout=left)
            except queue.Empty:
                continue
            if line is None:
                raise Failure(f"{self.name} ended before {pattern!r} (log: {self.log_path})")
            self.seen.append(line)
            match = regex.search(line)
            if match:
                return match

    def drain(self, wait=0.0):
        """Lines that arrived within wait seconds, without blocking longer."""
        deadline = time.monotonic() + wait
        out = []
        while True:
            try:
                line = self.lines.get(timeout=max(0.0, deadline - time.monotonic()))
            except queue.Empty:
                return out
            if line is None:
                self.lines.put(None)
                return out
            self.seen.append(line)
            out.append(line)

    def wait(self, timeout):
        try:
            return self.proc.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            raise Failure(f"{self.name} did not end within {timeout} s")

    def stop(self, timeout=5):
        """SIGTERM, then SIGKILL, each with a bounded wait; by process id only."""
        if self.proc.poll() is None:
            for sig in (signal.SIGTERM, signal.SIGKILL):
                try:
                    os.kill(self.proc.pid, sig)
                except ProcessLookupError:
                    break
                try:
                    self.proc.wait(timeout=timeout)
                    break
                except subprocess.TimeoutExpired:
                    continue
        self.log.close()


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def port_open(port):
    try:
        with socket.create_connection(("127.0.0.1", port), timeout=0.5):
            return True
    except OSError:
        return False


class WebDriver:
    """A minimal W3C WebDriver client: WebKitWebDriver attached to a program that the harness
    started itself with automation on (so the harness owns its process id)."""

    def __init__(self, harness, program, inspector_port, env):
        self.harness = harness
        self.program = program
        self.port = free_port()
        self.driver = harness.spawn("webdriver", ["WebKitWebDriver", f"--port={self.port}",
                                                  f"--target=127.0.0.1:{inspector_port}"], env)
        self.base = f"http://127.0.0.1:{self.port}"
        harness.wait_for(lambda: port_open(self.port), 10, "WebKitWebDriver")
        self.session = self.request("POST", "/session", {"capabilities": {}}, timeout=60)[
            "sessionId"]

    def request(self, method, path, body=None, timeout=30):
        data = None if body is None else json.dumps(body).encode()
        request = urllib.request.Request(self.base + path, data=data, method=method,
                                         headers={"Content-Type": "application/json"})
        try:
            with urllib.request.urlopen(request, timeout=timeout) as response:
                return json.loads(response.read() or b"{}").get("value")
        except urllib.error.HTTPError as error:
            raise Failure(f"WebDriver {method} {path}: {error.read().decode(errors='replace')}")

    def command(self, method, path, body=None, timeout=30):
        return self.request(method, f"/session/{self.session}{path}", body, timeout)

    def execute(self, script, *args):
        return self.command("POST", "/execute/sync", {"script": script, "args": list(args)})

    def execute_async(self, script, *args):
        return self.command("POST", "/execute/async", {"script": script, "args": list(args)})

    def load_in_frame(self, overlay=None, theme=None):
        """The interface loaded anew in a frame over the window (LOAD_IN_FRAME), with an overlay
        view's data and theme injected when given; scripts prefixed with IN_TARGET reach it."""
        loaded = self.execute_async(LOAD_IN_FRAME, overlay, theme)
        if loaded != "loaded":
            raise Failure(f"the interface in a frame: {loaded}")

    def screenshot(self, name):
        # WebKit's own screenshot waits for a compositing update that this shell's views do
        # not always give; the screen's picture serves as well.
        return self.harness.root_screenshot(name)

    def close(self):
        try:
            self.request("DELETE", f"/session/{self.session}", timeout=10)
        except Exception:  # the browser may be gone already
            pass


class Harness:
    def __init__(self, build, artifacts):
        self.build = build
        self.bin = os.path.join(build, "bin")
        self.artifacts = artifacts
        self.journey = "setup"
        self.processes = []
        self.session_processes = []
        self.temp = tempfile.mkdtemp(prefix="lumivane-e2e-")
        shutil.rmtree(artifacts, ignore_errors=True)
        os.makedirs(artifacts)

    # ---- the session: display, window manager, tray ------------------------------------------

    def start_session(self):
        # A display number of our own, well away from those people and other runs use.
        for attempt in range(10):
            number = random.randrange(200, 900)
            if os.path.exists(f"/tmp/.X{number}-lock"):
                continue
            self.display = f":{number}"
            self.xvfb = Process(self, "xvfb", ["Xvfb", self.display, "-screen", "0",
                                               "1440x900x24", "-nolisten", "tcp"],
                                os.environ.copy())
            socket_path = f"/tmp/.X11-unix/X{number}"
            try:
                self.wait_for(lambda: os.path.exists(socket_path) or
                              self.xvfb.proc.poll() is not None, 20, "Xvfb")
            except Failure:
                pass
            if self.xvfb.proc.poll() is None and os.path.exists(socket_path):
                break
            self.xvfb.stop()
            self.processes.remove(self.xvfb)
        else:
            raise Failure("Xvfb did not start")
        env = self.base_env(self.temp)
        self.openbox = Process(self, "openbox", ["openbox", "--sm-disable",
                                                 *self.openbox_config()], env)
        self.trayer = Process(self, "trayer", ["trayer", "--edge", "top", "--align", "right",
                                               "--widthtype", "request", "--height", "32",
                                               "--transparent", "false", "--SetDockType", "true"],
                              env)
        self.session_processes = list(self.processes)
        # Generous: a loaded two-core machine can take seconds to map the panel.
        self.wait_for(lambda: self.tray_window() is not None, 30, "trayer's panel")

    def openbox_config(self):
        """openbox's own configuration less its Ctrl+Alt+arrow bindings, which would grab the
        program's window shortcuts before it could."""
        try:
            with open("/etc/xdg/openbox/rc.xml", encoding="utf-8") as source:
                text = source.read()
        except OSError:
            return []
        text = re.sub(r'<keybind key="C-A-(Left|Right|Up|Down)">.*?</keybind>', "", text,
                      flags=re.S)
        path = os.path.join(self.temp, "openbox-rc.xml")
        with open(path, "w", encoding="utf-8") as target:
            target.write(text)
        return ["--config-file", path]

    def stop_session(self):
        for process in reversed(self.processes):
            process.stop()
        shutil.rmtree(self.temp, ignore_errors=True)

    # ---- environments and programs ---------------------------------------------------------

    def base_env(self, home):
        env = {key: value for key, value in os.environ.items()
               if not key.startswith("XDG_") and key not in ("HOME", "DISPLAY", "WAYLAND_DISPLAY")}
        env.update(HOME=home, DISPLAY=self.display, GDK_BACKEND="x11", NO_AT_BRIDGE="1",
                   XDG_CONFIG_HOME=os.path.join(home, ".config"),
                   XDG_DATA_HOME=os.path.join(home, ".local", "share"),
                   XDG_CACHE_HOME=os.path.join(home, ".cache"),
                   XDG_STATE_HOME=os.path.join(home, ".local", "state"),
                   XDG_RUNTIME_DIR=os.path.join(home, "runtime"),
                   TMPDIR=os.path.join(home, "tmp"))
        for key in ("XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME",
                    "TMPDIR"):
            os.makedirs(env[key], exist_ok=True)
        os.makedirs(env["XDG_RUNTIME_DIR"], mode=0o700, exist_ok=True)
        return env

    def new_home(self, name):
        home = os.path.join(self.temp, f"{self.journey}-{name}")
        os.makedirs(home, exist_ok=True)
        return self.base_env(home)

    def spawn(self, name, argv, env):
        return Process(self, name, argv, env)

    def program(self, name):
        path = os.path.join(self.bin, name)
        if not os.access(path, os.X_OK):
            raise Failure(f"{path} is not built")
        return path

    def webdriver(self, name, argv, env):
        """Starts argv with automation on and attaches a WebDriver session to its window."""
        inspector = free_port()
        env = dict(env, WEBKIT_INSPECTOR_SERVER=f"127.0.0.1:{inspector}")
        program = self.spawn(name, [*argv, "--automation"], env)
        self.wait_for(lambda: port_open(inspector) or program.proc.poll() is not None, 20,
                      f"{name}'s automation server")
        if program.proc.poll() is not None:
            raise Failure(f"{name} ended at start (log: {program.log_path})")
        return WebDriver(self, program, inspector, env)

    # ---- X helpers -------------------------------------------------------------------------

    def x(self, *args, check=True):
        env = self.base_env(self.temp)
        result = subprocess.run(list(args), env=env, capture_output=True, text=True, timeout=20)
        if check and result.returncode != 0:
            raise Failure(f"{' '.join(args)}: {result.stderr.strip()}")
        return result.stdout

    def window_ids(self, class_name):
        return self.x("xdotool", "search", "--class", class_name, check=False).split()

    def tray_window(self):
        """trayer's panel: the 32-pixel-high window among its own."""
        for window in self.window_ids("trayer"):
            try:
                if self.geometry(window)["HEIGHT"] == 32:
                    return window
            except Failure:
                continue
        return None

    def geometry(self, window):
        out = self.x("xdotool", "getwindowgeometry", "--shell", window)
        values = dict(line.split("=", 1) for line in out.split())
        return {key: int(values[key]) for key in ("X", "Y", "WIDTH", "HEIGHT")}

    def root_screenshot(self, name):
        path = os.path.join(self.artifacts, f"{self.journey}-{name}.png")
        self.x(self.program("e2e-screenshot"), path, check=False)
        return path

    @staticmethod
    def wait_for(predicate, timeout, what):
        """Polls predicate; a Failure inside it (a window gone meanwhile) counts as not yet."""
        deadline = time.monotonic() + timeout
        while True:
            try:
                if predicate():
                    return
            except Failure:
                pass
            if time.monotonic() > deadline:
                raise Failure(f"timed out waiting for {what}")
            time.sleep(0.1)

    def settle(self):
        """After a journey: the tray is empty again, so the next journey sees only its icons."""
        def empty():
            panel = self.tray_window()
            return panel is not None and self.geometry(panel)["WIDTH"] < 16

        try:
            self.wait_for(empty, 5, "an empty tray")
        except Failure:
            pass
