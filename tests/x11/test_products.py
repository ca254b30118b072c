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
