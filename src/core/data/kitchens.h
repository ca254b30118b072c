#pragma once
// A catering firm's server with many kitchens: a role may be limited to its kitchens' points
// of sale. The list of a role's points is kept on the server beside the costing base
// (trapezar_points), and the server itself keeps every row of another point from the role:
// the saved menus, their nutrition, the markup rules per point and the points themselves are
// read and written under row-level security. The product base and the recipes stay shared.
// A role with no points listed is not limited (the owner's, and every role before this).

#include <QList>
#include <QString>
#include <QStringList>

namespace kitchens {

struct Bases {
    QString costing, products, recipes; // the schemas
};

// Run by the owner of the bases: role limited to points (none: the limit lifted), given the
// rights a workstation needs on the three bases, and the security put on the tables where it
// is missing. All or nothing; false with why.
bool Grant(const QString& role, const QList<qint32>& points, const Bases& bases, QString* why);

// The points this session's role is limited to (empty: not limited, or on files).
QList<qint32> Own_Points();
// The session's role on the server.
QString Role();

} // namespace kitchens
