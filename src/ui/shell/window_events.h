#pragma once
// What a working window tells the others without knowing them: it emits here, and whoever
// cares listens (the main window opens what is asked for). No window includes another's
// header to tell it something.

#include <QObject>
#include <QDate>
#include <QString>
#include <QStringList>

class WindowEvents : public QObject {
    Q_OBJECT
public:
    static WindowEvents& instance();

signals:
    // A dish or a dish base was written, renamed or deleted: trees of dishes are read anew.
    void recipesChanged();
    // A supply was recorded (here, or on another workstation): prices shown are read anew.
    void pricesChanged();
    // A document was posted or unposted in the store: balances shown are read anew.
    void storeChanged();
    // Another workstation changed products, the reference lists (suppliers, points of sale,
    // units) or saved menus: what shows them is read anew, what the user is typing kept.
    void productsChanged();
    void listsChanged();
    void menusChanged();
    // The menu variants were renamed, added or removed ("Варианты меню").
    void menuVariantsChanged();
    // The supply window is asked for, with a line of product (0: none).
    void supplyWanted(qint32 product);
    // The recipe window is asked for at a base (its recipe table) and a dish (empty: the base).
    void recipesWanted(const QString& table, const QString& dish);
    // The eaters of a day at a point of sale are asked for; variants: the menu's.
    void eatersWanted(const QDate& date, qint32 point, const QString& pointName, const QStringList& variants);
};
