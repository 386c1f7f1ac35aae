#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class QDialog;

namespace ui {

// What kind of window a message or question appeared in.
enum class MessageKind {
    Notice,    // plain message, OK only (also a custom dialog shown through showDialog)
    Error,     // error message, OK only
    Choice,    // a box with buttons (choose, question)
    Text,      // a text request
    OpenFile,  // file to open
    SaveFile,  // file to save
    Folder,    // folder picker
    Printer,   // printer picker
    Dialog,    // a custom dialog answered through runDialog
};

// One message or question as the user saw it.
struct Message {
    MessageKind kind = MessageKind::Notice;
    QString caption;
    QString text;

    friend bool operator==(const Message&, const Message&) = default;
};

// The one seam through which every message box, question, text request, file dialog and printer
// choice goes, so tests and headless runs can answer them. Questions take an answer; messages
// (notice, error, showDialog) only inform.
class MessageService {
public:
    virtual ~MessageService() = default;
    MessageService(const MessageService&) = delete;
    MessageService& operator=(const MessageService&) = delete;

    virtual void notice(const QString& caption, const QString& text) = 0;
    virtual void error(const QString& caption, const QString& text) = 0;

    // The index of the button pressed, or -1 when the window was closed from its title bar.
    // defaultIndex is the button Enter presses, escapeIndex the one Esc presses (-1: none).
    virtual int choose(const QString& caption, const QString& text, const QStringList& buttons,
                       int defaultIndex, int escapeIndex) = 0;

    // True for `yes`; `no` and closing the window give false.
    bool question(const QString& caption, const QString& text, const QString& yes,
                  const QString& no);

    // Nothing when the request was cancelled or closed.
    virtual std::optional<QString> requestText(const QString& caption, const QString& prompt,
                                               const QString& initial) = 0;
    virtual std::optional<QString> openFileName(const QString& caption, const QString& folder,
                                                const QString& filter) = 0;
    virtual std::optional<QString> saveFileName(const QString& caption, const QString& folder,
                                                const QString& filter) = 0;
    virtual std::optional<QString> folderName(const QString& caption, const QString& folder) = 0;
    virtual std::optional<QString> choosePrinter(const QStringList& printers,
                                                 const QString& current) = 0;

    // A custom dialog that only informs (OK only): shown modally, or recorded as a Notice.
    virtual void showDialog(QDialog& dialog, const QString& caption, const QString& text) = 0;

    // A custom dialog that asks. `answers` are the texts of the buttons that close it; the
    // result is the index of the one that did, or -1 when the dialog was closed otherwise.
    // Contract for the dialog: it ends with done(i + 1) for answers[i] (so accept() stands for
    // answers[0]) and with reject() or a title-bar close for -1. The scripted service sets
    // the dialog's result the same way, so dialog.result() agrees in both.
    virtual int runDialog(QDialog& dialog, const QString& caption, const QString& text,
                          const QStringList& answers) = 0;

protected:
    MessageService() = default;
};

// Caption and prompt of the printer picker.
inline constexpr char16_t kPrinterCaption[] = u"Impresora";
inline constexpr char16_t kPrinterPrompt[] = u"Seleccione la impresora:";

// The service in use. Until one is set: the scripted service fed by the answers file in a
// headless run (see headless.h), the Qt dialogs otherwise.
MessageService& messages();

// Uses `service` (not owned) from now on; nullptr goes back to the default.
void setMessages(MessageService* service);

// Sets a service for the lifetime of the object and then puts back the one before (tests).
class ScopedMessages {
public:
    explicit ScopedMessages(MessageService& service);
    ~ScopedMessages();
    ScopedMessages(const ScopedMessages&) = delete;
    ScopedMessages& operator=(const ScopedMessages&) = delete;

private:
    MessageService* previous_;
};

// The text with CR LF and lone CR turned into LF.
QString withLineFeeds(const QString& text);

}  // namespace ui
