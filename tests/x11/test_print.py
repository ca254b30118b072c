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

    def start_on_the_demo_menu(self):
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
        app.click(app.find("push button", "Загрузить меню", under=menu))
        self.wait_until(lambda: any("[итого" in c.name for c in app.find_all("table cell", under=composed)))
        return app, composed

    def printed_main_variant(self, app, began):
        """The main variant's cards said printed, and the one PDF the printer wrote since began."""
        try:
            box = app.find(BOX, "Меню", timeout=90)
        except AssertionError:  # what is shown instead, to tell why
            print([(n.name, [app.text(l) or l.name for l in app.find_all("label", under=n)]) for n in app.find_all(BOX)])
            raise
        texts = " ".join(app.text(n) or n.name for n in app.find_all("label", under=box))
        self.assertIn("Напечатано на принтере «TrapezarPDF»: 2024-01-15 Столовая №1 Основное меню", texts)
        app.key("Return")
        app.gone(BOX, "Меню")
        printed = [f for f in glob.glob(os.path.join(self.out, "*.pdf")) if os.path.getmtime(f) >= began]
        self.assertEqual(len(printed), 1)
        self.addCleanup(os.remove, printed[0])
        return printed[0]

    def test_ctrl_p_prints_the_cards_of_what_is_selected_from_the_documents_menu(self):
        app, composed = self.start_on_the_demo_menu()
        began = time.time() - 1
        variant = next(c for c in app.find_all("table cell", under=composed) if c.name.startswith("Основное меню"))
        app.click(variant)
        app.key("ctrl+p")
        app.find("dialog", "Печать")
        app.key("Return")
        self.printed_main_variant(app, began)

    def test_a_variants_cards_go_to_the_printer_chosen_in_a_box(self):
        # The demo's saved day, loaded as it is listed; a variant with dishes shows its total.
        app, composed = self.start_on_the_demo_menu()
        # By time, not by name: the PDF printer names its files by the job's title.
        began = time.time() - 1

        # The main variant's cards (the other tests print the whole menu's: other file names).
        variant = next(c for c in app.find_all("table cell", under=composed) if c.name.startswith("Основное меню"))
        app.click(variant)
        app.click(variant, button=3)
        app.click(app.find("menu item", "Экспорт калькуляции"))
        app.click(app.find("menu item", "Печать"))
        # The system's printers in a box, its default offered.
        choice = app.find("dialog", "Печать")
        printers = app.find("combo box", under=choice)
        self.assertEqual(app.text(printers) or printers.name, "TrapezarPDF")
        app.key("Return")
        printed = self.printed_main_variant(app, began)
        info = subprocess.run(["pdfinfo", printed], capture_output=True, text=True).stdout
        pages = [line.split()[-1] for line in info.splitlines() if line.startswith("Pages:")]
        self.assertEqual(len(pages), 1)
        self.assertEqual(pages, ["5"])  # a page per card: the main variant has five dishes
        # No office window was shown, and the office started for it ends with the program.
        self.assertEqual(app.desktop.xdotool("search", "--name", "LibreOffice").strip(), "")
        app.close_main()
        self.assertEqual(app.wait_exit(), 0)
        self.wait_until(lambda: not self.offices_of(app), timeout=10)

    @staticmethod
    def offices_of(app):
        """The LibreOffice processes the program started (they carry its settings folder)."""
        found = []
        for pid in filter(str.isdigit, os.listdir("/proc")):
            try:
                with open("/proc/%s/cmdline" % pid, "rb") as f:
                    if b"soffice" not in f.read():
                        continue
                with open("/proc/%s/environ" % pid, "rb") as f:
                    if ("XDG_CONFIG_HOME=" + app.settings).encode() in f.read().split(b"\0"):
                        found.append(pid)
            except OSError:
                pass
        return found

    def test_the_card_form_chosen_in_the_preferences_puts_the_other_beside_it(self):
        app = self.start()
        app.find("frame", "Ведорис")
        app.key("F6")
        prefs = app.find("frame", "Настройки")
        # The combo boxes: the price rule, the units, the card's form.
        form = app.find_all("combo box", under=prefs)[2]
        self.assertEqual(app.text(form) or form.name, "по настройкам шаблона calc.xlt")
        app.click(form)
        app.key("Down", "Return")
        self.wait_until(lambda: (app.text(form) or form.name) == "унифицированная форма ОП-1")
        with open(os.path.join(app.settings, "Трапезар", "settings.ini"), encoding="utf-8") as f:
            self.assertIn("CardForm=1", f.read())

        # In the menu tree's commands the card of the settings' layout is now the other one.
        app.key("F5")
        menu = app.find("frame", "Меню")
        composed = app.find_all("tree", under=menu)[1]
        app.click(app.find_all("table cell", under=composed)[0], button=3)
        app.click(app.find("menu item", "Экспорт калькуляции"))
        app.find("menu item", "Карточка по шаблону в LibreOffice Calc")
