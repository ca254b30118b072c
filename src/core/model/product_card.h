#pragma once
// One product as the product window shows and changes it: the list of products walked one
// at a time (the products base's rows in their natural order, one current), its fields and
// losses, its supplies' price rows and its markup rules per point of sale. The window only
// shows and asks; what is stored and looked up is here.

#include "core/model/reference_lists.h"

#include <QDate>
#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>

#include <optional>


namespace product_card {

// ------------------------------------------------------------------ the list
// Opens the list unless it is open already, at its first product.
void Open();
// The list again, as another window may have queried the products base meanwhile: at the
// product shown (its code), else at the first; read again (again) when it may have changed
// elsewhere.
void Take(const QVariant& shownCode, bool again = false);
int Count();
int Place(); // of the current product, from 1; 0 for none
void First();
void Previous();
void Next();
void Last();
void Go(int place);
bool Find(const QVariant& code);
// A column of the current product, as stored now (Refresh reads it again).
QVariant Value(const QString& column);
void Refresh();
// Columns of the current product changed (the layer says a refusal).
void Change(const QList<QPair<QString, QVariant>>& values);

// A new product under the next code, taken under the products base's lock: two workstations
// adding at once get two codes. Its code, or nothing (said) when it was not stored; the
// list then holds it and it is current.
std::optional<qint32> Add(const QString& shortName, const QString& fullName);
// The current product deleted with its price rows (withPrices), those first kept until the
// product's own deletion is committed, so a failure never leaves a product without prices.
// False (said) when nothing was deleted; the list is then at the same place again.
bool Delete_Current(bool withPrices);

// ------------------------------------------------------------------ supplies' prices
struct PriceRow {
    QString supplier;
    QVariant kol, price, nac, date;
    QString supplierId, id, unit;
    QVariant unitId;
};
// The supply rows of a product, with their supplier and unit.
QList<PriceRow> Price_Rows(qint32 code);
// What was typed over a supply row: the cells changed, the rest as shown.
struct PriceEdit {
    std::optional<double> kol, price, nac;
    std::optional<QDate> date;
    std::optional<QString> unit; // by its name
};
// How a write of a row the user was shown ended: stored; kept as it is now (changed elsewhere
// and not written over, or refused, said); gone (deleted elsewhere, said).
enum class Stored { Yes, Kept, Gone };
// The cells typed over a supply row stored, where the row still holds what was shown (shown);
// a cell changed elsewhere since is asked about, a row or product deleted elsewhere said.
Stored Store_Price_Row(const PriceRow& shown, const PriceEdit& typed);

// ------------------------------------------------------------------ markup rules
struct MarkupRow {
    QString point;
    QVariant nac;
};
// The rules of a product in the order made.
QList<MarkupRow> Markup_Rows(qint32 code);
int Point_Count();
// The points of sale a product has no rule for yet.
QList<lists::Point> Free_Points(qint32 code);
// The point of sale named so; nothing when there is none.
std::optional<qint32> Point_Named(const QString& name);
// The rule of the product for point (made when there is none) set to the markup typed
// (nacText, in the locale's form), or moved to another point (toPoint); dated today. An
// existing rule's markup is compared with the one shown (shownNac): changed elsewhere since,
// the user is asked.
void Store_Markup(qint32 code, qint32 point, const QString& nacText, std::optional<qint32> toPoint, const std::optional<QVariant>& shownNac = {});
// The rule of the product for the point named deleted.
void Delete_Markup(qint32 code, const QString& pointName);

// A product's text property (its group of the food set, the rule keeping it out of children's
// food), empty when none. With groups given, the text must be one of them (case and ё aside;
// kept as they write it); false with why, nothing changed.
QString Property(qint32 code, const char* column);
bool Set_Property(qint32 code, const char* column, const QString& text, const QStringList& groups, QString* why);

} // namespace product_card
