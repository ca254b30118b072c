"""The product window as a kitchen starts a new product in it."""
import os
import sqlite3

from harness import UserTest

# A message box shows as an alert.
BOX = ("alert", "dialog")


class ProductsTest(UserTest):
    def test_a_new_product_typed_and_not_stored_is_asked_about_on_closing(self):
        app = self.start()
        app.find("frame", "Ведорис")
        app.key("F2")
        products = app.find("frame", "Продукты")
        app.click(app.find("push button", "+", under=products))
        # The focus is in the full name: a name typed, then the program closed.
        app.type("Repa", delay=60)
        app.close_main()
        box = app.find(BOX, "Ведорис")
        texts = [app.text(n) or n.name for n in app.find_all("label", under=box)]
        self.assertIn("Сохранить новый продукт?", texts)
        # Cancel (Escape): the program and the window stay, with the typing.
        app.key("Escape")
        app.gone(BOX, "Ведорис")
        self.assertIsNone(app.process.poll())
        self.assertIn("Repa", [app.text(t) for t in app.find_all("text", under=products)])
        # Asked again, Yes: the product is stored and the program ends.
        app.close_main()
        box = app.find(BOX, "Ведорис")
        yes = next(b for b in app.find_all("push button", under=box) if b.name.replace("&", "") in ("Да", "Yes"))
        app.click(yes)
        self.assertEqual(app.wait_exit(), 0)
        base = sqlite3.connect(os.path.join(app.bases, "DB", "db011.sqlite"))
        self.assertEqual(base.execute('SELECT count(*) FROM dt010 WHERE "Имя2" = ?', ("Repa",)).fetchone()[0], 1)

    def test_a_composition_typed_in_shows_for_the_dish_in_the_menu(self):
        app = self.start()
        app.find("frame", "Ведорис")
        app.key("F2")
        products = app.find("frame", "Продукты")
        product = next(t for t in app.find_all("text", under=products) if app.text(t))
        name = app.text(product)
        sostav = app.find_all("table", under=products)[3]
        cells = app.find_all("table cell", under=sostav, showing=False)
        names = [c.name for c in cells]
        value = cells[names.index("Белки, г") + 1]
        # The proteins of the product shown, typed in place.
        app.click(value, double=True)
        app.type("10", delay=60)
        app.key("Return")
        self.wait_until(lambda: "10" in [c.name for c in app.find_all("table cell", under=sostav, showing=False)], 5)
        # A dish with that product, added to the menu: what it gives to eat is shown, and
        # the products that have no composition are named.
        app.key("F5")
        menu = app.find("frame", "Меню")
        bases, composed = app.find_all("tree", under=menu)[:2]
        app.click(app.find("table cell", "Основная база ТП", under=bases))
        self.assertTrue(app.type_search(bases, "пюре", "Пюре картофельное"))
        app.key("Return", "Return")
        def nutrition():
            shown = [t for t in (app.text(l) for l in app.find_all("label", under=menu)) if t.startswith("Б ")]
            return shown if shown and not shown[0].startswith("Б 0,00") else None
        shown = self.wait_until(nutrition, 10, lambda: (name, [app.text(l) for l in app.find_all("label", under=menu)]))
        self.assertIn("ккал", shown[0])
        self.assertIn("нет состава:", shown[0])
