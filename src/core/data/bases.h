#pragma once
// The three bases the program works on. The connection layer keeps them under the names the
// older program gave its connections ("1", "2", "3"); code names them by what they hold.

#include <QString>

namespace db {

enum class Base { Costing = 1, Products = 2, DishCatalogue = 3 };

// The connection's name in the layer.
inline QString connectionOf(Base b) { return QString::number(int(b)); }

} // namespace db
