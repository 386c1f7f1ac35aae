#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace testsupport {

// A Firebird 3 server process of the test's own: its own root folder (configuration with a free
// port on 127.0.0.1 only, security database with a known SYSDBA password, lock folder), started
// from the installed server binary and ended with the object. Nothing of the machine's own
// server or its service is used or touched.
class ServidorFirebird {
public:
    static inline const QString kPassword = QStringLiteral("Clave.Servidor.3");

    ServidorFirebird();
    ~ServidorFirebird();
    ServidorFirebird(const ServidorFirebird&) = delete;
    ServidorFirebird& operator=(const ServidorFirebird&) = delete;

    // Prepares and starts the server and waits until it accepts connections. False, with the
    // reason in `motivo`, where the machine cannot run one (nothing installed, a step refused).
    bool iniciar(QString& motivo);
    bool enMarcha() const { return proceso_.state() == QProcess::Running; }
    // Ends the server at once, as a machine that goes away does: its clients' connections are
    // lost. The server's own ending on a terminate request can stand still for the whole grace
    // of the destructor, longer than a client waits for anything else.
    void cortar();

    int puerto() const { return puerto_; }
    // The name a client opens `ruta` with on this server: "127.0.0.1/<port>:<ruta>".
    QString nombre(const QString& ruta) const;

private:
    bool preparar(QString& motivo);
    bool isql(const QStringList& argumentos, const QByteArray& entrada, QString& motivo);
    QProcessEnvironment entorno() const;

    QTemporaryDir raiz_;
    QString origen_;  // the installed root: plugins, character sets, messages
    QString binario_;
    QString isql_;
    int puerto_ = 0;
    QProcess proceso_;
};

}  // namespace testsupport
