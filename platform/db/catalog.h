#pragma once

#include <QString>
#include <QStringList>

#include <vector>

namespace db {

class Database;
class Transaction;

// The columns that alone make a row of `table` unique: single-column primary and unique
// keys, upper-cased. Empty for a table without one or that does not exist.
QStringList uniqueKeyColumns(Transaction& transaction, const QString& table);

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

// Computes again the statistics of every active index of `tables` (the optimizer's picture of
// how selective each one is), in a transaction of its own that waits for no lock. False, with
// nothing changed, when the engine refuses it (the user's rights, another attachment doing the
// same, no connection); never throws: a refresh costs speed, never data.
bool refreshIndexStatistics(Database& database, const QStringList& tables);

}  // namespace db
