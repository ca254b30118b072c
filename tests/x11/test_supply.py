"""A delivery note typed into the supply window as a storekeeper types it."""

from harness import UserTest

BOX = ("alert", "dialog")


class SupplyTest(UserTest):
    def cells(self, app, table):
        return [c.name for c in app.find_all("table cell", under=table, showing=False)]

    def wait_cells(self, app, table, wanted):
        self.wait_until(lambda: wanted(self.cells(app, table)), 5, lambda: self.cells(app, table))

    def offered(self, app, start):
        # The list of matches under the cell, as the bus announced it.
        self.wait_until(lambda: any(i.name.startswith(start) for i in app.find_all("list item")), 5, lambda: [i.name for i in app.find_all("list item")])

    def typed(self, app, text):
        # The product cell's editor is a list's box, named as its text reads.
        self.wait_until(lambda: app.editor().name == text, 5, lambda: app.editor().name)

    def test_products_are_found_as_the_base_matches_them_and_numbers_show_with_a_comma(self):
        app = self.start()
        app.find("frame", "Ведорис")
        app.key("F4")
        window = app.find("frame", "Поставка")
        table = app.find("table", under=window)
        # The product typed with е for ё and in small letters: the list offers Свёкла.
        app.type("свекла", delay=120)
        self.typed(app, "свекла")
        self.offered(app, "Свёкла")
        # Ctrl+A takes the whole text, which the next letters replace.
        app.key("ctrl+a")
        app.type("картоф", delay=120)
        self.typed(app, "картоф")
        self.offered(app, "Картофель")
        app.key("ctrl+a")
        app.type("свекла", delay=120)
        self.typed(app, "свекла")
        self.offered(app, "Свёкла")
        app.key("Down", "Return")
        self.wait_cells(app, table, lambda cells: any(c.startswith("Свёкла") and c.endswith(")") for c in cells))
        # The quantity, then the price two cells on, typed with a point: shown with a comma.
        app.key("Right")
        app.type("12")
        app.key("Return", "Right", "Right")
        app.type("29.90")
        app.key("Return")
        self.wait_cells(app, table, lambda cells: "29,90" in cells)
        self.assertNotIn("29.90", self.cells(app, table))

    def test_every_faulty_line_is_named_and_nothing_is_stored(self):
        app = self.start()
        app.find("frame", "Ведорис")
        app.key("F4")
        window = app.find("frame", "Поставка")
        table = app.find("table", under=window)
        # Line 1: a quantity but no product; line 2: a product and a price that is no number.
        app.key("Right")
        app.type("5")
        app.key("Return")
        app.key("Insert")
        app.type("свекла", delay=120)
        self.offered(app, "Свёкла")
        app.key("Down", "Return", "Right")
        app.type("3")
        app.key("Return", "Right", "Right")
        app.type("abc")
        app.key("Return")
        self.wait_cells(app, table, lambda cells: "abc" in cells)
        app.click(app.find("push button", "Записать поставку", under=window))
        box = app.find(BOX, "Поставка")
        texts = " ".join(app.text(n) or n.name for n in app.find_all("label", under=box))
        self.assertIn("Строка 1: не выбран продукт", texts)
        self.assertIn("Строка 2: цена должна быть числом", texts)
        self.assertIn("Поставка не записана.", texts)
        app.key("Return")
        app.gone(BOX, "Поставка")
