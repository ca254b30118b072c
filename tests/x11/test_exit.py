"""Starting and ending the program as a user does."""
import os
import subprocess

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
