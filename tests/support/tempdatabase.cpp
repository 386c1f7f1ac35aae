/*
 * Creates a database file in a temporary folder through the embedded engine, once the process's
 * lock folder is set, and detaches before the folder goes.
 */
#include "support/tempdatabase.h"

#include <QDir>
#include <QStandardPaths>

#include <stdexcept>

namespace testsupport {

void ensureLockFolder() {
    static bool done = false;
    if (done) return;
    done = true;
    // A folder named by the caller is kept as it is.
    if (!qEnvironmentVariableIsEmpty("FIREBIRD_LOCK")) return;
    // one folder per process: parallel ctest runs never share engine locks
    static QTemporaryDir lock(QDir::tempPath() + QStringLiteral("/ruvalo-lock-XXXXXX"));
    if (!lock.isValid()) throw std::runtime_error("no lock folder for the embedded engine");
    qputenv("FIREBIRD_LOCK", QFile::encodeName(lock.path()));
}

TempDatabase::TempDatabase(const QString& fileName)
    : dir_(QDir::tempPath() + QStringLiteral("/ruvalo-db-XXXXXX")) {
    ensureLockFolder();
    if (!dir_.isValid()) throw std::runtime_error("no temporary folder");
    path_ = dir_.filePath(fileName);
    database_.create(path_, QStringLiteral("SYSDBA"), QString());
}

TempDatabase::~TempDatabase() {
    // Detaching comes before dir_ removes the file; an exception leaving a destructor would end
    // the process.
    try {
        database_.detach();
    } catch (...) {
    }
}

void TempDatabase::attachAnother(db::Database& other) const {
    other.attach(path_, QStringLiteral("SYSDBA"), QString());
}

}  // namespace testsupport
