"""A dish written in the recipe window as a production manager writes it."""
import decimal
import os
import sqlite3
import subprocess

import harness
from harness import UserTest

BOX = ("alert", "dialog")
HERE = os.path.dirname(os.path.abspath(__file__))
TEMPLATES = os.path.join(HERE, "..", "..", "scripts", "make-templates.sh")


class RecipeTest(UserTest):
    def cells(self, app, table):
        return [c.name for c in app.find_all("table cell", under=table, showing=False)]

    def box_texts(self, app, box):
        return [app.text(l) or l.name for l in app.find_all("label", under=box)]

    def saved_pdf(self, app, title):
        """The file a "Сохранено: …" box of that title names, the box closed."""
        box = app.find(BOX, title, timeout=90)
        texts = self.box_texts(app, box)
        saved = [t[len("Сохранено: "):] for t in texts if t.startswith("Сохранено: ")]
        self.assertEqual(len(saved), 1, texts)
        app.key("Return")
        app.gone(BOX, title)
        return subprocess.run(["pdftotext", "-layout", saved[0], "-"], capture_output=True, text=True, check=True).stdout

    def test_a_new_dish_is_typed_its_net_proposed_saved_carded_and_leaving_it_changed_is_asked(self):
        app = self.start(env={"TRAPEZAR_OFFICE_HEADLESS": "1"})
        subprocess.run(["sh", TEMPLATES, os.path.join(app.bases, "Шаблоны")], check=True)
        folder = os.path.join(app.home, "документы")
        os.makedirs(folder)
        app.find("frame", "Ведорис")
        app.key("F7")
        window = app.find("frame", "Рецептуры")
        app.click(app.find(None, "Фирменные блюда", under=window))
        app.key("Menu")
        app.click(app.find("menu item", "Новое блюдо..."))
        dialog = app.find(BOX, "Рецептуры")
        app.type_into(app.find("text", under=dialog), "Салат витаминный ø")
        app.key("Return")
        app.gone(BOX, "Рецептуры")
        # The output is typed first; the first line waits in the grid.
        app.type("150", delay=80)
        table = app.find("table", under=window)
        first = app.find_all("table cell", under=table, showing=False)[0]
        # The new line's weights wait empty, not as zeros to type over.
        self.assertEqual(self.cells(app, table)[2:4], ["", ""])
        app.click(first, double=True)
        app.type("капуста бел", delay=120)
        self.wait_until(lambda: any(i.name.startswith("Капуста белокочанная") for i in app.find_all("list item")), 5, lambda: [i.name for i in app.find_all("list item")])
        app.key("Down", "Return")
        self.wait_until(lambda: any(c.startswith("Капуста белокочанная") for c in self.cells(app, table)), 5, lambda: self.cells(app, table))
        # The gross typed with a comma: the net follows from the product's losses, less than it.
        app.click(app.find_all("table cell", under=table, showing=False)[2], double=True)
        app.key("ctrl+a")
        app.type("100,5", delay=80)
        app.key("Return")
        self.wait_until(lambda: "100,5" in self.cells(app, table), 5, lambda: self.cells(app, table))
        cells = self.cells(app, table)
        net = cells[cells.index("100,5") + 1]
        self.assertTrue(net and 0 < float(net.replace(",", ".")) < 100.5, cells)
        # A letter the recipe tables cannot hold: refused, the letter and its place named.
        app.key("ctrl+s")
        box = app.find(BOX, "Рецептуры")
        texts = [app.text(l) or l.name for l in app.find_all("label", under=box)]
        self.assertTrue(any(t.startswith("Блюдо не сохранено:") and "в названии блюда: знак «ø» (U+00F8) не из кодировки Windows-1251" in t
                            for t in texts), texts)
        app.key("Return")
        app.gone(BOX, "Рецептуры")
        name = [t for t in app.find_all("text", under=window) if app.text(t) == "Салат витаминный ø"][0]
        app.click(name)
        app.type_into(name, "Салат витаминный")
        app.key("Tab")
        app.key("ctrl+s")
        self.wait_until(lambda: any(c.name.startswith("Салат витаминный") and c.getRoleName() != "text"
                              for c in app.find_all(None, under=window)), 5, lambda: [c.name for c in app.find_all(None, under=window)])
        # Its section in the school's daily file, chosen from the file's own values, kept with it.
        school = app.find("combo box", "Раздел в меню для сайта школы", under=window)
        app.click(school)
        app.click(app.find("list item", "закуска"))
        self.wait_until(lambda: (app.text(school) or school.name) == "закуска", 5, lambda: app.text(school) or school.name)
        app.key("ctrl+s")
        base = sqlite3.connect(os.path.join(app.bases, "DB", "bl_base.sqlite"))
        self.wait_until(lambda: base.execute(
            "SELECT count(*) FROM \"Тексты_Блюд\" WHERE \"Блюдо\" = 'Салат витаминный' AND \"Раздел\" = 'Раздел' AND \"Текст\" = 'закуска'").fetchone()[0] == 1, 5, lambda: "not kept")
        base.close()
        # Its technological card for 20 portions, saved as a PDF and read back.
        saved = [c for c in app.find_all(None, under=window) if c.name.startswith("Салат витаминный") and c.getRoleName() != "text"][0]
        app.click(saved, button=3)
        app.click(app.find("menu item", "Технологическая карта (ТК)..."))
        choice = app.find("dialog", "Технологическая карта")
        combo = app.find("combo box", under=choice)
        app.key("Down")
        self.wait_until(lambda: (app.text(combo) or combo.name) == "Блюдо «Салат витаминный» в PDF", 5, lambda: app.text(combo) or combo.name)
        app.key("Return")
        portions = app.find("text", under=app.find("dialog", "Технологическая карта"))
        self.assertEqual(app.text(portions), "100")
        app.type_into(portions, "20")
        app.key("Return")
        chooser = app.find(BOX, "Папка для документов PDF")
        app.type_into(app.find("text", under=chooser), folder)
        app.key("Return")
        card = self.saved_pdf(app, "Рецептуры")
        self.assertIn("ТЕХНОЛОГИЧЕСКАЯ КАРТА", card)
        self.assertIn("Салат витаминный", card)
        self.assertIn("20 порц", card)
        # The gross typed, for one portion in grams and for twenty in kilograms.
        row = [l for l in card.splitlines() if l.startswith("Капуста белокочанная")]
        self.assertEqual(len(row), 1, card)
        gross, net, gross20, net20 = row[0].split()[-4:]
        self.assertEqual((gross, gross20), ("100,5", "2,010"), row)
        # The net follows the cabbage's loss in the month the program runs in (the real clock or
        # the suite's fake one): 75 % kept in January to April, 80 % from May in the demo.
        kept = harness.demo_loss("Капуста белокочанная свежая", harness.clock_month(), app.bases)
        exact = decimal.Decimal("100.5") * decimal.Decimal(str(kept)) / 100
        self.assertEqual(net, harness.printed(exact, "0.1"), (kept, row))
        # Twenty portions: the exact net times 20 rounded once, which may differ from the printed
        # one-portion net times 20 by that rounding, never by more.
        self.assertEqual(net20, harness.printed(exact * 20 / 1000, "0.001"), (kept, row))
        self.assertLessEqual(abs(float(net20.replace(",", ".")) - float(net.replace(",", ".")) * 20 / 1000), 0.05 * 20 / 1000 + 0.0005, row)
        self.assertIn("Ответственный исполнитель", card)
        # Changed again, then another dish chosen: asked first; Cancel stays on the dish.
        app.click(app.find_all("table cell", under=table, showing=False)[2], double=True)
        app.key("ctrl+a")
        app.type("120", delay=80)
        app.key("Return")
        self.wait_until(lambda: "120" in self.cells(app, table), 5, lambda: self.cells(app, table))
        # Choosing a base leaves the dish shown; choosing another dish leaves it.
        app.click(app.find(None, "Сборник рецептур блюд", under=window), double=True)
        self.wait_until(lambda: [c for c in app.find_all(None, under=window) if c.name.startswith("Борщ")], 5, lambda: "no Борщ")
        app.click([c for c in app.find_all(None, under=window) if c.name.startswith("Борщ")][0])
        box = app.find(BOX, "Рецептуры")
        self.assertTrue(any(app.text(l) == "Сохранить изменения блюда?" or l.name == "Сохранить изменения блюда?"
                            for l in app.find_all("label", under=box)))
        app.key("Escape")
        app.gone(BOX, "Рецептуры")
        self.assertIn("120", self.cells(app, table))
        # The menu window offers the saved dish under its base.
        app.key("F5")
        menu = app.find("frame", "Меню")
        bases = app.find_all("tree", under=menu)[0]
        app.click(bases)
        app.key("Home", "Down", "Down", "Right")
        dishes = lambda: [c.name for c in app.find_all("table cell", under=bases, showing=False)]
        self.wait_until(lambda: any(name.startswith("Салат витаминный") for name in dishes()), 5, dishes)
        # On the menu at its own output, and its calculation card saved as a PDF beside the other.
        app.click([c for c in app.find_all("table cell", under=bases, showing=False) if c.name.startswith("Салат витаминный")][0])
        app.key("Return")
        app.type("150")
        app.key("Return")
        self.season_notice(app, "Капуста белокочанная свежая")
        composed = app.find_all("tree", under=menu)[1]
        on_menu = lambda: [c for c in app.find_all("table cell", under=composed, showing=False) if c.name.startswith("Салат витаминный [")]
        variant = lambda: [c for c in app.find_all("table cell", under=composed) if c.name.startswith("Основное меню  [итого")]
        self.wait_until(variant, 5, lambda: "no total")
        app.click(variant()[0])
        app.key("Right", "Down", "Right")
        self.wait_until(on_menu, 5, lambda: [c.name for c in app.find_all("table cell", under=composed, showing=False)])
        app.click(on_menu()[0])
        app.click(on_menu()[0], button=3)
        app.click(app.find("menu item", "Экспорт калькуляции"))
        app.click(app.find("menu item", "Сохранить в PDF"))
        card = self.saved_pdf(app, "Меню")
        self.assertIn("Салат витаминный", card)
        self.assertIn("Капуста белокочанная", card)

    def test_recipes_are_read_from_a_file_chosen_in_the_popup_and_a_faulty_one_is_refused_whole(self):
        app = self.start()
        good = os.path.join(app.home, "recipes.csv")
        with open(good, "w", encoding="utf-8") as f:
            f.write("База;Блюдо;Выход;Продукт;Брутто, г;Нетто, г\n"
                    "Фирменные блюда;Картофель отварной;200;картофель;267,5;200\n"
                    "Новая база;Морковь тёртая;100;МОРКОВЬ;125;100\n")
        bad = os.path.join(app.home, "faulty.csv")
        with open(bad, "w", encoding="utf-8") as f:
            f.write("База;Блюдо;Выход;Продукт;Брутто, г;Нетто, г\n"
                    "Фирменные блюда;Салат;200;Кумкват;10;10\n"
                    "Фирменные блюда;Салат;200;Картофель;1O;10\n")
        app.find("frame", "Ведорис")
        app.key("F7")
        window = app.find("frame", "Рецептуры")
        for path, said in ((bad, "Рецептуры не загружены:"), (good, "Добавлено блюд: 2, заменено: 0, оставлено как было: 0.")):
            app.click(app.find(None, "Фирменные блюда", under=window))
            app.key("Menu")
            app.click(app.find("menu item", "Импорт рецептур из файла..."))
            chooser = app.find(BOX, "Файл рецептур")
            app.type_into(app.find("text", under=chooser), path)
            app.key("Return")
            box = app.find(BOX, "Рецептуры")
            texts = [app.text(l) or l.name for l in app.find_all("label", under=box)]
            self.assertTrue(any(t.startswith(said) for t in texts), texts)
            if path == bad:
                self.assertTrue(any("строка 2: продукта «Кумкват» нет в базе продуктов" in t and "строка 3:" in t for t in texts), texts)
            app.key("Return")
            app.gone(BOX, "Рецептуры")
        # Both dishes in the tree, one under the base the file made.
        self.assertTrue(app.find(None, "Новая база", under=window))
        app.click(app.find(None, "Фирменные блюда", under=window), double=True)
        self.wait_until(lambda: [c for c in app.find_all(None, under=window) if c.name.startswith("Картофель отварной")], 5, lambda: "no dish")
