// The print service: the capture backend as Ruvalo.ini configures it, the current printer, and
// CUPS without a server.
#include "platform/files/inifile.h"
#include "platform/print/printing.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Writes the print settings into the Ruvalo.ini of the given folder, which must be the one
// RUVALO_DIR names. The printers go in one string split by semicolons, as in "Oficina;Etiquetas";
// an empty default is still written, as an empty value.
void escribirAjustes(const QString& carpeta, const QString& impresoras,
                     const QString& predeterminada = {}) {
    files::IniFile ini(carpeta + QStringLiteral("/Ruvalo.ini"));
    ini.writeString("Impresion", "Sistema", "Captura");
    ini.writeString("Impresion", "Impresoras", impresoras);
    ini.writeString("Impresion", "ImpresoraPredeterminada", predeterminada);
    // A relative name: the tests find the jobs in "capturas" under the folder that holds the ini
    // file.
    ini.writeString("Impresion", "CarpetaCaptura", "capturas");
}

}  // namespace

class TestPrint : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void pdfCapturadoIgual();
    void trabajoRawConSuTipo();
    void copiasDelTrabajo();
    void listaYPredeterminada_data();
    void listaYPredeterminada();
    void impresoraActualPorIndice_data();
    void impresoraActualPorIndice();
    void impresoraDesconocida();
    void sinNingunaImpresora();
    void ficheroPdfInexistente();
    void cupsSinServidor();

private:
    // Made anew by init() and dropped by cleanup(), so settings and captured jobs do not pass from
    // one test to the next.
    std::unique_ptr<QTemporaryDir> carpeta_;
};

void TestPrint::init() {
    carpeta_ = std::make_unique<QTemporaryDir>();
    QVERIFY(carpeta_->isValid());
    qputenv("RUVALO_DIR", carpeta_->path().toUtf8());
    // The chosen printer is held by the print service and not by this object, so it would outlive
    // a test unless cleared.
    print::setCurrentPrinter({});
}

void TestPrint::cleanup() {
    print::setCurrentPrinter({});
    qunsetenv("RUVALO_DIR");
    // Only cupsSinServidor() sets this one. Removing it here covers the case where that test fails
    // half-way, as Qt Test runs cleanup() after a failure too.
    qunsetenv("CUPS_SERVER");
    carpeta_.reset();
}

void TestPrint::pdfCapturadoIgual() {
    escribirAjustes(carpeta_->path(), "Oficina;Etiquetas");
    // The result is 273 bytes: 9 of heading, 256 of values and 8 of ending. Stopping at a NUL or
    // translating line ends would change it.
    QByteArray pdf = "%PDF-1.4\n";
    for (int i = 0; i < 256; ++i) pdf.append(char(i));  // every byte value, CR LF and NUL too
    pdf.append("\r\n%%EOF\n");
    const QString fichero = carpeta_->filePath("etiqueta.pdf");
    {
        // The inner block closes the file, which flushes it, before printPdfFile() has to read it.
        QFile f(fichero);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(pdf);
    }
    // Etiquetas is second in the list and no default is set, so the job gets there only if the
    // name given is respected.
    print::printPdfFile(fichero, "Etiquetas", "Etiqueta envío 1234");
    const QList<print::CapturedJob> trabajos =
        print::capturedJobs(carpeta_->filePath("capturas"));
    QCOMPARE(trabajos.size(), 1);
    QCOMPARE(trabajos[0].data, pdf);
    QCOMPARE(trabajos[0].printer, QString("Etiquetas"));
    QCOMPARE(trabajos[0].jobName, QString("Etiqueta envío 1234"));
    QCOMPARE(trabajos[0].dataType, QString("application/pdf"));
    QCOMPARE(print::captureFolder(), carpeta_->filePath("capturas"));
}

void TestPrint::trabajoRawConSuTipo() {
    escribirAjustes(carpeta_->path(), "Zebra");
    // An empty printer name means the current printer, here the only one configured.
    print::sendJob({}, "uno", "^XA^FDuno^FS^XZ", print::DataType::Raw);
    print::sendJob("Zebra", "dos", "^XA^FDdos^FS^XZ", print::DataType::Raw);
    const QList<print::CapturedJob> trabajos =
        print::capturedJobs(carpeta_->filePath("capturas"));
    QCOMPARE(trabajos.size(), 2);
    // The jobs are listed in the order they were sent; the indexes below rely on it.
    QCOMPARE(trabajos[0].jobName, QString("uno"));
    QCOMPARE(trabajos[0].printer, QString("Zebra"));  // the default, nothing chosen
    QCOMPARE(trabajos[1].data, QByteArray("^XA^FDdos^FS^XZ"));
    QCOMPARE(trabajos[1].dataType, QString("application/vnd.cups-raw"));
}

void TestPrint::copiasDelTrabajo() {
    escribirAjustes(carpeta_->path(), "Oficina");
    print::sendJob({}, "una", "%PDF-1.4", print::DataType::Pdf);
    print::sendJob({}, "tres", "%PDF-1.4", print::DataType::Pdf, 3);
    // Zero copies is not an empty job: it is captured as one copy, the same as when the argument
    // is left out.
    print::sendJob({}, "cero", "%PDF-1.4", print::DataType::Pdf, 0);
    const QList<print::CapturedJob> trabajos =
        print::capturedJobs(carpeta_->filePath("capturas"));
    QCOMPARE(trabajos.size(), 3);
    QCOMPARE(trabajos[0].copies, 1);
    QCOMPARE(trabajos[1].copies, 3);
    QCOMPARE(trabajos[2].copies, 1);
}

void TestPrint::listaYPredeterminada_data() {
    QTest::addColumn<QString>("impresoras");
    QTest::addColumn<QString>("predeterminada");
    QTest::addColumn<QStringList>("lista");
    QTest::addColumn<QString>("esperada");
    // Blanks around a name are dropped, so " Alfa " becomes "Alfa", and the order is that of the
    // settings, not the alphabetical one.
    QTest::newRow("orden configurado")
        << "Zeta; Alfa ;Media" << "Media" << QStringList{"Zeta", "Alfa", "Media"} << "Media";
    QTest::newRow("sin predeterminada: la primera")
        << "Zeta;Alfa" << "" << QStringList{"Zeta", "Alfa"} << "Zeta";
    // An empty setting has to give an empty list, not a list with one empty name.
    QTest::newRow("vacía") << "" << "" << QStringList{} << "";
}

void TestPrint::listaYPredeterminada() {
    QFETCH(QString, impresoras);
    QFETCH(QString, predeterminada);
    QFETCH(QStringList, lista);
    QFETCH(QString, esperada);
    escribirAjustes(carpeta_->path(), impresoras, predeterminada);
    QCOMPARE(print::printers(), lista);
    QCOMPARE(print::defaultPrinter(), esperada);
    // init() has cleared the choice, so the current printer falls back to the default.
    QCOMPARE(print::currentPrinter(), esperada);
}

void TestPrint::impresoraActualPorIndice_data() {
    QTest::addColumn<int>("indice");
    QTest::addColumn<int>("resultado");
    QTest::addColumn<QString>("actual");
    QTest::newRow("0") << 0 << 0 << "Oficina";
    QTest::newRow("1") << 1 << 1 << "Etiquetas";
    QTest::newRow("-1 predeterminada") << -1 << -1 << "Almacen";
    // The valid indexes are 0 to 2. With 7 the answer is -1 and the default printer becomes
    // current, just as when -1 is asked for.
    QTest::newRow("fuera de la lista") << 7 << -1 << "Almacen";
}

void TestPrint::impresoraActualPorIndice() {
    QFETCH(int, indice);
    QFETCH(int, resultado);
    QFETCH(QString, actual);
    escribirAjustes(carpeta_->path(), "Oficina;Etiquetas;Almacen", "Almacen");
    // A choice other than the default is made first. In the rows that expect Almacen this shows
    // that the old choice is dropped and not merely kept.
    print::setCurrentPrinter("Oficina");
    QCOMPARE(print::setCurrentPrinterIndex(indice), resultado);
    QCOMPARE(print::currentPrinter(), actual);
    // With no choice made the index is -1, even though the default, Almacen, is itself at index 2
    // of the list.
    QCOMPARE(print::currentPrinterIndex(), resultado);
    print::sendJob({}, "actual", "x", print::DataType::Raw);
    // value(0) gives an empty job when nothing was captured, so the comparison fails instead of
    // reading past the list.
    QCOMPARE(print::capturedJobs(print::captureFolder()).value(0).printer, actual);
}

void TestPrint::impresoraDesconocida() {
    escribirAjustes(carpeta_->path(), "Etiquetas");
    try {
        print::sendJob("Inexistente", "x", "x", print::DataType::Raw);
        QFAIL("sin error");
    } catch (const print::PrintError& e) {
        QCOMPARE(e.message(), QString("La impresora \"Inexistente\" no existe."));
    }
    // The refusal comes before anything is written to the capture folder.
    QVERIFY(print::capturedJobs(print::captureFolder()).isEmpty());
}

void TestPrint::sinNingunaImpresora() {
    escribirAjustes(carpeta_->path(), "");
    try {
        // With no printer at all there is no name to complain about, so the message differs from
        // the one for an unknown printer.
        print::sendJob({}, "x", "x", print::DataType::Raw);
        QFAIL("sin error");
    } catch (const print::PrintError& e) {
        QCOMPARE(e.message(), QString("No hay ninguna impresora instalada."));
    }
}

void TestPrint::ficheroPdfInexistente() {
    escribirAjustes(carpeta_->path(), "Etiquetas");
    const QString fichero = carpeta_->filePath("no.pdf");
    // The printer exists, so the missing file is the only cause left for the error.
    QVERIFY_THROWS_EXCEPTION(print::PrintError, print::printPdfFile(fichero, "Etiquetas", "x"));
}

void TestPrint::cupsSinServidor() {
    // no Ruvalo.ini: CUPS, pointed at a socket nobody listens on
    qputenv("CUPS_SERVER", carpeta_->filePath("nadie.sock").toUtf8());
    // Asking for the list or the default without a server gives empty answers; sending a job,
    // further down, is what throws.
    QCOMPARE(print::printers(), QStringList{});
    QCOMPARE(print::defaultPrinter(), QString());
    QCOMPARE(print::setCurrentPrinterIndex(0), -1);
    QVERIFY_THROWS_EXCEPTION(print::PrintError,
                             print::sendJob("Etiquetas", "x", "x", print::DataType::Raw));
}

// Nothing here paints, so an application without GUI is enough.
QTEST_GUILESS_MAIN(TestPrint)
#include "tst_print.moc"
