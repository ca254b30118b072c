#pragma once
// Small shared routines: zero-padded codes and the readers of tree keys built from them,
// dish outputs written with slashes, Russian month names, number boxes, and the
// locale conversion every number takes on its way to and from text.

#include <QString>
#include <QVariant>

namespace helpers {

// Four-digit zero-padded text of n; a number of five characters or more is refused
// with a message box and gives an empty text.
QString Num4(qint16 n);
// The number written in characters 4 to 7 of a tree key ("blu00030012" gives 3).
qint16 Key_Num_Mid(const QString& key);
// The number written in the last four characters of a tree key.
qint16 Key_Num_End(const QString& key);
// The sum of an output written as parts separated by "/" or "\" (150/50 gives 200).
// ok is cleared when a part is no number; an empty text gives 0.
double Sum_Out(const QString& text, bool* ok = nullptr);
// The Russian name of a month 1 to 12 (number or numeric text); empty outside that range.
QString Date_Str(const QVariant& month, bool capital, bool genitive);
// True when a character code may be typed into a number box.
bool Key_Num(qint32 code);

// Numbers as the user's locale writes them (decimal comma under Russian), no group separators.
QString Num_Text(double v);
// A number with a fixed count of decimals ("0.00"), the locale's decimal sign, no grouping.
QString Fixed_Text(double v, int decimals);
// A number read from the user's locale text; ok is cleared on anything else.
double Text_Num(const QString& text, bool* ok = nullptr);

// A number as a user types it: a decimal comma or point (one of them), no grouping; ok is
// cleared on anything else, an empty text, infinity or NaN.
double Typed_Num(const QString& text, bool* ok = nullptr);
// A number typed with either separator, shown with the locale's (29.90 as 29,90); any other
// text as it is.
QString Typed_Shown(const QString& text);

// A name as names are compared: case, ё and spacing aside ("Свёкла " and "свекла" are one).
QString Folded_Name(const QString& name);

// A product code as a line keeps it (a number, or the text a recipe gave, spaces around
// allowed) as a number; ok false when it is none.
int Code_Number(const QVariant& kod, bool* ok);

} // namespace helpers
