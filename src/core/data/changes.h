#pragma once
// Changes made on other workstations, seen without asking. On the server each base's tables
// tell of every statement that changed them (a trigger sending a notification on the
// channel "trapezar_changes", delivered when the change is committed); a workstation listens
// on a session of its own and says what kind of thing changed. On files there is nothing to
// listen to: every window reads anew when it is shown.

#include <QObject>
#include <QSqlDatabase>
#include <QString>

namespace changes {

enum class What { Products, Prices, Lists, Menus, Recipes };

// The triggers put on a base's tables where they are missing (on the server only; a role
// that does not own the tables leaves them as they are). False, with why, on a failure.
bool Install(QSqlDatabase& db, QString* why);

// What a notification's payload ("schema.table") is about, by the configured table names.
bool Classify(const QString& payload, What* what);

class Listener : public QObject {
    Q_OBJECT
public:
    ~Listener() override;
    // Listens from now on (nullptr on files, or when the server cannot be reached).
    static Listener* Start(QObject* parent);

signals:
    void changed(changes::What what);

private:
    explicit Listener(QObject* parent);
    bool listen();
    QString m_name;
};

} // namespace changes
