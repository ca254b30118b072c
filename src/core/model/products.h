#pragma once
// The products of the product base as lists offer them and as names are compared: a new or
// renamed product is checked against the others before it is stored, so that no list
// shows two products under one name.

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

struct ProductName {
    qint32 code = 0;
    QString shortName; // "Имя"
    QString fullName;  // "Имя2"
    // What lists show: the full name, else the short one.
    QString shown() const { return fullName.trimmed().isEmpty() ? shortName : fullName; }
};

// What a product keeps of its processing losses: the retention (net as percent of gross) of
// its standard and of each named variant, or of each month for a seasonal product.
struct ProductLosses {
    bool found = false;
    bool seasonal = false;
    double standard = 100;     // "Out"
    QStringList variantNames;  // slots 1.. with a name
    QList<double> variants;    // their retention, slot by slot
    QList<double> months;      // 12 values (seasonal products)
    // The retention a line takes: its variant's (slot from 1; 0 the standard) or, seasonal,
    // the month's (the standard where the month has none); nothing where the base keeps none.
    std::optional<double> retention(int variant, int month) const;
};
ProductLosses Product_Losses(qint32 code);

// Every product of the base in the order it was stored.
QList<ProductName> Product_Names();
// What lists show of the products of codes (full name, else short), in one read; a code the
// base lacks is not in the answer, a code held twice answers its first row.
QHash<qint32, QString> Shown_Names(const QList<qint32>& codes);

// The products other than except whose full or short name is one of names, case, ё and
// spacing aside ("Свёкла" is "свекла  ").
QList<ProductName> Same_Name_Products(const QStringList& names, qint32 except);
