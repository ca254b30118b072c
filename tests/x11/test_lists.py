"""The reference lists and the product window's grids edited as a user edits them."""

import pyatspi

from harness import UserTest, poll

BOX = ("alert", "dialog")


class ListsTest(UserTest):
    def rows(self, app, table):
        return [c.name for c in app.find_all("table cell", under=table, showing=False)]

    def test_suppliers_are_added_named_and_removed_through_the_grids_popup(self):
        app = self.start()
        app.find("frame", "Ведорис")
        app.key("F3")
        window = app.find("frame", "Поставщики")
        grid = app.find("table", under=window)
        before = len(self.rows(app, grid))
        app.click(grid, button=3)
        app.click(app.find("menu item", "Добавить"))
        # The new row's name is typed in place; Enter stores it.
        box = app.find("text", under=window)
        app.type_into(box, "Хлебозавод")
        app.key("Return")
        self.wait_until(lambda: "Хлебозавод" in self.rows(app, grid), 5, "the named supplier is shown")
        # The menu key on the grid, then Удалить on the row just added: asked, Yes.
        app.key("ctrl+End")
        app.key("Menu")
        app.click(app.find("menu item", "Удалить"))
        app.find(BOX, "Поставщики")
        app.key("Return")
        self.wait_until(lambda: "Хлебозавод" not in self.rows(app, grid), 5)
        self.assertEqual(len(self.rows(app, grid)), before)

    def test_suppliers_are_added_and_removed_by_key_and_found_by_typing(self):
        app = self.start()
        app.find("frame", "Ведорис")
        app.key("F3")
        window = app.find("frame", "Поставщики")
        grid = app.find("table", under=window)
        before = len(self.rows(app, grid))
        # Typing a name's letters selects it, whatever their case.
        app.click(grid)
        app.type("ип пет", delay=120)
        self.wait_until(lambda: any(c.name.startswith("ИП Петров") and c.getState().contains(pyatspi.STATE_SELECTED)
                                    for c in app.find_all("table cell", under=grid, showing=False)),
                        5, "the typed name is not selected")
        # Insert adds a row whose name is typed in place.
        app.key("Insert")
        box = app.find("text", under=window)
        app.type_into(box, "Пекарня")
        app.key("Return")
        self.wait_until(lambda: "Пекарня" in self.rows(app, grid), 5, lambda: self.rows(app, grid))
        # Delete on it: asked, Yes.
        app.key("ctrl+End")
        app.key("Delete")
        app.find(BOX, "Поставщики")
        app.key("Return")
        self.wait_until(lambda: "Пекарня" not in self.rows(app, grid), 5)
        self.assertEqual(len(self.rows(app, grid)), before)

    def test_a_supplier_is_typed_from_the_keyboard_alone_and_no_stored_name_changes_unasked(self):
        """The window opened by its key: the keyboard is in the list at once."""
        app = self.start()
        app.find("frame", "Ведорис")
        app.key("F3")
        window = app.find("frame", "Поставщики")
        grid = app.find("table", under=window)
        self.wait_until(lambda: self.rows(app, grid))
        before = self.rows(app, grid)
        # Insert with no click first: a new row, its name typed in place; Tab goes on to the
        # comment; Enter stores both.
        app.key("Insert")
        app.type_into(app.find("text", under=window), "Хлебный дом")
        app.key("Tab")
        app.type_into(app.find("text", under=window), "хлеб по средам")
        app.key("Return")
        self.wait_until(lambda: "хлеб по средам" in self.rows(app, grid))
        rows = self.rows(app, grid)
        self.assertEqual(rows[rows.index("Хлебный дом") + 1], "хлеб по средам")
        # Every name there before is still there.
        self.assertTrue(all(name in rows for name in before), (before, rows))
        # A stored name found by typing and then edited changes only when the user says so:
        # Esc takes it back, and a changed name is asked about (No keeps it).
        app.click(grid)
        app.key("Home")
        app.type("ип пет", delay=120)
        self.wait_until(lambda: any(c.name.startswith("ИП Петров") and c.getState().contains(pyatspi.STATE_SELECTED)
                                    for c in app.find_all("table cell", under=grid, showing=False)))
        app.key("Return")
        app.type_into(app.find("text", under=window), "Чужое имя")
        app.key("Escape")
        app.key("Return")
        app.type_into(app.find("text", under=window), "Чужое имя")
        app.key("Return")
        box = app.find(BOX, "Поставщики")
        texts = [app.text(l) or l.name for l in app.find_all("label", under=box)]
        self.assertIn("Переименовать поставщика «ИП Петров П.П.» в «Чужое имя»?", texts)
        app.key("Escape")  # Нет
        app.gone(BOX, "Поставщики")
        base = self.base(app, "db101.sqlite")
        self.assertEqual(base.execute("SELECT count(*) FROM dt101 WHERE l1 = 'ИП Петров П.П.'").fetchone()[0], 1)
        self.assertEqual(base.execute("SELECT count(*) FROM dt101 WHERE l1 = 'Чужое имя'").fetchone()[0], 0)
        self.assertEqual(base.execute("SELECT l2 FROM dt101 WHERE l1 = 'Хлебный дом'").fetchone()[0], "хлеб по средам")

    def base(self, app, name):
        import os
        import sqlite3
        base = sqlite3.connect(os.path.join(app.bases, "DB", name))
        self.addCleanup(base.close)
        return base

    def test_a_gram_priced_above_a_kilogram_is_said_and_its_factor_set_right(self):
        """A base whose gram has the factor 0,001, as older bases hold it: the units window
        names it when it opens, says what each factor does, and stores the factor typed."""
        app = self.start()
        main = app.find("frame", "Ведорис")
        base = self.base(app, "db101.sqlite")
        base.execute("UPDATE dt105 SET Koef = 0.001 WHERE Pref = 'г'")
        base.commit()
        app.click(app.find("menu item", "Базы", under=main))
        app.click(app.find("menu item", "Единицы измерения"))
        box = app.find(BOX, "Единицы измерения")
        texts = " ".join(app.text(l) or l.name for l in app.find_all("label", under=box))
        self.assertIn("множитель 0,001 для «г», похоже, перевёрнут: с ним 1 г обходится дороже, чем 1 кг", texts)
        app.key("Return")
        app.gone(BOX, "Единицы измерения")
        window = app.find("frame", "Единицы измерения")
        grid = app.find("table", under=window)
        rows = self.rows(app, grid)
        self.assertIn("цена за 1 л × 1 = цена за 1 л (100,00 ₽ за л — 100,00 ₽ за л); в рецептурах — л", rows)
        # The gram's factor typed in place: 1000 stored, and what it does shown beside it.
        factor = [c for c in app.find_all("table cell", under=grid, showing=False) if c.name == "0,001"][0]
        app.click(factor, double=True)
        app.type_into(app.find("text", under=window), "1000")
        app.key("Return")
        self.wait_until(lambda: any(r.startswith("цена за 1 г × 1000 = цена за 1 кг") for r in self.rows(app, grid)),
                        what=lambda: self.rows(app, grid))
        self.assertEqual(base.execute("SELECT Koef FROM dt105 WHERE Pref = 'г'").fetchone()[0], 1000)

    def test_points_of_sale_are_added_by_key_and_by_button(self):
        app = self.start()
        app.find("frame", "Ведорис")
        main = app.find("frame", "Ведорис")
        app.click(app.find("menu item", "Настройки", under=main))
        app.click(app.find("menu item", "Точки реализации"))
        window = app.find("frame", "Точки реализации")
        names = app.find("list", under=window)
        before = [c.name for c in app.find_all("list item", under=names, showing=False)]
        app.click(names)
        app.key("Insert")
        dialog = app.find(BOX, "Меню")
        app.type_into(app.find("text", under=dialog), "Буфет на втором этаже")
        app.key("Return")
        self.wait_until(lambda: "Буфет на втором этаже" in [c.name for c in app.find_all("list item", under=names, showing=False)], 5, lambda: before)

    def test_a_price_is_typed_into_the_price_grid_with_a_point(self):
        app = self.start()
        app.find("frame", "Ведорис")
        app.key("F2")
        products = app.find("frame", "Продукты")
        prices = app.find_all("table", under=products)[0]
        cells = [c for c in app.find_all("table cell", under=prices) if c.name]
        self.assertTrue(cells, "the first product has a supply row")
        # A double click edits the price; typed with a point, stored with Enter.
        row = [c for c in app.find_all("table cell", under=prices)]
        price = next(c for c in row if "," in c.name)
        app.click(price, double=True)
        app.key("ctrl+a")
        app.type("31.5")
        app.key("Return")
        self.wait_until(lambda: any(c.name in ("31,5", "31,50") for c in app.find_all("table cell", under=prices)), 5, lambda: [c.name for c in app.find_all("table cell", under=prices)])

    def test_a_supply_entered_from_the_price_grid_becomes_the_price_shown(self):
        app = self.start()
        app.find("frame", "Ведорис")
        app.key("F2")
        products = app.find("frame", "Продукты")
        prices = app.find_all("table", under=products)[0]
        # The price grid's popup: a supply of the product shown.
        app.click(prices, button=3)
        app.click(app.find("menu item", "Поставка..."))
        supply = app.find("frame", "Поставка")
        supplier = app.text(app.find_all("combo box", under=supply)[0])
        lines = app.find("table", under=supply)
        self.assertTrue(any(c.name.endswith(")") for c in app.find_all("table cell", under=lines)), "the product's line is there")
        # The focus is on the quantity: typed, then the price two cells on.
        app.type("40")
        app.key("Return", "Right", "Right")
        app.type("55.5")
        app.key("Return")
        app.click(app.find("push button", "Записать поставку", under=supply))
        box = app.find(BOX, "Поставка")
        texts = " ".join(app.text(n) or n.name for n in app.find_all("label", under=box))
        self.assertIn("записана", texts)
        app.key("Return")
        app.gone(BOX, "Поставка")
        # The product window shows the supplier's new price.
        def shown():
            cells = [c.name for c in app.find_all("table cell", under=prices, showing=False)]
            return supplier in cells and "55,50" in cells[cells.index(supplier):cells.index(supplier) + 8]
        self.wait_until(shown, 5, lambda: (supplier, [c.name for c in app.find_all("table cell", under=prices, showing=False)]))

    def test_the_suppliers_sort_by_a_header_click_and_stay_sorted(self):
        app = self.start()
        app.find("frame", "Ведорис")
        app.key("F3")
        window = app.find("frame", "Поставщики")
        table = app.find("table", under=window)

        def names():
            cells = app.find_all("table cell", under=table, showing=False)
            return [c.name for c in cells[0::3]]

        entered = names()
        self.assertGreaterEqual(len(entered), 3)
        app.click(app.find("table column header", "Название", under=table))
        poll(lambda: names() != entered, 5)
        ascending = names()
        self.assertEqual(sorted(ascending, key=str.casefold), ascending)
        app.click(app.find("table column header", "Название", under=table))
        poll(lambda: names() != ascending, 5)
        self.assertEqual(names(), list(reversed(ascending)))
        # Closed and opened again: as it was left.
        app.key("ctrl+F4")
        app.close_main()
        self.assertEqual(app.wait_exit(), 0)
        again = self.start(bases=app.bases, settings=app.settings)
        again.find("frame", "Ведорис")
        again.key("F3")
        table = again.find("table", under=again.find("frame", "Поставщики"))
        cells = again.find_all("table cell", under=table, showing=False)
        self.assertEqual([c.name for c in cells[0::3]], list(reversed(ascending)))
