#pragma once
// The register of calculation cards: one card number per dish name, the costings of a
// card numbered 1, 2, 3, ..., one register row per costing.

#include <QString>

// Records one costing of dish sNameD; answers "card<Str>costing<Str>row".
QString Save_Dishes_In_Reg(const QString& sNameD);

// The register rows of a name (all rows when it is empty), on connection 1.
void Open_Reg_Rows(const QString& sName);
// The largest card number of the register, 0 when it is empty.
qint64 Max_Card_Number();
