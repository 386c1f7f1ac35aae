#include "support/programa.h"

#include "support/tempdatabase.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

namespace testsupport {

QStringList Ejecucion::con(const QString& etiqueta) const {
    QStringList out;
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
        f.close();
    }
    if (carpetaAplicacion.isEmpty()) {
        // the fixture's SEUR destinations file is an SQLite file: name its ODBC driver
        QFile ini(dir.filePath(QStringLiteral("Ruvalo.ini")));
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
        p.kill();
        p.waitForFinished();
    }
    e.terminoNormalmente = p.exitStatus() == QProcess::NormalExit;
    e.codigoSalida = p.exitCode();
    const QString salida = QString::fromUtf8(p.readAllStandardError());
    e.lineas = salida.split(u'\n', Qt::SkipEmptyParts);
    return e;
}

}  // namespace testsupport
