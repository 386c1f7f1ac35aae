#pragma once

#include <QString>

// A headless program run: QT_QPA_PLATFORM=offscreen and RUVALO_RESPUESTAS naming a file of
// answers (UTF-8, one a line). Every question then takes the next line of that file and every
// message shown is written to standard error as "MENSAJE <caption>: <text>", so a whole run can
// be driven and checked from outside.
//
// Offscreen without RUVALO_RESPUESTAS is not headless: the Qt dialogs are used, because offscreen
// tests drive real widgets. A named file that is missing or unreadable gives no answers, so the
// first question fails loudly with the file's name in the message.

namespace ui {

// The environment variable that names the answers file.
inline constexpr const char* kAnswersVariable = "RUVALO_RESPUESTAS";

// True in a headless run (read from the environment on every call).
bool headless();

// The answers file of a headless run; empty when not headless.
QString headlessAnswersFile();

// "<tag> <text>", with every line break of text (CR LF, LF, lone CR) written as the two
// characters \n, so one record is always one line.
QString headlessFormat(const QString& tag, const QString& text);

// Writes headlessFormat(tag, text) to standard error and flushes it; only in a headless run.
// The shell uses it for its ESTADO and TITULO lines.
void headlessLine(const QString& tag, const QString& text);

// Writes headlessFormat(tag, text) to standard error whatever the mode.
void writeHeadlessLine(const QString& tag, const QString& text);

}  // namespace ui
