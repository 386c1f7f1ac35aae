/*
 * Starts other programs by name, either left running on their own or run to the end for their exit
 * code. Both ways find the file with programPath, check it with checkRunnable and set it up with
 * prepare, and differ in how QProcess launches it. A program that cannot be started is reported
 * through cannotRun as a LaunchError with its path and the reason.
 */
#include "platform/host/programs.h"

#include "platform/files/appfolder.h"
#include "platform/files/inifile.h"
#include "platform/files/paths.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

namespace host {
namespace {

const QString kSettingsFile = QStringLiteral("Ruvalo.ini");
const QString kProgramsSection = QStringLiteral("ProgramasAnfitrion");

QString shown(const QString& path) {
    return QDir::toNativeSeparators(path);
}

[[noreturn]] void cannotRun(const QString& path, const QString& reason) {
    throw LaunchError(
        QStringLiteral("No se pudo ejecutar el programa \"%1\": %2").arg(shown(path), reason));
}

// Checked before starting so the user reads the reason in Spanish; what the system refuses
// after these checks comes with its own text.
void checkRunnable(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists()) cannotRun(path, QStringLiteral("no existe el fichero."));
    if (info.isDir() || !info.isExecutable())
        cannotRun(path, QStringLiteral("el fichero no es un programa ejecutable."));
}

void prepare(QProcess& process, const QString& path, const QStringList& arguments) {
    process.setProgram(path);
    process.setArguments(arguments);
    // Set for both launches, so the program's relative paths do not depend on this process's
    // current folder.
    process.setWorkingDirectory(files::applicationFolder());
}

}  // namespace

LaunchError::LaunchError(const QString& message)
    : std::runtime_error(message.toStdString()), message_(message) {}

QString programPath(const QString& name) {
    const files::IniFile settings(files::besideExecutable(kSettingsFile));
    const QString configured = settings.readString(kProgramsSection, name);
    // An empty value counts as not configured. A relative one such as "bin/x" goes through
    // besideExecutable, just as a plain name does.
    if (configured.isEmpty()) return files::besideExecutable(name);
    const QString local = files::toLocalPath(configured);
    return QDir::isAbsolutePath(local) ? local : files::besideExecutable(local);
}

qint64 startProgram(const QString& name, const QStringList& arguments) {
    const QString path = programPath(name);
    checkRunnable(path);
    QProcess process;
    prepare(process, path, arguments);
    qint64 pid = 0;
    // The detached program goes on after `process` is destroyed on return; the pid is all the
    // caller gets.
    if (!process.startDetached(&pid)) cannotRun(path, process.errorString());
    return pid;
}

int runProgram(const QString& name, const QStringList& arguments) {
    const QString path = programPath(name);
    checkRunnable(path);
    QProcess process;
    prepare(process, path, arguments);
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    // A program that reads its input meets end of file at once instead of waiting on this
    // process's input.
    process.setStandardInputFile(QProcess::nullDevice());
    process.start();
    // -1 means no time limit, here and below, so the call blocks for as long as the program runs.
    if (!process.waitForStarted(-1)) cannotRun(path, process.errorString());
    process.waitForFinished(-1);
    // After a crash exitCode() is not meaningful, so this test comes before it is returned.
    if (process.exitStatus() != QProcess::NormalExit)
        throw LaunchError(
            QStringLiteral("El programa \"%1\" terminó de forma anormal.").arg(shown(path)));
    return process.exitCode();
}

}  // namespace host
