/*
 * Reads the database's system tables to find columns that are unique on their own, to recompute
 * index statistics and to collect the source text of named objects. The two lookups run on the
 * caller's transaction and let errors through; the statistics refresh opens and commits its own
 * and reports failure as false. Names passed in are trimmed and upper-cased before they are
 * compared, so an object created with a quoted lower-case name is not found.
 */
#include "platform/db/catalog.h"

#include "platform/db/database.h"
#include "platform/db/statement.h"
#include "platform/db/transaction.h"

#include <QRegularExpression>

namespace db {

// The count of index segments keeps single-column keys only: UNIQUE (A) yields A, while PRIMARY
// KEY (A, B) yields nothing, since neither column is unique by itself.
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

// True means that the commit was reached, even if no index was found or some were skipped for
// their names.
bool refreshIndexStatistics(Database& database, const QStringList& tables) {
    if (!database.attached()) return false;
    try {
        Transaction t(database, TransactionOptions::sharedHost());
        // Names are gathered first and the query's scope ends before the first SET STATISTICS, so
        // no cursor is open on the system tables while the indexes are processed.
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
                // The same statement is executed again for the next table, so this result is
                // closed first.
                q.close();
            }
        }
        // a dialect 1 connection has no quoted names: only plain ones can be named
        static const QRegularExpression plain(QStringLiteral("^[A-Z][A-Z0-9_$]*$"));
        for (const QString& index : indexes) {
            // IDX_A1 passes; a name with a space or a lower-case letter is skipped and does not
            // count as a failure.
            if (!plain.match(index).hasMatch()) continue;
            Statement s(t);
            s.setVerbatim(true);
            // An index name cannot be a parameter, so it becomes part of the text and each index
            // gets its own statement.
            s.setSql(QStringLiteral("SET STATISTICS INDEX ") + index);
            s.execute();
        }
        // One commit covers all the indexes; an exception at any of them skips it.
        t.commit();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace db

namespace db {

// Each row holds a kind number, the text and an engine or module name. One name can give several
// rows: a table with three computed columns gives three of kind 4. An unknown name gives an empty
// list.
std::vector<ObjectText> objectTexts(Transaction& transaction, const QString& name) {
    // one statement for the five places a name can have text; packaged routines are read
    // through their package's body
    Statement q(
        transaction,
        QStringLiteral(
            "SELECT 0, RDB$PROCEDURE_SOURCE, RDB$ENGINE_NAME FROM RDB$PROCEDURES "
            "WHERE RDB$PROCEDURE_NAME = :NOMBRE AND RDB$PACKAGE_NAME IS NULL "
            "UNION ALL SELECT 1, RDB$FUNCTION_SOURCE, COALESCE(RDB$ENGINE_NAME, "
            "RDB$MODULE_NAME) FROM RDB$FUNCTIONS "
            "WHERE RDB$FUNCTION_NAME = :NOMBRE AND RDB$PACKAGE_NAME IS NULL "
            "UNION ALL SELECT 2, RDB$VIEW_SOURCE, NULL FROM RDB$RELATIONS "
            "WHERE RDB$RELATION_NAME = :NOMBRE AND RDB$VIEW_BLR IS NOT NULL "
            "UNION ALL SELECT 3, RDB$PACKAGE_HEADER_SOURCE || ' ' || "
            "COALESCE(RDB$PACKAGE_BODY_SOURCE, ''), NULL FROM RDB$PACKAGES "
            "WHERE RDB$PACKAGE_NAME = :NOMBRE "
            "UNION ALL SELECT 4, F.RDB$COMPUTED_SOURCE, NULL FROM RDB$RELATION_FIELDS RF "
            "JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE "
            "JOIN RDB$RELATIONS R ON R.RDB$RELATION_NAME = RF.RDB$RELATION_NAME "
            "WHERE RF.RDB$RELATION_NAME = :NOMBRE AND F.RDB$COMPUTED_BLR IS NOT NULL "
            // a view's expression columns are stored as computed ones; its text has them
            "AND R.RDB$VIEW_BLR IS NULL"));
    q.setParam(QStringLiteral("NOMBRE"), name.trimmed().toUpper());
    q.execute();
    std::vector<ObjectText> out;
    while (q.fetch()) {
        // The number selected in each branch is cast straight to the enum, so 0 to 4 must stay in
        // step with its values. The last member is true only for a procedure or function whose
        // engine or module name is not blank; the other branches select NULL there.
        ObjectText o{ObjectText::Kind(q.value(0).toInt()), q.value(1).toString(),
                     !q.isNull(2) && !q.value(2).toString().trimmed().isEmpty()};
        out.push_back(std::move(o));
    }
    return out;
}

}  // namespace db
