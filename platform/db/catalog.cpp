#include "platform/db/catalog.h"

#include "platform/db/statement.h"

namespace db {

QStringList uniqueKeyColumns(Transaction& transaction, const QString& table) {
    Statement q(transaction,
                QStringLiteral("SELECT S.RDB$FIELD_NAME FROM RDB$RELATION_CONSTRAINTS RC "
                               "JOIN RDB$INDEX_SEGMENTS S ON S.RDB$INDEX_NAME = RC.RDB$INDEX_NAME "
                               "WHERE RC.RDB$RELATION_NAME = :TABLA "
                               "AND RC.RDB$CONSTRAINT_TYPE IN ('PRIMARY KEY', 'UNIQUE') "
                               "AND (SELECT COUNT(*) FROM RDB$INDEX_SEGMENTS S2 "
                               "WHERE S2.RDB$INDEX_NAME = RC.RDB$INDEX_NAME) = 1"));
    q.setParam(QStringLiteral("TABLA"), table.trimmed().toUpper());
    q.execute();
    QStringList out;
    while (q.fetch()) out << q.value(0).toString().trimmed().toUpper();
    return out;
}

}  // namespace db
