#pragma once
// What a working window tells the others without knowing them: it emits here, and whoever
// cares listens (the main window opens what is asked for). No window includes another's
// header to tell it something.

#include <QObject>
#include <QString>

class WindowEvents : public QObject {
    Q_OBJECT
public:
    static WindowEvents& instance();

signals:
    // A dish or a dish base was written, renamed or deleted: trees of dishes are read anew.
    void recipesChanged();
    // A supply was recorded: prices shown are read anew.
    void pricesChanged();
    // The supply window is asked for, with a line of product (0: none).
    void supplyWanted(qint32 product);
    // The recipe window is asked for at a base (its recipe table) and a dish (empty: the base).
    void recipesWanted(const QString& table, const QString& dish);
};
