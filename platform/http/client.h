#pragma once

#include <QByteArray>
#include <QString>

#include <stdexcept>
#include <utility>
#include <vector>

// A blocking HTTP client. Server certificates and host names are always verified, gzip and
// deflate bodies come back decoded, and nothing of a request or an answer is logged. One call
// may run on any thread; calls on different threads do not share state.
namespace http {

// Milliseconds a call may take to connect, and to run as a whole (connecting included).
struct Timeouts {
    int connectMs = 10000;
    int totalMs = 60000;
};

// [HTTP] ConexionMs and EsperaMs of Ruvalo.ini in the application folder; a missing value, one
// below 1 or one that is not a number takes the default of Timeouts.
Timeouts timeoutsFromSettings();

// The largest answer body a call takes, decoded, in bytes: [HTTP] MaximoRespuestaMB of
// Ruvalo.ini (32 MB when missing, below 1 or not a number).
constexpr qint64 kDefaultMaxBodyBytes = 32LL * 1024 * 1024;
qint64 maxBodyFromSettings();

using Headers = std::vector<std::pair<QByteArray, QByteArray>>;

// Whatever status the server answered with: an HTTP error is an answer, not an Error.
struct Response {
    long status = 0;
    QByteArray contentType;
    QByteArray body;  // decoded when it came gzip- or deflate-encoded
};

// A call that got no usable HTTP answer. The message is Spanish, names the address without
// any user name or password it may hold, and never carries the transport library's own text.
class Error : public std::runtime_error {
public:
    enum class Kind {
        Timeout,      // no connection, or no whole answer, in time
        Connect,      // refused or unreachable
        Resolve,      // the server's name is not found
        Certificate,  // the secure connection could not be set up or verified
        Reset,        // the connection broke off, or closed without an answer
        TooLarge,     // the answer's body is larger than the client takes
        Other
    };
    Error(Kind kind, const QString& message, QByteArray partialBody = {});
    Kind kind() const { return kind_; }
    QString message() const { return QString::fromUtf8(what()); }
    // TooLarge: the body as far as it was taken.
    const QByteArray& partialBody() const { return partialBody_; }

private:
    Kind kind_;
    QByteArray partialBody_;
};

// Whether the call failed before any byte of the request left: the connection was refused or
// unreachable, the name not found, or the secure channel never set up.
bool nothingSent(const Error& error);

// An address as messages show it: no user, password, query or fragment; one that is not a
// whole URL is shown as written, less those parts.
QString shownAddress(const QString& url);

class Client {
public:
    explicit Client(Timeouts timeouts = timeoutsFromSettings(),
                    qint64 maxBodyBytes = maxBodyFromSettings());

    const Timeouts& timeouts() const { return timeouts_; }
    qint64 maxBodyBytes() const { return maxBodyBytes_; }

    // POSTs `body` to `url` (http or https only) with the given extra headers. Redirections are
    // not followed. Throws Error when no answer arrived, for an answer body over the maximum,
    // and for a header with a line break.
    Response post(const QString& url, const QByteArray& body, const Headers& headers) const;

private:
    Timeouts timeouts_;
    qint64 maxBodyBytes_;
};

}  // namespace http
