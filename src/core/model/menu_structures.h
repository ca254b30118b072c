#pragma once
// The process-wide menu state shared by the menu window and the documents: the variant
// names, the window's table of variants, the dish entries of every variant and the
// product lines of every dish entry. Positions are 1-based; an element read before it
// was made is made empty on the spot.

#include "core/model/records.h"

#include <QStringList>

#include <vector>

// The names of the menu variants, in order; the first name is variant 1.
QStringList& Menu_Names();

// Column v: row 1 the name of variant v, row 2 its number as text.
struct MenuVariants {
    QStringList names;
    QStringList numbers;
    int count() const { return int(names.size()); }
};
MenuVariants& Menu_Variants();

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
MenuArray& Menu_Rations();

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
LinesArray& Menu_Lines();

// Variants and dish entries as the menu window sets them up when it opens or clears its
// menu: one variant per name, no dishes, fresh lines.
void Reset_Menu();
