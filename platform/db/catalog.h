#pragma once

#include <QString>
#include <QStringList>

namespace db {

class Transaction;

// The columns that alone make a row of `table` unique: single-column primary and unique
// keys, upper-cased. Empty for a table without one or that does not exist.
QStringList uniqueKeyColumns(Transaction& transaction, const QString& table);

}  // namespace db
