#pragma once

#include <QString>

#include <cstdint>
#include <stdexcept>
#include <vector>

namespace Firebird {
class IStatus;
}

namespace db {

// Engine status codes the program decides on.
namespace codes {
constexpr long kLockConflict = 335544345;     // lock conflict on no wait transaction
constexpr long kDeadlock = 335544336;         // deadlock (first code of an update conflict)
constexpr long kUpdateConflict = 335544451;   // update conflicts with concurrent update
constexpr long kConcurrentTransaction = 335545096;  // concurrent transaction number is ...
constexpr long kUniqueKeyViolation = 335544665;
constexpr long kForeignKey = 335544466;
constexpr long kNoMemory = 335544430;         // unable to allocate memory from operating system
constexpr long kVirtualMemoryExhausted = 335544347;
constexpr long kShutdown = 335544528;         // database shutdown
constexpr long kConnectionLost = 335544648;  // connection lost to database (remote)
constexpr long kNetworkError = 335544721;     // unable to complete network request to host
constexpr long kNetReadError = 335544726;     // error reading data from the connection
constexpr long kNetWriteError = 335544727;    // error writing data to the connection
constexpr long kLostConnection = 335544741;   // connection lost to database
constexpr long kAttachmentShutdown = 335544856;  // connection shutdown
}  // namespace codes

// Every failure of the database layer: the engine's whole status vector, its SQLCODE and the
// engine's own message text. Client-side failures (an unknown parameter, a value that cannot
// be converted) carry no codes and SQLCODE 0.
class Error : public std::runtime_error {
public:
    explicit Error(const QString& message);
    Error(std::vector<intptr_t> status, int sqlCode, const QString& message);

    // Builds the error from a failed call's status; `context` (may be empty) is appended.
    static Error fromStatus(const Firebird::IStatus* status, const QString& context = {});

    const std::vector<long>& codes() const { return codes_; }
    long code() const { return codes_.empty() ? 0 : codes_.front(); }
    bool hasCode(long code) const;
    int sqlCode() const { return sqlCode_; }
    const QString& message() const { return message_; }
    const std::vector<intptr_t>& statusVector() const { return status_; }

    // A row held by another transaction under a no-wait transaction. Firebird 3 reports a
    // plain lock conflict, or a deadlock followed by the update-conflict detail.
    bool isLockConflict() const;
    // The connection to the server broke off or was shut down: the work in flight is lost.
    bool isConnectionLost() const;

private:
    std::vector<intptr_t> status_;
    std::vector<long> codes_;
    int sqlCode_ = 0;
    QString message_;
};

}  // namespace db
