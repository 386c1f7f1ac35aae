/*
 * Fetches one day's manifest from SEUR, keeps it on disk and prints it.
 * ImprimirManifiestoWebService builds the call, makes it through the environment's background
 * runner, saves the returned text, decodes it, saves the PDF and prints that file. A step that
 * throws ends the run, and files written by earlier steps stay. Folder, printing, threading and
 * HTTP client come from the environment, so they can be swapped without touching this sequence.
 */
#include "couriers/seur/manifiestoseur.h"

#include "couriers/comunmensajeria.h"
#include "platform/print/printing.h"
#include "platform/text/windows1252.h"
#include "platform/ui/esperaenhilo.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

#include <stdexcept>

namespace seur {
namespace {

// The longest part of a plain answer an error shows.
constexpr int kTextoMostrado = 500;

std::runtime_error Error(const QString& Dia, const QString& Motivo) {
    return std::runtime_error(QStringLiteral("No se ha obtenido el manifiesto de SEUR del %1: %2")
                                  .arg(Dia, Motivo)
                                  .toStdString());
}

// Replaces the file whole, or leaves the old one as it was.
void Escribir(const QString& Ruta, const QByteArray& Bytes) {
    // QSaveFile writes to a temporary file that takes the target's place at commit(). The chain
    // stops at the first failure, so a short write never reaches commit() and the temporary file
    // is discarded.
    QSaveFile F(Ruta);
    if (!F.open(QIODevice::WriteOnly) || F.write(Bytes) != Bytes.size() || !F.commit())
        throw std::runtime_error(QStringLiteral("No se ha podido escribir el fichero %1: %2")
                                     .arg(QDir::toNativeSeparators(Ruta), F.errorString())
                                     .toStdString());
}

QString TextoMostrado(const QString& Texto) {
    // Line breaks and runs of blanks become single blanks before the length is measured: a result
    // of 600 characters shows its first 500 and the ellipsis.
    const QString T = Texto.simplified();
    return T.size() <= kTextoMostrado ? T : T.left(kTextoMostrado) + QStringLiteral("…");
}

}  // namespace

EntornoManifiestoSEUR EntornoProgramaManifiestoSEUR() {
    EntornoManifiestoSEUR E;
    E.Carpeta = CarpetaMensajeria(Mensajeria::SEUR);
    E.ImprimirPdf = [](const QString& Fichero) {
        // the default printer, made current, as the shell's "printto" did
        print::setCurrentPrinter(QString());
        print::printPdfFile(Fichero, print::defaultPrinter(), kListadoPdf);
    };
    E.EnSegundoPlano = [](const std::function<void()>& Trabajo) { ui::EsperarEnHilo(Trabajo); };
    return E;
}

void ImprimirManifiestoWebService(const InstalacionSEUR& I, const PeticionManifiestoSEUR& P,
                                  const EntornoManifiestoSEUR& E) {
    // Calling an empty std::function would throw halfway through, after the request had gone out;
    // checking both here keeps the run from starting.
    if (!E.ImprimirPdf || !E.EnSegundoPlano)
        throw std::logic_error("seur: entorno del manifiesto incompleto");
    const QString Dia = P.Dia.date().toString(QStringLiteral("dd/MM/yyyy"));
    // a missing address or namespace stops here, before anything is written or sent
    const soap::Llamada L = LlamadaManifiesto(I, P);
    const soap::Copias Copias{
        E.Carpeta, kManifiestoEnviado, kManifiestoRecibido, {QStringLiteral("in4")}};
    const QString Origen = QStringLiteral("al manifiesto del %1").arg(Dia);
    QString Texto;
    try {
        // The work fills Texto by reference, so EnSegundoPlano must return only when it has
        // finished. It must also pass on the work's exceptions, or the catch below never sees an
        // ErrorSoap.
        E.EnSegundoPlano(
            [&] { Texto = TextoRespuestaManifiesto(soap::Llamar(L, &Copias, E.Cliente), Origen); });
    } catch (const soap::ErrorSoap& Fallo) {
        throw Error(Dia, Fallo.Mensaje());
    }
    const QDir Carpeta(E.Carpeta);
    // A text that cannot be converted to Windows-1252 is stored as UTF-8. It is written before
    // decoding, so an answer without a PDF can still be read in the folder.
    const auto Bytes = text::toWindows1252(Texto);
    Escribir(Carpeta.filePath(kListadoTexto), Bytes ? *Bytes : Texto.toUtf8());
    const QString Pdf = Carpeta.filePath(kListadoPdf);
    const ManifiestoDecodificado M = DecodificarManifiesto(Texto);
    if (!M.EsPdf()) {
        // Removing the old PDF keeps an earlier day's manifest from passing for this one.
        QFile::remove(Pdf);
        if (!M.Base64 && !Texto.trimmed().isEmpty())
            throw Error(Dia, QStringLiteral("SEUR responde: ") + TextoMostrado(Texto));
        throw Error(Dia, QStringLiteral("la respuesta no trae el manifiesto en PDF."));
    }
    Escribir(Pdf, M.Pdf);
    try {
        E.ImprimirPdf(Pdf);
    } catch (const print::PrintError& Fallo) {
        throw std::runtime_error(
            QStringLiteral("No se ha podido imprimir el manifiesto de SEUR del %1: %2")
                .arg(Dia, Fallo.message())
                .toStdString());
    }
}

}  // namespace seur
