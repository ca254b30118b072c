#pragma once
// What a school publishes beside its daily files: the typical cycle menu
// (tm<year>-<suffix>.xlsx) and the calendar that lays it on the year's school days
// (kp<year>.xlsx), in the cells the readers of the site's food folder find them by.
//
// The typical menu: A1 "Школа", C1:E1 the school; F1 "Утвердил:", G1 "должность", H1:K1 the
// approver's position; A2 the title, G2 "фамилия", H2:K2 the approver's name; A3
// "Возрастная категория", E3 the age group; G3 "дата", H3, I3, J3 the approval's day, month
// and year as numbers, "день", "месяц", "год" below them; row 5 the captions (A–L); from row 6
// each cycle day: its week and day of the week on its first row, each meal's name on the
// meal's first row and its dishes a row each, the meal's "итого" row, the day's
// "Итого за день:" row; numbers as "0.00". A figure a product's missing composition leaves
// unknown is left empty, and so are the sums it would be part of.
//
// The calendar: A1 "Школа", B1:J1 the school, L1 "Календарь питания", AC1 "Год", AD1:AE1 the
// year; A3 "Месяц", B3:AF3 the days 1 to 31; rows 4 to 13 the school months январь … июнь,
// сентябрь … декабрь, with the cycle day served in each school day's cell.

#include "core/school/cycle.h"

#include <QDate>
#include <QList>
#include <QPair>
#include <QString>

namespace docs {

QString Typical_Menu_File_Name(int year, const QString& suffix);
// kp<year>.xlsx for the menu of the usual suffix ("sm"); another kind's: kp<year>-<suffix>.xlsx.
QString Meal_Calendar_File_Name(int year, const QString& suffix);

// daysPerWeek: the school days of a week the cycle's weeks are counted in (5 or 6).
// price: each dish's price for "Цена" (L), the meal's and the day's sums beside their totals;
// none given, the column stays empty.
bool Save_Typical_Menu(const QString& file, const cycle::Cycle& c, const cycle::Lookup& facts, int daysPerWeek, QString* why,
                       const cycle::Pricing& price = {});
bool Save_Meal_Calendar(const QString& file, const QString& school, int year, const QList<QPair<QDate, int>>& laid, QString* why);

// The check of a cycle as the school hands it to its supervisor: a first sheet "Итог" (the
// cycle, the norms, the average day against the need of its meals, the findings) and a sheet
// a day ("День 1" …) with each meal's figures and the day's, every figure with its norm, its
// deviation in % and, where it is outside its band, "ниже" or "выше". file: .xlsx, .ods or .pdf.
bool Save_Cycle_Check(const QString& file, const cycle::Cycle& c, const cycle::Report& r, QString* why);

} // namespace docs
