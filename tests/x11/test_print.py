"""Printing from the menu tree as a kitchen does it: the day's cards on a printer of the
system's, chosen in a box, without the office shown; a print service of the test's own."""
import glob
import os
import pwd
import shutil
import subprocess
import tempfile
import time

from harness import DEMO, TOOLS, UserTest

BOX = ("alert", "dialog")
HERE = os.path.dirname(os.path.abspath(__file__))
SERVICE = os.path.join(HERE, "..", "support", "cups_server.sh")
TEMPLATES = os.path.join(HERE, "..", "..", "scripts", "make-templates.sh")


class PrintTest(UserTest):
    def setUp(self):
        super().setUp()
        # Short: a socket's path is limited.
        self.spool = tempfile.mkdtemp(prefix="trapezar-cups-", dir="/tmp")
        subprocess.run(["sh", SERVICE, "start", self.spool], check=True)
        self.addCleanup(subprocess.run, ["sh", SERVICE, "stop", self.spool])
        # CUPS's PDF printer writes into the PDF folder of the user's home.
        self.out = os.path.join(pwd.getpwuid(os.getuid()).pw_dir, "PDF")

    def wait_until(self, condition, timeout=15):
        deadline = time.time() + timeout
        while not condition():
            self.assertLess(time.time(), deadline, "not in time")
            time.sleep(0.1)

    def test_the_days_cards_go_to_the_printer_chosen_in_a_box(self):
        bases = tempfile.mkdtemp(prefix="trapezar-print-")
        self.addCleanup(shutil.rmtree, bases, True)
        bases = os.path.join(bases, "TP_Bases")
        subprocess.run([os.path.join(TOOLS, "trapezar-mkdemo"), DEMO, bases], check=True, stdout=subprocess.DEVNULL)
        subprocess.run(["sh", TEMPLATES, os.path.join(bases, "Шаблоны")], check=True)
        app = self.start(bases=bases, env={"CUPS_SERVER": os.path.join(self.spool, "cups.sock"), "TRAPEZAR_OFFICE_HEADLESS": "1"})
        app.find("frame", "Ведорис")
        app.key("F5")
        menu = app.find("frame", "Меню")
        composed = app.find_all("tree", under=menu)[1]
        # The demo's saved day, loaded as it is listed.
        app.click(app.find("push button", "Загрузить меню", under=menu))

        # A variant with dishes shows its total.
        self.wait_until(lambda: any("[итого" in c.name for c in app.find_all("table cell", under=composed)))
        before = set(glob.glob(os.path.join(self.out, "*.pdf")))

        app.click(app.find_all("table cell", under=composed)[0], button=3)
        app.click(app.find("menu item", "Печать всей калькуляции..."))
        # The system's printers in a box, its default offered.
        choice = app.find("dialog", "Печать")
        printers = app.find("combo box", under=choice)
        self.assertEqual(app.text(printers) or printers.name, "TrapezarPDF")
        app.key("Return")
        try:
            box = app.find(BOX, "Меню", timeout=90)
        except AssertionError:  # what is shown instead, to tell why
            print([(n.name, [app.text(l) or l.name for l in app.find_all("label", under=n)]) for n in app.find_all(BOX)])
            raise
        texts = " ".join(app.text(n) or n.name for n in app.find_all("label", under=box))
        self.assertIn("Напечатано на принтере «TrapezarPDF»", texts)
        app.key("Return")
        app.gone(BOX, "Меню")

        printed = set(glob.glob(os.path.join(self.out, "*.pdf"))) - before
        self.assertEqual(len(printed), 1)
        info = subprocess.run(["pdfinfo", printed.pop()], capture_output=True, text=True).stdout
        pages = [line.split()[-1] for line in info.splitlines() if line.startswith("Pages:")]
        self.assertEqual(len(pages), 1)
        self.assertGreaterEqual(int(pages[0]), 5)  # a page per card: the main variant alone has five dishes
        # No office window was shown.
        self.assertEqual(app.desktop.xdotool("search", "--name", "LibreOffice").strip(), "")
