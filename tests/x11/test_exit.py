"""Starting and ending the program as a user does."""
import os
import signal
import sqlite3
import subprocess
import time

from harness import App, UserTest, TOOLS


class ExitTest(UserTest):
    def test_closing_the_main_window_ends_the_program_cleanly(self):
        app = self.start()
        app.find("frame", "Ведорис")
        lock = os.path.join(app.settings, "Трапезар", "trapezar.lock")
        self.assertTrue(os.path.exists(lock))
        app.close_main()
        self.assertEqual(app.wait_exit(), 0, app.process.stderr.read().decode())
        self.assertFalse(os.path.exists(lock), "the second-copy lock stays behind")

    def test_the_systems_end_closes_it_as_closing_does_without_waiting_for_answers(self):
        # The session ends (logout, shutdown) while a delivery note is half typed: the program
        # ends within a moment, asks nobody, stores nothing unasked, and lets go of its lock.
        app = self.start()
        app.find("frame", "Ведорис")
        app.key("F4")
        window = app.find("frame", "Поставка")
        table = app.find("table", under=window)
        app.type("картоф", delay=120)
        self.wait_until(lambda: any(i.name.startswith("Картофель") for i in app.find_all("list item")), 5)
        app.key("Down", "Return")
        self.wait_until(lambda: any(c.name.startswith("Картофель") for c in app.find_all("table cell", under=table, showing=False)), 5)
        lock = os.path.join(app.settings, "Трапезар", "trapezar.lock")
        self.assertTrue(os.path.exists(lock))
        costing = os.path.join(app.bases, "DB", "db101.sqlite")
        notes = sqlite3.connect(costing).execute("SELECT count(*) FROM dt104").fetchone()[0]
        began = time.monotonic()
        app.process.send_signal(signal.SIGTERM)
        rc = app.wait_exit(timeout=10)
        took = time.monotonic() - began
        said = app.process.stderr.read().decode()
        self.assertEqual(rc, 0, said)
        self.assertLess(took, 2.5, said)
        self.assertFalse(os.path.exists(lock), "the second-copy lock stays behind")
        # The question the window would have asked is answered No and written down.
        self.assertIn("Записать поставку? — «Нет» (программа завершается)", said)
        self.assertEqual(sqlite3.connect(costing).execute("SELECT count(*) FROM dt104").fetchone()[0], notes)
        # The bases are whole and the next start is not taken for a second copy.
        self.assertEqual(sqlite3.connect(costing).execute("PRAGMA integrity_check").fetchone()[0], "ok")
        again = self.start(bases=app.bases, settings=app.settings)
        again.find("frame", "Ведорис")

    def test_the_window_menu_the_status_bar_and_ctrl_q(self):
        app = self.start()
        app.find("frame", "Ведорис")
        # The bases folder in the status bar.
        self.assertTrue(app.find_all("label", "Базы: " + app.bases))
        app.key("F2")
        app.find("frame", "Продукты")
        app.key("F5")
        app.find("frame", "Меню")
        # "Окно" lists both, the active one ticked; choosing the other brings it forward.
        app.click(app.find("menu item", "Окно", under=app.find("menu bar")))
        items = [n.name for n in app.find_all("menu item")]
        for wanted in ("Каскадом", "Мозаикой", "1 Продукты", "2 Меню"):
            self.assertIn(wanted, items)
        app.click(app.find("menu item", "1 Продукты"))
        app.pump(0.5)
        app.key("Escape")
        # Ctrl+Q ends the program as closing its window does.
        app.key("ctrl+q")
        self.assertEqual(app.wait_exit(), 0)

    def test_a_damaged_base_ends_start_up_with_one_message_even_without_a_screen(self):
        app = App(self.desktop)
        app.quit()  # only its bases are wanted
        os.makedirs(app.home, exist_ok=True)
        bases = app.make_demo_bases()
        costing = os.path.join(bases, "DB", "db101.sqlite")
        with open(costing, "r+b") as f:
            f.truncate(4096 * 2)
        env = dict(os.environ, QT_QPA_PLATFORM="offscreen", XDG_CONFIG_HOME=os.path.join(app.home, "config"))
        run = subprocess.run([os.path.join(TOOLS, "trapezar"), "/DIR:" + bases], env=env, capture_output=True, text=True, timeout=30)
        self.assertEqual(run.returncode, 1)
        self.assertIn(costing, run.stderr)
        self.assertEqual(os.path.getsize(costing), 4096 * 2)

    def test_the_office_started_ahead_is_gone_with_the_program_when_it_showed_nothing(self):
        """The office starts while the window shows, so that the first document does not wait
        for it; a program that made no document leaves no office behind."""
        app = self.start(env={"TRAPEZAR_NO_WARM_OFFICE": None})
        app.find("frame", "Ведорис")

        def offices():
            found = []
            for pid in os.listdir("/proc"):
                if not pid.isdigit():
                    continue
                try:
                    with open("/proc/%s/environ" % pid, "rb") as f:
                        environ = f.read()
                    with open("/proc/%s/comm" % pid) as f:
                        comm = f.read().strip()
                except OSError:
                    continue
                if b"TRAPEZAR_TEST_MARK=" + app.home.encode() in environ and comm.startswith("soffice"):
                    found.append(int(pid))
            return found

        self.wait_until(offices, timeout=60, what=lambda: "no office was started ahead")
        app.key("ctrl+q")
        self.assertEqual(app.wait_exit(), 0)
        self.wait_until(lambda: not offices(), timeout=20, what=lambda: "the office outlives the program: %s" % offices())
