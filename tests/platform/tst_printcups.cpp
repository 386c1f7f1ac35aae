// The print service's CUPS backend against a CUPS server of the test's own: the printer list and
// default, jobs byte for byte in the queues' files, refusals, and a server that stops.
#include "platform/files/inifile.h"
#include "platform/print/printing.h"
#include "support/servidorcups.h"

#include <QBuffer>
#include <QFile>
#include <QPainter>
#include <QPdfWriter>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using testsupport::ServidorCups;

namespace {

// The names of the two queues the tests expect from the server. Etiquetas delivers its data
// untouched; Oficina may filter PDFs and is the default unless a test changes it.
const QString kEtiquetas = QStringLiteral("Etiquetas");
const QString kOficina = QStringLiteral("Oficina");

// A real one-page PDF, for the server's PDF filters.
QByteArray PdfDeUnaPagina() {
    QByteArray Pdf;
    QBuffer Buffer(&Pdf);
    Buffer.open(QIODevice::WriteOnly);
    {
        // The inner block ends the painter first and then the writer. The closing part of the PDF
        // is written at that point, so returning the array from inside would give a cut document.
        QPdfWriter Escritor(&Buffer);
        Escritor.setPageSize(QPageSize(QPageSize::A6));
        QPainter Pintor(&Escritor);
        Pintor.fillRect(QRect(100, 100, 800, 400), Qt::black);
    }
    return Pdf;
}

}  // namespace

class TestPrintCups : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void listaYPredeterminada();
    void predeterminadaCambiada();
    void rawByteAByte_data();
    void rawByteAByte();
    void pdfAColaRawSinCambios();
    void pdfAOficina();
    void colaQueRechaza_data();
    void colaQueRechaza();
    void colaDetenidaGuardaElTrabajo();
    void trabajoCortadoSeCancela();
    void impresoraDesconocida();
    // last: stops the server
    void servidorParado();

private:
    // Declared outside the slots, so Qt Test does not run it as a test.
    QString mensajeDe(const std::function<void()>& Trabajo);

    // One server for the whole class; the tests share its queues, which is why init() and
    // cleanup() put them back in order.
    std::unique_ptr<ServidorCups> servidor_;
    std::unique_ptr<QTemporaryDir> app_;
};

void TestPrintCups::initTestCase() {
    servidor_ = std::make_unique<ServidorCups>();
    // A skip in initTestCase() skips the whole class, so a machine without a usable CUPS does not
    // count as a failure.
    if (!servidor_->enMarcha())
        QSKIP(qPrintable(QStringLiteral("sin servidor CUPS propio: ") + servidor_->motivo()));
    app_ = std::make_unique<QTemporaryDir>();
    QVERIFY(app_->isValid());
    qputenv("RUVALO_DIR", app_->path().toUtf8());
    // The service looks for this file through RUVALO_DIR, and "CUPS" here picks the real backend
    // in place of the capture one.
    files::IniFile(app_->filePath(QStringLiteral("Ruvalo.ini")))
        .writeString("Impresion", "Sistema", "CUPS");
}

void TestPrintCups::cleanupTestCase() {
    // After a skip app_ was never made; resetting an empty pointer does nothing, so the same steps
    // serve both cases.
    servidor_.reset();
    qunsetenv("RUVALO_DIR");
    app_.reset();
}

void TestPrintCups::init() {
    print::setCurrentPrinter({});
    // Output of an earlier test would spoil the checks that a queue has printed nothing.
    servidor_->borrarSalidas();
}

void TestPrintCups::cleanup() {
    print::setCurrentPrinter({});
    // After servidorParado() there is no server left to administer.
    if (!servidor_->enMarcha()) return;
    // Jobs are cancelled before the queues are started again: one still waiting in a stopped queue
    // would otherwise print and turn up in the next test.
    servidor_->cancelarTrabajos();
    // These undo cupsreject and cupsdisable. Both run on both queues whatever the test did, so a
    // test that fails half-way leaves nothing closed.
    for (const char* Programa : {"cupsaccept", "cupsenable"})
        servidor_->administrar(QString::fromLatin1(Programa), {kEtiquetas, kOficina});
}

// Runs the job and returns the text of its PrintError. When nothing is thrown it gives "(sin
// error)", which makes a missing error show up as a readable mismatch; other exceptions pass
// through.
QString TestPrintCups::mensajeDe(const std::function<void()>& Trabajo) {
    try {
        Trabajo();
    } catch (const print::PrintError& E) {
        return E.message();
    }
    return QStringLiteral("(sin error)");
}

void TestPrintCups::listaYPredeterminada() {
    // The extra parentheses keep the macro from splitting the braced list at its comma.
    QCOMPARE(print::printers(), (QStringList{kEtiquetas, kOficina}));
    QCOMPARE(print::defaultPrinter(), kOficina);
    QCOMPARE(print::currentPrinter(), kOficina);
    // No printer is chosen, so the index is -1 although the default, Oficina, is at index 1.
    QCOMPARE(print::currentPrinterIndex(), -1);
    QCOMPARE(print::setCurrentPrinterIndex(0), 0);
    QCOMPARE(print::currentPrinter(), kEtiquetas);
    // Index 2 is one past the end: it is refused with -1 and the choice of Etiquetas made above is
    // dropped.
    QCOMPARE(print::setCurrentPrinterIndex(2), -1);
    QCOMPARE(print::currentPrinter(), kOficina);
}

void TestPrintCups::predeterminadaCambiada() {
    QString Error;
    QVERIFY2(servidor_->administrar("lpadmin", {"-d", kEtiquetas}, &Error), qPrintable(Error));
    // Kept now and compared only once Oficina is the default again. A failed comparison leaves the
    // function at once, and cleanup() does not restore the default.
    const QString Predeterminada = print::defaultPrinter();
    // a job with no printer named goes to the default
    print::sendJob({}, "a la predeterminada", "ABC\r\n", print::DataType::Raw);
    // The server prints after sendJob() has returned, so the output is read only once the jobs are
    // finished.
    QVERIFY(servidor_->esperarTrabajos());
    QVERIFY2(servidor_->administrar("lpadmin", {"-d", kOficina}, &Error), qPrintable(Error));
    QCOMPARE(Predeterminada, kEtiquetas);
    QCOMPARE(servidor_->leerSalida(kEtiquetas), QByteArray("ABC\r\n"));
    QVERIFY(!servidor_->haySalida(kOficina));
    QCOMPARE(print::defaultPrinter(), kOficina);
}

void TestPrintCups::rawByteAByte_data() {
    QTest::addColumn<QByteArray>("datos");
    QByteArray Todos;
    for (int i = 0; i < 256; ++i) Todos.append(char(i));
    QTest::newRow("cada valor de byte, CR LF") << Todos + "\r\n" + Todos + "\r\n";
    // The length is given because the text starts with a NUL: taken as a C string it would be
    // empty.
    QTest::newRow("solo NUL y ESC") << QByteArray("\0\0\x1B@\0\x1B", 6);
    // The literal is split after \xD1 because a hex escape takes in every hex digit that follows,
    // and the "a" would become part of it.
    QTest::newRow("ZPL con Ñ en Latin-1") << QByteArray(
        "^XA^CI0^FO20,20^FDPe\xD1"
        "a^FS^XZ\r\n");
    // 3,145,745 bytes: the odd 17 keep the size from being a multiple of a usual buffer size, so
    // the last piece sent is a short one.
    QByteArray Grande(3 * 1024 * 1024 + 17, '\0');
    // The fixed seed gives the same bytes in each run, so a failure can be repeated.
    QRandomGenerator Azar(23);
    for (char& C : Grande) C = char(Azar.bounded(256));
    QTest::newRow("3 MB al azar") << Grande;
}

void TestPrintCups::rawByteAByte() {
    QFETCH(QByteArray, datos);
    print::sendJob(kEtiquetas, QStringLiteral("Etiqueta envío 1234"), datos, print::DataType::Raw);
    QVERIFY(servidor_->esperarTrabajos());
    const QByteArray Llegado = servidor_->leerSalida(kEtiquetas);
    // Sizes first: a lost or added byte is then reported as two numbers.
    QCOMPARE(Llegado.size(), datos.size());
    QVERIFY(Llegado == datos);
    // The last finished job is this one. If none has finished, value(-1) gives an empty string and
    // the comparison fails without an index out of range.
    QCOMPARE(servidor_->titulosTerminados().value(servidor_->titulosTerminados().size() - 1),
             QStringLiteral("Etiqueta envío 1234"));
    QVERIFY(!servidor_->haySalida(kOficina));
}

void TestPrintCups::pdfAColaRawSinCambios() {
    // as a label arrives from a courier: a PDF with binary bytes, printed from its file
    QByteArray Pdf = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
    for (int i = 0; i < 256; ++i) Pdf.append(char(i));
    Pdf.append("\r\n%%EOF\n");
    const QString Fichero = app_->filePath(QStringLiteral("etiqueta.pdf"));
    {
        QFile F(Fichero);
        QVERIFY(F.open(QIODevice::WriteOnly));
        F.write(Pdf);
    }
    print::printPdfFile(Fichero, kEtiquetas, QStringLiteral("etiqueta.pdf"));
    QVERIFY(servidor_->esperarTrabajos());
    QCOMPARE(servidor_->leerSalida(kEtiquetas), Pdf);
}

void TestPrintCups::pdfAOficina() {
    const QByteArray Pdf = PdfDeUnaPagina();
    QVERIFY(Pdf.startsWith("%PDF-"));
    print::sendJob(kOficina, QStringLiteral("informe"), Pdf, print::DataType::Pdf);
    QVERIFY(servidor_->esperarTrabajos());
    const QByteArray Llegado = servidor_->leerSalida(kOficina);
    // Whether the server has PDF filters depends on the machine. Without them the document must
    // arrive unchanged; with them only its outer form can be checked.
    if (!servidor_->oficinaFiltraPdf()) {
        QCOMPARE(Llegado, Pdf);
        return;
    }
    // rewritten by the server's filters, still one PDF
    QVERIFY2(Llegado.startsWith("%PDF-"), Llegado.left(40).constData());
    // Trimmed first, as a line end may follow the closing mark.
    QVERIFY(Llegado.trimmed().endsWith("%%EOF"));
}

void TestPrintCups::colaQueRechaza_data() {
    // The data type travels as an int and is cast back in the test, so the enum needs no metatype
    // of its own.
    QTest::addColumn<int>("tipo");
    QTest::newRow("raw") << int(print::DataType::Raw);
    QTest::newRow("PDF") << int(print::DataType::Pdf);
}

void TestPrintCups::colaQueRechaza() {
    QFETCH(int, tipo);
    QString Error;
    QVERIFY2(servidor_->administrar("cupsreject", {kEtiquetas}, &Error), qPrintable(Error));
    QCOMPARE(mensajeDe([&] {
                 print::sendJob(kEtiquetas, "rechazado", "%PDF-1.4\n^XA^XZ\n",
                                print::DataType(tipo));
             }),
             QStringLiteral(
                 "No se ha podido imprimir en la impresora \"Etiquetas\": la impresora no acepta "
                 "trabajos."));
    // The refusal must leave no job behind on the server, not only throw.
    QCOMPARE(servidor_->trabajosSinTerminar(), 0);
    QVERIFY(!servidor_->haySalida(kEtiquetas));
    // the other queue still prints
    print::sendJob(kOficina, "aceptado", PdfDeUnaPagina(), print::DataType::Pdf);
    QVERIFY(servidor_->esperarTrabajos());
    QVERIFY(servidor_->haySalida(kOficina));
}

// A stopped queue still takes jobs: it keeps them and prints them once started again.
void TestPrintCups::colaDetenidaGuardaElTrabajo() {
    QString Error;
    QVERIFY2(servidor_->administrar("cupsdisable", {kEtiquetas}, &Error), qPrintable(Error));
    print::sendJob(kEtiquetas, "en espera", "^XA^FDuno^FS^XZ", print::DataType::Raw);
    // The job was accepted without an error but is still unfinished, and the next check sees no
    // output while the queue is stopped.
    QCOMPARE(servidor_->trabajosSinTerminar(), 1);
    QVERIFY(!servidor_->haySalida(kEtiquetas));
    QVERIFY2(servidor_->administrar("cupsenable", {kEtiquetas}, &Error), qPrintable(Error));
    QVERIFY(servidor_->esperarTrabajos());
    QCOMPARE(servidor_->leerSalida(kEtiquetas), QByteArray("^XA^FDuno^FS^XZ"));
}

// The server refuses the job part-way: its own reason is shown, not the cancel's, and the
// half-sent job does not stay in the queue.
void TestPrintCups::trabajoCortadoSeCancela() {
    // One MiB over the server's limit for a request, so that it is cut off while being sent.
    const QByteArray Grande(ServidorCups::kMayorPeticion + 1024 * 1024, 'x');
    const QString Mensaje = mensajeDe(
        [&] { print::sendJob(kEtiquetas, "demasiado grande", Grande, print::DataType::Raw); });
    const QString Prefijo =
        QStringLiteral("No se ha podido imprimir en la impresora \"Etiquetas\": ");
    // The message has to be longer than its fixed beginning, that is, it must carry some reason.
    // The wording is the server's, so it is not compared.
    QVERIFY2(Mensaje.startsWith(Prefijo) && Mensaje.size() > Prefijo.size(), qPrintable(Mensaje));
    // CUPS describes a request that went well as "successful"; finding that word would mean the
    // cancel's status had replaced the refusal's.
    QVERIFY2(!Mensaje.contains(QStringLiteral("successful")), qPrintable(Mensaje));
    QVERIFY(servidor_->esperarTrabajos());
    QVERIFY(!servidor_->haySalida(kEtiquetas));
}

void TestPrintCups::impresoraDesconocida() {
    QCOMPARE(mensajeDe([] { print::sendJob("Inexistente", "x", "x", print::DataType::Raw); }),
             QStringLiteral("La impresora \"Inexistente\" no existe."));
    QCOMPARE(servidor_->trabajosSinTerminar(), 0);
    QVERIFY(!servidor_->haySalida(kEtiquetas));
    QVERIFY(!servidor_->haySalida(kOficina));
}

// Bounded by the client's own connect time-out: nothing in the test waits.
void TestPrintCups::servidorParado() {
    // Chosen while the server still runs, so that the first job below has a current printer to go
    // to.
    print::setCurrentPrinter(kEtiquetas);
    servidor_->parar();
    QVERIFY(!servidor_->enMarcha());
    QCOMPARE(print::printers(), QStringList());
    QCOMPARE(print::defaultPrinter(), QString());
    // The address is taken from the server object after stopping it; the message must name that
    // same address.
    const QString Esperado = QStringLiteral(
                                 "No se ha podido conectar con el servidor de "
                                 "impresión %1.")
                                 .arg(servidor_->direccion());
    // the chosen printer, a named one, and none at all
    QCOMPARE(mensajeDe([] { print::sendJob({}, "x", "x", print::DataType::Raw); }), Esperado);
    QCOMPARE(mensajeDe([] { print::sendJob(kEtiquetas, "x", "x", print::DataType::Raw); }),
             Esperado);
    // With the choice cleared the service would need the default, which it cannot get. The error
    // must still be the one about the connection, not that no printer is installed.
    print::setCurrentPrinter({});
    QCOMPARE(mensajeDe([] { print::sendJob({}, "x", "x", print::DataType::Pdf); }), Esperado);
    QCOMPARE(print::setCurrentPrinterIndex(0), -1);
    QVERIFY(!servidor_->haySalida(kEtiquetas));
}

// PdfDeUnaPagina() paints, so a GUI application is created.
QTEST_MAIN(TestPrintCups)
#include "tst_printcups.moc"
