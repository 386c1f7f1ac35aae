#include "support/etiquetaspdf.h"

#include "support/entornoexpediciones.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

namespace testsupport {

QString TextoPdf(const QByteArray& Pdf, bool Disposicion) {
    QTemporaryDir Carpeta;
    const QString Fichero = Carpeta.filePath(QStringLiteral("leido.pdf"));
    QFile f(Fichero);
    if (!f.open(QIODevice::WriteOnly) || f.write(Pdf) != Pdf.size()) return {};
    f.close();
    QStringList Argumentos;
    if (Disposicion) Argumentos << QStringLiteral("-layout");
    Argumentos << QStringLiteral("-enc") << QStringLiteral("UTF-8") << Fichero
               << QStringLiteral("-");
    QProcess p;
    p.start(QStringLiteral("pdftotext"), Argumentos);
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

QStringList DestinatarioDiezLineas(EntornoExpediciones& Entorno, int IdExpedicion) {
    const QString Donde = QStringLiteral(" WHERE IDALBARANESVENTA_AUX = %1").arg(IdExpedicion);
    // the town and postal code stay, so the row still finds its route
    Entorno.ejecutar(
        QStringLiteral(
            "UPDATE ALBARANESVENTA_AUX SET "
            "DESTINATARIO_NOMBRE1 = 'Ferretería Núñez e Hijos', "
            "DESTINATARIO_NOMBRE2 = 'Almacén del Águila (precios en €)', "
            "DESTINATARIO_DIRECCION1 = 'Calle de la Peña, 12 - 3º', "
            "DESTINATARIO_PROVINCIA = 'Málaga', DESTINATARIO_PAISCOD = 'ES', "
            "DESTINATARIO_PAIS = 'España', DESTINATARIO_TELEFONO1 = '918123456', "
            "DESTINATARIO_TELEFONO2 = '918654321', DESTINATARIO_CONTACTO = 'José Ibáñez', "
            "DESTINATARIO_MOVIL = '611222333', DESTINATARIO_MAIL = 'pedidos@nunez.es'") +
        Donde);
    const QVariantList Fila = Entorno.fila(
        QStringLiteral("SELECT DESTINATARIO_POBLACION, CPDESTINO_TRANSPORTE, CLIENTE "
                       "FROM ALBARANESVENTA_AUX") +
        Donde);
    if (Fila.size() != 3 || Fila[0].toString().isEmpty() || Fila[1].toString().isEmpty() ||
        Fila[2].isNull())
        return {};
    return {QStringLiteral("Ferretería Núñez e Hijos"),
            QStringLiteral("Almacén del Águila (precios en €)"),
            QStringLiteral("Calle de la Peña, 12 - 3º"),
            Fila[0].toString(),
            QStringLiteral("Málaga"),
            QStringLiteral("CP: ") + Fila[1].toString(),
            QStringLiteral("ES España"),
            QStringLiteral("Tlf.: 918123456     Tlf. 2:918654321"),
            QStringLiteral("Contacto: José Ibáñez"),
            QStringLiteral("611222333     pedidos@nunez.es")};
}

QStringList LineasPdf(const QByteArray& Pdf) {
    QStringList Lineas;
    for (const QString& l : TextoPdf(Pdf, true).split(u'\n'))
        Lineas << l.simplified();
    return Lineas;
}

QStringList FuentesPdf(const QByteArray& Pdf) {
    QTemporaryDir Carpeta;
    const QString Fichero = Carpeta.filePath(QStringLiteral("fuentes.pdf"));
    QFile f(Fichero);
    if (!f.open(QIODevice::WriteOnly) || f.write(Pdf) != Pdf.size()) return {};
    f.close();
    QProcess p;
    p.start(QStringLiteral("pdffonts"), {Fichero});
    p.waitForFinished(30000);
    QStringList Fuentes;
    // two heading lines, then a font a line, its name first
    const QStringList Lineas = QString::fromUtf8(p.readAllStandardOutput()).split(u'\n');
    for (qsizetype i = 2; i < Lineas.size(); ++i) {
        QString Nombre = Lineas[i].section(u' ', 0, 0);
        if (Nombre.isEmpty()) continue;
        if (Nombre.size() > 7 && Nombre[6] == u'+') Nombre = Nombre.mid(7);
        if (!Fuentes.contains(Nombre)) Fuentes << Nombre;
    }
    return Fuentes;
}

}  // namespace testsupport
