/*
 * Runs a stored procedure between retaining commits: one before preparing, one after executing,
 * with the statement unprepared on success and failure alike.
 */
#include "components/TvdIBStoredProc.h"

#include "components/camposdataset.h"
#include "platform/db/transaction.h"

#include <exception>

TvdIBStoredProc::TvdIBStoredProc(db::Database* database, db::Transaction* transaction)
    : data::StoredProc(database, transaction) {}

TvdIBStoredProc::~TvdIBStoredProc() = default;

void TvdIBStoredProc::Preparar() {
    std::exception_ptr fallo;
    try {
        db::Transaction& tr = transaction();
        if (tr.active()) tr.commitRetaining();
    } catch (...) {
        // Held back so that prepare() still runs before the caller sees the error; if prepare()
        // throws too, its error replaces this one.
        fallo = std::current_exception();
    }
    prepare();
    if (fallo) std::rethrow_exception(fallo);
}

void TvdIBStoredProc::Ejecutar() {
    cursorEspera();
    try {
        execProc();
        db::Transaction& tr = transaction();
        if (tr.active()) tr.commitRetaining();
    } catch (...) {
        unprepare();
        cursorDefecto();
        throw;
    }
    unprepare();
    cursorDefecto();
}
