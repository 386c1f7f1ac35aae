/*
 * Runs the real program as a child process in a temporary working folder, steers it through
 * RUVALO_* environment variables and a file of answers, and turns its standard error into lines.
 * EjecutarRuvalo() blocks until the child ends or its time runs out. ProgramaEnMarcha keeps the
 * child open instead: leer() moves bytes from the pipe to pendiente_ and whole lines on to
 * lineas_, esperarLinea() walks those lines with vistas_, and resultado() gathers the run once the
 * process has ended.
 */
#include "support/programa.h"

#include "support/tempdatabase.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

namespace testsupport {

QStringList Ejecucion::con(const QString& etiqueta) const {
    QStringList out;
    // The space belongs to the prefix, so for "AVISO" the line "AVISO uno" gives "uno", while
    // "AVISOS dos" and a bare "AVISO" are left out.
    const QString prefijo = etiqueta + u' ';
    for (const QString& l : lineas)
        if (l.startsWith(prefijo)) out << l.mid(prefijo.size());
    return out;
}

Ejecucion EjecutarRuvalo(const QStringList& argumentos, const QStringList& respuestas,
                         const QString& carpetaAplicacion, int esperaMs) {
    ensureLockFolder();  // the child shares this process's engine lock folder
    QTemporaryDir dir;
    const QString fichero = dir.filePath(QStringLiteral("respuestas.txt"));
    QFile f(fichero);
    if (f.open(QIODevice::WriteOnly)) {
        for (const QString& r : respuestas) f.write(r.toUtf8() + '\n');
        // Closing flushes the answers to disk; f is still in scope while the child runs, so
        // without this the child could read a short file.
        f.close();
    }
    if (carpetaAplicacion.isEmpty()) {
        // the fixture's SEUR destinations file is an SQLite file: name its ODBC driver
        QFile ini(dir.filePath(QStringLiteral("Ruvalo.ini")));
        // Written just for the temporary folder; a folder given by the caller keeps its own
        // settings. ini is destroyed at the end of this block, which puts the text on disk before
        // the program starts.
        if (ini.open(QIODevice::WriteOnly)) ini.write("[SEUR]\r\nControladorODBC=SQLite3\r\n");
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("RUVALO_RESPUESTAS"), fichero);
    env.insert(QStringLiteral("RUVALO_SALIR_TRAS_INICIO"), QStringLiteral("1"));
    env.insert(QStringLiteral("RUVALO_DIR"), carpetaAplicacion.isEmpty() ? dir.path() : carpetaAplicacion);
    QProcess p;
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(dir.path());
    p.start(QStringLiteral(RUVALO_BINARY), argumentos);
    Ejecucion e;
    if (!p.waitForFinished(esperaMs)) {
        // The second wait lets QProcess record the killed child's end, so exitStatus() below
        // reports a crash and terminoNormalmente comes out false.
        p.kill();
        p.waitForFinished();
    }
    e.terminoNormalmente = p.exitStatus() == QProcess::NormalExit;
    e.codigoSalida = p.exitCode();
    const QString salida = QString::fromUtf8(p.readAllStandardError());
    e.lineas = salida.split(u'\n', Qt::SkipEmptyParts);
    return e;
}

QByteArray TrazaDelCargador(const std::function<void()>& accion) {
    QTemporaryDir traza;
    // Set in this process because children inherit its environment. The loader reads these
    // variables when a process starts, so the test itself, already running, is not traced.
    qputenv("LD_DEBUG", "libs");
    qputenv("LD_DEBUG_OUTPUT", QFile::encodeName(traza.filePath(QStringLiteral("ld"))));
    accion();
    qunsetenv("LD_DEBUG");
    qunsetenv("LD_DEBUG_OUTPUT");
    QByteArray todas;
    // The loader adds the process id to the name "ld", hence one file for each process. They are
    // read as soon as accion returns, so accion must wait for its children or their traces come
    // out cut short.
    for (const QFileInfo& f : QDir(traza.path()).entryInfoList(QDir::Files)) {
        QFile fichero(f.filePath());
        if (fichero.open(QIODevice::ReadOnly)) todas += fichero.readAll();
    }
    return todas;
}

ProgramaEnMarcha::ProgramaEnMarcha(const QStringList& argumentos, const QStringList& respuestas,
                                   const QString& carpetaAplicacion) {
    ensureLockFolder();
    const QString fichero = dir_.filePath(QStringLiteral("respuestas.txt"));
    QFile f(fichero);
    if (f.open(QIODevice::WriteOnly)) {
        for (const QString& r : respuestas) f.write(r.toUtf8() + '\n');
        f.close();
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("RUVALO_RESPUESTAS"), fichero);
    // An inherited value would make the main window close by itself, which is what this kind of
    // run must not do.
    env.remove(QStringLiteral("RUVALO_SALIR_TRAS_INICIO"));
    env.insert(QStringLiteral("RUVALO_DIR"), carpetaAplicacion);
    proceso_.setProcessEnvironment(env);
    proceso_.setWorkingDirectory(dir_.path());
    // waitForReadyRead() watches the current read channel, by default standard output; without
    // this line esperarLinea() would not wake on standard error.
    proceso_.setReadChannel(QProcess::StandardError);
    proceso_.start(QStringLiteral(RUVALO_BINARY), argumentos);
    proceso_.waitForStarted();
}

ProgramaEnMarcha::~ProgramaEnMarcha() {
    if (proceso_.state() != QProcess::NotRunning) {
        proceso_.kill();
        proceso_.waitForFinished();
    }
}

// Cuts at the line feed byte before decoding, so a UTF-8 character split between two reads is
// still decoded whole. After "INI" and then "CIO ok\nFI", lineas_ gains "INICIO ok" and pendiente_
// keeps "FI".
void ProgramaEnMarcha::leer() {
    pendiente_ += proceso_.readAllStandardError();
    qsizetype fin;
    while ((fin = pendiente_.indexOf('\n')) >= 0) {
        const QString linea = QString::fromUtf8(pendiente_.left(fin));
        pendiente_.remove(0, fin + 1);
        if (!linea.isEmpty()) lineas_ << linea;
    }
}

// Lines passed over are consumed through vistas_, whether they match or not. Two calls with one
// prefix return successive matches, and a line printed before the last match can no longer be
// found, so wait for lines in the order they are printed.
QString ProgramaEnMarcha::esperarLinea(const QString& prefijo, int esperaMs) {
    const QDeadlineTimer plazo(esperaMs);
    for (;;) {
        leer();
        while (vistas_ < lineas_.size()) {
            const QString& l = lineas_[vistas_++];
            if (l.startsWith(prefijo)) return l;
        }
        // Tested after the lines on hand have been searched, so a line already received is
        // returned even when the time is up or the program has ended.
        if (proceso_.state() == QProcess::NotRunning || plazo.hasExpired()) return {};
        // wakes on output or on the program's end
        if (!proceso_.waitForReadyRead(int(qMax<qint64>(1, plazo.remainingTime()))) &&
            proceso_.state() == QProcess::NotRunning) {
            leer();
        }
    }
}

bool ProgramaEnMarcha::enMarcha() const { return proceso_.state() != QProcess::NotRunning; }

bool ProgramaEnMarcha::sigueEnMarchaTras(int esperaMs) {
    // waitForFinished() also returns false for a process that has already ended; without this test
    // the negation below would report it as running.
    if (proceso_.state() == QProcess::NotRunning) return false;
    return !proceso_.waitForFinished(esperaMs);
}

Ejecucion ProgramaEnMarcha::esperarFin(int esperaMs) {
    if (!proceso_.waitForFinished(esperaMs)) {
        proceso_.kill();
        proceso_.waitForFinished();
    }
    return resultado();
}

Ejecucion ProgramaEnMarcha::terminar() {
    if (proceso_.state() != QProcess::NotRunning) {
        proceso_.kill();
        proceso_.waitForFinished();
    }
    return resultado();
}

Ejecucion ProgramaEnMarcha::resultado() {
    leer();
    // Completes a last line the program left without a line feed. When nothing is pending it makes
    // an empty line, which leer() drops.
    pendiente_ += '\n';
    leer();
    Ejecucion e;
    e.terminoNormalmente = proceso_.exitStatus() == QProcess::NormalExit;
    e.codigoSalida = proceso_.exitCode();
    e.lineas = lineas_;
    return e;
}

}  // namespace testsupport
