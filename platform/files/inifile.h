#pragma once

#include <QString>
#include <QStringList>

#include <stdexcept>
#include <utility>
#include <vector>

namespace files {

// An INI file read and written the way the Windows profile functions do, byte for byte:
// Windows-1252 text with CR LF line ends (LF alone is read too), sections and keys found without
// regard to case, a value being everything after the first '=' with the blanks around it
// trimmed (no quotes, no escapes). Every call reads the file afresh and every write saves it at
// once (through a temporary file beside it and a rename), so two objects on one file, or
// another program, always see each other's changes. A write changes only the line it needs:
// comments, blank lines, unreadable lines and the order of everything else stay as they were.
// A missing file reads as empty; the first write creates it.
class IniFile {
public:
    // '\' in `path` counts as a folder separator.
    explicit IniFile(const QString& path);

    const QString& path() const { return path_; }

    QString readString(const QString& section, const QString& key,
                       const QString& defaultValue = QString()) const;
    // Decimal, or hexadecimal with "0x" or "$"; anything else gives the default.
    int readInteger(const QString& section, const QString& key, int defaultValue = 0) const;
    // Read as an integer: 0 is false, any other number true.
    bool readBool(const QString& section, const QString& key, bool defaultValue = false) const;

    // Replaces the value where the key already is (keeping the key's spelling), else adds the
    // key at the end of its section, before the section's trailing blank lines, else adds the
    // section at the end of the file. Throws IniFileError for a value with a line break or a
    // file that cannot be written, and text::EncodingError for a character Windows-1252 lacks.
    void writeString(const QString& section, const QString& key, const QString& value);
    // Several keys of one section as writeString puts each, saved once: all of them or, when
    // one is refused, none.
    void writeStrings(const QString& section,
                      const std::vector<std::pair<QString, QString>>& values);
    void writeInteger(const QString& section, const QString& key, int value);
    void writeBool(const QString& section, const QString& key, bool value);  // "1" / "0"

    // In file order, each name once, spelt as it first appears.
    QStringList sections() const;
    QStringList keys(const QString& section) const;

    // A section exists when its header is there, even with no keys under it.
    bool sectionExists(const QString& section) const;
    bool valueExists(const QString& section, const QString& key) const;

    // Removes the header and every line up to the next section.
    void eraseSection(const QString& section);
    void deleteKey(const QString& section, const QString& key);

private:
    QStringList load() const;
    void put(QStringList& lines, const QString& section, const QString& key,
             const QString& value) const;
    void save(const QStringList& lines);

    QString path_;
};

// A write the file cannot take, or a file that cannot be saved.
class IniFileError : public std::runtime_error {
public:
    explicit IniFileError(const QString& message);
    const QString& message() const { return message_; }

private:
    QString message_;
};

}  // namespace files
