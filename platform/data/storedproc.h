#pragma once

#include "platform/data/params.h"

#include <QString>

#include <memory>

namespace db {
class Database;
class Statement;
class Transaction;
}  // namespace db

namespace data {

// A stored procedure run with EXECUTE PROCEDURE. Its parameters come from the database's
// metadata (read on first use of params() or on prepare); set the inputs, execProc, then read
// the outputs as parameters. Values stay across unprepare. A prepared procedure holds its
// statement: unprepare it before its database detaches.
class StoredProc {
public:
    explicit StoredProc(db::Database* database = nullptr, db::Transaction* transaction = nullptr);
    virtual ~StoredProc();
    StoredProc(const StoredProc&) = delete;
    StoredProc& operator=(const StoredProc&) = delete;

    db::Database* database() const { return database_; }
    void setDatabase(db::Database* database);
    db::Transaction& transaction() const;
    db::Transaction* assignedTransaction() const { return transaction_; }
    void setTransaction(db::Transaction* transaction);

    const QString& procedureName() const { return procedure_; }
    // Unprepares; the parameter list is read again for the new name.
    void setProcedureName(const QString& name);

    Params& params();
    Param& paramByName(const QString& name) { return params().byName(name); }
    void setParam(const QString& name, const QVariant& value) { paramByName(name).setValue(value); }

    void prepare();
    void unprepare();
    bool prepared() const;
    // Prepares when needed, runs the procedure and stores its outputs in the output params.
    void execProc();

private:
    void loadParams();

    db::Database* database_;
    db::Transaction* transaction_;
    QString procedure_;
    Params params_;
    bool paramsLoaded_ = false;
    std::unique_ptr<db::Statement> statement_;
};

}  // namespace data
