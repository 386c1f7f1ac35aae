/*
 * Reads generated PDFs back through command-line tools, so tests can check their text, fonts and
 * bar codes as an outside reader finds them. The public readers pass a program and its arguments
 * to SobrePdf, which writes the bytes to a temporary folder and returns the program's output. A
 * failure there mostly shows as empty text, so a test should expect definite content and not just
 * the absence of something. One further helper prepares a shipment's recipient and returns the
 * lines its label should carry.
 */
#include "support/etiquetaspdf.h"

#include "support/entornoexpediciones.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

namespace testsupport {

namespace {

// What `Programa` writes to its output, run on the PDF written to a temporary file (where the
// arguments say "%1"); `Ordenes` run before it on the same folder (their "%2": the folder).
QString SobrePdf(const QByteArray& Pdf, const QString& Programa, const QStringList& Argumentos,
                 const QList<std::pair<QString, QStringList>>& Ordenes = {}) {
    // The folder and whatever the tools write in it are removed when the function returns.
    QTemporaryDir Carpeta;
    const QString Fichero = Carpeta.filePath(QStringLiteral("leido.pdf"));
    QFile f(Fichero);
    if (!f.open(QIODevice::WriteOnly) || f.write(Pdf) != Pdf.size()) return {};
    // Closing flushes the buffered bytes, so the tools find the complete file.
    f.close();
    // Takes the list by value, so the caller's arguments keep their placeholders.
    const auto Sustituidos = [&](QStringList a) {
        for (QString& x : a)
            x.replace(QStringLiteral("%1"), Fichero).replace(QStringLiteral("%2"), Carpeta.path());
        return a;
    };
    // Each preparing command must end with code 0 within a minute, because the next step reads
    // what it wrote.
    for (const auto& [Orden, Args] : Ordenes) {
        QProcess p;
        p.start(Orden, Sustituidos(Args));
        if (!p.waitForFinished(60000) || p.exitCode() != 0) return {};
    }
    QProcess p;
    p.start(Programa, Sustituidos(Argumentos));
    // The exit code is not looked at here: the caller gets whatever was printed, which is nothing
    // if the program did not start.
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

}  // namespace

QString TextoPdf(const QByteArray& Pdf, bool Disposicion) {
    QStringList Argumentos;
    if (Disposicion) Argumentos << QStringLiteral("-layout");
    // The final "-" sends the text to standard output instead of to a file beside the PDF.
    Argumentos << QStringLiteral("-enc") << QStringLiteral("UTF-8") << QStringLiteral("%1")
               << QStringLiteral("-");
    return SobrePdf(Pdf, QStringLiteral("pdftotext"), Argumentos);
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
    // Read back after the update for the values that it leaves alone. An unknown id gives an empty
    // list, which the size check below turns into an empty result.
    const QVariantList Fila = Entorno.fila(
        QStringLiteral("SELECT DESTINATARIO_POBLACION, CPDESTINO_TRANSPORTE, CLIENTE "
                       "FROM ALBARANESVENTA_AUX") +
        Donde);
    if (Fila.size() != 3 || Fila[0].toString().isEmpty() || Fila[1].toString().isEmpty() ||
        Fila[2].isNull())
        return {};
    // These literals repeat the ones in the UPDATE above, so the two must change together. The
    // postal code, country, telephone and contact lines add the label's own prefixes and spacing.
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
    // simplified() also removes the form feed that pdftotext puts after each page. Blank lines
    // stay in the list as empty strings.
    for (const QString& l : TextoPdf(Pdf, true).split(u'\n'))
        Lineas << l.simplified();
    return Lineas;
}

QStringList FuentesPdf(const QByteArray& Pdf) {
    const QString Salida = SobrePdf(Pdf, QStringLiteral("pdffonts"), {QStringLiteral("%1")});
    QStringList Fuentes;
    // two heading lines, then a font a line, its name first
    const QStringList Lineas = Salida.split(u'\n');
    for (qsizetype i = 2; i < Lineas.size(); ++i) {
        QString Nombre = Lineas[i].section(u' ', 0, 0);
        if (Nombre.isEmpty()) continue;
        // A subset prefix is six letters and a "+", so "ABCDEF+Arial" has the "+" at index 6 and
        // leaves "Arial". Two subsets of one font then count as one.
        if (Nombre.size() > 7 && Nombre[6] == u'+') Nombre = Nombre.mid(7);
        if (!Fuentes.contains(Nombre)) Fuentes << Nombre;
    }
    return Fuentes;
}

QString BarrasPdf(const QByteArray& Pdf) {
    // pdftoppm runs first and, with -singlefile, writes pagina.png without a page number, which is
    // the exact name zbarimg is then given. Its -q keeps the statistics out of the result.
    return SobrePdf(Pdf, QStringLiteral("zbarimg"),
                    {QStringLiteral("-q"), QStringLiteral("%2/pagina.png")},
                    {{QStringLiteral("pdftoppm"),
                      {QStringLiteral("-r"), QStringLiteral("300"), QStringLiteral("-png"),
                       QStringLiteral("-singlefile"), QStringLiteral("%1"),
                       QStringLiteral("%2/pagina")}}})
        .trimmed();
}

}  // namespace testsupport
