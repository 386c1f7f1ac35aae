/*
 * Takes paths and database names apart as plain text; the disk is not consulted. fileName and
 * folderOf cut at the same delimiter, so folder plus file name gives the path back.
 * connectionString takes the two parts splitDatabaseName returns.
 */
#include "platform/files/paths.h"

namespace files {
namespace {

qsizetype lastDelimiter(const QString& path) {
    for (qsizetype i = path.size() - 1; i >= 0; --i) {
        const QChar c = path[i];
        if (c == u'\\' || c == u'/' || c == u':') return i;
    }
    // The callers add 1, so a bare name is all file name with an empty folder.
    return -1;
}

bool isAsciiLetter(QChar c) {
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

}  // namespace

QString toLocalPath(const QString& path) {
    QString out = path;
    out.replace(u'\\', u'/');
    return out;
}

QString fileName(const QString& path) {
    return path.mid(lastDelimiter(path) + 1);
}

QString folderOf(const QString& path) {
    return path.left(lastDelimiter(path) + 1);
}

DatabaseName splitDatabaseName(const QString& name) {
    qsizetype colon = -1;
    if (name.startsWith(u'[')) {
        // Colons inside the brackets are passed over: in "[::1]:/d/kt.fdb" `close` is 4 and
        // `colon` 5, and the host keeps its brackets.
        const qsizetype close = name.indexOf(u']');
        if (close > 0 && close + 1 < name.size() && name[close + 1] == u':') colon = close + 1;
    } else {
        colon = name.indexOf(u':');
        if (colon == 1 && isAsciiLetter(name[0])) colon = -1;  // "C:\..." is a drive
        // a colon inside a file path ("/d/a:b.fdb", "..\\a:b") names no host; "srv/3051:" does
        if (colon > 0) {
            const QString prefix = name.left(colon);
            if (prefix.startsWith(u'/') || prefix.startsWith(u'.') || prefix.contains(u'\\'))
                colon = -1;
        }
    }
    if (colon <= 0) return {QString(), name};
    return {name.left(colon), name.mid(colon + 1)};
}

QString connectionString(const DatabaseName& name) {
    if (name.remote()) return name.host + u':' + name.path;
    return toLocalPath(name.path);
}

}  // namespace files
