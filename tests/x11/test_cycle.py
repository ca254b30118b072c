"""A school's cycle menu as a production manager meets it: the cycle read in from a table,
opened from the main window's menu, its check against the norms shown below its dishes, a
dish's output typed over and the check following at once, the cycle written back."""
import os
import sqlite3
import subprocess
import tempfile

from harness import DEMO, TOOLS, UserTest, poll

BOX = "alert"


class CycleTest(UserTest):
    def cycle_bases(self):
        """The demo bases with a two-day cycle for 7-11 лет: a porridge and a soup a day."""
        home = tempfile.mkdtemp(prefix="trapezar-x11-cycle-")
        bases = os.path.join(home, "TP_Bases")
        subprocess.run([os.path.join(TOOLS, "trapezar-mkdemo"), DEMO, bases, "--code-offset", "100"], check=True,
                       stdout=subprocess.DEVNULL)
        table = os.path.join(home, "cycle.csv")
        with open(table, "w", encoding="utf-8") as f:
            f.write("День;Прием пищи;Раздел;База;Блюдо;Выход\n"
                    "1;Завтрак;гор.блюдо;Сборник рецептур блюд;Каша гречневая рассыпчатая;200\n"
                    "1;Обед;1 блюдо;Сборник рецептур блюд;Борщ;250\n"
                    "2;Завтрак;гор.блюдо;Сборник рецептур блюд;Каша гречневая рассыпчатая;200\n"
                    "2;Обед;1 блюдо;Сборник рецептур блюд;Суп картофельный;250\n")
        env = dict(os.environ, XDG_CONFIG_HOME=os.path.join(home, "config"), XDG_DATA_HOME=os.path.join(home, "data"))
        subprocess.run([os.path.join(TOOLS, "trapezar-cli"), "--dir", bases, "cycle", "--name", "Основное", "--point", "1", "--import", table,
                        "--group", "7-11 лет", "--length", "2"], check=True, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        return bases

    def open_window(self, app, menu, item, title, table):
        """A window opened from the main menu, its grid, and the grid's cells as a reader gets them."""
        main = app.find("frame", "Ведорис")
        app.click(app.find("menu item", menu, under=main))
        app.click(app.find("menu item", item))
        window = app.find("frame", title)
        grid = app.find("table", table, under=window)
        return window, grid, lambda: [c.name for c in app.find_all("table cell", under=grid, showing=False)]

    def cell_typed(self, app, grid, shown, typed):
        """The first cell showing shown, typed over (Enter is the caller's)."""
        app.click([c for c in app.find_all("table cell", under=grid, showing=False) if c.name == shown][0])
        app.type(typed)

    def findings(self, app, window):
        listed = app.find("list", "Проверка по нормам", under=window)
        return [i.name for i in app.find_all("list item", under=listed, showing=False)]

    def test_the_check_follows_a_dish_typed_over_and_the_cycle_is_written(self):
        bases = self.cycle_bases()
        app = self.start(bases=bases)
        window, grid, cells = self.open_window(app, "Действия", "Цикличное меню школы", "Цикличное меню школы", "Блюда цикла")
        self.wait_until(lambda: "Борщ" in cells(), what=cells)
        # Two days of two meals each: the repeats are named, the porridge being on both days.
        self.wait_until(lambda: "«Каша гречневая рассыпчатая» в дни 1 и 2 подряд" in self.findings(app, window),
                        what=lambda: self.findings(app, window))
        self.assertFalse([f for f in self.findings(app, window) if "порция «Каша" in f])

        # The first porridge's output typed over: 400 g is more than a hot breakfast's portion.
        self.cell_typed(app, grid, "200", "400")  # typing on a cell edits it, what it held replaced
        self.wait_until(lambda: app.text(app.editor()) == "400", 5, lambda: app.text(app.editor()))
        app.key("Return")
        wanted = "День 1, Завтрак: порция «Каша гречневая рассыпчатая» 400,00 г больше нормы 150,00–200,00 г (гор.блюдо)"
        self.wait_until(lambda: wanted in self.findings(app, window), what=lambda: self.findings(app, window))

        # Written: the base holds the new output.
        app.click(app.find("push button", "Записать", under=window))
        base = sqlite3.connect(os.path.join(bases, "DB", "db101.sqlite"))
        self.addCleanup(base.close)
        self.wait_until(lambda: base.execute('SELECT "Выход" FROM "Цикл_Блюда" WHERE "День" = 1 AND "Прием" = \'Завтрак\'').fetchall() == [("400",)],
                        what=lambda: base.execute('SELECT "День", "Прием", "Выход" FROM "Цикл_Блюда"').fetchall())
        self.assertFalse(app.find_all(BOX))

    def test_the_norms_are_shown_typed_over_and_written(self):
        app = self.start()
        window, grid, cells = self.open_window(app, "Настройки", "Нормы питания", "Нормы питания", "Цифры норм")
        self.wait_until(lambda: "Белки" in cells(), what=cells)
        shown = cells()
        # The shipped rules' proteins by age group, and a meal's share of the day as a band.
        at = shown.index("Белки")
        self.assertEqual(shown[at:at + 6], ["Белки", "г", "42", "54", "77", "90"])
        at = shown.index("Обед")
        self.assertEqual(shown[at:at + 6], ["Обед", "%", "30-35", "30-35", "30-35", "30-35"])
        # 7-11 лет's proteins typed over, written: the base keeps 80.
        self.cell_typed(app, grid, "77", "80")
        app.key("Return")
        self.wait_until(lambda: "80" in cells(), what=cells)
        app.click(app.find("push button", "Записать", under=window))
        base = sqlite3.connect(os.path.join(app.bases, "DB", "db101.sqlite"))
        self.addCleanup(base.close)
        query = ('SELECT "Нижняя" FROM "Нормы_Питания" WHERE "Показатель" = \'Белки\' AND "Группа" = \'7-11 лет\'')
        self.wait_until(lambda: base.execute(query).fetchall() == [(80.0,)], what=lambda: base.execute(query).fetchall())
        # A figure that is no number is refused with its row named; the base keeps what it had.
        self.cell_typed(app, grid, "90", "много")
        app.key("Return")
        app.click(app.find("push button", "Записать", under=window))
        texts = " ".join(app.text(l) or l.name for l in app.find_all("label", under=app.find(BOX, "Нормы питания")))
        self.assertIn("строка 1: «много» (12-18 лет) не число и не диапазон", texts)
        app.key("Return")
        self.assertEqual(base.execute('SELECT "Нижняя" FROM "Нормы_Питания" WHERE "Показатель" = \'Белки\' AND "Группа" = \'12-18 лет\'').fetchall(), [(90.0,)])

    def asking(self, app, prompt):
        return [d for d in app.find_all("dialog", "Цикличное меню школы")
                if any(prompt in (app.text(l) or l.name or "") for l in app.find_all("label", under=d))]

    def answer(self, app, prompt, text):
        """The input box asking prompt, its suggestion typed over, Enter."""
        self.wait_until(lambda: self.asking(app, prompt), what="no box asks %r" % prompt)
        box = self.asking(app, prompt)[0]
        app.type_into(app.find("text", under=box), text)
        app.key("Return")
        self.wait_until(lambda: not self.asking(app, prompt), what="still asked %r" % prompt)

    def said(self, app):
        box = app.find("alert", "Цикличное меню школы")
        return " ".join(app.text(l) or l.name for l in app.find_all("label", under=box))

    def test_the_cycle_is_laid_through_its_button_and_a_days_menu_made_from_it(self):
        bases = self.cycle_bases()
        app = self.start(bases=bases)
        window, grid, cells = self.open_window(app, "Действия", "Цикличное меню школы", "Цикличное меню школы", "Блюда цикла")
        self.wait_until(lambda: "Борщ" in cells(), what=cells)
        # Day 1's soup chosen from its base as one types: the same soup on both days is named at once.
        self.cell_typed(app, grid, "Борщ", "с")  # typing on the cell opens its list to choose from
        app.type_into(app.editor(), "суп картофельный")  # case aside, the list's own text is taken
        app.key("Return")  # the match chosen from the list shown under the cell
        if not poll(lambda: cells().count("Суп картофельный") == 2, 2):
            app.key("Return")  # and the cell left
        self.wait_until(lambda: cells().count("Суп картофельный") == 2, what=cells)
        self.wait_until(lambda: "«Суп картофельный» в дни 1 и 2 подряд" in self.findings(app, window), what=lambda: self.findings(app, window))

        # Monday 02.11.2026 to Monday the 9th: six school days, the two days of the cycle by turns.
        # The cycle changed and not written: asked first, Yes writes it.
        app.click(app.find("push button", "Разложить…", under=window))
        box = app.find("alert", "Цикличное меню школы")
        self.assertIn("Цикл изменён и не записан. Записать его?", self.said(app))
        app.click(next(b for b in app.find_all("push button", under=box) if b.name.replace("&", "") in ("Да", "Yes")))
        self.answer(app, "С какого дня разложить цикл?", "02.11.2026")
        self.answer(app, "По какой день?", "09.11.2026")
        said = self.said(app)
        self.assertIn("Цикл «Основное» разложен с 02.11.2026 по 09.11.2026: учебных дней 6", said)
        self.assertIn("09.11.2026 — день 2", said)
        app.key("Return")
        base = sqlite3.connect(os.path.join(bases, "DB", "db101.sqlite"))
        self.addCleanup(base.close)
        self.assertEqual(base.execute('SELECT "Блюдо" FROM "Цикл_Блюда" WHERE "День" = 1 AND "Прием" = \'Обед\'').fetchall(), [("Суп картофельный",)])
        laid = base.execute('SELECT "Дата", "День" FROM "Цикл_Календарь" ORDER BY "Дата"').fetchall()
        self.assertEqual(laid, [("2026-11-02", 1), ("2026-11-03", 2), ("2026-11-04", 1), ("2026-11-05", 2), ("2026-11-06", 1), ("2026-11-09", 2)])

        # A day replaced: the 6th serves day 2 instead of day 1.
        app.click(app.find("push button", "День на дату…", under=window))
        self.answer(app, "Какой дате подать другой день цикла?", "06.11.2026")
        self.answer(app, "06.11.2026: сейчас день 1. Какой день цикла подать", "2")
        self.wait_until(lambda: base.execute('SELECT "День" FROM "Цикл_Календарь" WHERE "Дата" = \'2026-11-06\'').fetchall() == [(2,)],
                        what=lambda: base.execute('SELECT "Дата", "День" FROM "Цикл_Календарь"').fetchall())
        # The 5th serves day 2: its menu made and saved, a variant a meal; no eaters given, so no portions.
        app.click(app.find("push button", "Меню дня…", under=window))
        self.answer(app, "Меню на какой день?", "05.11.2026")
        said = self.said(app)
        self.assertIn("Меню на 05.11.2026 составлено из дня 2 цикла «Основное» и сохранено", said)
        self.assertIn("Не заданы порции: Суп картофельный", said)
        app.key("Return")
        saved = base.execute('SELECT DISTINCT "NameMenu", "NameBl" FROM "Menu" WHERE "Date" = \'05.11.2026\' ORDER BY "NameMenu"').fetchall()
        self.assertEqual(saved, [("Завтрак", "Каша гречневая рассыпчатая"), ("Обед", "Суп картофельный")])
        self.assertFalse(app.find_all("alert"))
