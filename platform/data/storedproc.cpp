/*
 * Runs a stored procedure through one statement that stays prepared between calls. The first use
 * loads the parameter list from the metadata, prepare builds the call text from it, and execProc
 * binds the inputs by position and copies the outputs back by name. A new database or procedure
 * name discards both the statement and the loaded list, while a new transaction discards only the
 * statement.
 */
#include "platform/data/storedproc.h"

#include "platform/data/error.h"
#include "platform/db/database.h"
#include "platform/db/statement.h"
#include "platform/db/transaction.h"

namespace data {

StoredProc::StoredProc(db::Database* database, db::Transaction* transaction)
    : database_(database), transaction_(transaction) {}

StoredProc::~StoredProc() = default;

void StoredProc::setDatabase(db::Database* database) {
    if (database == database_) return;
    statement_.reset();
    paramsLoaded_ = false;
    database_ = database;
}

db::Transaction& StoredProc::transaction() const {
    if (transaction_) return *transaction_;
    if (!database_)
        throw Error(QStringLiteral("%1: el procedimiento no tiene base de datos.").arg(procedure_));
    return database_->defaultTransaction();
}

void StoredProc::setTransaction(db::Transaction* transaction) {
    if (transaction == transaction_) return;
    statement_.reset();
    transaction_ = transaction;
}

void StoredProc::setProcedureName(const QString& name) {
    if (name.trimmed() == procedure_) return;
    statement_.reset();
    procedure_ = name.trimmed();
    paramsLoaded_ = false;
}

Params& StoredProc::params() {
    // With no name or no attached database nothing is read and the list is returned as it stands,
    // so a later call can still load it.
    if (!paramsLoaded_ && !procedure_.isEmpty() && database_ && database_->attached()) loadParams();
    return params_;
}

void StoredProc::loadParams() {
    const auto list = db::procedureParameters(transaction(), procedure_);
    QStringList names;
    std::vector<bool> outputs;
    for (const auto& p : list) {
        names << p.name;
        outputs.push_back(p.output);
    }
    // The two lists run in parallel: outputs[i] tells the direction of names[i].
    params_.assign(names, outputs);
    paramsLoaded_ = true;
}

void StoredProc::prepare() {
    if (prepared()) return;
    if (procedure_.isEmpty()) throw Error(QStringLiteral("No se indicó el procedimiento."));
    if (!paramsLoaded_) loadParams();
    int inputs = 0;
    for (int i = 0; i < params_.count(); ++i)
        if (!params_.at(i).isOutput()) ++inputs;
    QString sql = QStringLiteral("EXECUTE PROCEDURE ") + procedure_;
    // Two inputs and one output give "(?, ?)" after the name; without inputs the parentheses are
    // left out.
    if (inputs > 0) {
        QStringList marks;
        for (int i = 0; i < inputs; ++i) marks << QStringLiteral("?");
        sql += u'(' + marks.join(QStringLiteral(", ")) + u')';
    }
    auto statement = std::make_unique<db::Statement>(transaction(), sql);
    statement->setVerbatim(true);
    statement->prepare();
    // Stored only once prepare has succeeded, so an exception above leaves no half-prepared
    // statement in the member.
    statement_ = std::move(statement);
}

void StoredProc::unprepare() {
    statement_.reset();
}

bool StoredProc::prepared() const {
    return statement_ && statement_->prepared();
}

void StoredProc::execProc() {
    prepare();
    // Counts inputs only: for input, output, input the values go to positions 0 and 1.
    int position = 0;
    for (int i = 0; i < params_.count(); ++i) {
        const Param& param = params_.at(i);
        if (!param.isOutput()) statement_->setParam(position++, param.value());
    }
    statement_->execute();
    for (int i = 0; i < params_.count(); ++i) {
        Param& param = params_.at(i);
        if (!param.isOutput()) continue;
        const int column = statement_->columnIndex(param.name());
        // An output without a column of its name becomes null, so no value from an earlier call
        // remains.
        param.setValue(column >= 0 ? statement_->value(column) : QVariant());
    }
    statement_->close();
}

}  // namespace data
