#pragma once

#include "platform/data/dataset.h"
#include "platform/data/params.h"

#include <QSet>
#include <QString>

#include <memory>
#include <vector>

namespace db {
class Database;
class Statement;
class Transaction;
}  // namespace db

namespace data {

// A dataset over a select of the database, with a buffered two-way cursor: rows come 100 at a
// time as the cursor needs them and stay in the buffer; last() fetches the rest. The cursor
// lives across commit- and rollback-retaining of its transaction; after a full commit or
// rollback the fetched rows stay browseable and fetching more is a clear error until the
// dataset is opened again.
//
// Changes are written at once, on post and delete, by the insert, modify and delete
// statements. Their parameters are the fields of the current row: ":FIELD" is the value to
// store, ":OLD_FIELD" the value as read (NULL on insert); a name that is no field is taken from
// the select's parameters. Output columns of an insert or update (RETURNING) are copied into
// the fields of the same name. The refresh statement reads one row back by the same
// parameters.
//
// A modify of the plain form "UPDATE table SET COLUMN = :FIELD, ... WHERE ..." (every value a
// field, no RETURNING) writes only the columns whose fields changed since the edit began, and
// only where each still holds the value read (IS NOT DISTINCT FROM :OLD_FIELD), so two
// connections changing different columns of one row both keep their change. When no row is
// updated nothing was written and the post fails with ConflictError. An edit that changed
// none of them runs no update. Any other modify is run as it is written.
class SqlDataSet : public DataSet {
public:
    explicit SqlDataSet(db::Database* database = nullptr, db::Transaction* transaction = nullptr);
    ~SqlDataSet() override;

    db::Database* database() const { return database_; }
    void setDatabase(db::Database* database);
    // The transaction every statement runs on: the one assigned, else the database's default.
    db::Transaction& transaction() const;
    db::Transaction* assignedTransaction() const { return transaction_; }
    void setTransaction(db::Transaction* transaction);

    const QString& selectSql() const { return selectSql_; }
    // Closes the dataset; parameters whose names remain keep their values.
    void setSelectSql(const QString& sql);
    const QString& insertSql() const { return insertSql_; }
    void setInsertSql(const QString& sql);
    const QString& modifySql() const { return modifySql_; }
    void setModifySql(const QString& sql);
    const QString& deleteSql() const { return deleteSql_; }
    void setDeleteSql(const QString& sql);
    const QString& refreshSql() const { return refreshSql_; }
    void setRefreshSql(const QString& sql);

    // The select's ":NAME" parameters, available before the first open and kept across
    // reopening. The text is read for them when they are first asked for, so a dataset
    // declared and never used costs no parse.
    Params& params() {
        settleParams();
        return params_;
    }
    const Params& params() const {
        settleParams();
        return params_;
    }
    Param& paramByName(const QString& name) const { return params().byName(name); }
    void setParam(const QString& name, const QVariant& value) {
        params().byName(name).setValue(value);
    }

    // The key drawn from `generator` (stepped by `step`) into `keyField` as a new row starts,
    // before the new-record hook.
    void setGenerator(const QString& generator, const QString& keyField, qint64 step = 1);
    const QString& generatorName() const { return generator_; }
    const QString& generatorField() const { return generatorField_; }
    // Runs the refresh statement after every post, so values set by triggers are read back.
    bool refreshAfterPost() const { return refreshAfterPost_; }
    void setRefreshAfterPost(bool value) { refreshAfterPost_ = value; }

    // Open prepares when needed; closing and unprepare (refused while open) leave the dataset
    // unprepared. The engine's statements are kept for the next prepare until the SQL, the
    // transaction or the attachment changes.
    void prepare();
    void unprepare();
    bool prepared() const;
    // Reads the current row again with the refresh statement (a pending edit is posted
    // first). False, with the row unchanged, when the statement finds no row.
    bool refreshRecord();

    bool canModify() const override;
    bool canInsert() const override { return canModify() && !insertSql_.trimmed().isEmpty(); }
    bool canEdit() const override { return canModify() && !modifySql_.trimmed().isEmpty(); }
    bool canDelete() const override { return canModify() && !deleteSql_.trimmed().isEmpty(); }

protected:
    void internalOpen() override;
    void internalClose() override;
    int fetchRows(std::vector<Row>& into, int max) override;
    bool hasMoreRows() const override { return cursorOpen_; }
    void internalInitRecord() override;
    void internalPost(bool inserting) override;
    void internalDelete() override;
    void internalRefresh() override;

    // Whether a column-wise modify checks that `field` still holds the value read before it
    // writes it: every field unless a subclass stamps it itself (who and when saved last).
    virtual bool checkedOnModify(const Field& field) const;

    // The prepared select, its parameters set from params().
    db::Statement& boundSelect();
    // Sets every parameter of `statement` from the current row (and params()).
    void bindRow(db::Statement& statement);

private:
    enum Kind { kInsert, kModify, kDelete, kRefresh, kKinds };
    db::Statement& statementFor(Kind kind);
    bool readBack(db::Statement& statement);
    // The modify split into its table, assignments and condition; false when it is not of the
    // plain form (then it runs as written).
    struct ColumnWiseModify {
        bool usable = false;
        QString table;
        std::vector<std::pair<QString, QString>> sets;  // column, field
        QString where;
    };
    void parseModify();
    // The modify's parsed form, read from its text at the first post that needs it.
    const ColumnWiseModify& columnWise();
    // The insert's parameters, read from its text at the first open that needs them.
    const QSet<QString>& insertedColumns();
    // Makes params() those of the select's text when that was not read yet.
    void settleParams() const;
    struct WrittenColumn {
        QString column;
        QString name;  // its parameter
        const Field* field;
    };
    // Writes the changed columns of the current row. False when the modify must run as written.
    bool postColumnWise();
    // No row was updated: throws ConflictError naming the checked columns that changed.
    [[noreturn]] void failConflict(const std::vector<WrittenColumn>& checked, const QString& where);
    void executeSelect();
    void dropStatements();
    // Drops the statements when the attachment they were prepared on is gone.
    void dropStaleStatements();

    db::Database* database_;
    db::Transaction* transaction_;
    QString selectSql_, insertSql_, modifySql_, deleteSql_, refreshSql_;
    QSet<QString> insertedColumns_;  // the insert statement's parameters
    bool hasInsert_ = false;
    bool insertParsed_ = true;
    // the select's parameters; while paramsPending_ they are still to be read from selectSql_
    mutable Params params_;
    mutable bool paramsPending_ = false;
    QString generator_, generatorField_;
    qint64 generatorStep_ = 1;
    bool refreshAfterPost_ = false;
    std::unique_ptr<db::Statement> select_;
    std::unique_ptr<db::Statement> statements_[kKinds];
    ColumnWiseModify columnWise_;
    bool modifyParsed_ = true;
    // the column-wise modifies prepared so far, by their text
    std::vector<std::pair<QString, std::unique_ptr<db::Statement>>> narrowModifies_;
    bool prepared_ = false;
    const db::Database* statementsDatabase_ = nullptr;
    quint64 statementsGeneration_ = 0;
    std::vector<int> columnSlots_;            // field index of each select column, -1 for none
    std::vector<unsigned char> columnReads_;  // how each column is read into a row
    std::vector<unsigned> columnOffsets_, columnNullOffsets_;  // where in the fetched row
    std::vector<unsigned> columnLengths_;
    std::vector<double> columnDivisors_;  // ten to the scale of a scaled number
    bool cursorOpen_ = false;
    bool counted_ = false;  // reported open to its transaction
    quint64 generation_ = 0;
};

// A read-only query. execSQL runs statements that give no rows.
class Query : public SqlDataSet {
public:
    using SqlDataSet::SqlDataSet;
    bool canModify() const override { return false; }
    void execSQL();
    qint64 rowsAffected() const { return rowsAffected_; }

private:
    qint64 rowsAffected_ = 0;
};

}  // namespace data
