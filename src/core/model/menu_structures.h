#pragma once
// A day's menu as a value: its variants, the dish entries of every variant and the product
// lines of every dish entry. The menu window, the command line and the tests each own one
// and pass it to what composes, saves, reads, documents or requisitions it. Positions are
// 1-based; an element read before it was made is made empty on the spot.

#include "core/model/records.h"

#include <QStringList>

#include <vector>

// The names of the menu variants as the settings keep them, in order; the first is variant 1.
QStringList& Menu_Names();

// Column v: row 1 the name of variant v, row 2 its number as text.
struct MenuVariants {
    QStringList names;
    QStringList numbers;
    int count() const { return int(names.size()); }
};

// The dish entries of each variant, and the product lines of each dish entry.
class MenuArray {
public:
    // Element at 1-based position i, made empty when not there yet (the array grows to i).
    colRation& ration(int i);
    int size() const { return int(m_rations.size()); }
    void reset(int count);

private:
    std::vector<RationRef> m_rations;
};

class LinesArray {
public:
    colBludo& at(int k);          // made empty when not there yet
    ColBludoRef ref(int k);
    int size() const { return int(m_lines.size()); }
    // One element that holds no lines: the state of a menu without dishes.
    bool isFresh() const;
    void makeFresh();
    // Adds an empty element at the end and answers its position.
    int grow();
    // Drops the last element; a single one is made fresh instead.
    void shrink();
    void removeAt(int k);

private:
    std::vector<ColBludoRef> m_lines;
};
struct Menu {
    MenuVariants variants; // the window's table: names and numbers
    MenuArray rations;     // the dish entries of each variant
    LinesArray lines;      // the product lines of each dish entry
    // One variant per name of the settings (Menu_Names), no dishes, fresh lines.
    Menu();
    // Its dish entries and lines are shared by reference inside: one menu, never two copies of it.
    Menu(const Menu&) = delete;
    Menu& operator=(const Menu&) = delete;
    Menu(Menu&&) = default;
    Menu& operator=(Menu&&) = default;
    // The same as a window sets it up when it opens or clears its menu.
    void reset();
    // One variant per name given, no dishes.
    void reset(const QStringList& names);
};
