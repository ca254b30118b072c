#pragma once
// A date box a user types into as a form's date: a digit typed where no part is selected
// replaces the part (day, month, year) under the cursor, as on paper, instead of being
// refused for making "104.01.2027"; a date typed whole, "16.01.2024" or "16012024", goes in too.

class QDateEdit;

// Makes box take the keys so; the box stays the caller's.
void Date_Box_Typing(QDateEdit* box);
