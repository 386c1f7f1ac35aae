#include "platform/ui/scriptedmessageservice.h"

#include "platform/ui/headless.h"

#include <QDialog>
#include <QFile>

namespace ui {
namespace {

// "&Sí" and "Sí" name the same button; "&&" is a literal ampersand.
QString withoutMnemonics(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != u'&')
            out += text[i];
        else if (i + 1 < text.size() && text[i + 1] == u'&')
            out += text[++i];
    }
    return out;
}

// An answer names a button by its visible text, written plain ("Pérez & Cía") or as the
// button's own text ("&Sí").
bool sameWord(const QString& answer, const QString& button) {
    const QString visible = withoutMnemonics(button);
    return answer.compare(visible, Qt::CaseInsensitive) == 0 ||
           withoutMnemonics(answer).compare(visible, Qt::CaseInsensitive) == 0;
}

bool isCancelWord(const QString& answer) {
    return sameWord(answer, ScriptedMessageService::closeWord()) ||
           sameWord(answer, QStringLiteral("Cancelar"));
}

}  // namespace

ScriptedMessageService::ScriptedMessageService(QStringList answers)
    : answers_(std::move(answers)) {}

std::unique_ptr<ScriptedMessageService> ScriptedMessageService::fromFile(const QString& path) {
    auto service = std::make_unique<ScriptedMessageService>();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        service->source_ = QStringLiteral("no se pudo leer el fichero de respuestas %1").arg(path);
        return service;
    }
    service->source_ = QStringLiteral("fichero de respuestas %1").arg(path);
    QString content = QString::fromUtf8(file.readAll());
    if (content.startsWith(QChar(0xFEFF))) content.remove(0, 1);
    if (content.isEmpty()) return service;
    QStringList lines = content.split(u'\n');
    // A final line break ends the last answer; it does not start an empty one.
    if (lines.last().isEmpty()) lines.removeLast();
    for (QString& line : lines)
        if (line.endsWith(u'\r')) line.chop(1);
    service->answers_ = lines;
    return service;
}

void ScriptedMessageService::addAnswers(const QStringList& answers) {
    answers_ += answers;
}

QStringList ScriptedMessageService::remainingAnswers() const {
    return answers_.mid(next_);
}

void ScriptedMessageService::record(MessageKind kind, const QString& caption, const QString& text) {
    recorded_.append({kind, caption, text});
    if (echo_) writeHeadlessLine(QStringLiteral("MENSAJE"), caption + QStringLiteral(": ") + text);
}

void ScriptedMessageService::fail(const QString& problem) {
    const QString message =
        source_.isEmpty() ? problem : problem + QStringLiteral(" (") + source_ + u')';
    if (echo_) writeHeadlessLine(QStringLiteral("FALLO"), message);
    throw ScriptError(message.toStdString());
}

QString ScriptedMessageService::takeAnswer() {
    if (next_ >= answers_.size()) {
        const Message& last = recorded_.last();
        fail(QStringLiteral("No quedan respuestas para «%1: %2»").arg(last.caption, last.text));
    }
    used_.append(answers_[next_]);
    return answers_[next_++];
}

int ScriptedMessageService::buttonIndex(const QString& answer, const QStringList& buttons) {
    for (qsizetype i = 0; i < buttons.size(); ++i)
        if (sameWord(answer, buttons[i])) return static_cast<int>(i);
    if (sameWord(answer, closeWord())) return -1;
    const Message& last = recorded_.last();
    fail(QStringLiteral("La respuesta «%1» no es ninguna de las opciones de «%2: %3» (%4)")
             .arg(answer, last.caption, last.text, buttons.join(QStringLiteral(", "))));
}

std::optional<QString> ScriptedMessageService::valueOrCancel(MessageKind kind,
                                                             const QString& caption,
                                                             const QString& text) {
    record(kind, caption, text);
    const QString answer = takeAnswer();
    if (isCancelWord(answer)) return std::nullopt;
    return answer;
}

void ScriptedMessageService::notice(const QString& caption, const QString& text) {
    record(MessageKind::Notice, caption, text);
}

void ScriptedMessageService::error(const QString& caption, const QString& text) {
    record(MessageKind::Error, caption, text);
}

int ScriptedMessageService::choose(const QString& caption, const QString& text,
                                   const QStringList& buttons, int, int) {
    record(MessageKind::Choice, caption, text);
    return buttonIndex(takeAnswer(), buttons);
}

std::optional<QString> ScriptedMessageService::requestText(const QString& caption,
                                                           const QString& prompt, const QString&) {
    return valueOrCancel(MessageKind::Text, caption, prompt);
}

std::optional<QString> ScriptedMessageService::openFileName(const QString& caption,
                                                            const QString& folder, const QString&) {
    return valueOrCancel(MessageKind::OpenFile, caption, folder);
}

std::optional<QString> ScriptedMessageService::saveFileName(const QString& caption,
                                                            const QString& folder, const QString&) {
    return valueOrCancel(MessageKind::SaveFile, caption, folder);
}

std::optional<QString> ScriptedMessageService::folderName(const QString& caption,
                                                          const QString& folder) {
    return valueOrCancel(MessageKind::Folder, caption, folder);
}

std::optional<QString> ScriptedMessageService::choosePrinter(const QStringList& printers,
                                                             const QString&) {
    record(MessageKind::Printer, QString::fromUtf16(kPrinterCaption),
           QString::fromUtf16(kPrinterPrompt));
    const QString answer = takeAnswer();
    // A printer of that name wins over the cancel words.
    for (const QString& printer : printers)
        if (printer.compare(answer, Qt::CaseInsensitive) == 0) return printer;
    if (isCancelWord(answer)) return std::nullopt;
    fail(QStringLiteral("La respuesta «%1» no es ninguna de las impresoras (%2)")
             .arg(answer, printers.join(QStringLiteral(", "))));
}

void ScriptedMessageService::showDialog(QDialog& dialog, const QString& caption,
                                        const QString& text) {
    record(MessageKind::Notice, caption, text);
    dialog.setResult(QDialog::Accepted);
}

int ScriptedMessageService::runDialog(QDialog& dialog, const QString& caption, const QString& text,
                                      const QStringList& answers) {
    record(MessageKind::Dialog, caption, text);
    const int index = buttonIndex(takeAnswer(), answers);
    dialog.setResult(index + 1);
    return index;
}

}  // namespace ui
