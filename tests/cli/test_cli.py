"""trapezar-cli as an administrator scripts it: on the demo bases (files and a server), with
no display and no terminal, its output read back and its exit codes on each failure."""
import csv
import hashlib
import json
import os
import shutil
import sqlite3
import subprocess
import tempfile
import threading
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
TOOLS = os.environ.get("TRAPEZAR_TOOLS", os.path.join(HERE, "..", "..", "build", "bin"))
DEMO = os.path.join(HERE, "..", "..", "data", "demo", "contents.json")
TEMPLATES = os.path.join(HERE, "..", "..", "scripts", "make-templates.sh")
PG_SERVER = os.path.join(HERE, "..", "support", "pg_server.sh")
CUPS = os.path.join(HERE, "..", "support", "cups_server.sh")
READ_XLSX = os.path.join(HERE, "..", "support", "read_xlsx.py")
DAY = "15.01.2024"  # the demo's saved menu


def make_demo(folder):
    subprocess.run([os.path.join(TOOLS, "trapezar-mkdemo"), DEMO, folder, "--code-offset", "100"], check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    subprocess.run(["sh", TEMPLATES, os.path.join(folder, "Шаблоны")], check=True, stdout=subprocess.DEVNULL)


def ini_key(name):
    """A key as the settings file keeps it: letters outside ASCII escaped."""
    return "".join("%%U%04X" % ord(c) if ord(c) > 127 else "%20" if c == " " else c for c in name)


def sha(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


class CliCase(unittest.TestCase):
    """A user with settings of their own and the demo bases in a folder of the case's."""

    def setUp(self):
        self.home = tempfile.mkdtemp(prefix="trapezar-cli-")
        self.addCleanup(shutil.rmtree, self.home, True)
        self.bases = os.path.join(self.home, "TP_Bases")
        make_demo(self.bases)
        self.config = os.path.join(self.home, "config")
        os.makedirs(os.path.join(self.config, "Трапезар"))
        self.settings("")
        self.env = dict(os.environ)
        # No display and no terminal, as under cron.
        for name in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"):
            self.env.pop(name, None)
        locale = os.environ.get("LC_ALL") or os.environ.get("LANG") or "C"
        self.env.update(XDG_CONFIG_HOME=self.config, XDG_DATA_HOME=os.path.join(self.home, "data"), HOME=self.home,
                        LANG=locale, LC_ALL=locale,
                        # an office of its own each run (a kept one would outlive the case); its own case below
                        TRAPEZAR_OFFICE_KEEP="0")

    def settings(self, text):
        with open(os.path.join(self.config, "Трапезар", "settings.ini"), "w", encoding="utf-8") as f:
            f.write(text)

    def cli(self, *args, env=None, bases=True, timeout=180):
        command = [os.path.join(TOOLS, "trapezar-cli")] + (["--dir", self.bases] if bases else []) + list(args)
        run_env = dict(self.env)
        run_env.update(env or {})
        # The suite's fake clock, when it runs under one, for the program alone.
        clock = os.environ.get("TRAPEZAR_TEST_CLOCK", "")
        if clock and "FAKETIME" not in run_env:
            run_env.update(LD_PRELOAD="/usr/lib/x86_64-linux-gnu/faketime/libfaketimeMT.so.1", FAKETIME="@" + clock,
                           FAKETIME_DONT_FAKE_MONOTONIC="1")
        return subprocess.run(command, env=run_env, stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=timeout)

    def db(self, name="db101.sqlite"):
        return os.path.join(self.bases, "DB", name)

    def query(self, sql, name="db101.sqlite", params=()):
        with sqlite3.connect(self.db(name)) as d:
            return d.execute(sql, params).fetchall()

    def saved_dishes(self, variant=None):
        """The dishes of the demo's saved day in the order they were saved."""
        where = "" if variant is None else " AND NameMenu = '%s'" % variant
        rows = self.query("SELECT NameMenu, NameBl, min(ID) FROM Menu WHERE Date = '%s'%s GROUP BY NameMenu, NameBl ORDER BY min(ID)"
                          % (DAY, where))
        return [r[1] for r in rows]


class MenusAndArgumentsTest(CliCase):
    def test_the_saved_menus_are_listed_as_text_and_as_json_and_an_empty_range_says_so(self):
        r = self.cli("menus", "--from", "01.01.2024", "--to", "2024-01-31")
        self.assertEqual(r.returncode, 0, r.stderr)
        lines = r.stdout.strip().split("\n")
        variants = [v for (v,) in self.query("SELECT NameMenu FROM Menu GROUP BY NameMenu ORDER BY min(ID)")]
        self.assertEqual([l.split("\t")[:3] for l in lines], [[DAY, "Столовая №1", v] for v in variants])
        listed = json.loads(self.cli("menus", "--from", "15.01.2024", "--json").stdout)
        self.assertEqual([m["variant"] for m in listed], variants)
        for m in listed:
            self.assertEqual(m["date"], "2024-01-15")
            self.assertEqual(m["point"], {"id": 1, "name": "Столовая №1"})
            self.assertEqual(m["dishes"], len(self.saved_dishes(m["variant"])))
            self.assertGreater(m["total"], 0)
            # The text shows the same total with a decimal comma.
            self.assertIn("итого: " + ("%.2f" % m["total"]).replace(".", ","), r.stdout)

        for args in (("--from", "01.02.2024", "--to", "28.02.2024"), ("--from", DAY, "--point", "Буфет")):
            r = self.cli("menus", *args)
            self.assertEqual(r.returncode, 1, r.stderr)
            self.assertEqual(r.stdout.strip(), "")
            self.assertIn("Нет сохранённых меню", r.stderr)

    def test_bad_arguments_end_with_2_and_say_what_is_wrong_in_russian(self):
        cases = [
            (("frobnicate",), "неизвестная команда: frobnicate"),
            (("menus", "--frm", DAY), "у команды menus нет параметра --frm"),
            (("menus", "--from", "32.01.2024"), "не дата: --from 32.01.2024"),
            (("menus", "--from", DAY, "--point", "Ресторан"), "нет точки реализации «Ресторан»"),
            (("cards", "--date", DAY, "--point", "1"), "нужен один из параметров --pdf"),
            (("cards", "--date", DAY, "--point", "1", "--variant", "Ужин", "--pdf", "x.pdf"), "нет варианта «Ужин»"),
            (("cost", "--dish", "Борщ", "--code", "110", "--base", "bl_001", "--point", "1"), "нужен один из параметров --dish"),
            (("cost", "--dish", "Уха", "--base", "Сборник рецептур блюд", "--point", "1"), "нет блюда «Уха»"),
            (("cost", "--dish", "Борщ", "--base", "Сборник", "--point", "1"), "нет базы рецептур «Сборник»"),
            (("cost", "--dish", "Борщ", "--base", "bl_001", "--point", "1", "--output", "сто"), "--output должен быть числом"),
            (("cost", "--dish", "Борщ", "--base", "Сборник рецептур блюд", "--point", "1", "--output", "1000000000000"),
             "выход больше 1000000 г — такого не бывает"),
            (("school", "--date", DAY, "--point", "1", "--out", "/nonexistent/food"), "нет папки /nonexistent/food"),
            (("import-recipes",), "нужен файл"),
            (("import-compositions", "/nonexistent.csv"), "нет файла /nonexistent.csv"),
        ]
        for args, said in cases:
            with self.subTest(args=args):
                r = self.cli(*args)
                self.assertEqual(r.returncode, 2, r.stderr)
                self.assertIn(said, r.stderr)
                self.assertEqual(r.stdout, "")
        help_ = self.cli("--help", bases=False)
        self.assertEqual(help_.returncode, 0)
        self.assertIn("Коды завершения", help_.stdout)
        for command in ("menus", "cost", "school", "cards", "op1", "listing", "import-compositions", "import-recipes"):
            self.assertIn(command, help_.stdout)

    def test_a_base_that_cannot_be_opened_ends_with_3_and_the_check_says_why(self):
        with open(self.db(), "r+b") as f:
            f.truncate(4096 * 3)
        before = sha(self.db())
        r = self.cli("menus", "--from", DAY)
        self.assertEqual(r.returncode, 3, r.stderr)
        self.assertIn(self.db(), r.stderr)
        self.assertIn("повреждена", r.stderr)
        self.assertEqual(sha(self.db()), before)  # nothing written to a damaged base
        r = self.cli("menus", "--from", DAY, env={}, bases=False)  # the settings' folder: a user's own, with no bases
        self.assertEqual(r.returncode, 3, r.stderr)
        self.assertIn("Нет полного комплекта баз", r.stderr)


class CostTest(CliCase):
    def costed(self, *extra):
        r = self.cli("cost", "--dish", "борщ", "--base", "Сборник рецептур блюд", "--point", "Столовая №1", "--date", DAY, "--json", *extra)
        self.assertEqual(r.returncode, 0, r.stderr)
        return json.loads(r.stdout)

    def test_a_dry_run_leaves_the_register_byte_identical_and_a_costing_is_numbered(self):
        self.cli("menus", "--from", DAY)  # the bases brought up to date once, as any start does
        before = {f: sha(self.db(f)) for f in ("db101.sqlite", "db011.sqlite", "bl_base.sqlite")}
        dry = self.costed("--dry-run")
        self.assertIsNone(dry["register"])
        self.assertEqual({f: sha(self.db(f)) for f in before}, before)

        rows = self.query('SELECT count(*) FROM "Реестр_Калькуляций"')[0][0]
        first = self.costed()
        again = self.costed()
        self.assertEqual(self.query('SELECT count(*) FROM "Реестр_Калькуляций"')[0][0], rows + 2)
        # The numbers printed are the register's own rows.
        for c in (first, again):
            row = self.query('SELECT "Код_Карты", "Код_Калькуляции" FROM "Реестр_Калькуляций" WHERE "Код" = %d' % c["register"]["row"])
            self.assertEqual(row, [(c["register"]["card"], c["register"]["costing"])])
        self.assertEqual(again["register"]["card"], first["register"]["card"])
        self.assertEqual(again["register"]["costing"], first["register"]["costing"] + 1)
        # The same costing as the dry run, line by line.
        self.assertEqual([l["cost"] for l in first["lines"]], [l["cost"] for l in dry["lines"]])

        self.assertEqual(first["dish"], "Борщ")
        self.assertAlmostEqual(first["cost"], round(sum(l["cost"] for l in first["lines"]), 2), places=2)
        self.assertGreater(first["unpriced"], 0)  # the demo's sour cream has two suppliers and no choice
        half = self.costed("--dry-run", "--output", "130")
        for whole, part in zip(first["lines"], half["lines"]):
            self.assertAlmostEqual(part["net_kg"], whole["net_kg"] * 130 / float(first["output"].replace(",", ".")), places=9)

        by_code = self.cli("cost", "--code", dry["code"], "--base", "bl_001", "--point", "1", "--date", DAY, "--json", "--dry-run")
        self.assertEqual(json.loads(by_code.stdout)["dish"], "Борщ")

    def test_it_waits_for_a_workstation_holding_the_write_lock_and_then_costs(self):
        self.cli("menus", "--from", DAY)
        held = threading.Event()

        def workstation():
            d = sqlite3.connect(self.db(), isolation_level=None)
            d.execute("BEGIN IMMEDIATE")
            held.set()
            time.sleep(2)
            d.execute("COMMIT")
            d.close()

        t = threading.Thread(target=workstation)
        t.start()
        held.wait()
        started = time.time()
        r = self.cli("cost", "--dish", "Борщ", "--base", "bl_001", "--point", "1", "--date", DAY)
        t.join()
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertGreater(time.time() - started, 1.5)
        self.assertIn("Карточка №", r.stdout)


class DocumentsTest(CliCase):
    def text_of(self, pdf):
        return subprocess.run(["pdftotext", "-layout", pdf, "-"], capture_output=True, text=True, check=True).stdout

    def test_the_school_file_is_made_in_the_template_cells_and_questions_left_open_stop_it(self):
        food = os.path.join(self.home, "food")
        os.makedirs(food)
        # Without answers nothing waits: the first open question ends it with 4 and no file.
        r = self.cli("school", "--date", DAY, "--point", "1", "--out", food)
        self.assertEqual(r.returncode, 4, r.stderr)
        self.assertIn("нет ответа", r.stderr)
        self.assertEqual(os.listdir(food), [])

        # With --yes a variant no name or setting places is left out and said, and no guess is kept.
        r = self.cli("--yes", "school", "--date", DAY, "--point", "1", "--out", food)
        self.assertEqual(r.returncode, 4, r.stderr)
        self.assertIn("ни один вариант меню не отнесён к приёму пищи", r.stderr)
        kept = os.path.join(self.config, "Трапезар", "settings.ini")
        if os.path.exists(kept):
            with open(kept, encoding="utf-8") as f:
                self.assertNotIn(ini_key("Прием_пищи_"), f.read())

        # The meals kept by the variants' names: lunch saved first, breakfast after it.
        self.settings("[Documents]\n%s=Обед\n%s=Завтрак\n[User]\nName_Org=Школа №5\nPodrazdelenie=Корпус 2\n"
                      % (ini_key("Прием_пищи_Основное меню"), ini_key("Прием_пищи_Диетическое меню")))
        r = self.cli("--yes", "school", "--date", DAY, "--point", "1", "--out", food)
        self.assertEqual(r.returncode, 0, r.stderr)
        path = os.path.join(food, "2024-01-15-sm.xlsx")
        self.assertEqual(r.stdout.strip(), path)
        cells = json.loads(subprocess.run(["/usr/bin/python3", READ_XLSX, path], capture_output=True, text=True, check=True).stdout)
        self.assertEqual(cells["A1"]["value"], "Школа")
        self.assertEqual(cells["E1"]["value"], "Отд./корп")
        self.assertEqual(cells["I1"]["value"], "День")
        self.assertTrue(str(cells["J1"]["value"]).startswith("2024-01-15"))
        # Breakfast in rows 4-10, the second breakfast's block empty in 11-13, lunch from 14.
        self.assertEqual([cells.get("A%d" % r, {}).get("value") for r in (4, 11, 14)], ["Завтрак", "Завтрак 2", "Обед"])
        breakfast = [cells["D%d" % r]["value"] for r in range(4, 11) if "D%d" % r in cells]
        lunch = [cells["D%d" % r]["value"] for r in range(14, 40) if "D%d" % r in cells]
        self.assertEqual([cells.get("D%d" % r) for r in range(11, 14)], [None] * 3)
        saved = self.saved_dishes()
        self.assertEqual(sorted(breakfast + lunch), sorted(saved))
        self.assertEqual(len(breakfast), 2)
        # Prices on the closing rows only: 10 ends the breakfast, none on 13, the lunch's last.
        priced = sorted(r for r in range(4, 40) if "F%d" % r in cells)
        self.assertEqual(priced[0], 10)
        self.assertEqual(len(priced), 2)
        for r in range(4, 40):
            if "D%d" % r in cells:
                self.assertNotIn("F%d" % r, cells)
                self.assertIsInstance(cells["E%d" % r]["value"], (int, float))

    def test_the_school_file_is_published_where_the_preferences_say_and_read_back(self):
        food, share = os.path.join(self.home, "food"), os.path.join(self.home, "share")
        os.makedirs(food)
        meals = "[Documents]\n%s=Обед\n%s=Завтрак\n" % (ini_key("Прием_пищи_Основное меню"), ini_key("Прием_пищи_Диетическое меню"))
        self.settings(meals)
        r = self.cli("--yes", "school", "--date", DAY, "--point", "1", "--out", food, "--publish")
        self.assertEqual(r.returncode, 2, r.stderr)
        self.assertIn("--publish: в настройках не задано, куда публиковать", r.stderr)
        self.settings(meals + "SchoolPublish=%s\n" % share)
        r = self.cli("--yes", "school", "--date", DAY, "--point", "1", "--out", food, "--publish")
        self.assertEqual(r.returncode, 4, r.stderr)  # the share is not mounted: the file is made, not published
        self.assertIn("Меню не опубликовано: нет папки " + share, r.stderr)
        self.assertTrue(os.path.exists(os.path.join(food, "2024-01-15-sm.xlsx")))
        os.makedirs(share)
        r = self.cli("--yes", "school", "--date", DAY, "--point", "1", "--out", food, "--publish")
        self.assertEqual(r.returncode, 0, r.stderr)
        made, published = r.stdout.split()
        self.assertEqual(published, os.path.join(share, "2024-01-15-sm.xlsx"))
        self.assertEqual(sha(made), sha(published))
        self.assertIn("проверено чтением с сайта", r.stderr)

    def test_the_next_school_days_file_is_made_the_day_before_and_fridays_for_monday(self):
        food = os.path.join(self.home, "food")
        os.makedirs(food)
        self.settings("[Documents]\n%s=Обед\n%s=Завтрак\n" % (ini_key("Прием_пищи_Основное меню"), ini_key("Прием_пищи_Диетическое меню")))
        # Friday 12.01.2024 and Saturday at 15:00 make Monday's file; Sunday too; Thursday's would be Friday's.
        for now, day in (("2024-01-12 15:00:00", "2024-01-15"), ("2024-01-13 15:00:00", "2024-01-15"), ("2024-01-14 15:00:00", "2024-01-15"),
                         ("2024-01-11 15:00:00", "2024-01-12")):
            clock = {"LD_PRELOAD": "/usr/lib/x86_64-linux-gnu/faketime/libfaketimeMT.so.1", "FAKETIME": "@" + now,
                     "FAKETIME_DONT_FAKE_MONOTONIC": "1"}
            r = self.cli("--yes", "school", "--date", "next-school-day", "--point", "1", "--out", food, env=clock)
            if day == "2024-01-15":
                self.assertEqual(r.returncode, 0, r.stderr)
                self.assertEqual(r.stdout.strip(), os.path.join(food, day + "-sm.xlsx"))
            else:
                self.assertEqual(r.returncode, 1, r.stderr)  # no menu saved for Friday the 12th
                self.assertIn("12.01.2024", r.stderr)

    def test_cards_op1_and_the_listing_go_to_pdf_and_xlsx_and_failures_end_with_4(self):
        out = os.path.join(self.home, "out")
        os.makedirs(out)
        r = self.cli("cards", "--date", DAY, "--point", "1", "--pdf", os.path.join(out, "cards.pdf"))
        self.assertEqual(r.returncode, 0, r.stderr)
        text = self.text_of(os.path.join(out, "cards.pdf"))
        for dish in self.saved_dishes():
            self.assertIn(dish, text)

        variants = [v for (v,) in self.query("SELECT NameMenu FROM Menu GROUP BY NameMenu ORDER BY min(ID)")]
        r = self.cli("op1", "--date", DAY, "--point", "1", "--variant", "2", "--xlsx", os.path.join(out, "op1"))
        self.assertEqual(r.returncode, 0, r.stderr)
        book = json.loads(subprocess.run(["/usr/bin/python3", READ_XLSX, os.path.join(out, "op1.xlsx"), "--all"], capture_output=True,
                                         text=True, check=True).stdout)
        self.assertEqual(len(book["sheets"]), len(self.saved_dishes(variants[1])))
        first = " ".join(str(c["value"]) for c in book["cells"][book["sheets"][0]].values())
        self.assertIn("ОП-1", first)

        r = self.cli("listing", "--date", DAY, "--point", "1", "--pdf", os.path.join(out, "menu.pdf"))
        self.assertEqual(r.returncode, 0, r.stderr)
        text = self.text_of(os.path.join(out, "menu.pdf"))
        for v in variants:
            self.assertIn(v, text)

        # A day without a menu: nothing to do; no office: no document.
        r = self.cli("cards", "--date", "16.01.2024", "--point", "1", "--pdf", os.path.join(out, "none.pdf"))
        self.assertEqual(r.returncode, 1, r.stderr)
        self.assertIn("Нет сохранённого меню на 16.01.2024", r.stderr)
        r = self.cli("listing", "--date", DAY, "--point", "1", "--pdf", os.path.join(out, "no-office.pdf"),
                     env={"TRAPEZAR_SOFFICE": os.path.join(self.home, "no-soffice")})
        self.assertEqual(r.returncode, 4, r.stderr)
        self.assertIn("Не удалось запустить LibreOffice Calc", r.stderr)
        self.assertFalse(os.path.exists(os.path.join(out, "no-office.pdf")))
        self.assertFalse(os.path.exists(os.path.join(out, "none.pdf")))

    def test_printing_goes_to_the_printer_named_and_a_refusing_one_ends_with_4(self):
        spool = tempfile.mkdtemp(prefix="trapezar-cups-", dir="/tmp")
        self.addCleanup(shutil.rmtree, spool, True)
        subprocess.run(["sh", CUPS, "start", spool], check=True, stdout=subprocess.DEVNULL)
        self.addCleanup(subprocess.run, ["sh", CUPS, "stop", spool])
        cups = {"CUPS_SERVER": os.path.join(spool, "cups.sock")}
        r = self.cli("listing", "--date", DAY, "--point", "1", "--print", "Keep", env=cups)
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertIn("Напечатано на Keep", r.stdout)
        printed = os.path.join(spool, "printed")
        jobs = [f for f in os.listdir(printed) if f.endswith(".pdf")]
        self.assertEqual(len(jobs), 1)  # the command ends once the printer has the job
        text = self.text_of(os.path.join(printed, jobs[0]))
        for (v,) in self.query("SELECT NameMenu FROM Menu GROUP BY NameMenu"):
            self.assertIn(v, text)
        for name in ("Broken", "NoSuchPrinter"):
            with self.subTest(printer=name):
                r = self.cli("listing", "--date", DAY, "--point", "1", "--print", name, env=cups)
                self.assertEqual(r.returncode, 4, r.stderr)
                self.assertIn("Не напечатано", r.stderr)


class ImportTest(CliCase):
    def write_csv(self, name, rows):
        path = os.path.join(self.home, name)
        with open(path, "w", encoding="utf-8", newline="") as f:
            csv.writer(f, delimiter=";").writerows(rows)
        return path

    def test_compositions_and_recipes_are_read_whole_or_not_at_all(self):
        code, name = self.query('SELECT "Код", "Имя2" FROM dt010 ORDER BY "Код" LIMIT 1', "db011.sqlite")[0]
        bad = self.write_csv("bad.csv", [["Код", "Белки"], [code, "много"]])
        r = self.cli("import-compositions", bad)
        self.assertEqual(r.returncode, 2, r.stderr)
        self.assertEqual(self.query('SELECT count(*) FROM "Состав_Продуктов" WHERE "Белки" = 7.5', "db011.sqlite")[0][0], 0)
        good = self.write_csv("good.csv", [["Код", "Белки"], [code, "7,5"]])
        r = self.cli("import-compositions", good)
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(self.query('SELECT "Белки" FROM "Состав_Продуктов" WHERE "Код" = %s' % code, "db011.sqlite"), [(7.5,)])

        header = ["База", "Блюдо", "Номер рецептуры", "Выход", "Код продукта", "Продукт", "Брутто, г", "Нетто, г", "Обработка",
                  "Полуфабрикат из базы"]
        recipes = self.write_csv("recipes.csv", [header, ["Школьные", "Пюре для теста", "501", "150", code, name, "120", "100", "", ""]])
        r = self.cli("import-recipes", recipes)
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertIn("Новые базы: Школьные", r.stdout)
        costed = self.cli("cost", "--code", "501", "--base", "Школьные", "--point", "1", "--json", "--dry-run")
        self.assertEqual(costed.returncode, 0, costed.stderr)
        self.assertEqual(json.loads(costed.stdout)["dish"], "Пюре для теста")
        # Again: the dish is there; kept without --yes, replaced with it.
        changed = self.write_csv("changed.csv", [header, ["Школьные", "Пюре для теста", "501", "150", code, name, "240", "200", "", ""]])
        r = self.cli("import-recipes", changed)
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertIn("оставлено: 1", r.stdout)
        r = self.cli("--yes", "import-recipes", changed)
        self.assertIn("заменено: 1", r.stdout)
        costed = json.loads(self.cli("cost", "--code", "501", "--base", "Школьные", "--point", "1", "--json", "--dry-run").stdout)
        self.assertAlmostEqual(costed["lines"][0]["net_kg"], 0.2, places=9)


    def test_an_import_killed_at_any_moment_leaves_its_new_base_whole_or_not_at_all(self):
        code, name = self.query('SELECT "Код", "Имя2" FROM dt010 ORDER BY "Код" LIMIT 1', "db011.sqlite")[0]
        header = ["База", "Блюдо", "Номер рецептуры", "Выход", "Код продукта", "Продукт", "Брутто, г", "Нетто, г", "Обработка",
                  "Полуфабрикат из базы"]
        rows = [header] + [["Большая база", "Блюдо %d" % i, str(i), "150", code, name, "120", "100", "", ""] for i in range(20000)]
        recipes = self.write_csv("big.csv", rows)
        command = [os.path.join(TOOLS, "trapezar-cli"), "--dir", self.bases, "import-recipes", recipes]
        env = dict(self.env)
        whole = 0
        for attempt in range(12):
            p = subprocess.Popen(command, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            time.sleep(0.05 * attempt)
            p.kill()
            p.wait()
            bases = self.query('SELECT "BD_Table" FROM "Base_ID" WHERE "BD_Name" = ?', "bl_base.sqlite", ("Большая база",))
            with self.subTest(attempt=attempt):
                self.assertLessEqual(len(bases), 1)
                if bases:
                    dishes = self.query('SELECT count(DISTINCT l1) FROM "%s"' % bases[0][0], "bl_base.sqlite")[0][0]
                    self.assertEqual(dishes, 20000)  # a base made is a base with every dish
                    whole += 1
                    break
        # Left to finish, it is there whole.
        if not whole:
            r = self.cli("import-recipes", recipes)
            self.assertEqual(r.returncode, 0, r.stderr)
            table = self.query('SELECT "BD_Table" FROM "Base_ID" WHERE "BD_Name" = ?', "bl_base.sqlite", ("Большая база",))[0][0]
            self.assertEqual(self.query('SELECT count(DISTINCT l1) FROM "%s"' % table, "bl_base.sqlite")[0][0], 20000)


class ServerTest(CliCase):
    """The same bases moved onto a PostgreSQL server, reached through the settings' [Server]."""

    def setUp(self):
        super().setUp()
        self.socket = os.path.join(self.home, "pg")
        subprocess.run(["sh", PG_SERVER, "start", self.socket], check=True, stdout=subprocess.DEVNULL)
        self.addCleanup(subprocess.run, ["sh", PG_SERVER, "stop", self.socket])
        with open(os.path.join(self.socket, "port")) as f:
            self.port = f.read().strip()
        self.sql("CREATE DATABASE kitchen TEMPLATE template0 ENCODING 'UTF8'", database="postgres")
        moved = subprocess.run([os.path.join(TOOLS, "trapezar-import"), "--to-server", "--host", self.socket, "--port", self.port, "--user",
                                "postgres", "--database", "kitchen"] + [self.db(f) for f in ("db101.sqlite", "db011.sqlite", "bl_base.sqlite")],
                               capture_output=True, text=True)
        self.assertEqual(moved.returncode, 0, moved.stderr)
        self.files_listing = self.cli("menus", "--from", DAY, "--json").stdout
        # A workstation reaches the server over TCP with TLS.
        self.server = "[Server]\nHost=127.0.0.1\nPort=%s\nSslMode=require\nDatabase=kitchen\n" % self.port
        self.settings(self.server + "User=postgres\n")
        self.empty = os.path.join(self.home, "no-bases")
        os.makedirs(self.empty)

    def sql(self, statement, database="kitchen"):
        done = subprocess.run(["psql", "-h", self.socket, "-p", self.port, "-U", "postgres", "-d", database, "-qAtX", "-v", "ON_ERROR_STOP=1", "-c",
                               statement], capture_output=True, text=True)
        self.assertEqual(done.returncode, 0, done.stderr)
        return done.stdout.strip()

    def test_menus_and_costing_on_the_server_as_on_the_files(self):
        r = self.cli("menus", "--from", DAY, "--json", bases=False)
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(json.loads(r.stdout), json.loads(self.files_listing))
        rows = int(self.sql('SELECT count(*) FROM db101."Реестр_Калькуляций"'))
        dry = self.cli("cost", "--dish", "Борщ", "--base", "bl_001", "--point", "1", "--date", DAY, "--json", "--dry-run", bases=False)
        self.assertEqual(dry.returncode, 0, dry.stderr)
        self.assertEqual(int(self.sql('SELECT count(*) FROM db101."Реестр_Калькуляций"')), rows)
        r = self.cli("cost", "--dish", "Борщ", "--base", "bl_001", "--point", "1", "--date", DAY, "--json", bases=False)
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(int(self.sql('SELECT count(*) FROM db101."Реестр_Калькуляций"')), rows + 1)
        self.assertEqual(json.loads(r.stdout)["lines"], json.loads(dry.stdout)["lines"])
        # The day's documents from the server's saved menu, as from the files'.
        out = os.path.join(self.home, "out")
        os.makedirs(out)
        r = self.cli("cards", "--date", DAY, "--point", "1", "--pdf", os.path.join(out, "cards.pdf"), bases=False)
        self.assertEqual(r.returncode, 0, r.stderr)
        text = subprocess.run(["pdftotext", os.path.join(out, "cards.pdf"), "-"], capture_output=True, text=True, check=True).stdout
        for dish in self.saved_dishes():
            self.assertIn(dish, text)
        self.settings(self.server + "User=postgres\n[Documents]\n%s=Обед\n%s=Завтрак\n"
                      % (ini_key("Прием_пищи_Основное меню"), ini_key("Прием_пищи_Диетическое меню")))
        r = self.cli("--yes", "school", "--date", DAY, "--point", "1", "--out", out, bases=False)
        self.assertEqual(r.returncode, 0, r.stderr)
        cells = json.loads(subprocess.run(["/usr/bin/python3", READ_XLSX, os.path.join(out, "2024-01-15-sm.xlsx")], capture_output=True,
                                          text=True, check=True).stdout)
        self.assertEqual(cells["A4"]["value"], "Завтрак")
        r = self.cli("listing", "--date", "16.01.2024", "--point", "1", "--pdf", os.path.join(out, "none.pdf"), bases=False)
        self.assertEqual(r.returncode, 1, r.stderr)
        # A server that is not there: the base cannot be opened.
        self.settings(self.server.replace("Database=kitchen", "Database=nosuch") + "User=postgres\n")
        r = self.cli("menus", "--from", DAY, bases=False)
        self.assertEqual(r.returncode, 3, r.stderr)

    def test_a_kitchen_limited_to_its_points_is_refused_another_points_documents(self):
        points = self.sql('SELECT "ID" FROM db101.dt103 ORDER BY "ID"').split()
        self.assertGreaterEqual(len(points), 2, points)
        self.sql("CREATE ROLE buffet LOGIN", database="postgres")
        granted = subprocess.run([os.path.join(TOOLS, "trapezar-import"), "--grant", "buffet", "--points", points[1], "--host", self.socket,
                                  "--port", self.port, "--user", "postgres", "--database", "kitchen"], capture_output=True, text=True)
        self.assertEqual(granted.returncode, 0, granted.stderr)
        saved = {str(m["point"]["id"]) for m in json.loads(self.files_listing)}
        self.assertIn(points[0], saved)
        self.settings(self.server + "User=buffet\n")
        # The day's menus are the first point's: none of them reaches the second's kitchen.
        listed = self.cli("menus", "--from", DAY, "--json", bases=False)
        if points[1] in saved:
            self.assertTrue(all(str(m["point"]["id"]) == points[1] for m in json.loads(listed.stdout)), listed.stdout)
        else:
            self.assertEqual(listed.returncode, 1, listed.stderr)
            self.assertIn("Нет сохранённых меню", listed.stderr)
        out = os.path.join(self.home, "out")
        os.makedirs(out, exist_ok=True)
        r = self.cli("cards", "--date", DAY, "--point", points[0], "--pdf", os.path.join(out, "cards.pdf"), bases=False)
        self.assertNotEqual(r.returncode, 0)
        self.assertIn("точка реализации «%s» недоступна пользователю «buffet» на сервере" % points[0], r.stderr)
        self.assertFalse(os.path.exists(os.path.join(out, "cards.pdf")))

    def test_a_kitchen_closes_its_month_and_only_the_administrator_reopens_it(self):
        point = self.sql('SELECT "ID" FROM db101.dt103 ORDER BY "ID" LIMIT 1')
        self.sql("CREATE ROLE canteen LOGIN", database="postgres")
        granted = subprocess.run([os.path.join(TOOLS, "trapezar-import"), "--grant", "canteen", "--points", point, "--host", self.socket,
                                  "--port", self.port, "--user", "postgres", "--database", "kitchen"], capture_output=True, text=True)
        self.assertEqual(granted.returncode, 0, granted.stderr)
        self.settings(self.server + "User=canteen\n")
        r = self.cli("month", "--point", point, "--close", "01.2024", bases=False)
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(r.stdout, "01.2024\tзакрыт\n")
        r = self.cli("month", "--point", point, "--reopen", "01.2024", bases=False)
        self.assertEqual(r.returncode, 4, r.stderr)
        self.assertIn("открыть закрытый месяц может только администратор базы", r.stderr)
        self.assertEqual(self.sql('SELECT count(*) FROM db101."Закрытые_Месяцы"'), "1")
        self.settings(self.server + "User=postgres\n")
        r = self.cli("month", "--point", point, "--reopen", "01.2024", bases=False)
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(self.sql('SELECT count(*) FROM db101."Закрытые_Месяцы"'), "0")


if __name__ == "__main__":
    unittest.main()


class StoreTest(CliCase):
    def write(self, sql, params=()):
        with sqlite3.connect(self.db()) as d:
            d.execute(sql, params)

    def test_the_days_requisition_as_a_table_posted_and_the_balances_left(self):
        # Without portions there is nothing to issue, and it says so.
        r = self.cli("requisition", "--date", DAY, "--point", "1", "--csv", os.path.join(self.home, "req.csv"))
        self.assertEqual(r.returncode, 4, r.stderr)
        self.assertIn("ни у одного блюда не заданы порции", r.stderr)

        self.write('UPDATE Menu SET "Порции" = 100 WHERE Date = ?', (DAY,))
        table = os.path.join(self.home, "req.csv")
        r = self.cli("requisition", "--date", DAY, "--point", "1", "--csv", table)
        self.assertEqual(r.returncode, 0, r.stderr)
        with open(table, encoding="utf-8", newline="") as f:
            rows = list(csv.reader(f, delimiter=";"))
        self.assertEqual(rows[0], ["Код", "Наименование", "Единица измерения", "Количество", "Цена, руб", "Сумма, руб"])
        self.assertEqual(rows[-1][1], "Итого")
        issued = {int(row[0]): float(row[3].replace(",", ".")) for row in rows[1:-1]}
        self.assertTrue(issued and all(q > 0 for q in issued.values()))
        sums = sum(float(row[5].replace(",", ".")) for row in rows[1:-1])
        self.assertAlmostEqual(sums, float(rows[-1][5].replace(",", ".")), places=2)

        # Posted to a store with nothing in it: refused, the product and the day named.
        r = self.cli("requisition", "--date", DAY, "--point", "1", "--post")
        self.assertEqual(r.returncode, 4, r.stderr)
        self.assertIn("остаток на %s стал бы меньше нуля" % DAY, r.stderr)
        self.assertEqual(self.query('SELECT count(*) FROM "Склад"')[0][0], 0)

        # A thousand of each received, then posted: the store says what is left, once only.
        for code in issued:
            self.write('INSERT INTO "Склад" ("Date", "Store", "Doc", "Kind", "Number", "KodProd", "Qty", "Value", "Note", "Who", "At") '
                       "VALUES ('2024-01-01', 1, 'Приход 0', 'Приход', '0', ?, 1000, 1000, '', 'тест', '2024-01-01T00:00:00')", (code,))
        r = self.cli("requisition", "--date", DAY, "--point", "1", "--post")
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(len(r.stdout.strip().splitlines()), len(issued))
        r = self.cli("requisition", "--date", DAY, "--point", "1", "--post")
        self.assertEqual(r.returncode, 1, r.stderr)
        self.assertIn("уже проведено", r.stderr)
        r = self.cli("balances", "--date", DAY, "--point", "1", "--json")
        self.assertEqual(r.returncode, 0, r.stderr)
        left = {b["code"]: b["quantity"] for b in json.loads(r.stdout)}
        self.assertEqual(set(left), set(issued))
        for code, qty in issued.items():
            self.assertAlmostEqual(left[code], 1000 - qty, places=3)


    def test_a_transfer_moves_products_at_the_senders_fifo_and_is_undone_whole(self):
        """Potatoes 100 kg at 20 and 50 kg at 30 in point 1's store; 120 kg sent to point 2: 2600 there, 900 left."""
        self.settings("[Calc]\nOneStore=False\nStoreValuation=0\n")
        points = self.query("SELECT ID, l1 FROM dt103 ORDER BY ID")
        self.assertGreaterEqual(len(points), 2, points)
        code = self.query("SELECT \"Код\" FROM dt010 ORDER BY \"Код\" LIMIT 1", "db011.sqlite")[0][0]
        for day, qty, value in (("2024-03-01", 100, 2000), ("2024-03-05", 50, 1500)):
            self.write('INSERT INTO "Склад" ("Date", "Store", "Doc", "Kind", "Number", "KodProd", "Qty", "Value", "Note", "Who", "At") '
                       "VALUES (?, 1, ?, 'Приход', '1', ?, ?, ?, '', 'тест', '2024-03-01T00:00:00')", (day, "Приход " + day, code, qty, value))
        r = self.cli("transfer", "--from", "1", "--to", str(points[1][0]), "--date", "10.03.2024", "--lines", "%d=120" % code, "--number", "5")
        self.assertEqual(r.returncode, 0, r.stderr)
        key = r.stdout.splitlines()[0]
        self.assertTrue(key.startswith("Перемещение "), key)
        balances = lambda point: {b["code"]: (b["quantity"], b["value"]) for b in json.loads(
            self.cli("balances", "--date", "31.03.2024", "--point", str(point), "--json").stdout or "[]")}
        self.assertEqual(balances(1)[code], (30, 900))
        self.assertEqual(balances(points[1][0])[code], (120, 2600))
        # More than is left: refused, nothing moved.
        r = self.cli("transfer", "--from", "1", "--to", str(points[1][0]), "--date", "11.03.2024", "--lines", "%d=31" % code)
        self.assertEqual(r.returncode, 4, r.stderr)
        self.assertIn("Перемещение не проведено", r.stderr)
        self.assertEqual(balances(1)[code], (30, 900))
        r = self.cli("transfer", "--from", "1", "--to", "1", "--date", "11.03.2024", "--lines", "%d=1" % code)
        self.assertEqual(r.returncode, 4, r.stderr)
        self.assertIn("склад отправителя и склад получателя — один и тот же", r.stderr)
        r = self.cli("transfer", "--from", "1", "--to", str(points[1][0]), "--date", "11.03.2024", "--lines", "картофель")
        self.assertEqual(r.returncode, 2, r.stderr)
        # The paper of a second transfer: ТОРГ-13 at the sender's FIFO, 10 kg at 30.
        paper = os.path.join(self.home, "торг13.xlsx")
        r = self.cli("transfer", "--from", "1", "--to", str(points[1][0]), "--date", "12.03.2024", "--lines", "%d=10" % code, "--number", "6",
                     "--paper", paper)
        self.assertEqual(r.returncode, 0, r.stderr)
        second = r.stdout.splitlines()[0]
        cells = json.loads(subprocess.run(["/usr/bin/python3", READ_XLSX, paper], capture_output=True, text=True, check=True).stdout)
        value = lambda ref: cells.get(ref, {}).get("value")
        self.assertEqual([value("A1"), value("A2"), value("B3"), value("B4"), value("B5"), value("B6")],
                         ["Унифицированная форма № ТОРГ-13", "Накладная на внутреннее перемещение, передачу товаров, тары", "6", "12.03.2024",
                          points[0][1], points[1][1]])
        self.assertEqual([value(c + "9") for c in "CEFG"], [code, 10, 30, 300])
        self.assertEqual([value("B10"), value("G10"), value("A12"), value("A13")], ["Итого", 300, "Отпустил", "Получил"])
        self.assertEqual(self.cli("transfer", "--undo", second).returncode, 0)
        r = self.cli("transfer", "--undo", key)
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(balances(1)[code], (150, 3500))
        self.assertNotIn(code, balances(points[1][0]))


class InvoiceTest(CliCase):
    """The tests' own electronic invoice of format 5.01 (a company selling potatoes and carrots)
    read into a supply: refused until its supplier and its lines are known, then received."""

    def test_an_invoice_is_refused_until_matched_then_received_once(self):
        invoice = os.path.join(HERE, "..", "fixtures", "upd", "ON_NSCHFDOPPR_5.01.xml")
        stored = lambda: self.query('SELECT count(*) FROM "Склад"')[0][0]
        r = self.cli("invoice", invoice, "--point", "1")
        self.assertEqual(r.returncode, 4, r.stderr)
        self.assertIn("поставщик с ИНН 7701234560, КПП 770101001 («ООО \"Овощная база\"») не найден", r.stderr)
        self.assertIn("--supplier", r.stderr)
        self.assertEqual(stored(), 0)
        supplier = self.query("SELECT ID FROM dt101 ORDER BY ID LIMIT 1")[0][0]
        products = [row[0] for row in self.query('SELECT "Код" FROM dt010 ORDER BY "Код" LIMIT 2', "db011.sqlite")]
        # The supplier gets the invoice's tax numbers; a line no product is named by stays unmatched.
        r = self.cli("invoice", invoice, "--point", "1", "--supplier", str(supplier), "--dry-run")
        self.assertIn("строка 2: «Морковь мытая фасованная» (код M-17) — продукт не найден", r.stderr)
        self.assertEqual(self.query("SELECT \"ИНН\", \"КПП\" FROM dt101 WHERE ID = ?", params=(supplier,)), [("7701234560", "770101001")])
        r = self.cli("invoice", invoice, "--point", "1", "--match", "1=%d;2=%d" % tuple(products), "--dry-run")
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(stored(), 0)  # a dry run stores nothing
        # The matches are kept: the next reading needs none.
        r = self.cli("invoice", invoice, "--point", "1")
        self.assertEqual(r.returncode, 0, r.stderr)
        lines = r.stdout.splitlines()
        self.assertTrue(lines[0].startswith("УПД № 117 от 15.01.2024 (формат 5.01, ООО \"Овощная база\", ИНН 7701234560)"), lines[0])
        self.assertEqual([l.split("\t")[5] for l in lines[1:3]], ["сопоставлено ранее", "сопоставлено ранее"])
        self.assertEqual(lines[-1], "Принято на склад: строк 2, на сумму 2600,00")
        received = self.query('SELECT "KodProd", "Qty", "Value" FROM "Склад" ORDER BY "KodProd"')
        self.assertEqual(sorted(received), sorted([(products[0], 100.0, 2200.0), (products[1], 12.5, 400.0)]))
        # Once only.
        r = self.cli("invoice", invoice, "--point", "1")
        self.assertEqual(r.returncode, 1, r.stderr)
        self.assertIn("уже принят на склад", r.stderr)
        self.assertEqual(stored(), 2)
        # The store by batches; warned of the one expiring within three days of the 18th.
        r = self.cli("balances", "--point", "1", "--date", "16.01.2024", "--batches")
        self.assertEqual(r.returncode, 1, r.stderr)  # received without batches
        self.assertIn("нет продуктов, принятых партиями", r.stderr)
        # A damaged copy: refused, the fault named.
        damaged = os.path.join(self.home, "damaged.xml")
        with open(invoice, "rb") as f:
            data = f.read()
        with open(damaged, "wb") as f:
            f.write(data.replace('СтТовУчНал="2200.00"'.encode("cp1251"), 'СтТовУчНал="2300.00"'.encode("cp1251")))
        r = self.cli("invoice", damaged, "--point", "1")
        self.assertEqual(r.returncode, 2, r.stderr)
        self.assertIn("строка 1: стоимость 2000,00 и НДС 200,00 не дают 2300,00", r.stderr)
        self.assertEqual(stored(), 2)


class OrderTest(CliCase):
    """Orders for the demo's saved day with 100 portions a dish: by supplier, in packs, as workbooks
    read back cell by cell, and sent as the receipts expected."""

    def cells(self, path):
        return json.loads(subprocess.run(["/usr/bin/python3", READ_XLSX, path], capture_output=True, text=True, check=True).stdout)

    def test_orders_for_a_day_are_made_in_packs_saved_and_sent(self):
        with sqlite3.connect(self.db()) as d:
            d.execute('UPDATE Menu SET "Порции" = 100 WHERE Date = ?', (DAY,))
        r = self.cli("order", "--point", "1", "--from", "16.01.2024", "--to", "16.01.2024")
        self.assertEqual(r.returncode, 1, r.stderr)
        self.assertIn("нет сохранённых меню с порциями", r.stderr)
        r = self.cli("order", "--point", "1", "--from", DAY, "--to", DAY)
        self.assertEqual(r.returncode, 0, r.stderr)
        first = [l for l in r.stdout.splitlines() if not l.startswith("\t")][0]
        self.assertTrue(first.startswith("14.01.2024\t"), first)  # the day before the menu's
        supplier_name = first.split("\t")[1]
        supplier = self.query("SELECT ID FROM dt101 WHERE l1 = ?", params=(supplier_name,))[0][0]
        line = [l for l in r.stdout.splitlines() if l.startswith("\t")][0].split("\t")
        code, qty = int(line[2]), float(line[3].split(" ")[0].replace(",", "."))
        # In packs of a tenth more than the need: whole packs, never less.
        pack = round(qty / 3, 3) if qty > 1 else 0.4
        r = self.cli("order", "--supplier", str(supplier), "--terms", "%d=%s" % (code, str(pack).replace(".", ",")))
        self.assertEqual(r.returncode, 0, r.stderr)
        out = os.path.join(self.home, "orders")
        os.makedirs(out)
        r = self.cli("order", "--point", "1", "--from", DAY, "--to", DAY, "--out", out, "--send")
        self.assertEqual(r.returncode, 0, r.stderr)
        mine = [l.split("\t") for l in r.stdout.splitlines() if l.startswith("\t") and l.split("\t")[2] == str(code)][0]
        packs = int(mine[4].split(" ")[0])
        self.assertEqual(packs, -(-round(qty * 1000) // round(pack * 1000)))
        self.assertAlmostEqual(float(mine[3].split(" ")[0].replace(",", ".")), packs * pack, places=3)
        books = [l for l in r.stdout.splitlines() if l.endswith(".xlsx")]
        self.assertTrue(books)
        book = [b for b in books if supplier_name.replace("/", "_") in b][0]
        cells = self.cells(book)
        value = lambda ref: cells.get(ref, {}).get("value")
        self.assertEqual([value("A1"), value("A2"), value("B2"), value("A4"), value("B4")],
                         ["Заказ поставщику", "Поставщик", supplier_name, "Дата поставки", "14.01.2024"])
        self.assertEqual([value(c + "7") for c in "ABCDEFGHI"],
                         ["№", "Продукт", "Код", "Ед.", "Упаковка", "Упаковок", "Количество", "Цена, руб.", "Сумма, руб."])
        rows = [r for r in range(8, 200) if isinstance(value("A%d" % r), (int, float))]
        for r in rows:
            self.assertAlmostEqual(value("I%d" % r), round(value("G%d" % r) * value("H%d" % r) + 1e-9, 2), places=2)
        total_row = rows[-1] + 1
        self.assertEqual(value("B%d" % total_row), "Итого")
        self.assertAlmostEqual(value("I%d" % total_row), sum(value("I%d" % r) for r in rows), places=2)
        sent = self.query('SELECT "KodProd", "Qty", "Дата" FROM "Заказы" WHERE "Поставщик" = ? AND "KodProd" = ?', params=(supplier, code))
        self.assertEqual(len(sent), 1)
        self.assertAlmostEqual(sent[0][1], packs * pack, places=3)
        self.assertEqual(sent[0][2], "2024-01-14")


class CountTest(CliCase):
    """A stocktaking on paper. Product A: 100 kg at 20 and 50 kg at 30, 3500 booked; 140 counted, so
    10 kg short, taken at FIFO from the oldest layer: 200,00. Product B: 10 kg at 50; 12 counted, a
    surplus of 2 at the cost in force: 100,00."""

    def test_the_list_is_written_filled_in_read_back_posted_and_compared(self):
        self.settings("[Calc]\nStoreValuation=0\nRequisitionForm=1\n")
        a, b = [row[0] for row in self.query('SELECT "Код" FROM dt010 ORDER BY "Код" LIMIT 2', "db011.sqlite")]
        with sqlite3.connect(self.db()) as d:
            for day, code, qty, value in (("2024-03-01", a, 100, 2000), ("2024-03-05", a, 50, 1500), ("2024-03-05", b, 10, 500)):
                d.execute('INSERT INTO "Склад" ("Date", "Store", "Doc", "Kind", "Number", "KodProd", "Qty", "Value", "Note", "Who", "At") '
                          "VALUES (?, 1, ?, 'Приход', '1', ?, ?, ?, '', 'тест', '2024-03-01T00:00:00')", (day, "Приход %s %d" % (day, code), code, qty, value))
        sheet = os.path.join(self.home, "опись.xlsx")
        r = self.cli("count", "--point", "1", "--date", "20.03.2024", "--list", sheet, "--number", "3", "--commission", "Иванова А. А.;Петров Б. Б.")
        self.assertEqual(r.returncode, 0, r.stderr)
        cells = json.loads(subprocess.run(["/usr/bin/python3", READ_XLSX, sheet], capture_output=True, text=True, check=True).stdout)
        value = lambda ref: cells.get(ref, {}).get("value")
        self.assertEqual([value("A1"), value("A2"), value("B4"), value("B5")],
                         ["Унифицированная форма № ИНВ-3", "Инвентаризационная опись товарно-материальных ценностей", "20.03.2024", "3"])
        self.assertEqual([value(c + "11") for c in "ABCDEFGHI"],
                         ["№ по порядку", "Наименование", "Код", "Единица измерения", "Цена, руб.", "Фактическое наличие: количество",
                          "Фактическое наличие: сумма, руб.", "По данным учёта: количество", "По данным учёта: сумма, руб."])
        rows = {value("C%d" % r): r for r in range(12, 14)}
        self.assertEqual(set(rows), {a, b})
        self.assertEqual([value("H%d" % rows[a]), value("I%d" % rows[a]), value("E%d" % rows[a])], [150, 3500, 23.33])
        self.assertIsNone(value("F%d" % rows[a]))  # to be filled in
        self.assertEqual(value("B14"), "Итого")
        self.assertEqual(value("I14"), 4000)
        self.assertIn("Председатель комиссии", [value("A%d" % r) for r in range(15, 22)])
        # Filled in as a storekeeper would: the counted quantities typed in column F.
        import openpyxl
        filled = os.path.join(self.home, "опись-заполнена.xlsx")
        book = openpyxl.load_workbook(sheet)
        book.active["F%d" % rows[a]] = 140
        book.active["F%d" % rows[b]] = "12,0"
        book.save(filled)
        statement = os.path.join(self.home, "ведомость.xlsx")
        r = self.cli("count", "--point", "1", "--date", "20.03.2024", "--counted", filled, "--statement", statement)
        self.assertEqual(r.returncode, 0, r.stderr)
        lines = r.stdout.splitlines()
        self.assertIn("Излишки 100,00, недостачи 200,00", lines)
        said = {int(l.split("\t")[1]): l.split("\t")[2:] for l in lines if l.count("\t") == 4}
        self.assertEqual(said[a][0:1] + said[a][2:], ["недостача", "200,00"])
        self.assertEqual(said[b][0:1] + said[b][2:], ["излишек", "100,00"])
        balances = {x["code"]: (x["quantity"], x["value"]) for x in json.loads(self.cli("balances", "--date", "20.03.2024", "--point", "1", "--json").stdout)}
        self.assertEqual(balances[a], (140, 3300))
        self.assertEqual(balances[b], (12, 600))
        cells = json.loads(subprocess.run(["/usr/bin/python3", READ_XLSX, statement], capture_output=True, text=True, check=True).stdout)
        value = lambda ref: cells.get(ref, {}).get("value")
        self.assertEqual([value("A1"), value("A2")], ["Унифицированная форма № ИНВ-19", "Сличительная ведомость результатов инвентаризации товарно-материальных ценностей"])
        self.assertEqual([value(c + "11") for c in "EFGH"], ["Излишек: количество", "Излишек: сумма, руб.", "Недостача: количество", "Недостача: сумма, руб."])
        at = {value("C%d" % r): r for r in range(12, 14)}
        self.assertEqual([value("G%d" % at[a]), value("H%d" % at[a]), value("E%d" % at[a])], [10, 200, None])
        self.assertEqual([value("E%d" % at[b]), value("F%d" % at[b])], [2, 100])
        self.assertEqual([value("B14"), value("F14"), value("H14")], ["Итого", 100, 200])
        # A list with a wrong quantity is refused, its row named, nothing posted.
        book.active["F%d" % rows[a]] = "много"
        book.save(filled)
        r = self.cli("count", "--point", "1", "--date", "21.03.2024", "--counted", filled)
        self.assertEqual(r.returncode, 4, r.stderr)
        self.assertIn("строка %d: «много» — не количество" % rows[a], r.stderr)


class WriteOffTest(CliCase):
    """An act of three reasons: 5 kg spoilt and 3 kg past their date of product A (100 kg at 20
    first), 2 of product B (10 at 50) as the day's sample; 100, 60 and 100, 260 in all."""

    def test_an_act_of_three_reasons_is_posted_and_printed_as_the_form(self):
        self.settings("[Calc]\nStoreValuation=0\nRequisitionForm=0\n")
        a, b = [row[0] for row in self.query('SELECT "Код" FROM dt010 ORDER BY "Код" LIMIT 2', "db011.sqlite")]
        with sqlite3.connect(self.db()) as d:
            for code, qty, value in ((a, 100, 2000), (b, 10, 500)):
                d.execute('INSERT INTO "Склад" ("Date", "Store", "Doc", "Kind", "Number", "KodProd", "Qty", "Value", "Note", "Who", "At") '
                          "VALUES ('2024-03-01', 1, ?, 'Приход', '1', ?, ?, ?, '', 'тест', '2024-03-01T00:00:00')", ("Приход %d" % code, code, qty, value))
        act = os.path.join(self.home, "акт.xlsx")
        r = self.cli("writeoff", "--point", "1", "--date", "10.03.2024", "--number", "4", "--commission", "Иванова А. А.;Петров Б. Б.;Сидорова В. В.",
                     "--decision", "Списать", "--lines", "%d=5:порча;%d=3:истёк срок годности;%d=2:суточная проба" % (a, a, b), "--act", act)
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertIn("Итого 260,00", r.stdout.splitlines())
        cells = json.loads(subprocess.run(["/usr/bin/python3", READ_XLSX, act], capture_output=True, text=True, check=True).stdout)
        value = lambda ref: cells.get(ref, {}).get("value")
        self.assertEqual([value("A1"), value("A2"), value("B3"), value("B4")], ["Форма по ОКУД 0504230", "Акт о списании материальных запасов", "4", "10.03.2024"])
        self.assertEqual([value(c + "9") for c in "ABCDEFGH"],
                         ["№ по порядку", "Наименование", "Код", "Единица измерения", "Количество", "Цена, руб.", "Сумма, руб.", "Причина списания"])
        self.assertEqual([[value(c + str(r)) for c in "CEFGH"] for r in (10, 11, 12)],
                         [[a, 5, 20, 100, "порча"], [a, 3, 20, 60, "истёк срок годности"], [b, 2, 50, 100, "суточная проба"]])
        self.assertEqual([value("B13"), value("G13"), value("A15"), value("B15"), value("A17"), value("D17")],
                         ["Итого", 260, "Заключение комиссии", "Списать", "Председатель комиссии", "Иванова А. А."])
        # A line without its reason, or more than the store holds: refused, nothing written off.
        r = self.cli("writeoff", "--point", "1", "--date", "11.03.2024", "--lines", "%d=1" % a)
        self.assertEqual(r.returncode, 2, r.stderr)
        r = self.cli("writeoff", "--point", "1", "--date", "11.03.2024", "--lines", "%d=500:бой" % a)
        self.assertEqual(r.returncode, 4, r.stderr)
        balances = {x["code"]: x["quantity"] for x in json.loads(self.cli("balances", "--date", "31.03.2024", "--point", "1", "--json").stdout)}
        self.assertEqual(balances[a], 92)


class FounderTest(CliCase):
    def test_the_budget_of_a_group_is_set_and_a_period_without_issues_is_said(self):
        r = self.cli("founder", "--budget", "Дети (7-11 лет)=95,50;Сотрудники=")
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(r.stdout.splitlines(), ["Дети (7-11 лет)\tбюджет на едока в день 95,50", "Сотрудники\tбюджет на едока в день не задан"])
        with open(os.path.join(self.config, "Трапезар", "settings.ini"), encoding="utf-8") as f:
            self.assertIn("95.50", f.read())
        r = self.cli("founder", "--budget", "Дети=много")
        self.assertEqual(r.returncode, 2, r.stderr)
        r = self.cli("founder", "--point", "1", "--from", "01.11.2026", "--to", "30.11.2026")
        self.assertEqual(r.returncode, 1, r.stderr)
        self.assertIn("не проведено ни одного требования", r.stderr)


class SchoolReceiptTest(CliCase):
    def test_a_schools_store_takes_a_product_kept_from_children_only_when_told(self):
        table = os.path.join(self.home, "cycle.csv")
        with open(table, "w", encoding="utf-8") as f:
            f.write("День;Прием пищи;Раздел;База;Блюдо;Выход\n1;Обед;1 блюдо;Сборник рецептур блюд;Борщ;250\n")
        self.assertEqual(self.cli("cycle", "--name", "Школьное", "--point", "1", "--import", table, "--group", "7-11 лет", "--length", "1").returncode, 0)
        a, b = [row[0] for row in self.query('SELECT "Код" FROM dt010 ORDER BY "Код" LIMIT 2', "db011.sqlite")]
        rules = os.path.join(self.home, "rules.csv")
        with open(rules, "w", encoding="utf-8") as f:
            f.write("Код;Запрет_Детям\n%d;СанПиН 2.3/2.4.3590-20, приложение 6\n" % b)
        r = self.cli("import-compositions", rules)
        self.assertEqual(r.returncode, 0, r.stderr)
        invoice = os.path.join(HERE, "..", "fixtures", "upd", "ON_NSCHFDOPPR_5.01.xml")
        supplier = self.query("SELECT ID FROM dt101 ORDER BY ID LIMIT 1")[0][0]
        args = ["invoice", invoice, "--point", "1", "--supplier", str(supplier), "--match", "1=%d;2=%d" % (a, b)]
        r = self.cli(*args)
        self.assertEqual(r.returncode, 4, r.stderr)
        self.assertIn("Продукты, запрещённые в детском питании, на склад школы:", r.stderr)
        self.assertIn(": СанПиН 2.3/2.4.3590-20, приложение 6", r.stderr)
        self.assertEqual(self.query('SELECT count(*) FROM "Склад"')[0][0], 0)
        r = self.cli("--yes", *args)
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(self.query('SELECT count(*) FROM "Склад"')[0][0], 2)


class BatchTest(CliCase):
    """The tests' invoice of 15.01.2024 received in batches: potatoes «П-1» good until 20.01 with
    its veterinary certificate, carrots «М-7» until 17.01. Under FEFO an issue past the carrots'
    date is refused naming the batch; the store warns of it before and after."""

    def test_an_invoice_received_in_batches_is_listed_warned_of_and_guarded(self):
        self.settings("[Calc]\nStoreFEFO=True\nStoreValuation=0\nOneStore=False\n")
        invoice = os.path.join(HERE, "..", "fixtures", "upd", "ON_NSCHFDOPPR_5.01.xml")
        supplier = self.query("SELECT ID FROM dt101 ORDER BY ID LIMIT 1")[0][0]
        a, b = [row[0] for row in self.query('SELECT "Код" FROM dt010 ORDER BY "Код" LIMIT 2', "db011.sqlite")]
        r = self.cli("invoice", invoice, "--point", "1", "--supplier", str(supplier), "--match", "1=%d;2=%d" % (a, b),
                     "--batch", "1=П-1/20.01.2024/ВСД-123;2=М-7/17.01.2024")
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(self.query('SELECT "Партия", "Годен_До", "ВСД" FROM "Склад" ORDER BY "Партия"'),
                         [("М-7", "2024-01-17", None), ("П-1", "2024-01-20", "ВСД-123")])
        r = self.cli("balances", "--point", "1", "--date", "16.01.2024", "--batches")
        self.assertEqual(r.returncode, 0, r.stderr)
        listed = [l.split("\t") for l in r.stdout.splitlines()]
        self.assertEqual(sorted((l[2], l[3], l[5], l[6]) for l in listed),
                         [("М-7", "17.01.2024", "12,500", "400,00"), ("П-1", "20.01.2024", "100,000", "2200,00")])
        self.assertIn("партия М-7 (12,500", r.stderr)
        self.assertIn("годна до 17.01.2024", r.stderr)
        r = self.cli("balances", "--point", "1", "--date", "18.01.2024")
        self.assertIn("срок годности истёк 17.01.2024 — только списать", r.stderr)
        # Carrots sent on the 18th: only the expired batch is left, refused.
        r = self.cli("transfer", "--from", "1", "--to", "2", "--date", "18.01.2024", "--lines", "%d=1" % b)
        self.assertEqual(r.returncode, 4, r.stderr)
        self.assertIn("из партии «М-7», годной до 17.01.2024: просроченное не выдаётся, только списывается", r.stderr)
        r = self.cli("writeoff", "--point", "1", "--date", "18.01.2024", "--lines", "%d=12,5:истёк срок годности" % b)
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertIn("Итого 400,00", r.stdout.splitlines())


class BrokenLedgerTest(CliCase):
    """A store's ledger damaged while the program was closed is said as damaged, never read as
    a store that holds less."""

    def test_every_kind_of_broken_ledger_is_refused_with_what_is_wrong(self):
        with sqlite3.connect(self.db()) as d:
            d.execute('UPDATE Menu SET "Порции" = 10 WHERE Date = ?', (DAY,))
        # A receipt of each product, posted and journalled as the program posts.
        codes = [c for (c,) in self.query('SELECT DISTINCT "KodProd" FROM Menu WHERE Date = ?', params=(DAY,)) if c]
        with sqlite3.connect(self.db()) as d:
            for code in codes:
                d.execute('INSERT INTO "Склад" ("Date", "Store", "Doc", "Kind", "Number", "KodProd", "Qty", "Value", "Note", "Who", "At") '
                          "VALUES ('2024-01-01', 1, 'Приход 1', 'Приход', '1', ?, 1000, 1000, '', 'тест', '2024-01-01T00:00:00')", (code,))
            d.execute('INSERT INTO "Журнал_Склада" ("At", "Who", "Store", "Doc", "Action", "Note") '
                      "VALUES ('2024-01-01T00:00:00', 'тест', 1, 'Приход 1', 'проведён', 'Приход № 1 от 01.01.2024')")
        r = self.cli("requisition", "--date", DAY, "--point", "1", "--post")
        self.assertEqual(r.returncode, 0, r.stderr)
        whole = os.path.join(self.home, "whole")
        shutil.copytree(self.bases, whole)
        some = codes[0]
        cases = [
            ('DROP TABLE "Склад"', "таблицы Склад в ней нет, а журнал склада называет проведённые документы"),
            ('DELETE FROM "Склад" WHERE "Doc" = \'Приход 1\'', "журнал склада называет проведённый документ, которого нет в таблице Склад («Приход 1»)"),
            ('UPDATE "Склад" SET "Date" = \'abc\' WHERE rowid = 1', "в таблице Склад есть строка с датой «abc», которая не дата"),
            ('UPDATE "Склад" SET "Date" = \'2024-02-30\' WHERE rowid = 1', "в таблице Склад есть строка с датой «2024-02-30», которая не дата"),
            ('UPDATE "Склад" SET "Qty" = -5 WHERE rowid = 1', "в таблице Склад остаток продукта с кодом %d на 01.01.2024 меньше нуля" % some),
            ('ALTER TABLE "Склад" DROP COLUMN "Qty"', "таблица Склад не такая, какой её знает программа (нет столбца Qty)"),
        ]
        for sql, said in cases:
            with self.subTest(damage=sql):
                shutil.rmtree(self.bases)
                shutil.copytree(whole, self.bases)
                with sqlite3.connect(self.db()) as d:
                    d.execute(sql)
                with sqlite3.connect(self.db()) as d:
                    d.execute("PRAGMA wal_checkpoint(TRUNCATE)")  # the base whole in its own file, as a backup holds it
                before = sha(self.db())
                r = self.cli("balances", "--date", DAY, "--point", "1")
                self.assertEqual(r.returncode, 3, (r.stdout, r.stderr))
                self.assertIn("повреждена", r.stderr)
                self.assertIn(said, r.stderr)
                self.assertEqual(sha(self.db()), before)  # nothing written, nothing made anew


class ScriptsTest(CliCase):
    """What a script that runs the command line relies on: nothing done when the result cannot
    be made, one answer for one case, a result that went nowhere is an error, Russian words."""

    def portions(self):
        with sqlite3.connect(self.db()) as d:
            d.execute('UPDATE Menu SET "Порции" = 10 WHERE Date = ?', (DAY,))
            for (code,) in d.execute('SELECT DISTINCT "KodProd" FROM Menu WHERE Date = ?', (DAY,)).fetchall():
                if code:
                    d.execute('INSERT INTO "Склад" ("Date", "Store", "Doc", "Kind", "Number", "KodProd", "Qty", "Value", "Note", "Who", "At") '
                              "VALUES ('2024-01-01', 1, 'Приход 1', 'Приход', '1', ?, 1000, 1000, '', 'тест', '2024-01-01T00:00:00')", (code,))

    def issued(self):
        return self.query('SELECT count(*) FROM "Склад" WHERE "Kind" = \'Расход\'')[0][0]

    def test_a_requisition_whose_file_cannot_be_written_is_not_posted(self):
        self.portions()
        for target in ("/sys/req.csv", os.path.join(self.home, "нет такой папки", "req.csv")):
            with self.subTest(target=target):
                r = self.cli("requisition", "--date", DAY, "--point", "1", "--post", "--csv", target)
                self.assertIn(r.returncode, (2, 4), r.stderr)
                self.assertEqual(self.issued(), 0)  # the store as it was
        # A folder named for the file is refused, never written beside it.
        r = self.cli("cards", "--date", DAY, "--point", "1", "--pdf", self.home)
        self.assertEqual(r.returncode, 2, r.stderr)
        self.assertIn("— папка", r.stderr)
        self.assertFalse(os.path.exists(self.home + ".pdf"))

    def test_two_postings_of_one_day_at_once_end_the_same_way_every_time(self):
        self.portions()
        command = [os.path.join(TOOLS, "trapezar-cli"), "--dir", self.bases, "requisition", "--date", DAY, "--point", "1", "--post"]
        for attempt in range(8):
            with sqlite3.connect(self.db()) as d:
                d.execute('DELETE FROM "Склад" WHERE "Kind" = \'Расход\'')
                d.execute('DELETE FROM "Журнал_Склада"')
            runs = [subprocess.Popen(command, env=self.env, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
                    for _ in range(2)]
            codes = sorted(p.wait() for p in runs)
            said = " ".join(p.stderr.read() for p in runs)
            with self.subTest(attempt=attempt):
                self.assertEqual(codes, [0, 1], said)  # one posts it, the other finds it posted
                self.assertIn("уже проведено", said)
                self.assertGreater(self.issued(), 0)

    def test_a_result_that_goes_nowhere_is_an_error(self):
        self.portions()
        for args in (("menus", "--from", DAY), ("balances", "--date", DAY, "--point", "1"),
                     ("cost", "--dish", "Борщ", "--base", "Сборник рецептур блюд", "--point", "1", "--dry-run")):
            with self.subTest(args=args):
                r = subprocess.run([os.path.join(TOOLS, "trapezar-cli"), "--dir", self.bases] + list(args), env=self.env, stdin=subprocess.DEVNULL,
                                   stderr=subprocess.PIPE, text=True, preexec_fn=lambda: os.close(1))
                self.assertEqual(r.returncode, 5, r.stderr)
                self.assertIn("Результат не записан в стандартный вывод", r.stderr)

    def test_the_office_failing_to_write_is_said_in_russian_and_its_own_words_kept_back(self):
        r = self.cli("listing", "--date", DAY, "--point", "1", "--pdf", "/sys/меню.pdf")
        self.assertEqual(r.returncode, 4, r.stderr)
        self.assertIn("Документ не сохранён", r.stderr)
        for english in ("SfxBaseModel", "javaldx", "Warning", "failed"):
            self.assertNotIn(english, r.stderr)
        r = self.cli("--verbose", "listing", "--date", DAY, "--point", "1", "--pdf", "/sys/меню.pdf")
        self.assertEqual(r.returncode, 4, r.stderr)


class KeptOfficeTest(CliCase):
    def offices(self):
        found = []
        for pid in os.listdir("/proc"):
            if not pid.isdigit():
                continue
            try:
                with open("/proc/%s/cmdline" % pid, "rb") as f:
                    line = f.read()
            except OSError:
                continue
            if b"soffice.bin" in line and (self.home + "/").encode() in line:
                found.append(int(pid))
        return found

    def test_the_runs_of_a_batch_share_one_office_which_ends_once_idle(self):
        env = {"TRAPEZAR_OFFICE_KEEP": "4"}
        first = self.cli("listing", "--date", DAY, "--point", "1", "--pdf", os.path.join(self.home, "a.pdf"), env=env)
        self.assertEqual(first.returncode, 0, first.stderr)
        kept = self.offices()
        self.assertEqual(len(kept), 1, kept)  # left running for the next run
        second = self.cli("cards", "--date", DAY, "--point", "1", "--pdf", os.path.join(self.home, "b.pdf"), env=env)
        self.assertEqual(second.returncode, 0, second.stderr)
        self.assertEqual(self.offices(), kept)  # the same office, not a second
        self.assertTrue(os.path.getsize(os.path.join(self.home, "b.pdf")) > 0)
        deadline = time.time() + 30
        while self.offices():
            self.assertLess(time.time(), deadline, "the kept office outlives its idle time")
            time.sleep(0.5)



class CycleTest(CliCase):
    """A school's cycle read from a table, laid on November 2026 (the 4th a holiday), checked,
    and published as the site's typical menu and calendar, read back cell by cell."""

    def cells(self, path, merged=False):
        args = ["/usr/bin/python3", READ_XLSX, path] + (["--merged"] if merged else [])
        return json.loads(subprocess.run(args, capture_output=True, text=True, check=True).stdout)

    def test_a_cycle_is_laid_checked_and_published_as_the_tm_and_kp_files(self):
        table = os.path.join(self.home, "cycle.csv")
        with open(table, "w", encoding="utf-8", newline="") as f:
            csv.writer(f, delimiter=";").writerows([
                ["День", "Прием пищи", "Раздел", "База", "Номер", "Блюдо", "Выход"],
                ["1", "Завтрак", "гор.блюдо", "Сборник рецептур блюд", "", "Каша гречневая рассыпчатая", "200"],
                ["1", "Обед", "1 блюдо", "Сборник рецептур блюд", "", "Борщ", "250"],
                ["1", "Обед", "напиток", "Сборник рецептур блюд", "", "Компот из сухофруктов", "200"],
                ["2", "Завтрак", "гор.блюдо", "Фирменные блюда", "", "Сырники со сметаной", "150"],
                ["2", "Обед", "1 блюдо", "Сборник рецептур блюд", "", "Суп картофельный", "250"]])
        bad = os.path.join(self.home, "bad.csv")
        with open(bad, "w", encoding="utf-8") as f:
            f.write("День;Прием пищи;Раздел;База;Блюдо;Выход\n3;Обед;1 блюдо;Сборник рецептур блюд;Борщ;250\n")
        r = self.cli("cycle", "--name", "Основное", "--point", "1", "--import", bad, "--group", "7-11 лет", "--length", "2")
        self.assertEqual(r.returncode, 2, r.stderr)
        self.assertIn("строка 2: день «3» не от 1 до 2", r.stderr)
        r = self.cli("cycle", "--name", "Основное", "--point", "1", "--check")
        self.assertEqual(r.returncode, 2)
        self.assertIn("у точки «Столовая №1» нет цикла «Основное»", r.stderr)

        r = self.cli("cycle", "--name", "Основное", "--point", "1", "--import", table, "--group", "7-11 лет", "--length", "2")
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(r.stdout.strip(), "Цикл «Основное»: дней 2, блюд 5")
        out = os.path.join(self.home, "food")
        os.makedirs(out)
        r = self.cli("cycle", "--name", "основное", "--point", "Столовая №1", "--lay", "--from", "02.11.2026", "--to", "09.11.2026",
                     "--holidays", "04.11.2026", "--check", "--date", "15.11.2026", "--report", os.path.join(out, "проверка.xlsx"),
                     "--tm", out, "--kp", out, "--year", "2026")
        self.assertEqual(r.returncode, 0, r.stderr)
        lines = r.stdout.splitlines()
        # Monday the 2nd to Monday the 9th: the holiday and the weekend skipped, the cycle round again.
        self.assertEqual(lines[:5], ["02.11.2026\tдень 1", "03.11.2026\tдень 2", "05.11.2026\tдень 1", "06.11.2026\tдень 2", "09.11.2026\tдень 1"])
        self.assertIn(os.path.join(out, "tm2026-sm.xlsx"), lines)
        self.assertIn(os.path.join(out, "kp2026.xlsx"), lines)

        tm = self.cells(os.path.join(out, "tm2026-sm.xlsx"))
        value = lambda ref: tm.get(ref, {}).get("value")
        self.assertEqual([value(c) for c in ("A1", "F1", "G1", "A2", "G2", "A3", "E3", "G3", "H4", "I4", "J4")],
                         ["Школа", "Утвердил:", "должность", "Типовое примерное меню приготавливаемых блюд", "фамилия",
                          "Возрастная категория", "7-11 лет", "дата", "день", "месяц", "год"])
        self.assertEqual([value(c + "5") for c in "ABCDEFGHIJKL"],
                         ["Неделя", "День недели", "Прием пищи", "Раздел меню", "Блюда", "Вес блюда, г", "Белки", "Жиры", "Углеводы",
                          "Калорийность", "№ рецептуры", "Цена"])
        self.assertEqual(self.cells(os.path.join(out, "tm2026-sm.xlsx"), merged=True), ["C1:E1", "H1:K1", "H2:K2"])
        # Day 1: week 1, weekday 1; breakfast, its total, lunch of two, its total, the day's total.
        self.assertEqual([value(r) for r in ("A6", "B6", "C6", "D6", "E6", "F6")], [1, 1, "Завтрак", "гор.блюдо", "Каша гречневая рассыпчатая", 200])
        self.assertEqual(tm["F6"]["format"], "0.00")
        self.assertEqual([value("D7"), value("F7")], ["итого", 200])
        self.assertEqual([value("C8"), value("E8"), value("F8"), value("C9"), value("E9"), value("F9")],
                         ["Обед", "Борщ", 250, None, "Компот из сухофруктов", 200])
        self.assertEqual([value("D10"), value("F10"), value("C11"), value("F11")], ["итого", 450, "Итого за день:", 650])
        self.assertEqual([value("A12"), value("B12"), value("E12")], [1, 2, "Сырники со сметаной"])
        # A dish whose products lack their composition leaves its figures empty, never 0.
        self.assertIsNone(value("G6"))
        # "Цена": a portion at the cycle's output priced as the costing prices it; a dish with a line
        # without a price has none, and neither has its meal's total.
        def priced(name, grams):
            r = self.cli("cost", "--dish", name, "--base", "Сборник рецептур блюд", "--point", "1", "--output", grams, "--json", "--dry-run")
            self.assertEqual(r.returncode, 0, r.stderr)
            return json.loads(r.stdout)
        porridge, borscht, compote = priced("Каша гречневая рассыпчатая", "200"), priced("Борщ", "250"), priced("Компот из сухофруктов", "200")
        self.assertEqual(porridge["unpriced"], 0)
        self.assertEqual([value("L6"), value("L7")], [round(porridge["cost"], 2)] * 2)
        self.assertEqual(tm["L6"]["format"], "0.00")
        self.assertGreater(borscht["unpriced"], 0)
        self.assertEqual([value("L8"), value("L9"), value("L10"), value("L11")], [None, round(compote["cost"], 2), None, None])

        kp = self.cells(os.path.join(out, "kp2026.xlsx"))
        value = lambda ref: kp.get(ref, {}).get("value")
        self.assertEqual([value(c) for c in ("A1", "B1", "L1", "AC1", "AD1", "A3", "B3", "AF3")],
                         ["Школа", "Столовая №1", "Календарь питания", "Год", 2026, "Месяц", 1, 31])
        self.assertEqual([value("A%d" % r) for r in range(4, 14)],
                         ["январь", "февраль", "март", "апрель", "май", "июнь", "сентябрь", "октябрь", "ноябрь", "декабрь"])
        # November's row: the 2nd in C, the 3rd in D; the 4th (E) a holiday, the 7th and 8th a weekend.
        self.assertEqual([value(c + "12") for c in ("C", "D", "E", "F", "G", "H", "I", "J")], [1, 2, None, 1, 2, None, None, 1])
        self.assertEqual(self.cells(os.path.join(out, "kp2026.xlsx"), merged=True), ["AD1:AE1", "B1:J1"])

        # The check for the supervisor: the summary, then a sheet a day.
        book = json.loads(subprocess.run(["/usr/bin/python3", READ_XLSX, os.path.join(out, "проверка.xlsx"), "--all"], capture_output=True,
                                         text=True, check=True).stdout)
        self.assertEqual(book["sheets"], ["Итог", "День 1", "День 2"])
        summary = {k: v["value"] for k, v in book["cells"]["Итог"].items()}
        self.assertEqual(summary["A1"], "Проверка цикличного меню «Основное»")
        self.assertEqual([summary["A2"], summary["B2"], summary["A5"], summary["B5"]], ["Возрастная группа", "7-11 лет", "Нормы", "СанПиН 2.3/2.4.3590-20"])
        findings = [line for line in lines if line.startswith("День ")]
        for f in findings:
            self.assertIn(f, summary.values())
        day = {k: v["value"] for k, v in book["cells"]["День 1"].items()}
        self.assertEqual([day["A1"], day["A3"], day["B3"]], ["День 1 цикла «Основное»", "Завтрак", "доля энергии, %"])
        # The demo's porridge has a product without composition: named, and its figures unknown, never 0;
        # its proteins' norm is breakfast's 20–25 % of 77 g.
        self.assertTrue(str(day["A4"]).startswith("нет состава: "), day["A4"])
        self.assertEqual([day[c + "5"] for c in "ABCDE"], ["Показатель", "Норма", "Значение", "Отклонение, %", "Оценка"])
        self.assertEqual([day["A6"], day["B6"], day.get("C6"), day["E6"]], ["Белки, г", "15,40–19,25", None, "не известно"])
        r = self.cli("cycle", "--name", "Основное", "--point", "1", "--check", "--date", "15.11.2026", "--report", os.path.join(out, "проверка.pdf"))
        self.assertEqual(r.returncode, 0, r.stderr)
        with open(os.path.join(out, "проверка.pdf"), "rb") as f:
            self.assertEqual(f.read(5), b"%PDF-")

        # A day moved: the 6th serves day 1 instead of day 2, then nothing, then day 2 again.
        for day, said in (("1", "06.11.2026\tдень 1"), ("0", "06.11.2026\tне подаётся"), ("2", "06.11.2026\tдень 2")):
            r = self.cli("cycle", "--name", "Основное", "--point", "1", "--serve", day, "--date", "06.11.2026")
            self.assertEqual(r.returncode, 0, r.stderr)
            self.assertEqual(r.stdout.splitlines(), [said])
        r = self.cli("cycle", "--name", "Основное", "--point", "1", "--serve", "3", "--date", "06.11.2026")
        self.assertEqual(r.returncode, 2, r.stderr)
        self.assertIn("--serve должен быть числом от 0 до 2", r.stderr)
        # The 5th serves day 1: its menu made, a variant a meal, costed and saved as a composed day.
        r = self.cli("--yes", "cycle", "--name", "Основное", "--point", "1", "--make", "--date", "05.11.2026")
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(r.stdout.splitlines(), ["05.11.2026\tЗавтрак\tблюд: 1\tдень цикла 1", "05.11.2026\tОбед\tблюд: 2\tдень цикла 1"])
        self.assertIn("Не заданы порции: Борщ", r.stderr)
        listed = self.cli("menus", "--from", "05.11.2026")
        self.assertEqual(listed.returncode, 0, listed.stderr)
        self.assertEqual([line.split("\t")[:4] for line in listed.stdout.splitlines()],
                         [["05.11.2026", "Столовая №1", "Завтрак", "блюд: 1"], ["05.11.2026", "Столовая №1", "Обед", "блюд: 2"]])
        # The day's menu made checked against the norms of the cycle's group, by the figures of
        # the school file: the same findings the cycle's day 1 has, under the date.
        r = self.cli("school", "--date", "05.11.2026", "--point", "1", "--check")
        self.assertEqual(r.returncode, 0, r.stderr)
        checked = r.stdout.splitlines()
        self.assertTrue(checked)
        self.assertTrue(all(line.startswith("05.11.2026") or line.startswith("Меню на 05.11.2026") for line in checked), checked)
        day_one = [f[len("День 1"):] for f in findings if f.startswith("День 1,") or f.startswith("День 1:")]
        self.assertEqual(sorted(line[len("05.11.2026"):] for line in checked if line.startswith("05.11.2026")), sorted(day_one))
        # A day no cycle serves is checked for the group named, and refused without one.
        r = self.cli("school", "--date", "15.01.2024", "--point", "1", "--check")
        self.assertEqual(r.returncode, 2, r.stderr)
        self.assertIn("на 15.01.2024 не подан цикл: возрастную группу задайте --group", r.stderr)
        r = self.cli("--yes", "school", "--date", "15.01.2024", "--point", "1", "--check", "--group", "12-18 лет")
        self.assertEqual(r.returncode, 0, r.stderr)
        # The 7th is a Saturday: nothing laid, nothing made.
        r = self.cli("cycle", "--name", "Основное", "--point", "1", "--make", "--date", "07.11.2026")
        self.assertEqual(r.returncode, 1, r.stderr)
        self.assertIn("На 07.11.2026 цикл «Основное» не разложен", r.stderr)

    def test_the_norms_are_the_shipped_ones_until_a_successors_file_is_read(self):
        r = self.cli("norms")
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(r.stdout.splitlines(), ["01.01.2021\t01.01.2027\tСанПиН 2.3/2.4.3590-20\t1-3 лет, 3-7 лет, 7-11 лет, 12-18 лет"])
        table = os.path.join(self.home, "cycle.csv")
        with open(table, "w", encoding="utf-8") as f:
            f.write("День;Прием пищи;Раздел;База;Блюдо;Выход\n1;Обед;1 блюдо;Сборник рецептур блюд;Борщ;250\n")
        self.assertEqual(self.cli("cycle", "--name", "Обеды", "--point", "1", "--import", table, "--group", "7-11 лет", "--length", "1").returncode, 0)
        # Past the old rules' last day, with no successor: checked by them, and said.
        r = self.cli("cycle", "--name", "Обеды", "--point", "1", "--check", "--date", "15.01.2027")
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertIn("Нормы «СанПиН 2.3/2.4.3590-20» действовали до 01.01.2027; загрузите действующие на 15.01.2027", r.stderr)
        successor = os.path.join(self.home, "нормы.csv")
        with open(successor, "w", encoding="utf-8") as f:
            f.write("Нормы;Новые нормы\nДействуют с;01.01.2027\nРаздел;Показатель;Единица;7-11 лет\n"
                    "Суточная потребность;Белки;г;80\nСуточная потребность;Йод;мкг;\nДоля энергии;Обед;%;30-35\n")
        r = self.cli("norms", "--import", successor)
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertIn("Нет цифры: Суточная потребность: Йод (7-11 лет)", r.stderr)
        self.assertEqual(r.stdout.splitlines()[1], "01.01.2027\t—\tНовые нормы\t7-11 лет")
        r = self.cli("cycle", "--name", "Обеды", "--point", "1", "--check", "--date", "15.01.2027")
        self.assertEqual(r.stderr, "")
        bad = os.path.join(self.home, "плохие.csv")
        with open(bad, "w", encoding="utf-8") as f:
            f.write("Нормы;Плохие\nДействуют с;когда-нибудь\nРаздел;Показатель;Единица;7-11 лет\nСуточная потребность;Белки;г;много\n")
        r = self.cli("norms", "--import", bad)
        self.assertEqual(r.returncode, 2)
        self.assertIn("строка 2: «когда-нибудь» не дата", r.stderr)
        self.assertIn("строка 4: «много» (7-11 лет) не число и не диапазон", r.stderr)
        self.assertEqual(len(self.cli("norms").stdout.splitlines()), 2)


class MonthTest(CliCase):
    """January handed over and closed: the day's requisition dated in it is not posted, the
    month named; reopened, it is."""

    def test_a_closed_month_refuses_a_posting_until_reopened(self):
        self.cli("menus", "--from", DAY)  # the bases brought up to date once, as any start does
        with sqlite3.connect(self.db()) as d:
            d.execute('UPDATE Menu SET "Порции" = 10 WHERE Date = ?', (DAY,))
            d.execute('INSERT INTO "Склад" (Date, Store, Doc, Kind, Number, KodProd, Qty, Value, Note, Who, At) '
                      "SELECT '2024-01-01', 1, 'Остатки', 'Приход', '1', KodProd, 1000, 1000, '', 'тест', '2024-01-01T00:00:00' "
                      "FROM Menu WHERE Date = ? GROUP BY KodProd", (DAY,))
        r = self.cli("month", "--point", "1", "--close", "01.2024")
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(r.stdout, "01.2024\tзакрыт\n")
        r = self.cli("month", "--point", "1", "--close", "13.2024")
        self.assertEqual(r.returncode, 2)
        self.assertIn("«13.2024» не месяц", r.stderr)
        r = self.cli("requisition", "--date", DAY, "--point", "1", "--post")
        self.assertEqual(r.returncode, 4, r.stderr)
        self.assertIn("месяц 01.2024 закрыт", r.stderr)
        self.assertEqual(self.query("SELECT count(*) FROM \"Склад\" WHERE Doc <> 'Остатки'"), [(0,)])
        r = self.cli("month", "--point", "1", "--reopen", "01.2024")
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(r.stdout, "")
        r = self.cli("requisition", "--date", DAY, "--point", "1", "--post")
        self.assertEqual(r.returncode, 0, r.stderr)
