#pragma once

#include "platform/db/database.h"

#include <QString>
#include <QTemporaryDir>

namespace testsupport {

// Gives this test process its own embedded-engine lock folder, unless the environment already
// names one. Must run before the first database is opened.
void ensureLockFolder();

// An empty dialect-1 ISO8859_1 database in a temporary folder, dropped with the folder.
class TempDatabase {
public:
    explicit TempDatabase(const QString& fileName = QStringLiteral("PRUEBA.FDB"));
    ~TempDatabase();

    db::Database& database() { return database_; }
    QString path() const { return path_; }
    QString folder() const { return dir_.path(); }
    // A second attachment to the same file, for witnesses and conflicts.
    void attachAnother(db::Database& other) const;

private:
    QTemporaryDir dir_;
    QString path_;
    db::Database database_;
};

}  // namespace testsupport
