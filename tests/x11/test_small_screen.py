"""Every window on the usual office screen, 1024 × 768: wholly inside the workspace, and every
control it has reachable (shown, or scrolled to when it gets the focus)."""

import pyatspi

from harness import Desktop, UserTest

FOCUSABLE = ("push button", "text", "combo box", "check box", "table", "tree", "spin button", "list")


def extents(node):
    e = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    return e.x, e.y, e.width, e.height


class SmallScreenTest(UserTest):
    def setUp(self):
        self.desktop = Desktop(1024, 768)
        self.addCleanup(self.desktop.close)

    def inside(self, inner, outer, what):
        x, y, w, h = extents(inner)
        ox, oy, ow, oh = extents(outer)
        self.assertTrue(ox <= x and oy <= y and x + w <= ox + ow and y + h <= oy + oh,
                        "%s %s lies outside %s" % (what, (x, y, w, h), (ox, oy, ow, oh)))

    def body_scroll_bars(self, app, window):
        # The window's own scroll bars, not those of its grids, trees and lists.
        bars = []
        for bar in app.find_all("scroll bar", under=window):
            node, own = bar.parent, True
            while node is not None and node != window:
                if node.getRoleName() in ("table", "tree", "list", "tree table", "text"):
                    own = False
                    break
                node = node.parent
            if own:
                bars.append(bar)
        return bars

    def seen(self, inner, outer):
        x, y, w, h = extents(inner)
        ox, oy, ow, oh = extents(outer)
        return ox <= x and oy <= y and x + w <= ox + ow and y + h <= oy + oh

    def check_window(self, app, title):
        main = app.find("frame", "Ведорис")
        window = app.find("frame", title)
        # The workspace: below the menu bar, within the screen.
        _, my, _, mh = extents(app.find("menu bar", under=main))
        x, y, w, h = extents(window)
        self.assertTrue(0 <= x and my + mh <= y and x + w <= 1024 and y + h <= 768, "%s at %s" % (title, (x, y, w, h)))
        controls = [n for role in FOCUSABLE for n in app.find_all(role, under=window)]
        self.assertTrue(controls, title)
        bars = self.body_scroll_bars(app, window)
        for control in controls:
            what = "%s: %s %r" % (title, control.getRoleName(), control.name)
            if self.seen(control, window):
                continue
            # Out of sight: its window scrolls to it.
            self.assertTrue(bars, what + " is out of sight and the window does not scroll")
            found = False
            for bar in bars:
                value = bar.queryValue()
                top, step = value.maximumValue, max(1.0, value.maximumValue / 20)
                at = value.minimumValue
                while at <= top and not found:
                    value.currentValue = at
                    app.pump(0.05)
                    found = self.seen(control, window)
                    at += step
                value.currentValue = value.minimumValue
            self.assertTrue(found, what + " cannot be scrolled to")
        app.click(app.find("menu item", "Окно", under=main))
        app.click(app.find("menu item", "Закрыть все"))
        app.gone("frame", title)

    def test_every_window_opens_inside_the_workspace_with_its_controls_in_reach(self):
        app = self.start()
        app.find("frame", "Ведорис")
        for key, title in (("F2", "Продукты"), ("F3", "Поставщики"), ("F4", "Поставка"), ("F5", "Меню"), ("F6", "Настройки")):
            with self.subTest(window=title):
                app.key(key)
                self.check_window(app, title)
        main = app.find("frame", "Ведорис")
        for item, title in (("Варианты меню", "Варианты меню"), ("Точки реализации", "Точки реализации")):
            with self.subTest(window=title):
                app.click(app.find("menu item", "Настройки", under=main))
                app.click(app.find("menu item", item))
                self.check_window(app, title)

    def test_the_preferences_last_rows_are_reached_by_scrolling(self):
        app = self.start()
        app.find("frame", "Ведорис")
        app.key("F6")
        prefs = app.find("frame", "Настройки")
        okdp = app.find("text", "по ОКДП", under=prefs)
        self.assertFalse(self.seen(okdp, prefs), "the workspace is too small for the whole window")
        # Scrolled down as a user drags the scroll bar: the last box comes in sight and takes typing.
        # The one that moves the content up and down: taller than wide, with somewhere to go.
        bars = [b for b in self.body_scroll_bars(app, prefs) if extents(b)[3] > extents(b)[2] and b.queryValue().maximumValue > 0]
        self.assertEqual(len(bars), 1)
        # The screen has width to spare: no bar across for what the upright one took.
        across = [b for b in self.body_scroll_bars(app, prefs)
                  if extents(b)[2] > extents(b)[3] and b.getState().contains(pyatspi.STATE_SHOWING) and b.queryValue().maximumValue > 0]
        self.assertEqual(across, [], [extents(b) for b in across])
        value = bars[0].queryValue()
        value.currentValue = value.maximumValue
        self.wait_until(lambda: self.seen(okdp, prefs), 5, "scrolled, still out of sight")
        app.click(okdp)
        app.type("1234567")
        self.wait_until(lambda: app.text(okdp) == "1234567", 5, lambda: app.text(okdp))
