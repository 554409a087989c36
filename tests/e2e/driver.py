"""Drives the running application through the accessibility bus and xdotool."""
import os
import shutil
import signal
import subprocess
import tempfile
import time

import gi
import pyatspi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

BIN = os.environ["QM_E2E_BIN"]
WORK = os.environ["QM_E2E_WORK"]
ARTEFACTS = os.environ.get("QM_E2E_ARTEFACTS", WORK)
TESTDATA = os.environ.get("QM_TESTDATA", os.path.join(os.path.dirname(__file__), "../../../shared/testdata"))


def wait_for(predicate, timeout=20.0, what="condition", step=0.1):
    """predicate()'s first true value, asked every `step` seconds."""
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() > deadline:
            raise AssertionError(f"timed out waiting for {what}")
        time.sleep(step)


class FocusHeard:
    """The names of the accessibles that take the focus while it is open, as a
    screen reader hears them. Pop-up menus are not children of the application,
    so their entries are only heard this way."""

    def __enter__(self):
        self.names = []
        self._listener = Atspi.EventListener.new(self._heard)
        self._listener.register("object:state-changed:focused")
        return self

    def _heard(self, event):
        if event.detail1:
            try:
                self.names.append(event.source.get_name())
            except Exception:
                pass

    def _pump(self):
        context = GLib.MainContext.default()
        while context.iteration(False):
            pass
        return False

    def wait_for(self, name, timeout=10.0):
        wait_for(lambda: self._pump() or name in self.names, timeout, f"'{name}' to take the focus")

    def __exit__(self, *exc):
        self._listener.deregister("object:state-changed:focused")
        return False


def walk(acc, depth=0):
    """Every accessible below acc (acc included), depth first."""
    yield acc
    if depth > 40:
        return
    try:
        count = acc.childCount
    except Exception:
        return
    for i in range(count):
        try:
            child = acc.getChildAtIndex(i)
        except Exception:
            continue
        if child is not None:
            yield from walk(child, depth + 1)


def role(acc):
    try:
        return acc.getRoleName()
    except Exception:
        return ""


def states(acc):
    try:
        return acc.getState()
    except Exception:
        return None


def showing(acc):
    s = states(acc)
    return s is not None and s.contains(pyatspi.STATE_SHOWING)


def enabled(acc):
    s = states(acc)
    return s is not None and s.contains(pyatspi.STATE_ENABLED)


def text_of(acc):
    t = acc.queryText()
    return t.getText(0, t.characterCount)


class App:
    """One run of the application from a folder laid out as the build's."""

    def __init__(self, without=(), env=None, args=(), replace=None):
        """`without` names files left out of the copy; `replace` maps names to the
        bytes written in their place."""
        self.folder = tempfile.mkdtemp(dir=WORK, prefix="bin-")
        replace = replace or {}
        for name, data in replace.items():
            with open(os.path.join(self.folder, name), "wb") as f:
                f.write(data)
        for name in os.listdir(BIN):
            if name in without or name in replace:
                continue
            src = os.path.join(BIN, name)
            dst = os.path.join(self.folder, name)
            if os.path.isdir(src):
                os.symlink(src, dst)
            else:
                shutil.copy2(src, dst)
        environment = dict(os.environ)
        environment.update(env or {})
        self.log = open(os.path.join(self.folder, "app.log"), "w")
        self.process = subprocess.Popen([os.path.join(self.folder, "quillmoor"), *args], env=environment,
                                        stdout=self.log, stderr=subprocess.STDOUT, cwd=self.folder)
        self.pid = self.process.pid
        self.acc = wait_for(self._find_app, 30, "the application on the accessibility bus")

    @classmethod
    def attach(cls, pid):
        """A run of the program that something else started (a second window)."""
        app = cls.__new__(cls)
        app.pid, app.process, app.log, app.folder = pid, None, None, None
        app.acc = wait_for(app._find_app, 30, "the other window on the accessibility bus")
        return app

    @staticmethod
    def running_pids(program):
        """Processes running this executable."""
        pids = []
        for entry in os.listdir("/proc"):
            if entry.isdigit():
                try:
                    if os.readlink(f"/proc/{entry}/exe") == program:
                        pids.append(int(entry))
                except OSError:
                    continue
        return pids

    def activate(self):
        """Gives the window the keyboard focus, as a window manager would on start."""
        self.main_window()
        subprocess.run(["xdotool", "windowfocus", "--sync", self.window_id()], check=True)

    def _find_app(self):
        desktop = pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            try:
                if app is not None and app.get_process_id() == self.pid:
                    return app
            except Exception:
                continue
        return None

    def close(self):
        if self.process is None:
            try:
                os.kill(self.pid, signal.SIGTERM)
            except ProcessLookupError:
                pass
            return
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                self.process.kill()
        self.log.close()

    # --- finding things -------------------------------------------------
    def find(self, role_name, name=None, root=None, visible_only=True):
        for acc in walk(root or self.acc):
            if role(acc) != role_name:
                continue
            if name is not None and acc.name != name:
                continue
            if visible_only and not showing(acc):
                continue
            return acc
        return None

    def get(self, role_name, name=None, root=None, timeout=20.0):
        return wait_for(lambda: self.find(role_name, name, root), timeout, f"{role_name} '{name}'")

    def main_window(self):
        return self.get("frame", "Quillmoor 2.5.1")

    def button(self, name):
        return self.get("push button", name, self.main_window())

    def click(self, name):
        self.press(self.button(name))

    @staticmethod
    def press(acc):
        """A left click in the middle of the accessible, as a user makes it.
        (An accessibility action that opens a modal dialog would block until the
        dialog closes, so buttons are clicked with the mouse.)"""
        x, y, w, h = acc.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        subprocess.run(["xdotool", "mousemove", "--sync", str(x + w // 2), str(y + h // 2), "click", "1"],
                       check=True)

    @staticmethod
    def act(acc):
        action = acc.queryAction()
        for i in range(action.nActions):
            if action.getName(i) in ("Press", "press", "click", "Click"):
                action.doAction(i)
                return
        action.doAction(0)

    def alert(self, timeout=20.0):
        """The message box now shown (role alert)."""
        return wait_for(lambda: self.find("alert"), timeout, "a message box")

    @staticmethod
    def alert_text(alert):
        texts = []
        for acc in walk(alert):
            if role(acc) == "label" and acc.name:
                texts.append(acc.name)
        return "\n".join(texts)

    def answer(self, alert, button_name):
        self.press(self.get("push button", button_name, alert))
        wait_for(lambda: not showing(alert), 10, "the message box to close")

    def selection_menu(self, position):
        """Opens the Selection sub-menu and picks its entry at `position` (1 = first)
        with the keyboard, as the menu holds the keyboard while it is open."""
        self.click("Selection")
        time.sleep(0.5)
        subprocess.run(["xdotool", "key", *(["Down"] * position), "Return"], check=True)

    def tab(self, name):
        self.press(self.get("page tab", name, self.main_window()))

    def focus_pane(self):
        self.get("text", "Text", self.main_window()).queryComponent().grabFocus()

    def pane_text(self):
        return text_of(self.get("text", "Text", self.main_window()))

    def status_line(self):
        status = self.get("status bar", None, self.main_window())
        for acc in walk(status):
            if role(acc) == "label" and acc.description == "Status line":
                return acc.name or ""
        return ""

    def picture_extents(self):
        picture = self.get("filler", "Picture", self.main_window())
        return picture.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)

    def picture_scroll_bar(self):
        """The picture's vertical scroll bar, or None while the picture fits."""
        picture = self.get("filler", "Picture", self.main_window())
        for acc in walk(picture):
            if role(acc) == "scroll bar" and showing(acc):
                x, y, w, h = acc.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
                if h > w:
                    return acc
        return None

    # --- keyboard and mouse through the X server -------------------------
    def window_id(self):
        out = wait_for(lambda: subprocess.run(["xdotool", "search", "--pid", str(self.process.pid), "--name",
                                               "Quillmoor 2.5.1"], capture_output=True, text=True).stdout.split(),
                       10, "the window on the X server")
        return out[-1]

    def keys(self, *keys):
        wid = self.window_id()
        subprocess.run(["xdotool", "windowfocus", "--sync", wid], check=True)
        subprocess.run(["xdotool", "key", "--clearmodifiers", *keys], check=True)

    def request_close(self, answered):
        """Asks the window to close, as a window manager does for its close button,
        until answered() is true: a request that reaches the window before it is
        mapped is dropped, as it would be under a window manager."""
        def ask():
            self._send_close()
            deadline = time.monotonic() + 2
            while time.monotonic() < deadline:
                if answered():
                    return True
                time.sleep(0.1)
            return False
        wait_for(ask, 20, "an answer to the close request")

    def _send_close(self):
        from Xlib import X, display, protocol
        wid = wait_for(lambda: subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(self.process.pid),
                                               "--name", "Quillmoor 2.5.1"], capture_output=True,
                                              text=True).stdout.split(), 10, "the window mapped")[-1]
        d = display.Display()
        try:
            window = d.create_resource_object("window", int(wid))
            delete = d.intern_atom("WM_DELETE_WINDOW")
            event = protocol.event.ClientMessage(window=window, client_type=d.intern_atom("WM_PROTOCOLS"),
                                                 data=(32, [delete, X.CurrentTime, 0, 0, 0]))
            window.send_event(event, event_mask=X.NoEventMask)
            d.flush()
        finally:
            d.close()

    def drag(self, x0, y0, x1, y1):
        subprocess.run(["xdotool", "mousemove", "--sync", str(x0), str(y0), "mousedown", "1"], check=True)
        steps = 8
        for i in range(1, steps + 1):
            x = x0 + (x1 - x0) * i // steps
            y = y0 + (y1 - y0) * i // steps
            subprocess.run(["xdotool", "mousemove", "--sync", str(x), str(y)], check=True)
        subprocess.run(["xdotool", "mouseup", "1"], check=True)

    def screenshot(self, name):
        subprocess.run(["import", "-window", "root", os.path.join(ARTEFACTS, name + ".png")], check=False)
