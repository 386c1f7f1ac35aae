#pragma once

#include <QString>
#include <QtGlobal>

// Messages to the host's main window. The host listens on a local socket (a Unix domain stream
// socket) and takes one line per message: "<message> <wParam> <lParam>" and LF, and answers one
// line with its result.
namespace host {

// The base of the window messages programs define for themselves.
inline constexpr unsigned UserMessage = 1024;

// How the host took a message. A host that is not there is an everyday case, not an error.
struct WindowReply {
    enum class Status {
        Answered,      // `answer` holds its line
        NotRunning,    // nobody listens on the channel
        TimedOut,      // no answer line within the time allowed
        Disconnected,  // the host closed the connection without answering
    };

    Status status = Status::NotRunning;
    QString answer;  // without its line end

    bool answered() const { return status == Status::Answered; }
};

// The socket of the host's main window: key Canal of section [VentanaAnfitrion] in Ruvalo.ini,
// "KestrelSQL" without one. A plain name is a socket in the user's runtime folder
// ($XDG_RUNTIME_DIR); an absolute path is used as it is.
QString windowChannelPath();

// The milliseconds a message may take, connecting, sending and answering together: key EsperaMs
// of [VentanaAnfitrion], 2000 without one or for a value below 1.
int windowTimeout();

// Sends `message` with its two parameters to the host's main window and waits for the answer,
// as a window message sent to it would. Never throws.
WindowReply sendWindowMessage(unsigned message, qint64 wParam, qint64 lParam);

}  // namespace host
