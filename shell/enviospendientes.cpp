/*
 * Keeps a small note file for each courier and shipment, so that an unfinished send can be noticed
 * later. Writing, reading and removing all take the path from FicheroEnvioPendiente, so they must
 * be called with the same courier and shipment. The note's presence is what counts: an unreadable
 * date inside does not hide it.
 */
#include "shell/enviospendientes.h"

#include "platform/files/appfolder.h"
#include "platform/files/filebatch.h"
#include "shell/llamadamensajeria.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <stdexcept>


namespace {

// Shared by the writer and the reader; if it changes, notes already on disk are dated by their
// file time instead.
const QString kFormatoFecha = QStringLiteral("yyyy-MM-dd HH:mm:ss");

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
    // Shipment 15 with MRW gives ENVIO_PENDIENTE_15.TXT in the MRW folder.
    return QDir(CarpetaMensajeria(mensajeria))
        .filePath(QStringLiteral("ENVIO_PENDIENTE_%1.TXT").arg(IdExpedicion));
}

void AnotarEnvioPendiente(Mensajeria mensajeria, int IdExpedicion, const QDateTime& Cuando) {
    const QString Ruta = FicheroEnvioPendiente(mensajeria, IdExpedicion);
    const QByteArray Texto = QStringLiteral("Expedicion=%1\r\nMensajeria=%2\r\nFecha=%3\r\n")
                                 .arg(QString::number(IdExpedicion), PalabraMensajeria(mensajeria),
                                      Cuando.toString(kFormatoFecha))
                                 .toLatin1();
    // written beside, synced, renamed over and the folder synced
    files::FileBatch Nota;
    // Throws when the note cannot be stored, so a caller that writes it first stops before
    // sending.
    if (!Nota.add(Ruta, Texto) || !Nota.commit())
        throw std::runtime_error(
            QStringLiteral("No se ha podido escribir el fichero %1: no se ha enviado nada.")
                .arg(QDir::toNativeSeparators(Ruta))
                .toStdString());
}

bool QuitarEnvioPendiente(Mensajeria mensajeria, int IdExpedicion) {
    const QString Ruta = FicheroEnvioPendiente(mensajeria, IdExpedicion);
    // A missing note counts as removed, so repeating the call does no harm; false means that the
    // file is still there.
    if (!QFileInfo::exists(Ruta)) return true;
    if (!QFile::remove(Ruta)) return false;
    // Makes the deletion itself reach the disk; otherwise a power cut could bring the note back.
    files::syncFolder(CarpetaMensajeria(mensajeria));
    return true;
}

std::optional<QDateTime> LeerEnvioPendiente(Mensajeria mensajeria, int IdExpedicion) {
    const QString Ruta = FicheroEnvioPendiente(mensajeria, IdExpedicion);
    QFile F(Ruta);
    if (!F.exists()) return std::nullopt;
    if (F.open(QIODevice::ReadOnly)) {
        // Reads at most 4096 bytes; trimming removes the carriage return, and mid(6) skips the six
        // characters of "Fecha=".
        for (const QByteArray& Linea : F.read(4096).split('\n')) {
            const QByteArray L = Linea.trimmed();
            if (!L.startsWith("Fecha=")) continue;
            const QDateTime Cuando =
                QDateTime::fromString(QString::fromLatin1(L.mid(6)), kFormatoFecha);
            if (Cuando.isValid()) return Cuando;
        }
    }
    // Reached when the file cannot be opened or has no valid date, so an existing note still
    // yields a time.
    return QFileInfo(Ruta).lastModified();
}
