#pragma once

#include <QString>
#include <QStringList>

namespace db {

class Transaction;

// The columns that alone make a row of `table` unique: single-column primary and unique
// keys, upper-cased. Empty for a table without one or that does not exist.
QStringList uniqueKeyColumns(Transaction& transaction, const QString& table);

}  // namespace db

namespace db {

class Database;

// Computes again the statistics of every active index of `tables` (the optimizer's picture of
// how selective each one is), in a transaction of its own that waits for no lock. False, with
// nothing changed, when the engine refuses it (the user's rights, another attachment doing the
// same, no connection); never throws: a refresh costs speed, never data.
bool refreshIndexStatistics(Database& database, const QStringList& tables);

}  // namespace db
