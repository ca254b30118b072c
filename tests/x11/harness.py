"""The real program on a real X server, driven as a user drives it.

Xvfb and a window manager are started for each test case; the program runs with its
accessibility bridge on, so that every window, menu, tree row and text box it shows can be
read back over AT-SPI; keys and clicks go through xdotool to the X server, as a user's do.
"""
import os
import shutil
import subprocess
import tempfile
import time
import unittest

import pyatspi
from gi.repository import Atspi, GLib

TOOLS = os.environ.get("TRAPEZAR_TOOLS", "")
HERE = os.path.dirname(os.path.abspath(__file__))
DEMO = os.path.join(HERE, "..", "..", "data", "demo", "contents.json")


# The suite runs its month-dependent cases again under a fake clock (Debian's faketime) in
# another season and on 29 February: only the program is started under it, never Xvfb,
# the bus or the servers.
CLOCK = os.environ.get("TRAPEZAR_TEST_CLOCK", "")


FAKETIME_LIB = "/usr/lib/x86_64-linux-gnu/faketime/libfaketimeMT.so.1"


def clocked(env):
    """The environment that starts a program under the fake clock (the process itself, so
    that its pid is the program's), when the suite runs under one."""
    if CLOCK:
        env = dict(env, LD_PRELOAD=FAKETIME_LIB, FAKETIME="@" + CLOCK, FAKETIME_DONT_FAKE_MONOTONIC="1")
    return env


def clock_month():
    """The month the program believes it is."""
    if CLOCK:
        return int(CLOCK.split("-")[1])
    return time.localtime().tm_mon


def program_today(form="%d.%m.%Y"):
    """The day the program believes it is, as a text."""
    if CLOCK:
        return time.strftime(form, time.strptime(CLOCK.split()[0], "%Y-%m-%d"))
    return time.strftime(form)


def demo_loss(name, month, bases):
    """The percent a product of the product base keeps in a month (its seasonal value when it is seasonal)."""
    import sqlite3
    base = sqlite3.connect(os.path.join(bases, "DB", "db011.sqlite"))
    try:
        seasonal, standard, kept = base.execute(
            'SELECT "l72", "Out", "Потери%d" FROM "dt010" WHERE "Имя2" = ? OR "Имя" = ?' % month, (name, name)).fetchone()
    finally:
        base.close()
    # A month without a value of its own takes the standard.
    return kept if seasonal == 1 and kept else standard


def printed(value, quantum):
    """A figure as a document prints it: halves away from zero, a decimal comma."""
    import decimal
    return str(decimal.Decimal(value).quantize(decimal.Decimal(quantum), rounding=decimal.ROUND_HALF_UP)).replace(".", ",")


def poll(condition, timeout, every=0.1):
    """Whether condition comes to hold within timeout seconds: the one waiting loop here.
    It waits for a state, never for a time; a caller that must have the state fails on False."""
    deadline = time.time() + timeout
    while True:
        got = condition()
        if got:
            return got
        if time.time() >= deadline:
            return got
        time.sleep(every)


def wait_until(condition, timeout=15, what=None):
    """Waits for a state of the windows and fails once timeout passes: what says what was
    awaited (a text, or a function giving what was shown instead). Returns what condition gave."""
    got = poll(condition, timeout)
    if not got:
        raise AssertionError(what() if callable(what) else (what or "the state is not reached"))
    return got


class Desktop:
    """An X server with a window manager, for one test case."""

    def __init__(self, width=1280, height=1024):
        # Xvfb picks a free display itself and says which: tests running at once never meet.
        read, write = os.pipe()
        self.xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-ac", "-nolisten", "tcp", "-screen", "0",
                                      "%dx%dx24" % (width, height)], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                     pass_fds=(write,))
        os.close(write)
        number = b""
        while not number.endswith(b"\n"):
            chunk = os.read(read, 16)
            if not chunk:
                raise RuntimeError("Xvfb did not start")
            number += chunk
        os.close(read)
        self.display = ":" + number.decode().strip()
        self.env = dict(os.environ, DISPLAY=self.display)
        # xdotool reads the Cyrillic it is to type through the locale: a UTF-8 one, whatever
        # the tests run under.
        if "UTF-8" not in (self.env.get("LC_ALL") or self.env.get("LANG") or "").upper().replace("UTF8", "UTF-8"):
            self.env["LC_ALL"] = "C.UTF-8"
        if not poll(lambda: subprocess.run(["xdotool", "getdisplaygeometry"], env=self.env,
                                           capture_output=True).returncode == 0, 10, every=0.05):
            raise RuntimeError("Xvfb did not start")
        self.wm = subprocess.Popen(["matchbox-window-manager", "-use_titlebar", "no"], env=self.env,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        time.sleep(0.2)

    def xdotool(self, *args):
        return subprocess.run(["xdotool", *args], env=self.env, capture_output=True, text=True).stdout

    def close(self):
        for p in (self.wm, self.xvfb):
            p.terminate()
            try:
                p.wait(5)
            except subprocess.TimeoutExpired:
                p.kill()


class App:
    """The program, started on bases of its own, with a settings folder of its own."""

    def __init__(self, desktop, bases=None, settings=None, args=None, env=None, program=None, names_asked=True):
        """program: another build of the program (an installed one), started without a bases
        folder of its own, as the desktop menu starts it. names_asked: the first document's
        question for the organisation's names counts as asked already (it has its own case)."""
        self.desktop = desktop
        self.home = tempfile.mkdtemp(prefix="trapezar-x11-")
        self.bases = None if program else (bases or self.make_demo_bases())
        self.settings = settings or os.path.join(self.home, "config")
        if not settings and names_asked:
            os.makedirs(os.path.join(self.settings, "Трапезар"), exist_ok=True)
            with open(os.path.join(self.settings, "Трапезар", "settings.ini"), "w", encoding="utf-8") as f:
                f.write("[User]\nNames_Asked=True\n")
        run_env = dict(desktop.env)
        run_env.pop("QT_QPA_PLATFORM", None)
        run_env.update(QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", XDG_CONFIG_HOME=self.settings,
                       XDG_DATA_HOME=os.path.join(self.home, "data"), XDG_RUNTIME_DIR=self.home,
                       # the office the program starts ahead only where a case asks for it (it
                       # is a process of its own on every start); the case's own mark on it
                       TRAPEZAR_NO_WARM_OFFICE="1", TRAPEZAR_TEST_MARK=self.home)
        # The locale the tests run under (the users' ru_RU.UTF-8 or C), a UTF-8 one for C.
        locale = os.environ.get("LC_ALL") or os.environ.get("LANG") or "C"
        if locale in ("C", "POSIX"):
            locale = "C.UTF-8"
        run_env.update(LANG=locale, LC_ALL=locale)
        run_env.update(env or {})
        run_env = {k: v for k, v in run_env.items() if v is not None}
        command = [program] if program else [os.path.join(TOOLS, "trapezar"), "/DIR:" + self.bases]
        self.process = subprocess.Popen(command + (args or []), env=clocked(run_env),
                                        stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        self.accessible = None
        # Popup menus and lists of matches are windows of their own that the tree of windows
        # does not list, and a grid's cell editor is not among the grid's children: they are
        # found as the accessibility bus announces them.
        self.popups = []
        self.editors = []
        self.listener = Atspi.EventListener.new(self._shown)
        self.listener.register("object:state-changed:showing")

    def _shown(self, event):
        try:
            role = event.source.getRoleName()
            if role in ("popup menu", "menu", "list") and event.detail1:
                self.popups = [p for p in self.popups if p != event.source][-10:] + [event.source]
            elif role in ("combo box", "text") and event.detail1:
                self.editors = [p for p in self.editors if p != event.source][-10:] + [event.source]
        except Exception:
            pass

    def editor(self, timeout=5):
        """The editor last opened that is still shown (a grid cell's, say)."""
        def shown():
            self.pump()
            for e in reversed(self.editors):
                try:
                    if e.getState().contains(pyatspi.STATE_SHOWING):
                        return e
                except Exception:
                    pass
            return None
        return wait_until(shown, timeout, "no editor is shown")

    @staticmethod
    def pump(seconds=0.0):
        deadline = time.time() + seconds
        while True:
            while GLib.MainContext.default().iteration(False):
                pass
            if time.time() >= deadline:
                return
            time.sleep(0.02)

    def make_demo_bases(self):
        bases = os.path.join(self.home, "TP_Bases")
        subprocess.run([os.path.join(TOOLS, "trapezar-mkdemo"), DEMO, bases, "--code-offset", "100"], check=True,
                       stdout=subprocess.DEVNULL)
        return bases

    # ---------------------------------------------------------------- reading back

    def root(self, timeout=20):
        def shown():
            if self.process.poll() is not None:
                raise AssertionError("the program ended with %s: %s" % (self.process.returncode, self.process.stderr.read().decode()))
            for a in pyatspi.Registry.getDesktop(0):
                try:
                    if a is not None and a.name == "Трапезар" and a.get_process_id() == self.process.pid:
                        return a
                except Exception:
                    pass
            return None
        self.accessible = wait_until(shown, timeout, "the program did not show itself")
        return self.accessible

    def find_all(self, role=None, name=None, under=None, showing=True):
        found = []

        def walk(node, depth):
            if node is None or depth > 40:
                return
            try:
                roles = role if isinstance(role, tuple) else (role,)
                ok = (role is None or node.getRoleName() in roles) and (name is None or node.name == name)
                if ok and showing:
                    ok = node.getState().contains(pyatspi.STATE_SHOWING)
                if ok:
                    found.append(node)
                for child in node:
                    walk(child, depth + 1)
            except Exception:
                pass

        self.pump()
        walk(under or self.accessible or self.root(), 0)
        if under is None:
            for popup in list(self.popups):
                walk(popup, 0)
        return found

    def find(self, role=None, name=None, under=None, timeout=10, showing=True):
        return wait_until(lambda: self.find_all(role, name, under, showing), timeout,
                          "nothing shown as %s %r" % (role, name))[0]

    def gone(self, role=None, name=None, timeout=10):
        wait_until(lambda: not self.find_all(role, name), timeout, "still shown: %s %r" % (role, name))

    @staticmethod
    def text(node):
        try:
            t = node.queryText()
            return t.getText(0, t.characterCount)
        except NotImplementedError:
            return node.name

    @staticmethod
    def center(node):
        e = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        return e.x + e.width // 2, e.y + e.height // 2

    # ---------------------------------------------------------------- acting

    def click(self, node, button=1, double=False):
        x, y = self.center(node)
        self.desktop.xdotool("mousemove", "--sync", str(x), str(y))
        time.sleep(0.05)
        self.desktop.xdotool("click", "--repeat", "2" if double else "1", str(button))
        time.sleep(0.2)

    def key(self, *keys):
        for k in keys:
            self.desktop.xdotool("key", "--clearmodifiers", k)
            time.sleep(0.08)

    def type(self, text, delay=30):
        self.desktop.xdotool("type", "--delay", str(delay), "--", text)  # a text may begin with "-"
        time.sleep(0.1)

    def type_search(self, tree, word, selected, tries=4):
        """Types word into a tree's search until the cell whose name starts with selected is
        the selected one: xdotool types Cyrillic by remapping a key for each letter, which a
        busy X server may take late, so Escape empties the search and the word goes again."""
        found = lambda: any(c.name.startswith(selected) and c.getState().contains(pyatspi.STATE_SELECTED)
                            for c in self.find_all("table cell", under=tree, showing=False))
        for _ in range(tries):
            self.type(word, delay=120)
            if poll(found, 3):
                return True
            self.key("Escape")
        return False

    def type_into(self, box, text, tries=4):
        """Types text into a focused box and makes sure it arrived whole: xdotool types
        Cyrillic by remapping a key for each letter, which a busy X server may take late."""
        for attempt in range(tries):
            self.key("ctrl+a")
            # Slower on each try: a busy server drops the remapped key when the next comes too soon.
            self.type(text, delay=80 * (attempt + 1))
            poll(lambda: self.text(box) == text, 2)
            # The last remapped key is the one a busy server loses most: what is missing at
            # the end is typed on its own, once, before all of it goes again.
            held = self.text(box) or ""
            if held != text and text.startswith(held) and held:
                self.key("End")
                self.type(text[len(held):], delay=200)
                poll(lambda: self.text(box) == text, 2)
            if self.text(box) == text:
                return
        # A letter lost in the middle (a completer's list opening under the typing takes one):
        # a letter at a time, each waited for and typed again when it did not arrive.
        self.key("ctrl+a")
        self.key("BackSpace")
        for i, letter in enumerate(text):
            for _ in range(3):
                self.type(letter, delay=150)
                if poll(lambda: self.text(box) == text[: i + 1], 1.5, every=0.05):
                    break
        if self.text(box) == text:
            return
        raise AssertionError("typed %r, the box holds %r" % (text, self.text(box)))

    def close_main(self):
        # As a window manager closes a window: WM_DELETE_WINDOW, not a destroyed window.
        subprocess.run(["wmctrl", "-c", "Ведорис"], env=self.desktop.env)

    def wait_exit(self, timeout=15):
        try:
            return self.process.wait(timeout)
        except subprocess.TimeoutExpired:
            self.process.kill()
            raise AssertionError("the program did not end")

    def quit(self):
        try:
            self.listener.deregister("object:state-changed:showing")
        except Exception:
            pass
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait(5)
        # An office the program started and could not end (the program was killed here) goes too.
        mark = b"TRAPEZAR_TEST_MARK=" + self.home.encode() + b"\0"
        for pid in os.listdir("/proc"):
            if not pid.isdigit():
                continue
            try:
                with open("/proc/%s/environ" % pid, "rb") as f:
                    if mark in f.read():
                        os.kill(int(pid), 9)
            except OSError:
                pass
        shutil.rmtree(self.home, ignore_errors=True)


class UserTest(unittest.TestCase):
    """A desktop and the program for every case."""

    app_args = {}

    def setUp(self):
        self.desktop = Desktop()
        self.addCleanup(self.desktop.close)

    def start(self, **kw):
        app = App(self.desktop, **kw)
        self.addCleanup(app.quit)
        app.root()
        return app

    def wait_until(self, condition, timeout=15, what=None):
        return wait_until(condition, timeout, what)

    def season_notice(self, app, *products):
        """In a month for which the demo's product base keeps no value of a seasonal product
        (the demo leaves July empty for cabbage), costing a dish says so first, a box a
        product: read and closed here. Any other month shows none."""
        for product in products:
            if not _month_empty(product, app.bases):
                continue
            box = app.find(("alert", "dialog"), "Трапезар")
            texts = "\n".join(app.text(n) or n.name for n in app.find_all("label", under=box))
            self.assertIn("Для продукта: %s" % product, texts)
            self.assertIn("Имеется нулевое значение выхода", texts)
            app.key("Return")
            wait_until(lambda: not any("Имеется нулевое значение выхода" in (app.text(n) or n.name)
                                       for b in app.find_all(("alert", "dialog"), "Трапезар")
                                       for n in app.find_all("label", under=b)), 10, "the box stays")


def _month_empty(name, bases):
    """Whether a seasonal product has no value for the program's month."""
    import sqlite3
    base = sqlite3.connect(os.path.join(bases, "DB", "db011.sqlite"))
    try:
        seasonal, kept = base.execute('SELECT "l72", "Потери%d" FROM "dt010" WHERE "Имя2" = ? OR "Имя" = ?' % clock_month(),
                                      (name, name)).fetchone()
    finally:
        base.close()
    return seasonal == 1 and not kept
