#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

#include <cstdint>
#include <memory>
#include <vector>

namespace db {

class Transaction;

enum class StatementType { Unknown, Select, SelectForUpdate, Insert, Update, Delete, Ddl,
                           ExecProcedure, Other };

// A column of a result, as the engine describes it.
struct Column {
    QString name;      // the column's own name
    QString alias;     // the name the select gives it
    QString relation;  // its table, empty for expressions
    unsigned type = 0; // SQL_* without the null bit
    int subType = 0;
    int scale = 0;
    unsigned length = 0;
    unsigned charSet = 0;
    bool nullable = true;
};

// The SQL with each ":NAME" parameter replaced by '?', and the names in order of appearance,
// upper-cased. Quoted text and comments are skipped.
struct ParsedSql {
    QString sql;
    QStringList names;
};
ParsedSql parseParameters(const QString& sql);

// A prepared statement on a transaction. Values cross as QVariant: null is an invalid
// QVariant (and, going in, a null QString); text is QString (Windows-1252 on the wire); integers qint64 (int for SMALLINT and
// INTEGER); scaled numerics and floating point double; dialect-1 DATE (a timestamp) QDateTime
// with Qt::UTC as a plain wall-clock value, never converted; text blobs QString, other blobs
// QByteArray.
class Statement {
public:
    explicit Statement(Transaction& transaction, const QString& sql = {});
    ~Statement() noexcept;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // Setting SQL unprepares; parameter values of names that remain are kept.
    void setSql(const QString& sql);
    const QString& sql() const { return sql_; }
    // Sends the text as it is, without looking for ":NAME" (PSQL bodies use ":variable").
    void setVerbatim(bool verbatim);
    void setTransaction(Transaction& transaction);
    Transaction& transaction() const { return *transaction_; }

    // A statement stays prepared across close, commit and a change of transaction on the same
    // attachment; prepared on an attachment since detached, it prepares again.
    void prepare();
    bool prepared() const;
    void unprepare();
    StatementType type();

    // Parameters, by name (case-insensitive; a repeated name is one parameter) or position.
    const QStringList& paramNames() const { return paramNames_; }
    bool hasParam(const QString& name) const;
    void setParam(const QString& name, const QVariant& value);
    void setParam(int index, const QVariant& value);
    QVariant param(const QString& name) const;
    void clearParams();

    // Runs the statement. A select opens its cursor (fetch() reads the rows); a statement
    // with outputs (EXECUTE PROCEDURE, RETURNING) makes its single row current at once.
    void execute();
    bool fetch();
    void close();
    bool isOpen() const;
    bool atEnd() const { return eof_; }
    qint64 rowsAffected() const { return rowsAffected_; }

    int columnCount();
    const Column& column(int index);
    int columnIndex(const QString& name);  // -1 when missing; case-insensitive alias match
    bool isNull(int index) const;
    QVariant value(int index) const;
    // The current row as the engine wrote it, for reading many rows fast: each column's bytes,
    // which value() decodes (a VARCHAR's length first), at offsetOf() and its null flag, a short
    // that is not zero for NULL, at nullOffsetOf(). nullptr when no row is current. Valid until
    // the next fetch.
    const unsigned char* rowBytes() const;
    unsigned offsetOf(int index) const;
    unsigned nullOffsetOf(int index) const;
    QVariant valueByName(const QString& name);

private:
    bool stale() const;

    struct Impl;
    std::unique_ptr<Impl> d_;
    Transaction* transaction_;
    QString sql_;
    bool verbatim_ = false;
    QStringList paramNames_;          // distinct names
    std::vector<int> paramSlots_;     // for each '?', its index in paramNames_
    std::vector<QVariant> paramValues_;
    bool eof_ = true;
    qint64 rowsAffected_ = 0;
};

// Parameters of a stored procedure, from the metadata, in position order.
struct ProcedureParameter {
    QString name;
    bool output = false;
    int position = 0;
    unsigned type = 0;  // SQL_* of the engine's message for it
    int scale = 0;
};
std::vector<ProcedureParameter> procedureParameters(Transaction& transaction,
                                                    const QString& procedure);

}  // namespace db
