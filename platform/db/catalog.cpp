#include "platform/db/catalog.h"

#include "platform/db/database.h"
#include "platform/db/statement.h"
#include "platform/db/transaction.h"

#include <QRegularExpression>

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

bool refreshIndexStatistics(Database& database, const QStringList& tables) {
    if (!database.attached()) return false;
    try {
        Transaction t(database, TransactionOptions::sharedHost());
        QStringList indexes;
        {
            Statement q(t, QStringLiteral("SELECT TRIM(RDB$INDEX_NAME) FROM RDB$INDICES "
                                          "WHERE RDB$RELATION_NAME = :TABLA AND "
                                          "COALESCE(RDB$INDEX_INACTIVE, 0) = 0 "
                                          "ORDER BY RDB$INDEX_NAME"));
            for (const QString& table : tables) {
                q.setParam(QStringLiteral("TABLA"), table.trimmed().toUpper());
                q.execute();
                while (q.fetch()) indexes << q.value(0).toString();
                q.close();
            }
        }
        // a dialect 1 connection has no quoted names: only plain ones can be named
        static const QRegularExpression plain(QStringLiteral("^[A-Z][A-Z0-9_$]*$"));
        for (const QString& index : indexes) {
            if (!plain.match(index).hasMatch()) continue;
            Statement s(t);
            s.setVerbatim(true);
            s.setSql(QStringLiteral("SET STATISTICS INDEX ") + index);
            s.execute();
        }
        t.commit();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace db
