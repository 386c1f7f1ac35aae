// A raw label job: one capture-backend job named "Etiqueta" holding the decoded bytes, or the
// bytes given, untouched.
#include "couriers/impresionraw.h"
#include "platform/files/inifile.h"
#include "platform/print/printing.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

// Printing goes to a capture backend that leaves its jobs in a folder, and the tests read them
// back from there. Every test gets a new temporary folder and settings file through init, so
// captured jobs do not carry over.
class TestImpresionRaw : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void UnTrabajoConLosBytes_data();
    void UnTrabajoConLosBytes();
    void BytesTalCual();
    void ImpresoraDesconocida();
    void SinImpresora();
    void TrabajoRechazado();

private:
    // The folder name has to match the CarpetaCaptura value written by init.
    QList<print::CapturedJob> Trabajos() const {
        return print::capturedJobs(carpeta_->filePath("capturas"));
    }
    std::unique_ptr<QTemporaryDir> carpeta_;
};

void TestImpresionRaw::init() {
    carpeta_ = std::make_unique<QTemporaryDir>();
    QVERIFY(carpeta_->isValid());
    qputenv("RUVALO_DIR", carpeta_->path().toUtf8());
    files::IniFile ini(carpeta_->filePath("Ruvalo.ini"));
    ini.writeString("Impresion", "Sistema", "Captura");
    ini.writeString("Impresion", "Impresoras", "Oficina;Zebra");
    ini.writeString("Impresion", "CarpetaCaptura", "capturas");
    // The current printer outlives a test, so it is cleared here; SinImpresora sets it to Oficina.
    print::setCurrentPrinter({});
}

void TestImpresionRaw::cleanup() {
    qunsetenv("RUVALO_DIR");
    carpeta_.reset();
}

void TestImpresionRaw::UnTrabajoConLosBytes_data() {
    QTest::addColumn<QString>("texto");
    QTest::addColumn<bool>("resultado");
    QTest::addColumn<QByteArray>("bytes");
    // Decimal 065 and hexadecimal 41 are both the letter A, with x in either case: one plain A and
    // three escapes give AAAA.
    QTest::newRow("escapes") << "A\\065\\x41\\X41" << true << QByteArray("AAAA");
    QTest::newRow("vacío: un trabajo vacío") << "" << true << QByteArray();
    // Decimal 027 becomes byte 1B. The text stops at \ab, which is no valid escape: the bytes
    // before it are still printed, the closing ^XZ is not, and the call returns false.
    QTest::newRow("escape incorrecto: lo anterior")
        << "^XA\\027^FDx\\ab^XZ" << false << QByteArray("^XA\x1b^FDx");
}

void TestImpresionRaw::UnTrabajoConLosBytes() {
    QFETCH(QString, texto);
    QFETCH(bool, resultado);
    QFETCH(QByteArray, bytes);
    QString motivo;
    QCOMPARE(ImprimirFicheroRAW("Zebra", texto, &motivo), resultado);
    // A reason is given exactly when the call fails, even if a shortened job was printed.
    QCOMPARE(motivo.isEmpty(), resultado);
    const auto trabajos = Trabajos();
    QCOMPARE(trabajos.size(), 1);
    QCOMPARE(trabajos[0].printer, QString("Zebra"));
    QCOMPARE(trabajos[0].jobName, QString("Etiqueta"));
    QCOMPARE(trabajos[0].dataType, print::mimeType(print::DataType::Raw));
    QCOMPARE(trabajos[0].data, bytes);
}

// Bytes go out as they are: a backslash is one more byte, never the start of an escape.
void TestImpresionRaw::BytesTalCual() {
    static const char Datos[] = "%PDF\\065\\x41\x00\xFF\\";
    // The explicit length keeps the zero byte inside the data, where a plain C string would end,
    // and leaves out the final terminator.
    const QByteArray Bytes(Datos, sizeof(Datos) - 1);
    QString motivo;
    QVERIFY(ImprimirBytesRAW("Zebra", Bytes, &motivo));
    QVERIFY(motivo.isEmpty());
    // The refused call must leave no job behind, which the count of one below confirms.
    QVERIFY(!ImprimirBytesRAW({}, Bytes, &motivo));
    QVERIFY(!motivo.isEmpty());
    const auto trabajos = Trabajos();
    QCOMPARE(trabajos.size(), 1);
    QCOMPARE(trabajos[0].jobName, QString("Etiqueta"));
    QCOMPARE(trabajos[0].dataType, print::mimeType(print::DataType::Raw));
    QCOMPARE(trabajos[0].data, Bytes);
}

void TestImpresionRaw::ImpresoraDesconocida() {
    QString motivo;
    QVERIFY(!ImprimirFicheroRAW("Laser", "^XA^XZ", &motivo));
    QVERIFY(motivo.contains("Laser"));
    QVERIFY(Trabajos().isEmpty());
}

void TestImpresionRaw::SinImpresora() {
    // an empty name never falls back to the current printer
    print::setCurrentPrinter("Oficina");
    QVERIFY(!ImprimirFicheroRAW({}, "^XA^XZ"));
    QVERIFY(Trabajos().isEmpty());
}

void TestImpresionRaw::TrabajoRechazado() {
    // the capture folder cannot be made: the print service refuses the job
    QFile bloqueo(carpeta_->filePath("capturas"));
    QVERIFY(bloqueo.open(QIODevice::WriteOnly));
    bloqueo.close();
    QString motivo;
    QVERIFY(!ImprimirFicheroRAW("Zebra", "^XA^XZ", &motivo));
    QVERIFY(!motivo.isEmpty());
}

QTEST_GUILESS_MAIN(TestImpresionRaw)
#include "tst_impresionraw.moc"
