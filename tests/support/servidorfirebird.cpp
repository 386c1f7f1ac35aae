/*
 * Builds a private Firebird root in a temporary folder, starts the installed server on it and ends
 * that process with the object. iniciar() first runs preparar(), which finds the installation,
 * links or copies its pieces, picks a port, writes the configuration and creates the security
 * database through isql(). Only then is the server launched and its port polled until a connection
 * succeeds. entorno() gives isql and the server the same root, lock and temporary folders, so both
 * work on the same files. Failures travel back as false plus a text in `motivo`.
 */
#include "support/servidorfirebird.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QtTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace testsupport {

namespace {

const QString kServidor = QStringLiteral("/usr/sbin/firebird");
const QString kSeguridadSql = QStringLiteral("/usr/share/firebird/3.0/security.sql");

// The installed engine root that holds the server's plugins.
QString RaizInstalada() {
    // Covers multiarch layouts: an entry such as x86_64-linux-gnu gives
    // /usr/lib/x86_64-linux-gnu/firebird/3.0. The "." tried first stands for /usr/lib itself, and
    // cleanPath removes it from the result.
    const QStringList candidatos =
        QDir(QStringLiteral("/usr/lib")).entryList({QStringLiteral("*")}, QDir::Dirs);
    for (const QString& c : QStringList{QStringLiteral(".")} + candidatos) {
        const QString raiz = QStringLiteral("/usr/lib/%1/firebird/3.0").arg(c);
        if (QFileInfo::exists(raiz + QStringLiteral("/plugins/libEngine12.so")))
            return QDir::cleanPath(raiz);
    }
    // An empty result means no engine was found; preparar() turns it into a "not installed"
    // reason.
    return {};
}

// A port of 127.0.0.1 that nothing listens on now.
int PuertoLibre() {
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    if (s < 0) return 0;
    sockaddr_in dir{};
    dir.sin_family = AF_INET;
    dir.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 asks the kernel to choose a free port; getsockname() then reads back which one it
    // gave.
    dir.sin_port = 0;
    socklen_t largo = sizeof dir;
    int puerto = 0;
    if (::bind(s, reinterpret_cast<sockaddr*>(&dir), sizeof dir) == 0 &&
        ::getsockname(s, reinterpret_cast<sockaddr*>(&dir), &largo) == 0)
        puerto = ntohs(dir.sin_port);
    ::close(s);
    // Still 0 when bind() or getsockname() failed, which preparar() checks for.
    return puerto;
}

// Probes by opening a real TCP connection and closing it at once, without sending anything.
bool Acepta(int puerto) {
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    if (s < 0) return false;
    sockaddr_in dir{};
    dir.sin_family = AF_INET;
    dir.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    dir.sin_port = htons(quint16(puerto));
    const bool ok = ::connect(s, reinterpret_cast<sockaddr*>(&dir), sizeof dir) == 0;
    ::close(s);
    return ok;
}

}  // namespace

ServidorFirebird::ServidorFirebird()
    : raiz_(QDir::tempPath() + QStringLiteral("/ruvalo-fb-XXXXXX")) {}

ServidorFirebird::~ServidorFirebird() {
    if (proceso_.state() == QProcess::NotRunning) return;
    proceso_.terminate();
    // The server gets 20 seconds to shut down after the terminate request before it is killed.
    if (!proceso_.waitForFinished(20000)) cortar();
}

void ServidorFirebird::cortar() {
    if (proceso_.state() == QProcess::NotRunning) return;
    proceso_.kill();
    // Waiting after the kill reaps the process, so the state is NotRunning on return and the
    // destructor has nothing left to end.
    proceso_.waitForFinished();
}

QString ServidorFirebird::nombre(const QString& ruta) const {
    return QStringLiteral("127.0.0.1/%1:%2").arg(puerto_).arg(ruta);
}

QProcessEnvironment ServidorFirebird::entorno() const {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // FIREBIRD moves the root, so the configuration written by preparar() is the one read.
    env.insert(QStringLiteral("FIREBIRD"), raiz_.path());
    env.insert(QStringLiteral("FIREBIRD_LOCK"), raiz_.filePath(QStringLiteral("lock")));
    env.insert(QStringLiteral("FIREBIRD_TMP"), raiz_.filePath(QStringLiteral("tmp")));
    // Credentials from the caller's environment would otherwise become defaults for the
    // connections made here.
    env.remove(QStringLiteral("ISC_USER"));
    env.remove(QStringLiteral("ISC_PASSWORD"));
    return env;
}

bool ServidorFirebird::isql(const QStringList& argumentos, const QByteArray& entrada,
                            QString& motivo) {
    QProcess p;
    p.setProcessEnvironment(entorno());
    // Error text joins normal output, so the single check on `salida` below sees both.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(isql_,
            QStringList{QStringLiteral("-q"), QStringLiteral("-user"), QStringLiteral("SYSDBA")} +
                argumentos);
    if (!p.waitForStarted(10000)) {
        motivo = QStringLiteral("isql-fb no arranca: ") + p.errorString();
        return false;
    }
    p.write(entrada);
    // Closing the input gives isql its end of file; without it, isql would go on waiting for
    // statements.
    p.closeWriteChannel();
    if (!p.waitForFinished(60000)) p.kill();
    const QString salida = QString::fromLocal8Bit(p.readAll()).trimmed();
    // With -q a successful script prints nothing here, so any output counts as failure even when
    // the exit code is 0.
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0 || !salida.isEmpty()) {
        motivo = QStringLiteral("isql-fb %1: %2").arg(argumentos.join(u' '), salida);
        return false;
    }
    return true;
}

bool ServidorFirebird::preparar(QString& motivo) {
    if (!raiz_.isValid()) {
        motivo = QStringLiteral("no hay carpeta temporal para el servidor");
        return false;
    }
    origen_ = RaizInstalada();
    isql_ = QStandardPaths::findExecutable(QStringLiteral("isql-fb"));
    if (!QFileInfo(kServidor).isExecutable() || origen_.isEmpty() || isql_.isEmpty() ||
        !QFileInfo::exists(kSeguridadSql)) {
        motivo = QStringLiteral(
                     "el servidor Firebird 3 no está instalado (%1, isql-fb, %2; "
                     "paquetes firebird3.0-server y firebird3.0-utils)")
                     .arg(kServidor, kSeguridadSql);
        return false;
    }
    // the installed plugins and messages; our own configuration beside them
    for (const QString& parte : {QStringLiteral("plugins"), QStringLiteral("UDF"),
                                 QStringLiteral("firebird.msg"), QStringLiteral("plugins.conf")}) {
        const QString desde = origen_ + u'/' + parte;
        // A part the installation lacks is skipped; only a link that cannot be made stops the
        // preparation.
        if (QFileInfo::exists(desde) && !QFile::link(desde, raiz_.filePath(parte))) {
            motivo = QStringLiteral("no se pudo enlazar ") + desde;
            return false;
        }
    }
    // the character sets are copied: the engine loads no linked character-set module
    const QDir intl(origen_ + QStringLiteral("/intl"));
    QDir(raiz_.path()).mkpath(QStringLiteral("intl"));
    for (const QString& fichero : intl.entryList(QDir::Files)) {
        if (!QFile::copy(intl.filePath(fichero),
                         raiz_.filePath(QStringLiteral("intl/") + fichero))) {
            motivo = QStringLiteral("no se pudo copiar ") + intl.filePath(fichero);
            return false;
        }
    }
    QDir(raiz_.path()).mkpath(QStringLiteral("lock"));
    QDir(raiz_.path()).mkpath(QStringLiteral("tmp"));
    // Chosen before the configuration is written, since RemoteServicePort needs the number.
    puerto_ = PuertoLibre();
    if (puerto_ == 0) {
        motivo = QStringLiteral("no hay un puerto libre en 127.0.0.1");
        return false;
    }
    const QString seguridad = raiz_.filePath(QStringLiteral("security3.fdb"));
    QFile conf(raiz_.filePath(QStringLiteral("firebird.conf")));
    QFile alias(raiz_.filePath(QStringLiteral("databases.conf")));
    if (!conf.open(QIODevice::WriteOnly) || !alias.open(QIODevice::WriteOnly)) {
        motivo = QStringLiteral("no se pudo escribir la configuración del servidor");
        return false;
    }
    conf.write(QStringLiteral("RemoteServicePort = %1\n"
                              "RemoteBindAddress = 127.0.0.1\n"
                              "SecurityDatabase = %2\n"
                              "AuthServer = Srp256, Srp\n"
                              "UserManager = Srp\n"
                              "ServerMode = Super\n")
                   .arg(puerto_)
                   .arg(seguridad)
                   .toUtf8());
    // Closing flushes the text to disk before isql, a separate process, reads it.
    conf.close();
    alias.close();
    // the security database made as the package makes its own, with our password
    return isql({}, "create database '" + QFile::encodeName(seguridad) + "';\n", motivo) &&
           isql({QStringLiteral("-i"), kSeguridadSql, seguridad}, {}, motivo) &&
           isql({seguridad},
                "create or alter user SYSDBA password '" + kPassword.toUtf8() +
                    "' using plugin Srp;\ncommit;\n",
                motivo);
}

bool ServidorFirebird::iniciar(QString& motivo) {
    if (!preparar(motivo)) return false;
    proceso_.setProcessEnvironment(entorno());
    proceso_.setProcessChannelMode(QProcess::MergedChannels);
    // a test that dies takes its server with it
    proceso_.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    proceso_.start(kServidor, {});
    if (!proceso_.waitForStarted(10000)) {
        motivo = QStringLiteral("el servidor no arranca: ") + proceso_.errorString();
        return false;
    }
    // The wait also stops when the server dies, so an early exit does not cost the full 30
    // seconds. enMarcha() is asked again because the wait returns true in that case too.
    if (!QTest::qWaitFor([this] { return !enMarcha() || Acepta(puerto_); }, 30000) || !enMarcha()) {
        motivo = QStringLiteral("el servidor no acepta conexiones en 127.0.0.1:%1: %2")
                     .arg(puerto_)
                     .arg(QString::fromLocal8Bit(proceso_.readAll()).trimmed());
        return false;
    }
    return true;
}

}  // namespace testsupport
