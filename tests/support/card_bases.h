/*
 * Supplies a fixture layer and a cell checker for tests that produce spreadsheets. Set-up puts
 * small bases and empty template files in place, then swaps the spreadsheet factory for one that
 * hands out a recording sheet. A test adds dishes with entry() or borsch(), runs a document
 * command and reads the last recorded workbook through cells(). expectCells() compares such a map
 * with a list of Want values.
 */
#pragma once
// Bases for the tests of the documents: empty templates in the bases folder, a recording
// sheet behind the spreadsheet adapter, dish entries made as costing leaves them, and the
// comparison of a workbook with the whole cell map it must hold.

#include "core/app/paths.h"
#include "core/app/spreadsheet.h"
#include "core/model/menu_structures.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cmath>
#include <tuple>

// Bases is the fixture to extend, such as WindowBases. Its members depend on the template
// argument, hence the this-> before them.
template <class Bases>
class CardBases : public Bases {
protected:
    using Cell = docs::RecordingSheet::Cell;
    void SetUp() override
    {
        Bases::SetUp();
        this->openSmallBases();
        this->pointOfSale("Столовая №1");
        this->unit(2, "г", 0.001);
        QDir().mkpath(templates());
        for (const char* t : {"calc.xlt", "menucalc.xlt", "op1.xlt"}) {
            QFile f(templates() + "/" + t);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        }
        // The caller of the factory owns the sheet. The fixture keeps only a bare pointer to it,
        // which is valid no longer than that owner keeps the sheet.
        previous = docs::setFactory([this](QString*) {
            auto s = std::make_unique<docs::RecordingSheet>();
            sheet = s.get();
            ++starts;
            return s;
        });
    }
    void TearDown() override
    {
        docs::Excel_Stop();
        // The factory set in SetUp captures this, so it has to be replaced before the fixture is
        // destroyed.
        docs::setFactory(previous);
        Bases::TearDown();
    }
    QString templates() const { return this->basesDir() + "/Шаблоны"; }
    // A dish entry of variant v with lines {name, brutto, En}, as costing leaves it.
    int entry(int v, const QString& name, const QList<std::tuple<QString, double, double>>& lines, double sv = 0,
              const QString& code = {}, const QString& base = "Сборник рецептур", const QString& out = "250")
    {
        LinesArray& all = this->dayMenu().lines;
        // The id is an index into the menu's line arrays: 1 on a fresh menu, else the one grow()
        // gives. Kept as text in d.ID, it ties the dish to its products.
        const int id = all.isFresh() ? 1 : all.grow();
        clsProds& d = this->dayMenu().rations.ration(v).bludo().Add()->prods();
        d.FullName = d.ShortName = name;
        d.ID = QString::number(id);
        d.SV = sv;
        d.ID_Price = code;
        d.out = out;
        for (const auto& [product, brutto, en] : lines) {
            clsProds& l = all.at(id).Add()->prods();
            l.FullName = product;
            l.Brutto = brutto;
            l.En = en;
            l.NameND = name;
            l.ID = base;
            l.out = out;
            l.Num_Norm = "12";
            l.Num_In_Base = 3;
        }
        return id;
    }
    int borsch(double sv = 20, const QString& code = "К-12")
    {
        return entry(1, "Борщ", {{"Свёкла", 0.05, 1.5}, {"Капуста", 0.04, 1.2}, {"Говядина", 0.03, 19.5}}, sv, code);
    }
    QHash<QString, Cell> cells() const { return sheet->workbooks.last().cells; }
    static QString text(const Cell& c) { return c.value.toString(); }
    docs::RecordingSheet* sheet = nullptr;
    int starts = 0;
    docs::Factory previous;
};

struct Want {
    const char* at;
    docs::RecordingSheet::Cell::Kind kind;
    QVariant value;
    bool bold = false, italic = false;
};

// The cells are exactly these: every one as wanted, and no other.
inline void expectCells(const QHash<QString, docs::RecordingSheet::Cell>& have, const QList<Want>& want)
{
    using Cell = docs::RecordingSheet::Cell;
    for (const Want& w : want) {
        SCOPED_TRACE(w.at);
        // A missing cell ends the whole check here, so later cells and any extras go unreported.
        ASSERT_TRUE(have.contains(w.at));
        const Cell& c = have.value(w.at);
        EXPECT_EQ(c.kind, w.kind);
        // The tolerance grows with the wanted number: 1.3e-8 for 12, and still 1e-9 for 0.
        if (w.kind == Cell::Number) EXPECT_NEAR(c.value.toDouble(), w.value.toDouble(), 1e-9 * (1 + std::abs(w.value.toDouble())));
        else EXPECT_EQ(c.value.toString(), w.value.toString());
        EXPECT_EQ(c.bold, w.bold);
        EXPECT_EQ(c.italic, w.italic);
    }
    QStringList extra;
    for (auto it = have.begin(); it != have.end(); ++it)
        if (std::none_of(want.begin(), want.end(), [&](const Want& w) { return it.key() == w.at; })) extra.append(it.key());
    EXPECT_TRUE(extra.isEmpty()) << extra.join(' ').toStdString();
}
