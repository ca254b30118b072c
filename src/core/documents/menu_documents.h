#pragma once
// What the documents of a day are made from: a menu (its variants, dish entries and
// lines) gathered for the calculation cards, the menu listing and the
// school's daily file, the same whether a window or the command line asks.

#include "core/documents/calc_card.h"
#include "core/documents/menu_listing.h"
#include "core/documents/school_menu.h"

#include <QDate>
#include <QList>

struct Menu;

namespace docs {

// The cards of every dish of the menu, in the order the menu tree shows them: by variant,
// within it by dish base (in the order the bases first appear), then as put on the menu.
QList<CardInput> Menu_Cards(Menu& menu, const QDate& day);
// The cards of one variant (from 1), as its dishes were put on it.
QList<CardInput> Variant_Cards(Menu& menu, const QDate& day, int variant);
// Every variant for the menu listing; a variant without dishes lists none.
QList<ListingVariant> Menu_Listing(Menu& menu, const QDate& day, const QString& point);
// Every variant for the school's daily file, meals and sections not yet resolved.
QList<SchoolMeal> Menu_School_Meals(Menu& menu);

} // namespace docs
