#pragma once
// The products of the product base as lists offer them and as names are compared: a new or
// renamed product is checked against the others before it is stored, so that no list
// shows two products under one name.

#include <QList>
#include <QString>

struct ProductName {
    qint32 code = 0;
    QString shortName; // "Имя"
    QString fullName;  // "Имя2"
    // What lists show: the full name, else the short one.
    QString shown() const { return fullName.trimmed().isEmpty() ? shortName : fullName; }
};

// Every product of the base in the order it was stored.
QList<ProductName> Product_Names();

// The products other than except whose full or short name is one of names, case, ё and
// spacing aside ("Свёкла" is "свекла  ").
QList<ProductName> Same_Name_Products(const QStringList& names, qint32 except);
