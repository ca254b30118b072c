// The office benchmark's floor: the cells of the cards written by bare UNO calls into a new
// workbook from the template, in the same office as the program's module (built into a
// module of the benchmark's own with it; the shipped module carries none of this). Plain
// values a rectangle at a time, formulas and flags one call each, ranges given borders.
#include "office/lo_sheet.h"

#include <com/sun/star/awt/FontSlant.hpp>
#include <com/sun/star/awt/FontWeight.hpp>
#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/sheet/XCellRangeData.hpp>
#include <com/sun/star/table/XCell.hpp>
#include <com/sun/star/text/XText.hpp>

#include <QMap>

#include <cstdio>

using namespace com::sun::star;
using com::sun::star::uno::Reference;
using com::sun::star::uno::UNO_QUERY_THROW;
using rtl::OUString;

struct trapezar_lo_cell {
    int row, col, kind; // kind: 1 number, 2 text, 3 formula
    double number;
    const char* text;   // UTF-8
    int bold, italic;
};

// The cells written, or -1 (said on standard error) when the office refused one.
extern "C" __attribute__((visibility("default"))) int trapezar_lo_replay(docs::Spreadsheet* office, const char* templ,
                                                                         const trapezar_lo_cell* cells, int count,
                                                                         const char* const* outlined, int ranges)
{
    auto* lo = dynamic_cast<lo::LoSheet*>(office);
    if (!lo) return -1;
    docs::Failure f;
    if (!lo->Open(QString::fromUtf8(templ), &f)) return -1;
    const Reference<sheet::XSpreadsheet> sheet = lo->sheet();
    const auto text = [](const trapezar_lo_cell& c) {
        return OUString(c.text ? c.text : "", c.text ? rtl_str_getLength(c.text) : 0, RTL_TEXTENCODING_UTF8);
    };
    int done = 0;
    try {
        QMap<QPair<int, int>, int> plain; // (column, row) -> cell
        for (int i = 0; i < count; ++i) {
            const trapezar_lo_cell& c = cells[i];
            if ((c.kind == 1 || c.kind == 2) && !c.bold && !c.italic) {
                plain.insert({c.col, c.row}, i);
                continue;
            }
            Reference<table::XCell> cell = sheet->getCellByPosition(c.col - 1, c.row - 1);
            if (c.kind == 1) cell->setValue(c.number);
            else if (c.kind == 3) cell->setFormula(text(c));
            else if (c.kind == 2) Reference<text::XText>(cell, UNO_QUERY_THROW)->setString(text(c));
            if (c.bold || c.italic) {
                Reference<beans::XPropertySet> p(cell, UNO_QUERY_THROW);
                if (c.bold) p->setPropertyValue(OUString::createFromAscii("CharWeight"), uno::Any(awt::FontWeight::BOLD));
                if (c.italic) p->setPropertyValue(OUString::createFromAscii("CharPosture"), uno::Any(awt::FontSlant_ITALIC));
            }
            ++done;
        }
        // A column's run of rows, joined with the next columns that run over the same rows.
        struct Run {
            int col, top, bottom;
        };
        QList<Run> runs;
        for (auto it = plain.begin(); it != plain.end(); ++it) {
            const int col = it.key().first, row = it.key().second;
            if (!runs.isEmpty() && runs.last().col == col && runs.last().bottom + 1 == row) runs.last().bottom = row;
            else runs.append({col, row, row});
        }
        for (int a = 0; a < runs.size();) {
            int b = a;
            while (b + 1 < runs.size() && runs[b + 1].col == runs[b].col + 1 && runs[b + 1].top == runs[a].top && runs[b + 1].bottom == runs[a].bottom)
                ++b;
            const int height = runs[a].bottom - runs[a].top + 1, width = runs[b].col - runs[a].col + 1;
            uno::Sequence<uno::Sequence<uno::Any>> data(height);
            for (int r = 0; r < height; ++r) {
                uno::Sequence<uno::Any> line(width);
                for (int k = 0; k < width; ++k) {
                    const trapezar_lo_cell& c = cells[plain.value({runs[a].col + k, runs[a].top + r})];
                    line.getArray()[k] = c.kind == 1 ? uno::Any(c.number) : uno::Any(text(c));
                }
                data.getArray()[r] = line;
            }
            Reference<table::XCellRange> range = sheet->getCellRangeByPosition(runs[a].col - 1, runs[a].top - 1, runs[b].col - 1, runs[a].bottom - 1);
            Reference<sheet::XCellRangeData>(range, UNO_QUERY_THROW)->setDataArray(data);
            done += height * width;
            a = b + 1;
        }
    } catch (const uno::Exception& e) {
        std::fprintf(stderr, "floor: LibreOffice refused a cell: %s\n",
                     OUStringToOString(e.Message, RTL_TEXTENCODING_UTF8).getStr());
        return -1;
    }
    for (int r = 0; r < ranges; ++r)
        if (!lo->Select(QString::fromUtf8(outlined[r]), &f) || !lo->Border_Outline(&f) || !lo->Border_Rows(&f)) {
            std::fprintf(stderr, "floor: borders refused: %s\n", qPrintable(f.description));
            return -1;
        }
    lo->Visible(); // the card is shown, as the command shows it
    return done;
}
