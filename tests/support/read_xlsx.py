"""Prints every written cell of the first sheet of an .xlsx file as JSON, read by openpyxl
(a reader that is not LibreOffice): value or formula, bold, italic and border styles.
With --all: {"sheets": [names in order], "cells": {name: cells}} for every sheet. With --merged:
the merged ranges of the first sheet ("B1:D1"), as a list."""
import json
import sys

import openpyxl


def cells_of(sheet):
    out = {}
    for row in sheet.iter_rows():
        for c in row:
            b = c.border
            borders = {k: getattr(b, k).style for k in ("left", "right", "top", "bottom") if getattr(b, k).style}
            if c.value is None and not borders and not c.font.b:
                continue
            out[c.coordinate] = {"value": c.value, "bold": bool(c.font.b), "italic": bool(c.font.i), "border": borders,
                                 "format": c.number_format}
    return out


book = openpyxl.load_workbook(sys.argv[1])
if "--merged" in sys.argv[2:]:
    result = sorted(str(r) for r in book.worksheets[0].merged_cells.ranges)
elif "--all" in sys.argv[2:]:
    result = {"sheets": book.sheetnames, "cells": {s.title: cells_of(s) for s in book.worksheets}}
else:
    result = cells_of(book.worksheets[0])
json.dump(result, sys.stdout, ensure_ascii=False, default=str)
