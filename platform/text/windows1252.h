#pragma once

#include <QByteArray>
#include <QString>

#include <optional>
#include <stdexcept>

namespace text {

// Single-byte Windows-1252 text, as the host's Windows clients store it in ISO8859_1 columns.
QString fromWindows1252(const QByteArray& bytes);
QString fromWindows1252(const char* data, qsizetype size);

// The bytes of a text, or nothing when a character has no Windows-1252 byte; `offending`
// then receives the first such character.
std::optional<QByteArray> toWindows1252(const QString& text, QString* offending = nullptr);

// As above, but throws EncodingError naming `what` (a field or parameter) on failure.
QByteArray toWindows1252OrThrow(const QString& text, const QString& what);
// The same for a secret (a password): the error names `what` and never shows the character.
QByteArray secretToWindows1252OrThrow(const QString& text, const QString& what);

class EncodingError : public std::runtime_error {
public:
    // An empty `character` is not shown.
    EncodingError(const QString& what, const QString& character);
    const QString& message() const { return message_; }

private:
    QString message_;
};

}  // namespace text
