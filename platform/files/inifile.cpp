/*
 * Edits INI text as a list of lines, so a write can alter one line and leave the text of the
 * others alone. Reads and writes alike begin with load, which decodes the file into lines;
 * classify then labels them and findKey looks a key up. Writers pass the raw lines through put,
 * which checks and edits in memory, and end in save. The labelled list and the raw list share
 * their indexes, which is how a lookup points at the line to change. Nothing parsed is kept
 * between calls: the object holds just its path.
 */
#include "platform/files/inifile.h"

#include "platform/files/paths.h"
#include "platform/text/windows1252.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

#include <algorithm>
#include <limits>
#include <optional>

namespace files {
namespace {

bool sameName(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// "[name]" with anything after the ']'; "[name" without it is not a header.
std::optional<QString> sectionOf(const QString& line) {
    // Blanks go both outside and inside the brackets: " [ Red ] x" gives "Red". "[]" is a header
    // with an empty name, which differs from nullopt.
    const QString t = line.trimmed();
    if (!t.startsWith(u'[')) return std::nullopt;
    const qsizetype close = t.indexOf(u']');
    if (close < 0) return std::nullopt;
    return t.mid(1, close - 1).trimmed();
}

struct Entry {
    QString key;
    QString value;
};

// "key=value"; comments (';') and lines without a key are not entries.
std::optional<Entry> entryOf(const QString& line) {
    const QString t = line.trimmed();
    if (t.startsWith(u';')) return std::nullopt;
    const qsizetype equals = t.indexOf(u'=');
    if (equals < 0) return std::nullopt;
    // Split at the first '=' alone: "a = b=c" gives key "a" and value "b=c". A ';' further along
    // the line stays in the value.
    Entry e{t.left(equals).trimmed(), t.mid(equals + 1).trimmed()};
    if (e.key.isEmpty()) return std::nullopt;
    return e;
}

// One line of the file as the lookups see it.
struct Line {
    enum Kind { Header, Key, Other } kind = Other;
    int section = -1;  // index of the header line above it, -1 before the first header
    QString name;      // section name or key
    QString value;
};

// Gives exactly one Line per input line, in order. put, eraseSection and deleteKey rely on that to
// use an index from here on the raw lines.
QList<Line> classify(const QStringList& lines) {
    QList<Line> out;
    out.reserve(lines.size());
    int section = -1;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        Line l;
        if (const auto name = sectionOf(lines[i])) {
            // Set before l.section is filled in below, so a header belongs to its own section and
            // eraseSection drops it along with its keys.
            section = int(i);
            l.kind = Line::Header;
            l.name = *name;
        } else if (const auto entry = entryOf(lines[i])) {
            l.kind = Line::Key;
            l.name = entry->key;
            l.value = entry->value;
        }
        l.section = section;
        out.append(l);
    }
    return out;
}

// Compares names, not header indexes, so sections repeated under one name act as one. Lines above
// the first header have section -1 and match no name, not even an empty one.
bool inSection(const QList<Line>& lines, const Line& l, const QString& section) {
    return l.section >= 0 && sameName(lines[l.section].name, section);
}

// Index of the first line holding `key` under `section`, or -1.
qsizetype findKey(const QList<Line>& lines, const QString& section, const QString& key) {
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const Line& l = lines[i];
        if (l.kind == Line::Key && inSection(lines, l, section) && sameName(l.name, key)) return i;
    }
    return -1;
}

bool hasLineBreak(const QString& s) {
    return s.contains(u'\r') || s.contains(u'\n');
}

QStringList splitLines(const QString& content) {
    // split gives at least one element even for empty text, so back() is valid. "a\r\nb\r\n"
    // splits into "a\r", "b\r" and "", and comes out as "a" and "b".
    QStringList lines = content.split(u'\n');
    if (lines.back().isEmpty()) lines.removeLast();  // the end of the last line, or an empty file
    for (QString& line : lines)
        if (line.endsWith(u'\r')) line.chop(1);
    return lines;
}

std::optional<int> toInteger(QString s) {
    s = s.trimmed();
    bool negative = false;
    if (s.startsWith(u'-') || s.startsWith(u'+')) {
        negative = s.startsWith(u'-');
        s.remove(0, 1);
    }
    // decimal digits only: "0x10" or "$10" is no number here, and takes the default
    if (s.isEmpty() || !std::all_of(s.cbegin(), s.cend(), [](QChar c) {
            return c >= u'0' && c <= u'9';
        }))
        return std::nullopt;
    bool ok = false;
    // Fails on digits beyond 64 bits. The result is never negative, so negating it cannot
    // overflow, and the sign is applied before the range test: "-2147483648" passes, "2147483648"
    // does not.
    qlonglong n = s.toLongLong(&ok, 10);
    if (!ok) return std::nullopt;
    if (negative) n = -n;
    if (n < std::numeric_limits<int>::min() || n > std::numeric_limits<int>::max())
        return std::nullopt;
    return int(n);
}

}  // namespace

IniFileError::IniFileError(const QString& message)
    : std::runtime_error(message.toStdString()), message_(message) {}

IniFile::IniFile(const QString& path) : path_(toLocalPath(path)) {}

QStringList IniFile::load() const {
    QFile file(path_);
    if (!file.open(QIODevice::ReadOnly)) return {};  // missing or unreadable: all defaults
    const QByteArray bytes = file.readAll();
    // an editor that saved the file as UTF-8 marks it so: the mark is no part of the first line
    static const QByteArray kUtf8Mark("\xEF\xBB\xBF");
    if (bytes.startsWith(kUtf8Mark)) return splitLines(QString::fromUtf8(bytes.mid(kUtf8Mark.size())));
    return splitLines(text::fromWindows1252(bytes));
}

void IniFile::save(const QStringList& lines) {
    // Everything is encoded before the file is opened, so a character that cannot be encoded
    // throws with the old file intact. Lines read with a bare LF are written with CR LF, and a
    // UTF-8 mark is not written back.
    QByteArray bytes;
    for (const QString& line : lines) {
        bytes += text::toWindows1252OrThrow(line, fileName(path_));
        bytes += "\r\n";
    }
    QSaveFile file(path_);
    // QSaveFile replaces the target only at commit, so when one of these steps fails the existing
    // file keeps its contents.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw IniFileError(QStringLiteral("No se puede guardar el fichero %1: %2")
                               .arg(QDir::toNativeSeparators(path_), file.errorString()));
}

QString IniFile::readString(const QString& section, const QString& key,
                            const QString& defaultValue) const {
    const QList<Line> lines = classify(load());
    const qsizetype at = findKey(lines, section.trimmed(), key.trimmed());
    // A key with nothing after its '=' yields an empty string, not the default.
    return at < 0 ? defaultValue : lines[at].value;
}

int IniFile::readInteger(const QString& section, const QString& key, int defaultValue) const {
    // A missing key reads as an empty string, which toInteger refuses, so missing, malformed
    // ("12a") and out-of-range values all end in the default.
    return toInteger(readString(section, key)).value_or(defaultValue);
}

bool IniFile::readBool(const QString& section, const QString& key, bool defaultValue) const {
    return readInteger(section, key, defaultValue ? 1 : 0) != 0;
}

// `key` = `value` put into the file's lines as writeString describes.
void IniFile::put(QStringList& raw, const QString& section, const QString& key,
                  const QString& value) const {
    const QString sectionName = section.trimmed();
    const QString keyName = key.trimmed();
    const QString where = QStringLiteral("%1 del fichero %2").arg(keyName, fileName(path_));
    // The checks come before `raw` is touched. A line break in the value would turn one entry into
    // two lines at the next load.
    if (hasLineBreak(value))
        throw IniFileError(
            QStringLiteral("El valor de %1 no puede tener saltos de línea.").arg(where));
    // These keys would not be found again: "a=b" would come back as key "a", ";a" as a comment,
    // and "[a" as a header once the value held a ']'.
    if (keyName.isEmpty() || hasLineBreak(keyName) || keyName.contains(u'=') ||
        keyName.startsWith(u';') || keyName.startsWith(u'['))
        throw IniFileError(QStringLiteral("La clave \"%1\" no es válida en el fichero %2.")
                               .arg(keyName, fileName(path_)));
    if (hasLineBreak(sectionName) || sectionName.contains(u']'))
        throw IniFileError(QStringLiteral("La sección \"%1\" no es válida en el fichero %2.")
                               .arg(sectionName, fileName(path_)));
    // Called for their exceptions alone: here the error can name the key, while save knows just
    // the file.
    text::toWindows1252OrThrow(sectionName, where);
    text::toWindows1252OrThrow(keyName, where);
    text::toWindows1252OrThrow(value, where);

    const QList<Line> lines = classify(raw);
    const qsizetype at = findKey(lines, sectionName, keyName);
    if (at >= 0) {
        // Keeps the key's spelling but not the blanks around it: " Color = red" becomes
        // "Color=blue".
        raw[at] = lines[at].name + u'=' + value;
        return;
    }

    qsizetype header = -1;
    for (qsizetype i = 0; i < lines.size() && header < 0; ++i)
        if (lines[i].kind == Line::Header && sameName(lines[i].name, sectionName)) header = i;
    if (header < 0) {
        raw.append(u'[' + sectionName + u']');
        raw.append(keyName + u'=' + value);
        return;
    }
    // For "[A]", "x=1", "", "[B]" `end` runs to 3, steps back over the blank line to 2, and the
    // key lands right after "x=1". The bound header + 1 keeps it below the header when the section
    // has only blank lines.
    qsizetype end = header + 1;
    while (end < lines.size() && lines[end].kind != Line::Header) ++end;
    while (end > header + 1 && raw[end - 1].trimmed().isEmpty()) --end;
    raw.insert(end, keyName + u'=' + value);
}

void IniFile::writeString(const QString& section, const QString& key, const QString& value) {
    QStringList raw = load();
    put(raw, section, key, value);
    save(raw);
}

void IniFile::writeStrings(const QString& section,
                           const std::vector<std::pair<QString, QString>>& values) {
    QStringList raw = load();
    // Each put sees the lines the previous ones left, so a new section is added once and a key
    // given twice ends with its last value. A throw skips save, and the file stays as it was.
    for (const auto& [key, value] : values) put(raw, section, key, value);
    save(raw);
}

void IniFile::writeInteger(const QString& section, const QString& key, int value) {
    writeString(section, key, QString::number(value));
}

void IniFile::writeBool(const QString& section, const QString& key, bool value) {
    writeString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

QStringList IniFile::sections() const {
    QStringList out;
    for (const Line& l : classify(load()))
        if (l.kind == Line::Header && !out.contains(l.name, Qt::CaseInsensitive))
            out.append(l.name);
    return out;
}

QStringList IniFile::keys(const QString& section) const {
    const QList<Line> lines = classify(load());
    const QString name = section.trimmed();
    QStringList out;
    for (const Line& l : lines)
        if (l.kind == Line::Key && inSection(lines, l, name) &&
            !out.contains(l.name, Qt::CaseInsensitive))
            out.append(l.name);
    return out;
}

bool IniFile::sectionExists(const QString& section) const {
    return sections().contains(section.trimmed(), Qt::CaseInsensitive);
}

bool IniFile::valueExists(const QString& section, const QString& key) const {
    return findKey(classify(load()), section.trimmed(), key.trimmed()) >= 0;
}

void IniFile::eraseSection(const QString& section) {
    QStringList raw = load();
    const QList<Line> lines = classify(raw);
    const QString name = section.trimmed();
    QStringList kept;
    for (qsizetype i = 0; i < lines.size(); ++i)
        if (!inSection(lines, lines[i], name)) kept.append(raw[i]);
    // With nothing removed there is no save, so erasing from a missing file does not create it.
    if (kept.size() != raw.size()) save(kept);
}

void IniFile::deleteKey(const QString& section, const QString& key) {
    QStringList raw = load();
    const QList<Line> lines = classify(raw);
    const QString sectionName = section.trimmed();
    const QString keyName = key.trimmed();
    QStringList kept;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const Line& l = lines[i];
        // Drops every duplicate of the key; removing the first alone would let findKey return the
        // next one's value.
        if (!(l.kind == Line::Key && inSection(lines, l, sectionName) && sameName(l.name, keyName)))
            kept.append(raw[i]);
    }
    if (kept.size() != raw.size()) save(kept);
}

}  // namespace files
