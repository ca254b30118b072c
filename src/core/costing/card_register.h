#pragma once
// The register of calculation cards: one card number per dish name, the costings of a
// card numbered 1, 2, 3, ..., one register row per costing. Numbers are read and the
// row written under the costing base's write lock, so that workstations and copies
// costing at once never share a number.

#include <QString>

// Records one costing of dish sNameD; answers "card<Str>costing<Str>row", or "" when the
// register could not be written (the user has been told why).
QString Save_Dishes_In_Reg(const QString& sNameD);

// The largest card number of the register, 0 when it is empty.
qint64 Max_Card_Number();
