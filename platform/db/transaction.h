#pragma once

#include <cstdint>
#include <vector>

namespace Firebird {
class ITransaction;
}

namespace db {

class Database;

enum class Isolation { Concurrency, Consistency, ReadCommitted };

// What a transaction does by itself when the last dataset working on it closes.
enum class AutoStop { None, Commit, CommitRetaining, Rollback, RollbackRetaining };

// The transaction parameter block, built fluently; `raw` replaces it with given bytes.
class TransactionOptions {
public:
    // Read committed, record version, no wait: the host's shared transaction.
    static TransactionOptions sharedHost();

    TransactionOptions& isolation(Isolation value) { isolation_ = value; return *this; }
    TransactionOptions& recordVersion(bool value) { recordVersion_ = value; return *this; }
    TransactionOptions& wait(bool value) { wait_ = value; return *this; }
    TransactionOptions& readOnly(bool value) { readOnly_ = value; return *this; }
    TransactionOptions& raw(std::vector<uint8_t> tpb) { raw_ = std::move(tpb); return *this; }

    std::vector<uint8_t> tpb() const;

private:
    Isolation isolation_ = Isolation::Concurrency;
    bool recordVersion_ = true;
    bool wait_ = true;
    bool readOnly_ = false;
    std::vector<uint8_t> raw_;
};

// A transaction on one database. Starts on first use, and again when used after a full commit
// or rollback. Commit- and rollback-retaining keep it (and its open cursors) alive. Destroyed
// while active it rolls back; it never commits by itself.
class Transaction {
public:
    explicit Transaction(Database& database, TransactionOptions options = {});
    ~Transaction() noexcept;
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    void start();
    bool active() const { return handle_ != nullptr; }
    void commit();
    void rollback();
    void commitRetaining();
    void rollbackRetaining();

    // The live handle, starting the transaction when needed.
    Firebird::ITransaction* handle();
    Database& database() const { return *database_; }
    const TransactionOptions& options() const { return options_; }

    // Changes with every full commit or rollback: cursors opened before are gone.
    uint64_t generation() const { return generation_; }

    // Datasets report their opening and closing; when the last one closes the transaction
    // runs its stop action (only while active).
    void setAutoStop(AutoStop action) { autoStop_ = action; }
    AutoStop autoStop() const { return autoStop_; }
    void datasetOpened() { ++openDatasets_; }
    void datasetClosed();
    int openDatasets() const { return openDatasets_; }

private:
    void ended();

    Database* database_;
    TransactionOptions options_;
    Firebird::ITransaction* handle_ = nullptr;
    uint64_t generation_ = 0;
    AutoStop autoStop_ = AutoStop::None;
    int openDatasets_ = 0;
};

}  // namespace db
