#pragma once

#include "platform/db/transaction.h"

#include <QString>

#include <memory>

namespace Firebird {
class IAttachment;
}

namespace db {

// One attachment to a Firebird database, always with character set ISO8859_1 and SQL dialect 1.
// A name with a "host:" prefix goes to a server; a plain path opens the file with the embedded
// engine. Neither copied nor moved (transactions point to it); the destructor detaches.
class Database {
public:
    Database();
    ~Database() noexcept;
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    void attach(const QString& name, const QString& user, const QString& password);
    // Creates a dialect-1 database with default character set ISO8859_1 and stays attached.
    void create(const QString& name, const QString& user, const QString& password,
                int pageSize = 8192);
    void detach();
    // Drops the attached database file.
    void drop();

    bool attached() const { return attachment_ != nullptr; }
    // Changes with every attach and detach: statements prepared before belong to an attachment
    // that is gone.
    quint64 attachmentGeneration() const { return attachmentGeneration_; }
    const QString& name() const { return name_; }
    const QString& user() const { return user_; }

    // The transaction statements use when none is given (read committed, record version, wait).
    Transaction& defaultTransaction();

    // Steps a generator in its own statement on `transaction` (default: the default one).
    qint64 generatorValue(const QString& generator, qint64 step = 1,
                          Transaction* transaction = nullptr);

    Firebird::IAttachment* handle() const;

    // Asks the engine to stop the call running on this attachment, which then fails with an
    // Error whose code is isc_cancelled (cancelled()). Made to be called from another thread
    // while that call runs; the attachment and its transactions stay usable. False when not
    // attached or the engine refused.
    bool cancelOperation();
    // Forgets a cancel asked for when no call was left to stop, so that the next call does not
    // fail for it.
    void clearCancel();

private:
    void open(const QString& name, const QString& user, const QString& password, bool create,
              int pageSize);

    Firebird::IAttachment* attachment_ = nullptr;
    QString name_;
    QString user_;
    std::unique_ptr<Transaction> default_;
    quint64 attachmentGeneration_ = 1;
};

// An attachment begun on a thread of its own while the caller goes on with other work. The first
// Database::attach of this process with the same name, user and password waits for it and takes
// it, or gets its error, as if it had attached there. Made for start-up, where the engine opens
// the database while the windows are built. One at a time; the destructor waits for the thread
// and detaches what no Database took.
class AttachAhead {
public:
    AttachAhead(const QString& name, const QString& user, const QString& password);
    ~AttachAhead();
    AttachAhead(const AttachAhead&) = delete;
    AttachAhead& operator=(const AttachAhead&) = delete;

    // Whether a Database took it.
    bool taken() const;

private:
    friend class Database;
    // The attachment begun for these parameters, waited for, or null when none was; rethrows
    // the error it met.
    static Firebird::IAttachment* take(const QString& name, const QString& user,
                                       const QString& password);

    struct Impl;
    std::unique_ptr<Impl> d_;
    // The one begun and not yet destroyed.
    static Impl* pending_;
};

// Whether `error` is a call stopped by cancelOperation.
class Error;
bool cancelled(const Error& error);

// Cancels what the attachment runs once `start` is older than a limit, from a thread of its
// own; the running call then fails (cancelled()). For statements that must not run for ever.
class OperationTimer {
public:
    explicit OperationTimer(Database& database);
    ~OperationTimer();
    OperationTimer(const OperationTimer&) = delete;
    OperationTimer& operator=(const OperationTimer&) = delete;

    void start(int limitMs);
    // Ends the count; true when the limit passed and the call was cancelled.
    bool stop();

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};

}  // namespace db
