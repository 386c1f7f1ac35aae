// SEUR tracking numbers on the file path: the check digit worked by hand, the route prefix,
// the label counter drawn in one generator step (read back through an attachment of the test's
// own, and raced by two attachments), and the TEC-430 command files against a golden file.
#include "couriers/seur/configuracionseur.h"
#include "couriers/seur/etiquetastecseur.h"
#include "couriers/seur/numerosseur.h"
#include "fixtures/hostdatabase.h"
#include "platform/db/database.h"
#include "platform/db/transaction.h"
#include "platform/files/inifile.h"
#include "platform/print/printing.h"
#include "shell/TDatos.h"
#include "shell/rutinas.h"
#include "support/entornoexpediciones.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <memory>
#include <thread>
#include <vector>

// Checks how shipment numbers are built, reserved and printed. The first tests pass plain
// arguments to the number functions. The later ones share one test database, whose generator
// GENIDCONTADORSEUR is the common state, so each test that checks a drawn number sets it first.
// For the label tests, filaLista() loads a single shipment row, GenerarEtiquetasTEC() turns it
// into IMPRESORA1.ASC in a temporary folder, and the result is read back from that file, from the
// counter or from the captured print jobs.
class TestNumerosSEUR : public QObject {
    Q_OBJECT

private slots:
    // Qt Test pairs a slot ending in _data with the test of the same name and runs that test once
    // for each row, so the two names must change together.
    void digitoControl_data();
    void digitoControl();
    void prefijoNoNumerico();
    void numeroDeRuta();
    void numerosDeBultos();
    void trackingConservado_data();
    void trackingConservado();

    void initTestCase();
    void cleanupTestCase();
    // Qt Test calls this before each test function and each data row, whatever its place among the
    // slots, while initTestCase() runs once ahead of them all.
    void init();
    void bloqueDeNumeros();
    void termicasReiniciaAlFinal();
    void dosCopiasNoCompartenNumeros();
    void ficheroTECContraPatron();
    void termicasSinNumeroDibujanUnoPorBulto();
    void observacionesLargasYFicheroAnterior();
    void trackingMalFormadoParaLaEjecucion();

private:
    int contador();
    void ponerContador(int valor);
    void filaLista(int IdExpedicion, int Bultos, double Peso);
    QList<print::CapturedJob> trabajos() const;

    std::unique_ptr<testsupport::EntornoExpediciones> entorno_;
    std::unique_ptr<QTemporaryDir> envio_;
    int expedicion3_ = 0;
};

// The sum runs over the prefix followed by the number padded to seven digits, with positions
// counted from the left. For 35 and 1234 that is 350001234: the odd positions give 3+0+0+2+4 = 9,
// the even ones 5+0+1+3 = 9, S = 36, and the digit is 9 - 6 = 3.
void TestNumerosSEUR::digitoControl_data() {
    QTest::addColumn<int>("numero");
    QTest::addColumn<QString>("prefijo");
    QTest::addColumn<QString>("digito");
    // A odd positions, B even, S = 3A + B, digit 9 - S mod 10
    QTest::newRow("35 1234: A 9, B 9, S 36") << 1234 << "35"
                                             << "3";
    // The lowest result: S ends in 9, so the digit is 0. The row for 28 and 2 covers the other
    // end, where S ends in 0 and the digit is 9. The result therefore always fits in one
    // character.
    QTest::newRow("28 500: A 7, B 8, S 29") << 500 << "28"
                                            << "0";
    QTest::newRow("28 501: A 8, B 8, S 32") << 501 << "28"
                                            << "7";
    QTest::newRow("28 2: S 20 gives 9") << 2 << "28"
                                        << "9";
    QTest::newRow("46 100: A 5, B 6, S 21") << 100 << "46"
                                            << "8";
}

void TestNumerosSEUR::digitoControl() {
    QFETCH(int, numero);
    QFETCH(QString, prefijo);
    QFETCH(QString, digito);
    QCOMPARE(DigitoControl(numero, prefijo), digito);
    QString d;
    // The overload with an output argument must agree with the one that returns the digit.
    DigitoControl(numero, prefijo, d);
    QCOMPARE(d, digito);
}

void TestNumerosSEUR::prefijoNoNumerico() {
    // A prefix holding a letter and a negative number both have to throw, since neither gives
    // digits that can be weighed.
    QVERIFY_THROWS_EXCEPTION(ErrorNumeroSEUR, DigitoControl(5, "2A"));
    QVERIFY_THROWS_EXCEPTION(ErrorNumeroSEUR, DigitoControl(-1, "28"));
}

void TestNumerosSEUR::numeroDeRuta() {
    // origin 28021 MADRID (delegation 28), destination 08019 BARCELONA (delegation 8,
    // platform 3, line 1), number 100
    const QString Prefijo = PrefijoTrackingSEUR("28", "8", "3", "1");
    QCOMPARE(Prefijo, QString("280831"));
    // Six prefix digits, seven for the number and one check digit make 14. The check digit covers
    // only the origin's two digits and the number: 280000100 gives A 3, B 8, S 17, so 9 - 7 = 2.
    // Weighing the whole prefix would give 4 instead.
    QCOMPARE(NumeroTrackingSEUR(Prefijo, 100), QString("28083100001002"));
    // the origin delegation always takes two digits, the destination's the last two of three
    QCOMPARE(PrefijoTrackingSEUR("8", "046", "2", "3"), QString("084623"));
}

void TestNumerosSEUR::numerosDeBultos() {
    // The first package keeps the shipment's number. Each later one adds its offset to the
    // seven-digit part and gets a new check digit: the second is 0000501, where S = 32 gives 7, so
    // the ending goes from 5000 to 5017 and not to 5001.
    QCOMPARE(NumeroBultoSEUR("28083100005000", 1), QString("28083100005000"));
    QCOMPARE(NumeroBultoSEUR("28083100005000", 2), QString("28083100005017"));
    QCOMPARE(NumeroBultoSEUR("28083100005000", 3), QString("28083100005024"));
    // an unresolved destination: 0, 1, 2 ... under the empty prefix
    QCOMPARE(NumeroBultoSEUR(kTrackingSEURVacio, 1), QString("00000000000009"));
    // Package 2 carries number 1, whose last digit stands in an odd position and weighs 3, so the
    // check digit is 9 - 3 = 6.
    QCOMPARE(NumeroBultoSEUR(kTrackingSEURVacio, 2), QString("00000000000016"));
}

// Keeping a stored number and accepting it are separate decisions. Short, empty or all-zero values
// are not kept. A value that is long enough but malformed is kept, and then has to be rejected
// with an error rather than quietly replaced by a new number.
void TestNumerosSEUR::trackingConservado_data() {
    QTest::addColumn<QString>("tracking");
    QTest::addColumn<bool>("conserva");
    QTest::addColumn<bool>("valido");
    QTest::newRow("14 digits") << "28083100001002" << true << true;
    QTest::newRow("all zeros") << "00000000000000" << false << false;
    QTest::newRow("13") << "2808310000100" << false << false;
    QTest::newRow("empty") << "" << false << false;
    QTest::newRow("15 digits") << "280831000010021" << true << false;
    QTest::newRow("a letter") << "2808310000100X" << true << false;
}

void TestNumerosSEUR::trackingConservado() {
    QFETCH(QString, tracking);
    QFETCH(bool, conserva);
    QFETCH(bool, valido);
    QCOMPARE(ConservaTrackingSEUR(tracking), conserva);
    if (!conserva) return;
    if (valido) {
        ComprobarTrackingSEUR(tracking, 7);
    } else {
        try {
            ComprobarTrackingSEUR(tracking, 7);
            QFAIL("accepted");
        } catch (const ErrorNumeroSEUR& E) {
            // The message must name both the shipment and the offending number, so that the user
            // can find the record to correct.
            QVERIFY2(E.Mensaje().contains("expedición 7"), qPrintable(E.Mensaje()));
            QVERIFY(E.Mensaje().contains(tracking));
        }
    }
}

void TestNumerosSEUR::initTestCase() {
    entorno_ = std::make_unique<testsupport::EntornoExpediciones>();
    envio_ = std::make_unique<QTemporaryDir>();
    // Sends the command files to the temporary folder, where the label tests look for
    // IMPRESORA1.ASC.
    entorno_->ejecutar(
        QStringLiteral("UPDATE TRANS_AGENCIASINTEGRACION SET RUTAFICHEROENVIO = '%1' "
                       "WHERE ID_TRANS_AGENCIASINTEGRACION = 1")
            .arg(envio_->path()));
    files::IniFile Ini(QDir(qEnvironmentVariable("RUVALO_DIR")).filePath("Ruvalo.ini"));
    // With the capture system, jobs land in a folder that trabajos() reads back. Etiquetas is the
    // default printer, and the golden file test expects its job there.
    Ini.writeString("Impresion", "Sistema", "Captura");
    Ini.writeString("Impresion", "Impresoras", "Oficina;Etiquetas");
    Ini.writeString("Impresion", "ImpresoraPredeterminada", "Etiquetas");
    Ini.writeString("Impresion", "CarpetaCaptura", "Capturas");
    expedicion3_ = entorno_->expedicionDeAlbaran(3);
}

void TestNumerosSEUR::cleanupTestCase() {
    entorno_.reset();
}

void TestNumerosSEUR::init() {
    if (!entorno_) return;
    // Emptying the capture folder before each test lets the tests count jobs exactly: one for a
    // good file, none after a failure.
    QDir(print::captureFolder()).removeRecursively();
    CargarConfiguracionSEUR();
}

int TestNumerosSEUR::contador() {
    // GEN_ID with a step of 0 reads the generator without moving it, so looking at the counter
    // does not use up a number.
    return entorno_->valor("SELECT GEN_ID(GENIDCONTADORSEUR, 0) FROM RDB$DATABASE").toInt();
}

// Firebird generators stand outside transaction control, so a rollback would not bring the old
// value back. Tests set their starting point explicitly instead.
void TestNumerosSEUR::ponerContador(int valor) {
    entorno_->ejecutar(QStringLiteral("SET GENERATOR GENIDCONTADORSEUR TO %1").arg(valor));
}

QList<print::CapturedJob> TestNumerosSEUR::trabajos() const {
    return print::capturedJobs(print::captureFolder());
}

void TestNumerosSEUR::bloqueDeNumeros() {
    ponerContador(100);
    // a 1- and a 3-package shipment: 100, then 101-103; the counter holds the next free one
    QCOMPARE(ReservarNumerosSEUR(1), 100);
    QCOMPARE(contador(), 101);
    QCOMPARE(ReservarNumerosSEUR(3), 101);
    QCOMPARE(contador(), 104);
    // past the range's end the block goes on
    ponerContador(999);
    // The block is 999, 1000 and 1001. Package numbers are derived by adding an offset to the
    // first one, so a block has to stay consecutive even when it runs over the end at 1000.
    QCOMPARE(ReservarNumerosSEUR(3), 999);
    QCOMPARE(contador(), 1002);
}

void TestNumerosSEUR::termicasReiniciaAlFinal() {
    ponerContador(500);
    QCOMPARE(SiguienteNumeroTermicoSEUR(), 500);
    QCOMPARE(SiguienteNumeroTermicoSEUR(), 501);
    QCOMPARE(SiguienteNumeroTermicoSEUR(), 502);
    QCOMPARE(contador(), 503);
    // the range's end (Hasta 1000, Desde 100) is used, then the counter restarts
    ponerContador(1000);
    QCOMPARE(SiguienteNumeroTermicoSEUR(), 1000);
    // Drawing 1000 leaves the counter at 100 and not at 1001, so the restart belongs to the draw
    // that uses the last number, not to the one after it.
    QCOMPARE(contador(), 100);
    QCOMPARE(SiguienteNumeroTermicoSEUR(), 100);
    QCOMPARE(contador(), 101);
}

void TestNumerosSEUR::dosCopiasNoCompartenNumeros() {
    ponerContador(100);
    const QString Ruta = entorno_->host().path();
    std::vector<std::pair<int, int>> Bloques[2];
    const auto copia = [&](int i) {
        // Each thread opens its own attachment, as two running copies of the program would, so
        // only the generator keeps their blocks apart.
        db::Database Base;
        Base.attach(Ruta, fixtures::kUser, fixtures::kPassword);
        for (int k = 0; k < 150; ++k) {
            db::Transaction T(Base);
            // Block sizes cycle through 1 to 4, shifted by one between the threads. They take 373
            // and 375 numbers, 748 in all, so the counter ends at 848, short of the range's end.
            const int Cantidad = 1 + (k + i) % 4;
            // Each thread appends only to its own element of the array, so no lock is needed. The
            // lists are read after both joins.
            Bloques[i].emplace_back(ReservarNumerosSEUR(T, Cantidad), Cantidad);
            T.commit();
        }
    };
    std::thread a(copia, 0);
    std::thread b(copia, 1);
    a.join();
    b.join();
    std::vector<int> Todos;
    for (const auto& lista : Bloques)
        for (const auto& [desde, cantidad] : lista)
            for (int n = desde; n < desde + cantidad; ++n) Todos.push_back(n);
    // adjacent_find only compares neighbours, so the numbers must be sorted for it to find every
    // duplicate.
    std::sort(Todos.begin(), Todos.end());
    QVERIFY(std::adjacent_find(Todos.begin(), Todos.end()) == Todos.end());
    // With duplicates ruled out, a count equal to the counter's advance shows that every number
    // drawn was handed to one of the threads.
    QCOMPARE(int(Todos.size()), contador() - 100);
    QCOMPARE(Todos.front(), 100);
}

// Leaves the list with exactly one selected row. IdExpedicion must be the key of the
// ALBARANESVENTA_AUX record whose TRACKLING the test has set, as that links the row to its stored
// number.
void TestNumerosSEUR::filaLista(int IdExpedicion, int Bultos, double Peso) {
    TvdRxMemoryData& L = entorno_->datos().RxExpediciones;
    if (!L.active()) L.open();
    L.emptyTable();
    entorno_->datos().CargandoRXExpediciones = true;
    L.append();
    L.fieldByName("IdAlbaranesVenta_Aux").setValue(IdExpedicion);
    L.fieldByName("Seleccionar").setValue(1);
    L.fieldByName("NombreCliente").setValue("Bazar Diagonal");
    L.fieldByName("Direccion").setValue("Avinguda Diagonal 98");
    L.fieldByName("Localidad").setValue("BARCELONA");
    L.fieldByName("CPostal").setValue("08019");
    L.fieldByName("Telefono").setValue("934-000 002");
    L.fieldByName("Provincia").setValue("BARCELONA");
    L.fieldByName("ReferenciaAlbaran").setValue("PED-1003");
    L.fieldByName("FechaEnvio").setValue(QDate(2024, 2, 6));
    L.fieldByName("Bultos").setValue(Bultos);
    L.fieldByName("Portes").setValue(1);
    L.fieldByName("Peso").setValue(Peso);
    L.post();
    entorno_->datos().CargandoRXExpediciones = false;
}

void TestNumerosSEUR::ficheroTECContraPatron() {
    entorno_->ejecutar(QStringLiteral("UPDATE ALBARANESVENTA_AUX SET TRACKLING = '28083100001002' "
                                      "WHERE IDALBARANESVENTA_AUX = %1")
                           .arg(expedicion3_));
    // A known start for the listing counter, so that the check for 8 further down proves one step
    // for the file.
    entorno_->ejecutar("SET GENERATOR GENIDCONTADORINTERNOSEUR TO 7");
    ponerContador(300);
    ObservacionesEnvioSEUR = QStringLiteral("Frágil, llamar al timbre");
    filaLista(expedicion3_, 2, 5.5);
    GenerarEtiquetasTEC(entorno_->datos().RxExpediciones,
                        RutaEtiquetaTEC{"28", "008", "3", "1", "BARCELONA"});
    QFile Patron(QFINDTESTDATA("couriers/datos/IMPRESORA1.ASC"));
    QVERIFY(Patron.open(QIODevice::ReadOnly));
    const QByteArray Esperado = Patron.readAll();
    QFile Escrito(QDir(envio_->path()).filePath("IMPRESORA1.ASC"));
    QVERIFY(Escrito.open(QIODevice::ReadOnly));
    const QByteArray Bytes = Escrito.readAll();
    // Comparing line by line makes a failure point to the first line that differs. If all the
    // common lines match, the line counts must differ, so the test still fails.
    if (Bytes != Esperado) {
        const QList<QByteArray> a = Bytes.split('\n');
        const QList<QByteArray> b = Esperado.split('\n');
        for (int i = 0; i < std::min(a.size(), b.size()); ++i) QCOMPARE(a.at(i), b.at(i));
        QCOMPARE(a.size(), b.size());
    }
    // The remark was set as "Frágil", so this byte shows both the conversion to capitals and the
    // single-byte encoding. In UTF-8 the letter would take two bytes.
    QVERIFY(Bytes.contains('\xC1'));  // "Á" in Windows-1252
    // the stored number is kept: no label number drawn; the listing counter moved on
    QCOMPARE(contador(), 300);
    QCOMPARE(
        entorno_->valor("SELECT GEN_ID(GENIDCONTADORINTERNOSEUR, 0) FROM RDB$DATABASE").toInt(), 8);
    // one raw job, named as the file, with the file's bytes
    const auto Jobs = trabajos();
    QCOMPARE(Jobs.size(), 1);
    QCOMPARE(Jobs[0].printer, QString("Etiquetas"));
    QCOMPARE(Jobs[0].jobName, QString("IMPRESORA1.ASC"));
    QCOMPARE(Jobs[0].dataType, print::mimeType(print::DataType::Raw));
    QCOMPARE(Jobs[0].data, Esperado);
}

void TestNumerosSEUR::termicasSinNumeroDibujanUnoPorBulto() {
    entorno_->ejecutar(QStringLiteral("UPDATE ALBARANESVENTA_AUX SET TRACKLING = NULL "
                                      "WHERE IDALBARANESVENTA_AUX = %1")
                           .arg(expedicion3_));
    ponerContador(500);
    ObservacionesEnvioSEUR.clear();
    // Three packages without a stored number must draw three numbers. The weight of 0.4 is there
    // to reach the one-kilogram minimum, printed right-aligned in five places.
    filaLista(expedicion3_, 3, 0.4);
    GenerarEtiquetasTEC(entorno_->datos().RxExpediciones,
                        RutaEtiquetaTEC{"28", "008", "3", "1", ""});
    QFile F(QDir(envio_->path()).filePath("IMPRESORA1.ASC"));
    QVERIFY(F.open(QIODevice::ReadOnly));
    const QList<QByteArray> Lineas = F.readAll().split('\n');
    QStringList Numeros;
    // The 28 matched here belongs to the command, not to the number: the 14 digits begin at index
    // 6, after it, with a 28 of their own.
    for (const QByteArray& l : Lineas)
        if (l.startsWith("{RC;28")) Numeros << QString::fromLatin1(l.mid(6, 14));
    QCOMPARE(Numeros,
             (QStringList{NumeroTrackingSEUR("280831", 500), NumeroTrackingSEUR("280831", 501),
                          NumeroTrackingSEUR("280831", 502)}));
    QCOMPARE(contador(), 503);
    // under a kilogram the label says 1
    QVERIFY(Lineas.contains(QByteArray("{RC019;    1|}\r")));
}

void TestNumerosSEUR::observacionesLargasYFicheroAnterior() {
    // a longer file of an earlier run stands there: it is replaced
    QFile Viejo(QDir(envio_->path()).filePath("IMPRESORA1.ASC"));
    QVERIFY(Viejo.open(QIODevice::WriteOnly));
    // 5000 bytes are more than the new file needs, so if it were written over the old one without
    // truncating, a tail of x would remain. None of the row's text contains a lowercase x, which
    // makes the last check of this test conclusive.
    Viejo.write(QByteArray(5000, 'x'));
    Viejo.close();
    entorno_->ejecutar(QStringLiteral("UPDATE ALBARANESVENTA_AUX SET TRACKLING = '28083100001002' "
                                      "WHERE IDALBARANESVENTA_AUX = %1")
                           .arg(expedicion3_));
    // One remark line holds 27 characters, so the 27 digits fill RC051 and the remaining three
    // letters move to RC052, in capitals.
    ObservacionesEnvioSEUR = QStringLiteral("123456789012345678901234567abc");  // 30
    filaLista(expedicion3_, 1, 2);
    GenerarEtiquetasTEC(entorno_->datos().RxExpediciones,
                        RutaEtiquetaTEC{"28", "008", "3", "1", ""});
    QFile F(QDir(envio_->path()).filePath("IMPRESORA1.ASC"));
    QVERIFY(F.open(QIODevice::ReadOnly));
    const QList<QByteArray> Lineas = F.readAll().split('\n');
    // Splitting at the line feed leaves an empty element after the last line, and a carriage
    // return at the end of each of the others.
    QCOMPARE(Lineas.size(), 35);  // 34 lines and the end
    QCOMPARE(Lineas.at(22), QByteArray("{RC051;123456789012345678901234567|}\r"));
    QCOMPARE(Lineas.at(23), QByteArray("{RC052;ABC|}\r"));
    QVERIFY(!Lineas.join().contains('x'));
}

void TestNumerosSEUR::trackingMalFormadoParaLaEjecucion() {
    // 14 characters and not all zeros, so the value counts as a stored number and is kept, but the
    // final letter makes it invalid.
    entorno_->ejecutar(QStringLiteral("UPDATE ALBARANESVENTA_AUX SET TRACKLING = '2808310000100X' "
                                      "WHERE IDALBARANESVENTA_AUX = %1")
                           .arg(expedicion3_));
    filaLista(expedicion3_, 1, 2);
    QVERIFY_THROWS_EXCEPTION(ErrorNumeroSEUR,
                             GenerarEtiquetasTEC(entorno_->datos().RxExpediciones,
                                                 RutaEtiquetaTEC{"28", "008", "3", "1", ""}));
    // The error has to come before anything is sent to the printer, so a bad number never leaves a
    // partial set of labels.
    QVERIFY(trabajos().isEmpty());
}

QTEST_MAIN(TestNumerosSEUR)
#include "tst_numerosseur.moc"
