"""The program installed to a prefix and started as the desktop menu starts it: no bases
folder given, a user who has never run it."""
import configparser
import os
import shutil
import sqlite3
import subprocess
import tempfile

from harness import UserTest, TOOLS


class InstallTest(UserTest):
    def setUp(self):
        super().setUp()
        self.prefix = tempfile.mkdtemp(prefix="trapezar-prefix-")
        self.addCleanup(shutil.rmtree, self.prefix, True)
        build = os.path.dirname(os.path.abspath(TOOLS))
        subprocess.run(["cmake", "--install", build, "--prefix", self.prefix], check=True, stdout=subprocess.DEVNULL)

    def test_installed_it_starts_from_its_desktop_entry_on_demo_bases_made_where_the_user_keeps_data(self):
        entry = configparser.ConfigParser(interpolation=None)
        entry.optionxform = str
        entry.read(os.path.join(self.prefix, "share", "applications", "org.trapezar.Trapezar.desktop"), encoding="utf-8")
        desktop = entry["Desktop Entry"]
        self.assertEqual(desktop["Name"], "Трапезар")
        self.assertTrue(os.path.exists(os.path.join(self.prefix, "share", "icons", "hicolor", "scalable", "apps",
                                                    desktop["Icon"] + ".svg")))
        if shutil.which("desktop-file-validate"):
            subprocess.run(["desktop-file-validate", os.path.join(self.prefix, "share", "applications", "org.trapezar.Trapezar.desktop")],
                           check=True)
        program = os.path.join(self.prefix, "bin", desktop["Exec"].split()[0])
        self.assertTrue(os.access(program, os.X_OK))

        app = self.start(program=program)
        app.find("frame", "Ведорис")
        bases = os.path.join(app.home, "data", "Трапезар", "TP_Bases")
        self.assertTrue(app.find_all("label", "Базы: " + bases))
        for f in ("db101.sqlite", "db011.sqlite", "bl_base.sqlite"):
            self.assertTrue(os.path.exists(os.path.join(bases, "DB", f)), f)
        for t in ("calc.xlt", "menucalc.xlt"):
            self.assertTrue(os.path.exists(os.path.join(bases, "Шаблоны", t)), t)
        # The demo is a working base: the menu window lists its dish bases.
        app.key("F5")
        menu = app.find("frame", "Меню")
        app.find("table cell", "Сборник рецептур блюд", under=menu)
        app.close_main()
        self.assertEqual(app.wait_exit(), 0)

        # The installed command line finds the same settings, bases and documents module.
        cli_env = dict(os.environ, XDG_CONFIG_HOME=app.settings, XDG_DATA_HOME=os.path.join(app.home, "data"))
        cli_env.pop("DISPLAY", None)
        cli = os.path.join(self.prefix, "bin", "trapezar-cli")
        listed = subprocess.run([cli, "menus", "--from", "15.01.2024"], env=cli_env, capture_output=True, text=True)
        self.assertEqual(listed.returncode, 0, listed.stderr)
        self.assertTrue(listed.stdout.startswith("15.01.2024\tСтоловая №1\t"), listed.stdout)
        pdf = os.path.join(self.prefix, "cards.pdf")
        made = subprocess.run([cli, "cards", "--date", "15.01.2024", "--point", "1", "--pdf", pdf], env=cli_env, capture_output=True,
                              text=True)
        self.assertEqual(made.returncode, 0, made.stderr)
        self.assertTrue(os.path.getsize(pdf) > 0)

        # A second start leaves the user's bases as they are.
        products = os.path.join(bases, "DB", "db011.sqlite")
        with sqlite3.connect(products) as db:
            db.execute('UPDATE dt010 SET "Имя2" = ? WHERE "Код" = (SELECT min("Код") FROM dt010)', ("Своё имя",))
        again = self.start(program=program, settings=app.settings, env={"XDG_DATA_HOME": os.path.join(app.home, "data")})
        again.find("frame", "Ведорис")
        self.assertTrue(again.find_all("label", "Базы: " + bases))
        again.close_main()
        self.assertEqual(again.wait_exit(), 0)
        with sqlite3.connect(products) as db:
            self.assertEqual(db.execute('SELECT count(*) FROM dt010 WHERE "Имя2" = ?', ("Своё имя",)).fetchone()[0], 1)
