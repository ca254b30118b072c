#pragma once
// Bases for the menu and costing tests: small ones made row by row, or the older
// program's demo files carried over as the program does it.

#include "support/test_env.h"

#include "core/model/menu_structures.h"

#include <QStringList>

class MenuBases : public TestEnv {
protected:
    void SetUp() override;
    void TearDown() override;

    // Empty bases with recipe tables listed under the titles given, all open.
    void openSmallBases(const QStringList& tables = {"bl_001"}, const QStringList& titles = {"Сборник"});
    void openAll();
    void openDemoBases();
    // The small kitchen the menu window's tests and the saved-menu fixture are made on: two
    // recipe bases, two points of sale, three priced products, four dishes.
    void openSmallKitchen();
    void price(const QString& values);
    void unit(int id, const QString& name, double koef);
    void pointOfSale(const QString& name);
    // A recipe row, every text coded as the base keeps it; "null" for a missing value.
    // Cells: l1, l2, l3, l13, l14, l15, l17, l18, l20, l21.
    void recipeRow(const QStringList& cells, const QString& table = "bl_001");
    // A dish: its header and its lines {code, brutto, netto, short name, full name}.
    void dish(const QString& table, const QString& name, const QString& out, const QList<QStringList>& lines);
    void product(int kod, const QString& name, int seasonal, const QString& monthValues = {});
    // The menu a case composes, saves, reads and documents: the case's own here, the menu
    // window's where one is open (WindowBases).
    virtual Menu& dayMenu() { return menu; }
    colBludo& dishes(int variant = 1) { return dayMenu().rations.ration(variant).bludo(); }
    double rawCost(int index);
    Menu menu;
};
