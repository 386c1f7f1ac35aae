#pragma once

#include <QString>

// Paths as the host's configuration writes them: Windows style with '\' or Unix style with '/'.
namespace files {

// The path with every '\' turned into '/', for the file system of this machine.
QString toLocalPath(const QString& path);

// The part after the last '\', '/' or ':' ("C:\KT\kt.fdb" -> "kt.fdb").
QString fileName(const QString& path);

// The part up to and including the last '\', '/' or ':' ("C:\KT\kt.fdb" -> "C:\KT\"); empty
// when the path has none of them.
QString folderOf(const QString& path);

// A Firebird database name split into server and file: "srv:C:\KT\kt.fdb" is the file
// "C:\KT\kt.fdb" on the server "srv"; a name without a host opens the file locally.
struct DatabaseName {
    QString host;
    QString path;

    bool remote() const { return !host.isEmpty(); }
};

// A single letter before the first ':' is a drive letter, and a text before it that starts
// with '/' or '.' or holds a '\' is part of a path, not a host. A bracketed IPv6 address
// ("[::1]:/d/kt.fdb") is a host.
DatabaseName splitDatabaseName(const QString& name);

// What the Firebird client is given: "host:path" unchanged for a server, the local path with
// '/' otherwise.
QString connectionString(const DatabaseName& name);

}  // namespace files
