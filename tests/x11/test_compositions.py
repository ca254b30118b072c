"""Compositions brought in as a kitchen has them: a reference table in a workbook, chosen
in the file box of "Базы → Состав продуктов из файла...", read through LibreOffice."""
import os
import sqlite3
import subprocess
import tempfile

import pyatspi

from harness import UserTest

BOX = ("alert", "dialog")


class CompositionsTest(UserTest):
    def test_a_workbook_of_compositions_is_imported_with_a_report(self):
        book = os.path.join(tempfile.mkdtemp(prefix="trapezar-book-"), "состав.xlsx")
        subprocess.run(["/usr/bin/python3", "-c",
                        "import sys, openpyxl\n"
                        "b = openpyxl.Workbook(); s = b.active\n"
                        "s.append(['Наименование', 'Белки', 'Жиры', 'Углеводы', 'Ккал'])\n"
                        "s.append(['Картофель продовольственный', 2.0, 0.4, 16.3, 77])\n"
                        "s.append(['морковь столовая', 1.3, 0.1, 6.9, 35])\n"
                        "s.append(['Кумкват', 1.9, 0.9, 15.9, 71])\n"
                        "b.save(sys.argv[1])\n", book], check=True)
        app = self.start(env={"TRAPEZAR_OFFICE_HEADLESS": "1"})
        app.find("frame", "Ведорис")
        app.click(app.find("menu item", "Базы", under=app.find("menu bar")))
        app.click(app.find("menu item", "Состав продуктов из файла..."))
        # The file box: the file's path typed where its name goes (checked whole: Cyrillic
        # letters reach a busy X server late), then Enter; a second Enter when the box's
        # completion list took the first.
        chooser = app.find("dialog", "Файл состава продуктов")
        name = next(t for t in app.find_all("text", under=chooser) if t.getState().contains(pyatspi.STATE_FOCUSED))
        app.type_into(name, book)
        app.key("Return")
        try:
            app.gone("dialog", "Файл состава продуктов", timeout=3)
        except AssertionError:
            app.key("Return")
            app.gone("dialog", "Файл состава продуктов")
        box = app.find(BOX, "Состав продуктов", timeout=60)
        texts = "\n".join(app.text(n) or n.name for n in app.find_all("label", under=box))
        self.assertIn("Загружен состав продуктов: 2, не найдено: 1.", texts)
        self.assertIn("строка 4: «Кумкват» не найден", texts)
        self.assertIn("строка 3: «морковь столовая» → Морковь столовая, код 2", texts)
        app.key("Return")
        app.gone(BOX, "Состав продуктов")
        with sqlite3.connect(os.path.join(app.bases, "DB", "db011.sqlite")) as base:
            rows = base.execute('SELECT "Код", "Белки", "Ккал" FROM "Состав_Продуктов" ORDER BY "Код"').fetchall()
        self.assertEqual(rows, [(1, 2.0, 77.0), (2, 1.3, 35.0)])
        app.close_main()
        self.assertEqual(app.wait_exit(), 0)
