"""The kitchen's day through to the store: portions typed on a dish, the day's requisition
posted from the menu window, and what is left shown in the store window."""
import os
import re
import sqlite3
import subprocess
import tempfile

import harness
from harness import DEMO, TOOLS, UserTest
from test_menu import BOX, MenuSteps


class StoreTest(MenuSteps, UserTest):
    def stocked_bases(self):
        """The demo bases with 1000 of every product received into the first point's store."""
        bases = os.path.join(tempfile.mkdtemp(prefix="trapezar-x11-store-"), "TP_Bases")
        subprocess.run([os.path.join(TOOLS, "trapezar-mkdemo"), DEMO, bases, "--code-offset", "100"], check=True,
                       stdout=subprocess.DEVNULL)
        products = sqlite3.connect(os.path.join(bases, "DB", "db011.sqlite"))
        codes = [r[0] for r in products.execute('SELECT "Код" FROM dt010')]
        products.close()
        costing = sqlite3.connect(os.path.join(bases, "DB", "db101.sqlite"))
        point = costing.execute('SELECT "ID" FROM dt103 ORDER BY "ID" LIMIT 1').fetchone()[0]
        costing.executemany('INSERT INTO "Склад" ("Date", "Store", "Doc", "Kind", "Number", "KodProd", "Qty", "Value", "Note", "Who", "At") '
                            "VALUES ('2000-01-01', ?, 'Приход 0', 'Приход', '0', ?, 1000, 50000, '', 'тест', '2000-01-01T00:00:00')",
                            [(point, c) for c in codes])
        costing.commit()
        costing.close()
        return bases

    def test_portions_typed_the_requisition_posted_and_the_balance_shown(self):
        app = self.start(bases=self.stocked_bases())
        app.find("frame", "Ведорис")
        app.key("F5")
        menu = app.find("frame", "Меню")
        bases, composed = app.find_all("tree", under=menu)[:2]
        self.find_in_bases(app, bases)
        app.key("Return")
        app.type("200")
        app.key("Return")
        app.click(self.cell(app, composed, "Основное меню"))
        app.key("Right", "Down", "Right", "Down")
        self.wait_dish(app, composed, "Котлеты рубленые [104,06] [200]")

        # Digits typed on the dish open its portions' box with them; the rest typed, Enter.
        app.key("2")
        box = app.find("dialog", "Количество порций")
        app.type("50")
        app.key("Return")
        app.gone("dialog", "Количество порций")
        self.wait_until(lambda: self.cell(app, composed, "Котлеты рубленые [").name.endswith("— порций: 250"))
        # Portions stand at the dish; the variant adds up prices, never different dishes' portions.
        self.assertNotIn("порций", self.cell(app, composed, "Основное меню").name)

        # Posted from the tree's popup: the store says what it issued and what is left.
        app.click(self.cell(app, composed, "Котлеты рубленые ["), button=3)
        app.click(app.find("menu item", "Меню-требование"))
        app.click(app.find("menu item", "Провести"))
        box = app.find(BOX, "Меню-требование")
        texts = " ".join(self.box_texts(app, box))
        self.assertIn("Требование на %s проведено" % harness.program_today(), texts)
        left = re.findall(r"«([^»]+)»: остаток ([0-9]+,[0-9]{3})", texts)
        self.assertTrue(left, texts)
        app.key("Return")
        app.gone(BOX, "Меню-требование")

        # The store window shows the same balances at today's date.
        app.key("F8")
        store = app.find("frame", "Склад")
        cells = lambda: [c.name for c in app.find_all("table cell", under=store, showing=False)]
        name, qty = left[0]
        self.wait_until(lambda: name in cells() and qty in cells())
        shown = cells()
        self.assertEqual(shown[shown.index(name) + 3], qty)
