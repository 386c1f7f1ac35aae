/*
 * Opens, replaces and closes the one engine attachment a Database owns, and stops calls that run
 * too long on it. Attaching first asks for an attachment already begun on a background thread with
 * the same name, user and password, and otherwise connects on the calling thread; both ways share
 * the same parameter-block code. Each change of attachment takes a new generation number. The
 * default transaction is made on first use and ends before its attachment does. Time limits are
 * counted on a separate thread, which shares mutex-guarded state with start and stop.
 */
#include "platform/db/database.h"

#include "platform/db/error.h"
#include "platform/db/impl/client.h"
#include "platform/db/statement.h"
#include "platform/files/paths.h"
#include "platform/text/windows1252.h"

#include <QRegularExpression>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <utility>

namespace db {
namespace {

constexpr const char* kCharSet = "ISO8859_1";
constexpr const char* kEmbeddedOnly = "Providers = Engine12";

// One sequence for every Database of the process: a generation names one attachment, even
// when a later Database takes the address of one that is gone.
quint64 siguienteGeneracion() {
    // The first call returns 2, so no attachment ever carries the 1 that a Database starts with.
    static std::atomic<quint64> ultima{1};
    return ++ultima;
}

}  // namespace

Database::Database() = default;

Database::~Database() noexcept {
    try {
        detach();
    } catch (...) {
        // a destructor reports nothing; the engine drops what the attachment held
    }
}

void Database::attach(const QString& name, const QString& user, const QString& password) {
    open(name, user, password, false, 0);
}

void Database::create(const QString& name, const QString& user, const QString& password,
                      int pageSize) {
    open(name, user, password, true, pageSize);
}

namespace {

// A new attachment, or the error that kept it from being made.
Firebird::IAttachment* openAttachment(const QString& name, const QString& user,
                                      const QString& password, bool create, int pageSize) {
    // refused before the parameter block exists, which a throw would leave behind
    const QByteArray userBytes = text::toWindows1252OrThrow(user, QStringLiteral("el usuario"));
    const QByteArray passwordBytes =
        text::secretToWindows1252OrThrow(password, QStringLiteral("la contraseña"));
    impl::Status status;
    Firebird::IXpbBuilder* dpb =
        impl::util()->getXpbBuilder(&status, Firebird::IXpbBuilder::DPB, nullptr, 0);
    status.check();
    dpb->insertString(&status, isc_dpb_user_name, userBytes.constData());
    if (!password.isEmpty()) dpb->insertString(&status, isc_dpb_password, passwordBytes.constData());
    dpb->insertString(&status, isc_dpb_lc_ctype, kCharSet);
    dpb->insertInt(&status, isc_dpb_sql_dialect, 1);
    const files::DatabaseName parts = files::splitDatabaseName(name);
    // a plain path is the embedded engine's: without this a failed attach falls through to a
    // server on this machine, which can stall for seconds
    if (!parts.remote()) dpb->insertString(&status, isc_dpb_config, kEmbeddedOnly);
    if (create) {
        dpb->insertString(&status, isc_dpb_set_db_charset, kCharSet);
        dpb->insertInt(&status, isc_dpb_page_size, pageSize);
    }
    // check() throws, so the block is disposed of first.
    if (status.failed()) {
        dpb->dispose();
        status.check();
    }

    const QByteArray target = files::connectionString(parts).toLocal8Bit();
    Firebird::IProvider* provider = impl::master()->getDispatcher();
    Firebird::IAttachment* attachment =
        create ? provider->createDatabase(&status, target.constData(), dpb->getBufferLength(&status),
                                          dpb->getBuffer(&status))
               : provider->attachDatabase(&status, target.constData(), dpb->getBufferLength(&status),
                                          dpb->getBuffer(&status));
    // Both are let go before the check, so a failed attach leaves neither behind.
    dpb->dispose();
    provider->release();
    status.check();
    return attachment;
}

void detachQuietly(Firebird::IAttachment* attachment) {
    impl::Status status;
    attachment->detach(&status);  // releases the interface on success
    // A failed detach leaves the interface referenced, so it is released here; the error is
    // dropped because the caller is a destructor.
    if (status.failed()) attachment->release();
}

}  // namespace

// The thread writes `attachment` and `error`, which are read only after a join and so need no
// lock; `taken` is guarded by aheadLock().
struct AttachAhead::Impl {
    QString name, user, password;
    std::thread thread;
    Firebird::IAttachment* attachment = nullptr;
    std::exception_ptr error;
    bool taken = false;
};

namespace {

std::mutex& aheadLock() {
    static std::mutex m;
    return m;
}

}  // namespace

AttachAhead::Impl* AttachAhead::pending_ = nullptr;

Firebird::IAttachment* AttachAhead::take(const QString& name, const QString& user,
                                         const QString& password) {
    Impl* d = nullptr;
    {
        // Held only to claim the entry, not during the join, so taken() does not block while the
        // engine is still connecting.
        const std::lock_guard guard(aheadLock());
        d = pending_;
        if (!d || d->taken || d->name != name || d->user != user || d->password != password)
            return nullptr;
        // Claimed before the wait: a second attach with the same parameters gets null and opens
        // its own attachment.
        d->taken = true;
    }
    if (d->thread.joinable()) d->thread.join();
    if (d->error) std::rethrow_exception(std::exchange(d->error, nullptr));
    // Ownership passes to the caller; the null left behind keeps the destructor from detaching it
    // as well.
    return std::exchange(d->attachment, nullptr);
}

AttachAhead::AttachAhead(const QString& name, const QString& user, const QString& password)
    : d_(std::make_unique<Impl>()) {
    d_->name = name;
    d_->user = user;
    d_->password = password;
    Impl* d = d_.get();
    // An exception leaving the thread would end the process, so it is kept for take() to rethrow.
    // The raw pointer stays valid because the destructor joins before the Impl is freed.
    d->thread = std::thread([d] {
        try {
            d->attachment = openAttachment(d->name, d->user, d->password, false, 0);
        } catch (...) {
            d->error = std::current_exception();
        }
    });
    const std::lock_guard guard(aheadLock());
    // With another one already pending, this one is never offered to take(), and its destructor
    // detaches it.
    if (!pending_) pending_ = d;
}

AttachAhead::~AttachAhead() {
    {
        const std::lock_guard guard(aheadLock());
        if (pending_ == d_.get()) pending_ = nullptr;
    }
    if (d_->thread.joinable()) d_->thread.join();
    if (d_->attachment) detachQuietly(d_->attachment);
}

bool AttachAhead::taken() const {
    const std::lock_guard guard(aheadLock());
    return d_->taken;
}

void Database::open(const QString& name, const QString& user, const QString& password,
                    bool create, int pageSize) {
    // The old attachment goes first, so when the new one fails the Database is left detached, with
    // name_ and user_ still those of the last success.
    detach();
    Firebird::IAttachment* attachment = create ? nullptr : AttachAhead::take(name, user, password);
    if (!attachment) attachment = openAttachment(name, user, password, create, pageSize);
    attachment_ = attachment;
    attachmentGeneration_ = siguienteGeneracion();
    name_ = name;
    user_ = user;
}

void Database::detach() {
    if (!attachment_) return;
    if (default_) default_.reset();  // rolls back what was left open
    impl::Status status;
    attachment_->detach(&status);  // releases the interface on success
    if (status.failed()) attachment_->release();
    // Cleared before the check, so even a detach that throws leaves the object detached and a
    // second call does nothing.
    attachment_ = nullptr;
    attachmentGeneration_ = siguienteGeneracion();
    status.check();
}

void Database::drop() {
    if (!attachment_) return;
    if (default_) default_.reset();
    impl::Status status;
    attachment_->dropDatabase(&status);
    // On failure the attachment and its generation stay as they were, though the default
    // transaction is already gone; defaultTransaction() makes another when asked.
    if (status.failed()) {
        status.check();
    }
    attachment_ = nullptr;
    attachmentGeneration_ = siguienteGeneracion();
}

// The reference holds until detach() or drop(), which destroy the transaction.
Transaction& Database::defaultTransaction() {
    if (!default_)
        default_ = std::make_unique<Transaction>(
            *this, TransactionOptions().isolation(Isolation::ReadCommitted).recordVersion(true));
    return *default_;
}

qint64 Database::generatorValue(const QString& generator, qint64 step, Transaction* transaction) {
    // The name is pasted into the SQL text, so only a letter followed by up to 30 letters, digits,
    // _ or $ gets through, 31 characters at most.
    static const QRegularExpression identifier(QStringLiteral("^[A-Za-z][A-Za-z0-9_$]{0,30}$"));
    if (!identifier.match(generator).hasMatch())
        throw Error(QStringLiteral("Nombre de generador no válido: %1").arg(generator));
    Statement statement(transaction ? *transaction : defaultTransaction(),
                        QStringLiteral("SELECT GEN_ID(%1, %2) FROM RDB$DATABASE")
                            .arg(generator, QString::number(step)));
    statement.execute();
    statement.fetch();
    return statement.value(0).toLongLong();
}

bool Database::cancelOperation() {
    Firebird::IAttachment* const attachment = attachment_;
    if (!attachment) return false;
    impl::Status status;
    attachment->cancelOperation(&status, fb_cancel_raise);
    return !status.failed();
}

void Database::clearCancel() {
    if (!attachment_) return;
    // disabling drops a pending cancel; enabling lets the next ones through again
    impl::Status status;
    attachment_->cancelOperation(&status, fb_cancel_disable);
    impl::Status again;
    attachment_->cancelOperation(&again, fb_cancel_enable);
}

bool cancelled(const Error& error) {
    return error.hasCode(isc_cancelled);
}

struct OperationTimer::Impl {
    Database& database;
    std::mutex mutex;
    std::condition_variable changed;
    std::thread thread;
    bool counting = false;
    bool fired = false;
    bool ending = false;
    std::chrono::steady_clock::time_point deadline;
    quint64 round = 0;  // which start the thread is counting for

    explicit Impl(Database& db) : database(db) {}

    void run() {
        std::unique_lock<std::mutex> lock(mutex);
        while (!ending) {
            if (!counting) {
                changed.wait(lock);
                continue;
            }
            const quint64 mine = round;
            // True means the state changed before the deadline. If round 1 is stopped and round 2
            // started before this thread wakes, counting is true again, and only 2 != 1 sends it
            // back to read the new deadline.
            if (changed.wait_until(lock, deadline, [&] { return ending || !counting || round != mine; }))
                continue;
            // still the same count and past its limit: the call is running on the attachment,
            // since stop() takes this lock before it returns to its caller
            fired = true;
            counting = false;
            // Called with the mutex held, so stop() cannot return, nor the caller begin another
            // call, until the cancel has been issued.
            database.cancelOperation();
        }
    }
};

OperationTimer::OperationTimer(Database& database) : d_(std::make_unique<Impl>(database)) {}

OperationTimer::~OperationTimer() {
    if (d_->thread.joinable()) {
        {
            // Set under the lock so the thread cannot miss it between its test and its wait;
            // released before the join, since the thread needs the mutex to wake and leave.
            std::lock_guard<std::mutex> lock(d_->mutex);
            d_->ending = true;
        }
        d_->changed.notify_all();
        d_->thread.join();
    }
}

// Starting again while a count runs replaces it with a new deadline. The thread is created by the
// first start and reused by later ones.
void OperationTimer::start(int limitMs) {
    {
        std::lock_guard<std::mutex> lock(d_->mutex);
        d_->counting = true;
        d_->fired = false;
        d_->deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
        ++d_->round;
    }
    if (!d_->thread.joinable()) d_->thread = std::thread([this] { d_->run(); });
    d_->changed.notify_all();
}

bool OperationTimer::stop() {
    bool fired = false;
    {
        std::lock_guard<std::mutex> lock(d_->mutex);
        d_->counting = false;
        fired = d_->fired;
        d_->fired = false;
    }
    d_->changed.notify_all();
    // the call may have ended before the engine saw the cancel
    if (fired) d_->database.clearCancel();
    return fired;
}

// Throws instead of returning null; the pointer stays owned by the Database.
Firebird::IAttachment* Database::handle() const {
    if (!attachment_) throw Error(QStringLiteral("La base de datos no está conectada."));
    return attachment_;
}

}  // namespace db
