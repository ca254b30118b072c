#pragma once
// The decimal separator as a number box takes it: "," and "." alike (a Russian keyboard's
// numeric keypad gives either), shown as the locale's own, and only once.

class QLineEdit;
class QString;

namespace helpers {

// Handles a typed separator for box: inserts the locale's and answers true (the key is
// taken), or answers true for a second one (refused); false for anything else.
bool Decimal_Key(QLineEdit* box, const QString& typed);

} // namespace helpers
