"""Numbers typed as a user types them: a decimal point or comma, a click into a box."""
import configparser
import os

import pyatspi

from harness import UserTest, poll


def stored(app, section, key):
    # The settings file as any program reads it: QSettings writes Cyrillic sections escaped.
    path = os.path.join(app.settings, "Трапезар", "settings.ini")

    def read():
        if os.path.exists(path):
            with open(path, encoding="utf-8") as f:
                for line in f.read().splitlines():
                    if line.startswith(key + "="):
                        return line.split("=", 1)[1].strip("\"")
        return None
    return poll(read, 5)


class NumbersTest(UserTest):
    def test_the_global_markup_takes_a_point_and_a_click_selects_it_whole(self):
        app = self.start()
        app.find("frame", "Ведорис")
        app.key("F6")
        prefs = app.find("frame", "Настройки")
        box = app.find("text", "Общая наценка", under=prefs)
        # A click into the box, then typing: the typed number replaces "0,00".
        app.click(box)
        app.type("12.5")
        self.assertEqual(app.text(box), "12,5")
        app.type(".")  # a second separator is refused
        self.assertEqual(app.text(box), "12,5")
        app.key("Tab")
        self.assertEqual(stored(app, "Calc", "GlobalNac"), "12,50")
        app.click(box)
        app.type("10")
        self.assertEqual(app.text(box), "10")
        app.key("Tab")
        self.assertEqual(app.text(box), "10,00")

    def test_with_no_unit_stored_the_unit_list_shows_none(self):
        app = self.start()
        app.find("frame", "Ведорис")
        app.key("F6")
        prefs = app.find("frame", "Настройки")
        recalc = app.find("check box", "Пересчитывать стоимость", under=prefs)
        if not recalc.getState().contains(pyatspi.STATE_CHECKED):
            app.click(recalc)
        # The combo boxes: the price rule, the units, the card's form.
        units = app.find_all("combo box", under=prefs)[1]
        self.assertEqual(units.name, "")
