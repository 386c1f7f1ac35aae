#pragma once

#include "platform/ui/messageservice.h"

#include <memory>
#include <stdexcept>

namespace ui {

// A question the script has no fitting answer for: the script ran out, or the answer matches
// none of the choices. It means the test or the answers file is wrong, so the guard ends the
// process with it instead of showing it (guard.h).
class ScriptError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Answers questions from a list of texts and records every message and question, for tests and
// headless runs. Each question (choose, question, requestText, the pickers, runDialog) takes the
// next answer; messages (notice, error, showDialog) take none.
//
// Answers:
// - choose and runDialog: a button's text; "&" mnemonics and letter case do not matter. The
//   close word "Cerrar" stands for closing the window (-1), unless a button has that text.
// - requestText: the reply itself (an empty line is an empty reply); the pickers: the file or
//   folder name, or one of the printers. For all of these "Cerrar" and "Cancelar" mean the
//   request was cancelled (nothing).
class ScriptedMessageService final : public MessageService {
public:
    explicit ScriptedMessageService(QStringList answers = {});

    // The answers of a file, one a line (UTF-8; CR LF or LF; a leading byte-order mark is
    // skipped). A file that cannot be read gives no answers; its name goes into the errors.
    static std::unique_ptr<ScriptedMessageService> fromFile(const QString& path);

    static QString closeWord() { return QStringLiteral("Cerrar"); }

    void addAnswers(const QStringList& answers);

    // Also write every record as a "MENSAJE" line, and every script error as a "FALLO" line,
    // to standard error (headless runs).
    void setEcho(bool echo) { echo_ = echo; }

    // Every message and question so far, in order, the unanswered one included.
    const QList<Message>& recorded() const { return recorded_; }
    const QStringList& usedAnswers() const { return used_; }
    QStringList remainingAnswers() const;

    void notice(const QString& caption, const QString& text) override;
    void error(const QString& caption, const QString& text) override;
    int choose(const QString& caption, const QString& text, const QStringList& buttons,
               int defaultIndex, int escapeIndex) override;
    std::optional<QString> requestText(const QString& caption, const QString& prompt,
                                       const QString& initial) override;
    std::optional<QString> openFileName(const QString& caption, const QString& folder,
                                        const QString& filter) override;
    std::optional<QString> saveFileName(const QString& caption, const QString& folder,
                                        const QString& filter) override;
    std::optional<QString> folderName(const QString& caption, const QString& folder) override;
    std::optional<QString> choosePrinter(const QStringList& printers,
                                         const QString& current) override;
    void showDialog(QDialog& dialog, const QString& caption, const QString& text) override;
    int runDialog(QDialog& dialog, const QString& caption, const QString& text,
                  const QStringList& answers) override;

private:
    void record(MessageKind kind, const QString& caption, const QString& text);
    QString takeAnswer();
    int buttonIndex(const QString& answer, const QStringList& buttons);
    std::optional<QString> valueOrCancel(MessageKind kind, const QString& caption,
                                         const QString& text);
    [[noreturn]] void fail(const QString& problem);

    QStringList answers_;
    qsizetype next_ = 0;
    QStringList used_;
    QList<Message> recorded_;
    QString source_;
    bool echo_ = false;
};

}  // namespace ui
