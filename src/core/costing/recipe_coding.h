#pragma once
// Recipe tables keep every text as decimal digits, four per character: the character's
// Windows-1251 code plus the installation's coding offset. Also here: the keys of the
// nodes of the menu window's two trees and the tests on them.

#include <QString>

#include <functional>

namespace recipe {

// The offset in force (0 to 999). Read from the setting "Bl"/"Code_Offset"; when that is
// missing, found from the dish bases of connection 3 and stored, else 0.
int codingOffset();
void setCodingOffset(int offset);
// Reads the setting again, or finds the offset from the open dish bases when it is missing.
void Load_Code_Offset();
// The single offset under which the recipe tables' header and row-kind markers read as
// they must, or -1 when the tables tell none or more than one.
int Detect_Code_Offset();
// True when some dish of the dish bases reads under offset.
bool Offset_Reads_Dishes(int offset);
// The offset in force decodes no dish while the bases' markers fit another one: says so
// once, naming both, and offers the one found (the answer is stored either way).
void Check_Code_Offset();

// The coded form of text. A character without a Windows-1251 code becomes the group
// "9999", which no stored text holds (so a lookup finds nothing); ok tells.
QString Code_Str(const QString& text, bool* ok = nullptr);
// The text of a coded form. A group that is no number or no character asks whether to
// go on: Yes gives the empty text, No ends the program.
QString Set_Str(const QString& coded);

// The Windows-1251 code of a character, or -1; and the character of a code.
int cp1251Code(QChar c);
QChar cp1251Char(int code);

// Ending the program from deep inside (Set_Str's No). Tests replace it.
using EndProgram = std::function<void()>;
EndProgram setEndProgram(EndProgram f);

// Tree keys: a three-letter prefix and four-digit numbers. The dish-base tree: the main
// base, its dish bases, their dishes and a dish's products; the menu tree: the variants,
// their sections (one per dish base) and the dishes.
inline constexpr const char* MainBaseKey = "mbl"; // mbl + 1
inline constexpr const char* DishBaseKey = "bbl"; // bbl + main base + ordinal of the base
inline constexpr const char* DishKey = "blu";     // blu + base or variant + dish
inline constexpr const char* ProductKey = "pro";  // pro + base + dish + line
inline constexpr const char* VariantKey = "mmn";  // mmn + variant
inline constexpr const char* SectionKey = "smn";  // smn + variant + section
QString Node_Key(const char* prefix, int a);
QString Node_Key(const char* prefix, int a, int b);
QString Node_Key(const char* prefix, int a, int b, int c);
bool isPro(const QString& key);
bool isSMenu(const QString& key);
bool isMBase(const QString& key);
bool isMMenu(const QString& key);
bool isBl(const QString& key);
bool isBB(const QString& key);
// The number in characters 4 to 7 of a key, 32 bits wide.
qint32 FIndex(const QString& key);

// The title of the dish base whose recipe table is table, or "" (connection 3).
QString Base_Name_By_Table(const QString& table);
// Every dish base's title and recipe table, in the bases' order, as kept for the session.
QList<QPair<QString, QString>> Base_Titles();
// Forgets the dish bases' titles read for the session: a base was added, renamed or dropped.
void Forget_Base_Names();

} // namespace recipe
