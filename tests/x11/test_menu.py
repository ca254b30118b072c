"""The menu window as a kitchen uses it: compose by keyboard, correct a price, save, clear, load."""

import harness
from harness import UserTest, poll

# A message box shows as an alert, an input box as a dialog.
BOX = ("alert", "dialog")


class MenuSteps:
    """What a user does in the menu window, step by step."""

    def dish_nodes(self, app, tree):
        return [n.name for n in app.find_all("table cell", under=tree, showing=False) if n.name.count("[") == 2]

    def wait_dish(self, app, tree, text):
        self.wait_until(lambda: text in self.dish_nodes(app, tree), 10, lambda: self.dish_nodes(app, tree))

    def cell(self, app, tree, start):
        return next(n for n in app.find_all("table cell", under=tree, showing=False) if n.name.startswith(start))

    def find_in_bases(self, app, bases, word="котл", dish="Котлеты рубленые"):
        """Into the dish bases by keyboard: down to the first base, open it, type to find."""
        app.click(bases)
        app.key("Home", "Down", "Right")
        self.wait_until(lambda: any(c.name.startswith("Котлеты рубленые")
                                    for c in app.find_all("table cell", under=bases, showing=False)))
        self.assertTrue(app.type_search(bases, word, dish))

    def open_menu_at_a_dish(self):
        """The program started, the menu window opened by F5, a dish found in the bases."""
        app = self.start()
        app.find("frame", "Ведорис")
        app.key("F5")
        menu = app.find("frame", "Меню")
        bases, composed = app.find_all("tree", under=menu)[:2]
        self.find_in_bases(app, bases)
        return app, menu, bases, composed

    @staticmethod
    def box_texts(app, box):
        return [app.text(n) or n.name for n in app.find_all("label", under=box)]

    def open_first_variant(self, app, composed):
        # By the start of its text: a variant with dishes shows its total beside its name.
        app.click(self.cell(app, composed, "Основное меню"))
        app.key("Right", "Down", "Right")


class MenuTest(MenuSteps, UserTest):
    def test_compose_correct_save_clear_and_load(self):
        app, menu, bases, composed = self.open_menu_at_a_dish()
        app.key("Return")
        app.type("200")
        app.key("Return")
        # Down to it in the menu tree by keyboard: the variant and its section opened.
        app.click(self.cell(app, composed, "Основное меню"))
        app.key("Right", "Down", "Right", "Down")
        dish = app.find("table cell", under=composed, name=None) and self.wait_dish(app, composed, "Котлеты рубленые [104,06] [200]")

        # The price corrected from the keyboard: Enter on the dish, a new price, Enter.
        app.key("Return")
        app.find("dialog", "Корректировка цены")
        app.key("ctrl+a")
        app.type("150")
        app.key("Return")
        app.gone("dialog", "Корректировка цены")
        dish = self.cell(app, composed, "Котлеты рубленые [")
        self.assertEqual(dish.name, "Котлеты рубленые [150,00] [200]")
        self.assertEqual(self.cell(app, composed, "Основное меню").name, "Основное меню  [итого 150,00]")

        # Saved through the tree's popup: one box says what was saved and what had nothing,
        # and the saved dates list has the date at once.
        today = harness.program_today()
        app.click(dish, button=3)
        app.click(app.find("menu item", "Сохранить"))
        box = app.find(BOX, "Меню")
        texts = " ".join(self.box_texts(app, box))
        self.assertIn("Сохранено на %s: Основное меню" % today, texts)
        self.assertIn("Нет рецептур: ", texts)
        app.key("Return")
        app.gone(BOX, "Меню")
        self.assertEqual(app.text(app.find_all("combo box", under=menu)[-1]), today)

        # Cleared, answering Yes.
        app.click(composed, button=3)
        app.click(app.find("menu item", "Очистить"))
        app.find(BOX, "Разработка меню")
        app.key("Return")
        app.gone(BOX, "Разработка меню")
        self.assertEqual(self.dish_nodes(app, composed), [])

        # Loaded back from the list of saved dates: the dish at its corrected price.
        dates = app.find_all("combo box", under=menu)[-1]
        app.click(dates)
        app.key("ctrl+a")
        app.type(harness.program_today())
        app.click(app.find("push button", "Загрузить меню", under=menu))
        self.open_first_variant(app, composed)
        self.wait_dish(app, composed, "Котлеты рубленые [150,00] [200]")

    def test_a_negative_output_is_refused_and_nothing_is_added(self):
        app, menu, bases, composed = self.open_menu_at_a_dish()
        out = app.find("text", "Пересчет на выход", under=menu)
        app.click(out)
        app.type_into(out, "-200")
        app.key("Return")
        box = app.find(BOX, "Меню")
        texts = self.box_texts(app, box)
        self.assertIn("Выход не может быть меньше нуля: -200", texts)
        app.key("Return")
        app.gone(BOX, "Меню")
        # Opened down to where the dish would be: nothing there.
        self.open_first_variant(app, composed)
        # An absence is watched for a while: a dish that shows up in that time fails at once.
        self.assertFalse(poll(lambda: self.dish_nodes(app, composed), 0.5))

    def test_closing_with_a_menu_not_saved_asks_first(self):
        app, menu, bases, composed = self.open_menu_at_a_dish()
        app.key("Return", "Return")  # to the output box, then added at the recipe's own
        self.open_first_variant(app, composed)
        self.wait_until(lambda: self.dish_nodes(app, composed))
        # Closing the main window asks; Cancel (Escape) keeps the program and the menu.
        app.close_main()
        box = app.find(BOX, "Меню")
        texts = self.box_texts(app, box)
        self.assertIn("Сохранить меню?", texts)
        app.key("Escape")
        app.gone(BOX, "Меню")
        # Still at work: it opens the next window asked for, the menu kept.
        app.key("F3")
        app.find("frame", "Поставщики")
        self.assertIsNone(app.process.poll())
        self.assertTrue(self.dish_nodes(app, composed))
        # Asked again, No: the program ends, nothing stored.
        app.close_main()
        box = app.find(BOX, "Меню")
        no = next(b for b in app.find_all("push button", under=box) if b.name.replace("&", "") in ("Нет", "No"))
        app.click(no)
        self.assertEqual(app.wait_exit(), 0)

    def test_typing_finds_a_dish_in_a_folder_not_opened_and_the_variant_shows_its_total(self):
        app = self.start()
        app.find("frame", "Ведорис")
        app.key("F5")
        menu = app.find("frame", "Меню")
        bases, composed = app.find_all("tree", under=menu)[:2]
        app.click(app.find("table cell", "Основная база ТП", under=bases))  # the root: both folders closed
        self.assertTrue(app.type_search(bases, "плов", "Плов с курицей"))
        # The folder was opened on the way: the dish is shown, not only selected.
        self.assertTrue(any(c.name.startswith("Плов с курицей")
                            for c in app.find_all("table cell", under=bases)))
        app.key("Return", "Return")  # to the output box, added at the recipe's own
        self.open_first_variant(app, composed)
        self.wait_until(lambda: self.dish_nodes(app, composed))
        price = self.dish_nodes(app, composed)[0].split("[")[1].rstrip("] ")
        self.assertEqual(self.cell(app, composed, "Основное меню").name, "Основное меню  [итого %s]" % price)

    def test_a_dish_with_unpriced_lines_is_warned_about_and_marked(self):
        app = self.start()
        app.find("frame", "Ведорис")
        app.key("F5")
        menu = app.find("frame", "Меню")
        bases, composed = app.find_all("tree", under=menu)[:2]
        self.find_in_bases(app, bases, "борщ", "Борщ")
        app.key("Return", "Return")
        self.season_notice(app, "Капуста белокочанная свежая")
        box = app.find(BOX, "Ведорис")
        texts = "\n".join(self.box_texts(app, box))
        self.assertIn("Блюдо «Борщ»: без цены, посчитаны по нулю:", texts)
        self.assertIn("Петрушка (корень) — нет поставок", texts)
        self.assertIn("Сметана 20% — поставщиков: 2, цена не выбрана", texts)
        app.key("Return")
        app.gone(BOX, "Ведорис")
        self.open_first_variant(app, composed)
        self.wait_until(lambda: self.dish_nodes(app, composed))
        self.assertRegex(self.dish_nodes(app, composed)[0], r"^Борщ \[\d+,\d\d\] \[\S+\]  — без цены: 2$")


class FirstDocumentTest(MenuSteps, UserTest):
    def start(self, **kw):
        # A kitchen's very first start: nothing in its settings yet.
        return super().start(names_asked=False, env={"TRAPEZAR_SOFFICE": "/nonexistent/soffice"}, **kw)

    def test_the_first_document_asks_for_the_organisations_names_once(self):
        app, menu, bases, composed = self.open_menu_at_a_dish()
        app.key("Return")
        app.type("100")
        app.key("Return")
        self.open_first_variant(app, composed)
        self.wait_dish(app, composed, "Котлеты рубленые [52,03] [100]")
        dish = self.cell(app, composed, "Котлеты рубленые [")
        app.click(dish, button=3)
        app.click(app.find("menu item", "Экспорт калькуляции"))
        app.click(app.find("menu item", "LibreOffice Calc"))
        # The organisation first, then the enterprise; each typed and taken with Enter.
        for asked, typed in (("Название организации", "ООО Столовые"), ("Название предприятия", "Столовая № 3")):
            self.wait_until(lambda: any(t.startswith(asked) for b in app.find_all(BOX, "Названия для документов")
                                        for t in self.box_texts(app, b)))
            box = app.find(BOX, "Названия для документов")
            app.type_into(app.find("text", under=box), typed)
            app.key("Return")
        app.gone(BOX, "Названия для документов")
        # Without an office the card cannot be made, and says why; the names are kept.
        box = app.find(BOX, "Ведорис")
        self.assertTrue(any("Не удалось запустить LibreOffice Calc" in t for t in self.box_texts(app, box)))
        app.key("Return")
        app.gone(BOX, "Ведорис")
        import os
        with open(os.path.join(app.settings, "Трапезар", "settings.ini"), encoding="utf-8") as f:
            text = f.read()
        self.assertIn("Names_Asked=True", text)
        self.assertIn("Name_Org=ООО Столовые", text)
        # Asked once: the same command again goes straight to the office.
        app.click(dish, button=3)
        app.click(app.find("menu item", "Экспорт калькуляции"))
        app.click(app.find("menu item", "LibreOffice Calc"))
        box = app.find(BOX, "Ведорис")
        self.assertTrue(any("Не удалось запустить LibreOffice Calc" in t for t in self.box_texts(app, box)))
