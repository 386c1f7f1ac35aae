/*
 * Sends one line to a listening Unix socket and waits for one line back, under a single deadline
 * for connecting, sending and receiving. sendWindowMessage builds the request and takes the socket
 * path and time limit from the settings; exchange then runs the steps in order on a fresh socket.
 * The socket is non-blocking, so a step that would stall goes through waitFor, which counts the
 * time left. Failures of the exchange come back as a WindowReply status.
 */
#include "platform/host/hostwindow.h"

#include "platform/files/appfolder.h"
#include "platform/files/inifile.h"
#include "platform/files/paths.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace host {
namespace {

const QString kSettingsFile = QStringLiteral("Ruvalo.ini");
const QString kSection = QStringLiteral("VentanaAnfitrion");
const QString kChannelKey = QStringLiteral("Canal");
const QString kTimeoutKey = QStringLiteral("EsperaMs");
const QString kDefaultChannel = QStringLiteral("KestrelSQL");
constexpr int kDefaultTimeout = 2000;

// IniFile reads the file at each lookup, so an edited setting takes effect with the next message.
files::IniFile settings() {
    return files::IniFile(files::besideExecutable(kSettingsFile));
}

// A socket descriptor that is closed with its owner.
class Socket {
public:
    // Non-blocking, so that waits happen in waitFor under the deadline; close-on-exec, so that
    // programs started by this process do not inherit it.
    Socket() : fd_(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0)) {}
    ~Socket() {
        if (fd_ >= 0) ::close(fd_);
    }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    // The source gives up its descriptor, or both destructors would close the same number.
    Socket(Socket&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    Socket& operator=(Socket&& other) noexcept {
        if (this != &other) {
            if (fd_ >= 0) ::close(fd_);
            fd_ = other.fd_;
            other.fd_ = -1;
        }
        return *this;
    }

    bool valid() const { return fd_ >= 0; }
    int fd() const { return fd_; }

private:
    int fd_;
};

// Waits for `events` on the socket until the deadline; false when time ran out or poll failed.
bool waitFor(const Socket& socket, short events, const QDeadlineTimer& deadline) {
    for (;;) {
        pollfd p{socket.fd(), events, 0};
        // The time left is worked out again after each signal, so interruptions do not stretch the
        // wait. The clamp matters because poll takes a negative timeout as no limit.
        const int n = ::poll(&p, 1, int(qMax<qint64>(0, deadline.remainingTime())));
        // Also true when poll reports an error or hang-up; the caller's next socket call finds out
        // which.
        if (n > 0) return true;
        if (n == 0) return false;
        if (errno != EINTR) return false;
    }
}

enum class Connected { Yes, NoListener, Late };

Connected connectTo(const Socket& socket, const QByteArray& path, const QDeadlineTimer& deadline) {
    // Zeroed, and the path must be shorter than sun_path, so the copied name stays
    // zero-terminated.
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // a path the address cannot hold cannot be a socket anyone listens on
    if (path.isEmpty() || size_t(path.size()) >= sizeof(address.sun_path))
        return Connected::NoListener;
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    int result;
    do {
        result =
            ::connect(socket.fd(), reinterpret_cast<const sockaddr*>(&address), sizeof(address));
    } while (result < 0 && errno == EINTR);
    if (result == 0) return Connected::Yes;
    // a full backlog: the host is there but does not take connections
    if (errno == EAGAIN) return Connected::Late;
    if (errno != EINPROGRESS) return Connected::NoListener;
    if (!waitFor(socket, POLLOUT, deadline)) return Connected::Late;
    // Writable means only that the attempt has ended; SO_ERROR tells whether it succeeded.
    int error = 0;
    socklen_t length = sizeof(error);
    if (::getsockopt(socket.fd(), SOL_SOCKET, SO_ERROR, &error, &length) < 0 || error != 0)
        return Connected::NoListener;
    return Connected::Yes;
}

// False when the host went away or time ran out before the whole line was written.
bool sendAll(const Socket& socket, const QByteArray& bytes, const QDeadlineTimer& deadline) {
    qsizetype sent = 0;
    while (sent < bytes.size()) {
        // MSG_NOSIGNAL makes a closed peer an error here instead of a SIGPIPE, which by default
        // ends the process. send may take only part of the bytes, so `sent` marks where to go on.
        const ssize_t n = ::send(socket.fd(), bytes.constData() + sent, size_t(bytes.size() - sent),
                                 MSG_NOSIGNAL);
        if (n > 0) {
            sent += n;
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (!waitFor(socket, POLLOUT, deadline)) return false;
        } else {
            return false;
        }
    }
    return true;
}

WindowReply exchange(const QByteArray& path, const QByteArray& request, int timeout) {
    using Status = WindowReply::Status;
    // Started once for all steps: of 2000 ms, 1500 spent connecting leave 500 for sending and the
    // answer.
    const QDeadlineTimer deadline(timeout);
    const Socket socket;
    if (!socket.valid()) return {Status::NotRunning, {}};
    switch (connectTo(socket, path, deadline)) {
        case Connected::NoListener:
            return {Status::NotRunning, {}};
        case Connected::Late:
            return {Status::TimedOut, {}};
        case Connected::Yes:
            break;
    }
    // sendAll returns false for a lost host and for lack of time alike; the deadline tells them
    // apart.
    if (!sendAll(socket, request, deadline))
        return {deadline.hasExpired() ? Status::TimedOut : Status::Disconnected, {}};

    QByteArray line;
    for (;;) {
        // The answer may come in pieces: "4" and then "2\n" gives "42". Bytes after the first LF
        // are dropped.
        const qsizetype end = line.indexOf('\n');
        if (end >= 0) {
            line.truncate(end);
            break;
        }
        if (!waitFor(socket, POLLIN, deadline)) return {Status::TimedOut, {}};
        char buffer[512];
        const ssize_t n = ::recv(socket.fd(), buffer, sizeof(buffer), 0);
        if (n > 0) {
            line.append(buffer, n);
        } else if (n == 0) {
            // an answer cut short by the close still counts; nothing at all does not
            if (line.isEmpty()) return {Status::Disconnected, {}};
            break;
        } else if (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK) {
            return {Status::Disconnected, {}};
        }
    }
    if (line.endsWith('\r')) line.chop(1);
    return {Status::Answered, QString::fromUtf8(line)};
}

}  // namespace

QString windowChannelPath() {
    // Separators are turned first, so that "\run\x" is recognised as absolute below. An empty
    // value counts as no key.
    QString channel = files::toLocalPath(settings().readString(kSection, kChannelKey));
    if (channel.isEmpty()) channel = kDefaultChannel;
    if (QDir::isAbsolutePath(channel)) return channel;
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation) + u'/' + channel;
}

int windowTimeout() {
    const int timeout = settings().readInteger(kSection, kTimeoutKey, kDefaultTimeout);
    return timeout < 1 ? kDefaultTimeout : timeout;
}

WindowReply sendWindowMessage(unsigned message, qint64 wParam, qint64 lParam) {
    const QByteArray request = QByteArray::number(message) + ' ' + QByteArray::number(wParam) +
                               ' ' + QByteArray::number(lParam) + '\n';
    return exchange(QFile::encodeName(windowChannelPath()), request, windowTimeout());
}

}  // namespace host
