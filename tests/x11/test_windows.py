"""The working windows as a user opens them and right-clicks in them."""

import pyatspi

from harness import UserTest


def extents(app, node):
    import pyatspi
    e = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    return e.x, e.y, e.width, e.height


class WindowsTest(UserTest):
    def assertInside(self, app, inner, outer):
        x, y, w, h = extents(app, inner)
        ox, oy, ow, oh = extents(app, outer)
        self.assertTrue(ox <= x and oy <= y and x + w <= ox + ow and y + h <= oy + oh,
                        "%r %s lies outside %s" % (inner.name, (x, y, w, h), (ox, oy, ow, oh)))

    def test_each_window_first_opens_at_a_size_that_shows_its_controls(self):
        app = self.start()
        app.find("frame", "Ведорис")
        app.key("F2")
        products = app.find("frame", "Продукты")
        _, _, w, h = extents(app, products)
        self.assertGreaterEqual((w, h), (1040, 660))
        for node in app.find_all("push button", under=products) + app.find_all("table", under=products):
            self.assertInside(app, node, products)
        app.key("F5")
        menu = app.find("frame", "Меню")
        _, _, w, h = extents(app, menu)
        self.assertGreaterEqual(w, 1000)
        self.assertGreaterEqual(h, 640)
        self.assertInside(app, app.find("push button", "Загрузить меню", under=menu), menu)

    def test_the_grids_of_the_product_window_open_their_own_popups(self):
        app = self.start()
        app.find("frame", "Ведорис")
        app.key("F2")
        products = app.find("frame", "Продукты")
        prices, processing, markups = app.find_all("table", under=products)[:3]
        # A seasonal product has no processing variants to add or remove: no popup at all there.
        seasonal = app.find("check box", "Сезонный продукт", under=products)
        name = next(t for t in app.find_all("text", under=products) if app.text(t))
        for _ in range(12):
            if not seasonal.getState().contains(pyatspi.STATE_CHECKED):
                break
            app.click(processing, button=3)
            # The next click reaches the button: no popup opened to take it.
            shown = app.text(name)
            app.click(app.find("push button", ">", under=products))
            self.wait_until(lambda: app.text(name) != shown, 5, "a popup took the click meant for the button")
            self.assertFalse(app.find_all("menu item", "Список"))
            self.assertFalse(app.find_all("menu item", "По-умолчанию"))
        self.assertFalse(seasonal.getState().contains(pyatspi.STATE_CHECKED))
        cases = [(markups, "Добавить", "Список"), (processing, "По-умолчанию", "Список"),
                 (app.find("label", "Цены", under=products), "Список", "По-умолчанию")]
        for where, shown, not_shown in cases:
            with self.subTest(where=where.name or where.getRoleName(), popup=shown):
                app.click(where, button=3)
                app.find("menu item", shown)
                self.assertFalse(app.find_all("menu item", not_shown))
                app.key("Escape")
                app.gone("menu item", shown)
        # The menu key on a grid that has the focus: its own popup too.
        app.click(markups)
        app.key("Menu")
        app.find("menu item", "Добавить")
        self.assertFalse(app.find_all("menu item", "Список"))
        app.key("Escape")

    def test_the_menu_tree_opens_its_popup_by_mouse_and_by_key(self):
        app = self.start()
        app.find("frame", "Ведорис")
        app.key("F5")
        menu = app.find("frame", "Меню")
        trees = app.find_all("tree", under=menu)
        self.assertEqual(len(trees), 2)
        tree = trees[1]
        app.click(tree, button=3)
        app.find("menu item", "Сохранить")
        app.key("Escape")
        app.gone("menu item", "Сохранить")
        app.click(tree)
        app.key("Menu")
        app.click(app.find("menu item", "Экспорт калькуляции"))
        # The submenu names the program the documents open in; the items that never
        # worked are not there.
        app.find("menu item", "LibreOffice Calc")
        self.assertFalse(app.find_all("menu item", "Word"))
        app.key("Escape", "Escape")
        # The dish-base tree has none of its own, and the window none to put in its place: the
        # letters typed next go to the tree's search, as no popup holds the keyboard.
        app.click(trees[0], button=3)
        app.type("к", delay=120)
        self.wait_until(lambda: "к" in [app.text(l) for l in app.find_all("label", under=menu)], 5, "the typing did not reach the tree")
        self.assertFalse(app.find_all("menu item", "Сохранить"))

    def test_the_keys_a_user_expects_do_what_they_say(self):
        app = self.start()
        app.find("frame", "Ведорис")
        # Ctrl+F4, as the guide says, and Ctrl+W close the window in front.
        for keys in ("ctrl+F4", "ctrl+w"):
            with self.subTest(keys=keys):
                app.key("F3")
                app.find("frame", "Поставщики")
                app.key(keys)
                app.gone("frame", "Поставщики")
        # The day typed over in the menu's date box.
        app.key("F5")
        menu = app.find("frame", "Меню")
        date = [n for n in app.find_all("spin button", under=menu)][0]
        app.click(date)
        app.key("Home")
        app.type("16")
        self.wait_until(lambda: app.text(date).startswith("16."), what=lambda: app.text(date))
        app.key("ctrl+a")
        app.type("03052026")
        self.wait_until(lambda: app.text(date) == "03.05.2026", what=lambda: app.text(date))
        app.key("ctrl+F4")
        app.gone("frame", "Меню")
        # Enter on the supply's unit cell opens its list.
        app.key("F4")
        supply = app.find("frame", "Поставка")
        table = app.find("table", under=supply)
        unit = [c for c in app.find_all("table cell", under=table, showing=False)][2]
        app.click(unit)
        app.key("Return")
        self.wait_until(lambda: any(i.name == "кг" for i in app.find_all("list item")),
                        what=lambda: [i.name for i in app.find_all("list item")])
