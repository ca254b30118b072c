"""Two workstations on one PostgreSQL server, as a kitchen works once its bases are moved there."""
import os
import shutil
import subprocess
import tempfile
import time

from harness import DEMO, TOOLS, UserTest

HERE = os.path.dirname(os.path.abspath(__file__))
PG_SERVER = os.path.join(HERE, "..", "support", "pg_server.sh")
BOX = ("alert", "dialog")


class ServerTest(UserTest):
    def setUp(self):
        super().setUp()
        self.work = tempfile.mkdtemp(prefix="trapezar-server-")
        self.addCleanup(shutil.rmtree, self.work, True)
        self.socket = os.path.join(self.work, "pg")
        subprocess.run(["sh", PG_SERVER, "start", self.socket], check=True, stdout=subprocess.DEVNULL)
        self.addCleanup(subprocess.run, ["sh", PG_SERVER, "stop", self.socket])
        with open(os.path.join(self.socket, "port")) as f:
            self.port = f.read().strip()
        self.sql("CREATE DATABASE kitchen TEMPLATE template0 ENCODING 'UTF8'", database="postgres")
        # The demo bases made as files, then moved onto the server with the command a kitchen runs.
        files = os.path.join(self.work, "files")
        subprocess.run([os.path.join(TOOLS, "trapezar-mkdemo"), DEMO, files, "--code-offset", "100"], check=True,
                       stdout=subprocess.DEVNULL)
        moved = subprocess.run([os.path.join(TOOLS, "trapezar-import"), "--to-server", "--host", self.socket, "--port", self.port, "--user", "postgres",
                                "--database", "kitchen"] + [os.path.join(files, "DB", f) for f in ("db101.sqlite", "db011.sqlite",
                                                                                                    "bl_base.sqlite")],
                               capture_output=True, text=True)
        self.assertEqual(moved.returncode, 0, moved.stderr)
        # Each workstation: its own settings naming the server, and no bases of its own.
        self.empty = os.path.join(self.work, "no-bases")
        os.makedirs(self.empty)

    def sql(self, statement, database="kitchen", user="postgres"):
        done = subprocess.run(["psql", "-h", self.socket, "-p", self.port, "-U", user, "-d", database, "-qAtX", "-v", "ON_ERROR_STOP=1", "-c", statement],
                              capture_output=True, text=True)
        self.assertEqual(done.returncode, 0, done.stderr)
        return done.stdout.strip()

    def workstation(self, user="postgres"):
        settings = tempfile.mkdtemp(prefix="settings-", dir=self.work)
        os.makedirs(os.path.join(settings, "Трапезар"))
        with open(os.path.join(settings, "Трапезар", "settings.ini"), "w", encoding="utf-8") as f:
            # Over TCP with TLS, as a kitchen's workstation reaches its server.
            f.write("[Server]\nHost=127.0.0.1\nPort=%s\nSslMode=require\nDatabase=kitchen\nUser=%s\n" % (self.port, user))
        return self.start(bases=self.empty, settings=settings)

    def product_names(self, app, products):
        return [app.text(t) for t in app.find_all("text", under=products) if app.text(t)]

    def test_a_change_made_on_another_workstation_shows_when_the_product_is_shown_again(self):
        app = self.workstation()
        app.find("frame", "Ведорис")
        app.key("F2")
        products = app.find("frame", "Продукты")
        first = self.product_names(app, products)
        self.assertTrue(first)
        # The product shown is the first of the server's; the next one is renamed elsewhere.
        code = self.sql('SELECT "Код" FROM db011.dt010 ORDER BY "_rowid_" OFFSET 1 LIMIT 1')
        self.sql('UPDATE db011.dt010 SET "Имя2" = \'Свёкла «с сервера»\' WHERE "Код" = %s' % code)
        app.click(app.find("push button", ">", under=products))
        self.wait_until(lambda: "Свёкла «с сервера»" in self.product_names(app, products), 15, "not shown in time")
        # And back: the first as it was.
        app.click(app.find("push button", "<", under=products))
        self.wait_until(lambda: self.product_names(app, products) == first, 15, "not shown in time")

    def test_the_product_shown_changed_on_another_workstation_shows_without_asking(self):
        app = self.workstation()
        app.find("frame", "Ведорис")
        app.key("F2")
        products = app.find("frame", "Продукты")
        self.assertTrue(self.product_names(app, products))
        code = self.sql('SELECT "Код" FROM db011.dt010 ORDER BY "_rowid_" LIMIT 1')
        self.sql('UPDATE db011.dt010 SET "Имя2" = \'Картофель «с сервера»\' WHERE "Код" = %s' % code)
        began = time.time()
        self.wait_until(lambda: "Картофель «с сервера»" in self.product_names(app, products), 5, "not shown in time")
        self.assertLess(time.time() - began, 2.0)

    def test_a_role_that_may_only_read_is_told_once_at_start_and_nothing_is_written(self):
        self.sql("CREATE ROLE cook LOGIN")
        for schema in ("db101", "db011", "bl_base"):
            self.sql("GRANT USAGE ON SCHEMA %s TO cook; GRANT SELECT ON ALL TABLES IN SCHEMA %s TO cook" % (schema, schema))
        before = self.sql("SELECT count(*) FROM db101.\"Реестр_Калькуляций\"")
        app = self.workstation(user="cook")
        box = app.find(BOX, "Трапезар")
        texts = [app.text(n) or n.name for n in app.find_all("label", under=box)]
        said = [t for t in texts if "только для чтения" in t]
        self.assertTrue(said, texts)
        self.assertIn("«cook»", said[0])
        self.assertIn("db101", said[0])
        app.key("Return")
        self.assertEqual(app.wait_exit(), 1)
        self.assertEqual(self.sql("SELECT count(*) FROM db101.\"Реестр_Калькуляций\""), before)
