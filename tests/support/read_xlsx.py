"""Prints every written cell of the first sheet of an .xlsx file as JSON, read by openpyxl
(a reader that is not LibreOffice): value or formula, bold, italic and border styles."""
import json
import sys

import openpyxl

book = openpyxl.load_workbook(sys.argv[1])
sheet = book.worksheets[0]
out = {}
for row in sheet.iter_rows():
    for c in row:
        b = c.border
        borders = {k: getattr(b, k).style for k in ("left", "right", "top", "bottom") if getattr(b, k).style}
        if c.value is None and not borders and not c.font.b:
            continue
        out[c.coordinate] = {"value": c.value, "bold": bool(c.font.b), "italic": bool(c.font.i), "border": borders}
json.dump(out, sys.stdout, ensure_ascii=False, default=str)
