#include "shell/enviospendientes.h"

#include "platform/files/appfolder.h"
#include "shell/llamadamensajeria.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <stdexcept>

#include <fcntl.h>
#include <unistd.h>

namespace {

const QString kFormatoFecha = QStringLiteral("yyyy-MM-dd HH:mm:ss");

bool EscribirTodo(int Descriptor, const QByteArray& Bytes) {
    qsizetype Hecho = 0;
    while (Hecho < Bytes.size()) {
        const ssize_t n =
            ::write(Descriptor, Bytes.constData() + Hecho, size_t(Bytes.size() - Hecho));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        Hecho += n;
    }
    return true;
}

// A rename or a removal lasts only once the folder's own entry is on the disk.
bool SincronizarCarpeta(const QString& Carpeta) {
    const int d =
        ::open(QFile::encodeName(Carpeta).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (d < 0) return false;
    const bool Bien = ::fsync(d) == 0;
    ::close(d);
    return Bien;
}

}  // namespace

QString CarpetaMensajeria(Mensajeria mensajeria) {
    switch (mensajeria) {
        case Mensajeria::SEUR:
            return files::besideExecutable(QStringLiteral("SEUR_XML"));
        case Mensajeria::CorreosExpress:
            return files::besideExecutable(QStringLiteral("CORREOS_EXPRESS"));
        case Mensajeria::TIPSA:
            return files::besideExecutable(QStringLiteral("TIPSA_XML"));
        case Mensajeria::MRW:
            return files::besideExecutable(QStringLiteral("MRW"));
    }
    return files::applicationFolder();
}

QString FicheroEnvioPendiente(Mensajeria mensajeria, int IdExpedicion) {
    return QDir(CarpetaMensajeria(mensajeria))
        .filePath(QStringLiteral("ENVIO_PENDIENTE_%1.TXT").arg(IdExpedicion));
}

void AnotarEnvioPendiente(Mensajeria mensajeria, int IdExpedicion, const QDateTime& Cuando) {
    const QString Ruta = FicheroEnvioPendiente(mensajeria, IdExpedicion);
    const QString Temporal = Ruta + QStringLiteral(".nuevo");
    const QByteArray Texto = QStringLiteral("Expedicion=%1\r\nMensajeria=%2\r\nFecha=%3\r\n")
                                 .arg(QString::number(IdExpedicion), PalabraMensajeria(mensajeria),
                                      Cuando.toString(kFormatoFecha))
                                 .toLatin1();
    const auto Fallo = [&] {
        QFile::remove(Temporal);
        return std::runtime_error(
            QStringLiteral("No se ha podido escribir el fichero %1: no se ha enviado nada.")
                .arg(QDir::toNativeSeparators(Ruta))
                .toStdString());
    };
    const int d = ::open(QFile::encodeName(Temporal).constData(),
                         O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (d < 0) throw Fallo();
    const bool Escrito = EscribirTodo(d, Texto) && ::fsync(d) == 0;
    if (::close(d) != 0 || !Escrito) throw Fallo();
    if (::rename(QFile::encodeName(Temporal).constData(), QFile::encodeName(Ruta).constData()) !=
            0 ||
        !SincronizarCarpeta(CarpetaMensajeria(mensajeria)))
        throw Fallo();
}

bool QuitarEnvioPendiente(Mensajeria mensajeria, int IdExpedicion) {
    const QString Ruta = FicheroEnvioPendiente(mensajeria, IdExpedicion);
    if (!QFileInfo::exists(Ruta)) return true;
    if (!QFile::remove(Ruta)) return false;
    SincronizarCarpeta(CarpetaMensajeria(mensajeria));
    return true;
}

std::optional<QDateTime> LeerEnvioPendiente(Mensajeria mensajeria, int IdExpedicion) {
    const QString Ruta = FicheroEnvioPendiente(mensajeria, IdExpedicion);
    QFile F(Ruta);
    if (!F.exists()) return std::nullopt;
    if (F.open(QIODevice::ReadOnly)) {
        for (const QByteArray& Linea : F.read(4096).split('\n')) {
            const QByteArray L = Linea.trimmed();
            if (!L.startsWith("Fecha=")) continue;
            const QDateTime Cuando =
                QDateTime::fromString(QString::fromLatin1(L.mid(6)), kFormatoFecha);
            if (Cuando.isValid()) return Cuando;
        }
    }
    return QFileInfo(Ruta).lastModified();
}
