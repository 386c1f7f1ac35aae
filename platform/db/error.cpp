#include "platform/db/error.h"

#include "platform/db/impl/client.h"
#include "platform/text/windows1252.h"

#include <algorithm>

namespace db {

namespace {

// The engine's text of a status. formatStatus writes at most the buffer's size and leaves no
// terminator when the text fills it, so the length it returns is what counts; a text that filled
// the buffer is formatted again into a larger one (a long file name makes a long message).
QByteArray formattedStatus(const Firebird::IStatus* status) {
    constexpr unsigned kLargest = 1u << 20;
    QByteArray buffer(4096, Qt::Uninitialized);
    for (;;) {
        const unsigned size = unsigned(buffer.size());
        const unsigned length =
            impl::util()->formatStatus(buffer.data(), size, const_cast<Firebird::IStatus*>(status));
        if (length < size || size >= kLargest) {
            buffer.truncate(int(std::min(length, size)));
            return buffer;
        }
        buffer.resize(int(size) * 4);
    }
}

}  // namespace

Error::Error(const QString& message) : std::runtime_error(message.toStdString()), message_(message) {}

Error::Error(std::vector<intptr_t> status, int sqlCode, const QString& message)
    : std::runtime_error(message.toStdString()), status_(std::move(status)), sqlCode_(sqlCode),
      message_(message) {
    // Only the error part: isc_arg_warning starts the warnings, which decide nothing.
    for (size_t i = 0; i + 1 < status_.size(); i += 2) {
        const intptr_t kind = status_[i];
        if (kind == isc_arg_end || kind == isc_arg_warning) break;
        if (kind == isc_arg_gds) codes_.push_back(static_cast<long>(status_[i + 1]));
        if (kind == isc_arg_cstring) ++i;  // length, then the pointer
    }
}

Error Error::fromStatus(const Firebird::IStatus* status, const QString& context) {
    const intptr_t* errors = const_cast<Firebird::IStatus*>(status)->getErrors();
    // Keep codes and numbers; string arguments live in the status and are only read into the
    // message text.
    std::vector<intptr_t> kept;
    for (const intptr_t* p = errors; *p != isc_arg_end;) {
        const intptr_t kind = *p;
        if (kind == isc_arg_cstring) {
            kept.push_back(kind);
            kept.push_back(0);
            kept.push_back(0);
            p += 3;
            continue;
        }
        kept.push_back(kind);
        kept.push_back(kind == isc_arg_string || kind == isc_arg_interpreted ||
                               kind == isc_arg_sql_state
                           ? 0
                           : p[1]);
        p += 2;
    }
    kept.push_back(isc_arg_end);

    QString message = text::fromWindows1252(formattedStatus(status)).trimmed();
    if (!context.isEmpty()) message += QStringLiteral("\n") + context;
    const int sqlCode = static_cast<int>(isc_sqlcode(errors));
    return Error(std::move(kept), sqlCode, message);
}

bool Error::hasCode(long code) const {
    return std::find(codes_.begin(), codes_.end(), code) != codes_.end();
}

bool Error::isLockConflict() const {
    if (code() == codes::kLockConflict) return true;
    return code() == codes::kDeadlock &&
           (hasCode(codes::kUpdateConflict) || hasCode(codes::kConcurrentTransaction));
}

bool Error::isConnectionLost() const {
    for (long c : {codes::kShutdown, codes::kConnectionLost, codes::kNetworkError, codes::kNetReadError,
                   codes::kNetWriteError, codes::kLostConnection, codes::kAttachmentShutdown})
        if (hasCode(c)) return true;
    return false;
}

}  // namespace db
