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

using Headers = std::vector<std::pair<QByteArray, QByteArray>>;

// Whatever status the server answered with: an HTTP error is an answer, not an Error.
struct Response {
    long status = 0;
    QByteArray contentType;
    QByteArray body;  // decoded when it came gzip- or deflate-encoded
};

// A call that got no HTTP answer. The message is Spanish and names the address without any
// user name or password it may hold.
class Error : public std::runtime_error {
public:
    enum class Kind { Timeout, Connect, Resolve, Certificate, Other };
    Error(Kind kind, const QString& message);
    Kind kind() const { return kind_; }
    QString message() const { return QString::fromUtf8(what()); }

private:
    Kind kind_;
};

class Client {
public:
    explicit Client(Timeouts timeouts = timeoutsFromSettings());

    const Timeouts& timeouts() const { return timeouts_; }

    // POSTs `body` to `url` (http or https only) with the given extra headers. Redirections are
    // not followed. Throws Error when no answer arrived, and for a header with a line break.
    Response post(const QString& url, const QByteArray& body, const Headers& headers) const;

private:
    Timeouts timeouts_;
};

}  // namespace http
