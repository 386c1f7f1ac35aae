/*
 * Runs an engine transaction that starts on first use and can be started again after it ends.
 * handle() starts it when needed; commit() and rollback() finish it through ended(), which raises
 * the generation that statements compare to see whether their cursors survived. The retaining
 * variants keep the same handle and generation. Closing the last open dataset can finish the work
 * automatically.
 */
#include "platform/db/transaction.h"

#include "platform/db/database.h"
#include "platform/db/error.h"
#include "platform/db/impl/client.h"

namespace db {

TransactionOptions TransactionOptions::sharedHost() {
    return TransactionOptions().isolation(Isolation::ReadCommitted).recordVersion(true).wait(false);
}

std::vector<uint8_t> TransactionOptions::tpb() const {
    // A raw block replaces all the other options. Otherwise the order is version, access,
    // isolation, wait mode, and the record version byte must directly follow read committed.
    if (!raw_.empty()) return raw_;
    std::vector<uint8_t> tpb{isc_tpb_version3};
    tpb.push_back(readOnly_ ? isc_tpb_read : isc_tpb_write);
    switch (isolation_) {
    case Isolation::Concurrency: tpb.push_back(isc_tpb_concurrency); break;
    case Isolation::Consistency: tpb.push_back(isc_tpb_consistency); break;
    case Isolation::ReadCommitted:
        tpb.push_back(isc_tpb_read_committed);
        tpb.push_back(recordVersion_ ? isc_tpb_rec_version : isc_tpb_no_rec_version);
        break;
    }
    tpb.push_back(wait_ ? isc_tpb_wait : isc_tpb_nowait);
    return tpb;
}

Transaction::Transaction(Database& database, TransactionOptions options)
    : database_(&database), options_(std::move(options)) {}

// Work not committed by now is rolled back.
Transaction::~Transaction() noexcept {
    if (!handle_) return;
    impl::Status status;
    handle_->rollback(&status);
    if (status.failed()) handle_->release();
}

void Transaction::start() {
    if (handle_) return;
    if (!database_->attached()) throw Error(QStringLiteral("La base de datos no está conectada."));
    const std::vector<uint8_t> tpb = options_.tpb();
    impl::Status status;
    handle_ = database_->handle()->startTransaction(&status, static_cast<unsigned>(tpb.size()),
                                                    tpb.data());
    if (status.failed()) handle_ = nullptr;
    status.check();
}

Firebird::ITransaction* Transaction::handle() {
    if (!handle_) start();
    return handle_;
}

void Transaction::commit() {
    if (!handle_) return;
    impl::Status status;
    handle_->commit(&status);  // releases the interface on success
    // A failed commit throws before ended(), so the handle stays and the caller can still roll
    // back.
    status.check();
    ended();
}

void Transaction::rollback() {
    if (!handle_) return;
    impl::Status status;
    handle_->rollback(&status);
    if (status.failed()) {
        // the engine keeps nothing of a transaction whose rollback failed on a lost connection
        handle_->release();
        // State is cleared before check() throws, so the object can start anew.
        ended();
        status.check();
    }
    ended();
}

void Transaction::commitRetaining() {
    if (!handle_) return;
    impl::Status status;
    handle_->commitRetaining(&status);
    status.check();
}

void Transaction::rollbackRetaining() {
    if (!handle_) return;
    impl::Status status;
    handle_->rollbackRetaining(&status);
    status.check();
}

// Acts only when the count reaches zero with a transaction running.
void Transaction::datasetClosed() {
    if (openDatasets_ > 0) --openDatasets_;
    if (openDatasets_ > 0 || !handle_) return;
    switch (autoStop_) {
    case AutoStop::None: break;
    case AutoStop::Commit: commit(); break;
    case AutoStop::CommitRetaining: commitRetaining(); break;
    case AutoStop::Rollback: rollback(); break;
    case AutoStop::RollbackRetaining: rollbackRetaining(); break;
    }
}

void Transaction::ended() {
    handle_ = nullptr;
    // Makes every cursor opened under the old number count as dead.
    ++generation_;
}

}  // namespace db
