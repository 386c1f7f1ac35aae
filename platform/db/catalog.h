#pragma once

#include <QString>
#include <QStringList>

#include <vector>

namespace db {

class Transaction;

// The columns that alone make a row of `table` unique: single-column primary and unique
// keys, upper-cased. Empty for a table without one or that does not exist.
QStringList uniqueKeyColumns(Transaction& transaction, const QString& table);

}  // namespace db

namespace db {

// What a name stands for in the database when it is a routine, a view, a package or a table
// with computed columns: the text the engine runs for it. `external` is true for a routine
// whose code lives outside the database (a UDF or an external engine's), which has no text.
struct ObjectText {
    enum class Kind { Procedure, Function, View, Package, Computed };
    Kind kind;
    QString text;
    bool external = false;
};
std::vector<ObjectText> objectTexts(Transaction& transaction, const QString& name);

}  // namespace db
