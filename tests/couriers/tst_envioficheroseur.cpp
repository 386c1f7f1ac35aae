// The SEUR send file: the record builder over a table of cases, byte for byte; then whole sends
// on the sample database with the SQLite destinations file: the file and its name, the numbers
// and write-backs read through an attachment of the test's own, the same-day question, the
// rejected shipments' file.
#include "couriers/seur/TDatosSEUR.h"
#include "couriers/seur/TFormVentanaBuscarLocalidadesSeur.h"
#include "couriers/seur/configuracionseur.h"
#include "couriers/seur/envioficheroseur.h"
#include "couriers/seur/etiquetastecseur.h"
#include "couriers/seur/numerosseur.h"
#include "fixtures/hostdatabase.h"
#include "fixtures/seurdestinations.h"
#include "platform/files/inifile.h"
#include "platform/text/windows1252.h"
#include "shell/TDatos.h"
#include "shell/TDatosComunes.h"
#include "shell/rutinas.h"
#include "shipments/seleccionexpediciones.h"
#include "support/entornoexpediciones.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// Baseline shipment for the record builder. The rows of registro_data change at most two of its
// members, so the texts they expect follow from the literals below, and changing one here means
// working out again the rows that read it.
ValoresRegistroSEUR Base() {
    ValoresRegistroSEUR V;
    V.CodigoIntegracion = "1234";
    V.Producto = 2;
    V.Servicio = 1;
    V.CodigoCliente = "1234567";
    V.ComprobanteEntrega = " ";
    V.Fecha = QDate(2024, 2, 6);
    V.NifEmpresa = "B46000001";
    V.NombreEmpresa = "Distribuciones Levante SL";
    V.DireccionRemitente = "Polígono Sur 3";
    V.LocalidadRemitente = "MADRID";
    // The hyphen and the blank matter: the sender telephone case checks that they are dropped
    // before the number is zero-filled.
    V.TelefonoRemitente = "917-000 021";
    V.CPAlmacenOrigen = "28021";
    V.DelegacionDestino = "008";
    V.Plataforma = "3";
    V.LineaTransporte = "1";
    V.IdExpedicion = 3;
    V.NombreCliente = "Bazar Diagonal";
    V.Direccion = "Avinguda Diagonal 98";
    V.Localidad = "BARCELONA";
    V.CPostal = "08019";
    V.Telefono = "934000002";
    V.Email = "pedidos@bazardiagonal.example";
    V.CodigoPaisCliente = "ES";
    V.SerieAlbaran = "A";
    V.NumeroAlbaran = "3";
    V.ReferenciaAlbaran = "PED-1003";
    V.Notas = "Horario de tienda";
    V.Bultos = 1;
    V.Peso = 5;
    V.Portes = 1;
    V.Tracking = "28083100001002";
    return V;
}

// Characters from..to (counted from 1) of the record.
QString Pos(const QString& R, int Desde, int Hasta) {
    // Both ends are included, hence the + 1: positions 7 to 19 become mid(6, 13), which is
    // thirteen characters. Tests that read raw bytes call mid directly with offsets one lower than
    // these positions.
    return R.mid(Desde - 1, Hasta - Desde + 1);
}

using Cambio = std::function<void(ValoresRegistroSEUR&)>;

}  // namespace

// Qt Test keeps the cells of its data table by meta type, so the std::function column needs this
// declaration. The macro specialises a Qt template and has to stand at global scope, after the
// unnamed namespace is closed.
Q_DECLARE_METATYPE(Cambio)

class TestEnvioFicheroSEUR : public QObject {
    Q_OBJECT

private slots:
    void registro_data();
    void registro();
    void registroBytes();
    void nombres();

    // Qt Test recognises these three names wherever they are declared: initTestCase runs before
    // the first test and init before each test function and each data row. The record cases above
    // therefore run with the database environment up as well. The other slots run in the order of
    // declaration.
    void initTestCase();
    void cleanupTestCase();
    void init();
    void envioCompleto();
    void numeroGuardadoSeConserva();
    void mismoDia_data();
    void mismoDia();
    void empresa999();
    void ficheroDeErrores();
    void carpetaInexistente();
    void dosDecimalesEnListaRecienAbierta();
    void termicasYLuegoEnvioPorFichero();

private:
    void cargar(const QList<int>& Notas);
    QList<QByteArray> registros(const QString& Fichero);
    int contador();

    // Members are destroyed in reverse order, so seur_ goes before the environment it was created
    // in, the same order cleanupTestCase follows.
    std::unique_ptr<testsupport::EntornoExpediciones> entorno_;
    std::unique_ptr<TDatosSEUR> seur_;
    std::unique_ptr<QTemporaryDir> carpeta_;
    // Paths handed to the AbrirFichero hook, which records them where the program would open the
    // file. An empty list means the send reported no rejected shipments.
    QStringList abiertos_;
    // The clock given to the send. It is fixed because file names are built from it: 10:05:09 on 6
    // February 2024 yields 06022024100509, and the unpadded hour, minute and second yield 1059.
    QDateTime reloj_ = QDateTime(QDate(2024, 2, 6), QTime(10, 5, 9));
};

// Each row holds a change to Base(), a range of positions counted from 1 with both ends included,
// and the exact text expected there. The width of the range is part of the check: an expected text
// that is one blank short fails.
void TestEnvioFicheroSEUR::registro_data() {
    QTest::addColumn<Cambio>("cambio");
    QTest::addColumn<int>("desde");
    QTest::addColumn<int>("hasta");
    QTest::addColumn<QString>("esperado");
    const auto fila = [](const char* n, Cambio c, int d, int h, const QString& e) {
        QTest::newRow(n) << c << d << h << e;
    };
    const Cambio nada = [](ValoresRegistroSEUR&) {};
    fila("field 3", nada, 7, 19, "0000000001234");
    // The postal code 08019 has five characters and is filled on the left with zeros to the ten of
    // positions 472 to 481.
    fila("field 21: 7 characters zero-filled to 10", nada, 472, 481, "0000008019");
    fila("field 43", nada, 894, 907, "28083100001002");
    fila("field 65", nada, 1024, 1025, "ES");
    // Field 97 closes the record: fifteen blanks and an F at position 1500, so a shift in the
    // fields before it shows up here.
    fila("field 97", nada, 1485, 1500, QString(15, ' ') + "F");
    fila("field 94: the e-mail upper-cased", nada, 1367, 1466,
         QString("PEDIDOS@BAZARDIAGONAL.EXAMPLE").leftJustified(100));
    // Both flags follow from whether the shipment has an e-mail: SS with one, NN once the next row
    // clears it.
    fila("fields 85-86 with an e-mail", nada, 1324, 1325, "SS");
    fila(
        "fields 85-86 without", [](ValoresRegistroSEUR& v) { v.Email.clear(); }, 1324, 1325, "NN");
    fila(
        "28001 in field 15", [](ValoresRegistroSEUR& v) { v.CPAlmacenOrigen = "28001"; }, 252, 261,
        "0000028001");
    fila(
        "28001 in field 21", [](ValoresRegistroSEUR& v) { v.CPostal = "28001"; }, 472, 481,
        "0000028001");
    // 917-000 021 loses its separators to become 917000021, and three zeros bring it to the twelve
    // characters of the field.
    fila("sender telephone", nada, 262, 273, "000917000021");
    // Without decimals the weight is written in whole kilograms and halves go to the even
    // neighbour: 2.5 gives 2 and 3.5 gives 4. A weight of 0.4 would round to zero, yet it is
    // written as 1. The weight is copied into each lambda because registro calls it after this
    // loop has ended.
    for (const auto& [peso, texto] : {std::pair{2.5, "000002"}, {3.5, "000004"}, {0.4, "000001"}})
        QTest::addRow("weight %g, setting 0", peso)
            << Cambio([p = peso](ValoresRegistroSEUR& v) { v.Peso = p; }) << 604 << 609
            << QString(texto);
    // With the decimals setting at 1 the same six positions hold hundredths of a kilogram: 4.8
    // gives 480. The 4.885 row fixes how a half is treated here: 488.5 has to become 489, where
    // the half-to-even rule of the whole kilograms would give 488.
    for (const auto& [peso, texto] :
         {std::pair{4.8, "000480"}, {5.0, "000500"}, {4.88, "000488"}, {4.885, "000489"}})
        QTest::addRow("weight %g, setting 1", peso) << Cambio([p = peso](ValoresRegistroSEUR& v) {
            v.Peso = p;
            v.DecimalesPeso = 1;
        }) << 604 << 609 << QString(texto);
    // The amount goes through ImporteReembolsoSEUR before it reaches the record, so these rows
    // cover that conversion and the formatting of the field together.
    const auto reembolso = [](double a) {
        return Cambio([a](ValoresRegistroSEUR& v) { v.Reembolso = ImporteReembolsoSEUR(a); });
    };
    fila("cash on delivery 12.35", reembolso(12.35), 612, 622, "F0000001236");
    fila("cash on delivery 12.34", reembolso(12.34), 612, 622, "F0000001234");
    // With no amount the eleven characters are still filled, with a blank in place of the F and
    // ten zeros, so that the fields after it stay in position.
    fila("no cash on delivery", nada, 612, 622, " 0000000000");
    fila(
        "insured 150.5", [](ValoresRegistroSEUR& v) { v.ValorSeguro = 150.5; }, 624, 633,
        "0000001505");
    fila(
        "insured 150", [](ValoresRegistroSEUR& v) { v.ValorSeguro = 150; }, 624, 633, "0000000150");
    // The delivery note's series and number are joined, A and 3, and padded with blanks to fifty
    // characters.
    fila("field 24", nada, 501, 550, QString("A3").leftJustified(50));
    // With this NIF the field carries IdExpedicion, which is 3 in Base(). The note number is 3
    // too, so it is the missing series letter that tells the two cases apart.
    fila(
        "NIF 999: field 24 the shipment id", [](ValoresRegistroSEUR& v) { v.NifEmpresa = "999"; },
        501, 550, QString("3").leftJustified(50));
    fila(
        "NIF 999 in field 10", [](ValoresRegistroSEUR& v) { v.NifEmpresa = "999"; }, 37, 53,
        QString("999").leftJustified(17));
    // The line break is removed without putting a blank in its place, which joins the two words.
    // Left in, it would put a second line ending inside a record of fixed length.
    fila(
        "a CR LF in the address",
        [](ValoresRegistroSEUR& v) { v.Direccion = "Avinguda\r\nDiagonal 98"; }, 314, 383,
        QString("AVINGUDADIAGONAL 98").leftJustified(70));
    fila(
        "ñ upper-cased", [](ValoresRegistroSEUR& v) { v.Localidad = "La Cañada"; }, 402, 471,
        QString("LA CAÑADA").leftJustified(70));
    // An empty country becomes ES, whereas the next row shows that a given one is copied as it
    // stands: pt stays in lower case although the address fields are upper-cased.
    fila(
        "country empty", [](ValoresRegistroSEUR& v) { v.CodigoPaisCliente.clear(); }, 1024, 1025,
        "ES");
    fila(
        "country kept as written", [](ValoresRegistroSEUR& v) { v.CodigoPaisCliente = "pt"; }, 1024,
        1025, "pt");
    fila("fields 5-9", nada, 26, 36, "00800200131");
    fila("field 13 and 19", nada, 164, 181, "CL N000SN         ");
    fila(
        "saturday", [](ValoresRegistroSEUR& v) { v.EntregarSabados = 1; }, 636, 636, "S");
    // Base() has Portes at 1; setting it to 0 must put a D at position 610.
    fila(
        "portes debidos", [](ValoresRegistroSEUR& v) { v.Portes = 0; }, 610, 610, "D");
}

// The change is applied to a fresh Base(), so rows cannot affect one another. The length is
// compared first because mid on a record that is too short would return a shortened text and hide
// the real cause.
void TestEnvioFicheroSEUR::registro() {
    QFETCH(Cambio, cambio);
    QFETCH(int, desde);
    QFETCH(int, hasta);
    QFETCH(QString, esperado);
    ValoresRegistroSEUR V = Base();
    cambio(V);
    const QString R = RegistroEnvioSEUR(V);
    QCOMPARE(R.size(), 1500);
    QCOMPARE(Pos(R, desde, hasta), esperado);
}

// Checks what only the encoded form can show: the line ending, one byte per character, and the
// error for text that cannot be encoded.
void TestEnvioFicheroSEUR::registroBytes() {
    ValoresRegistroSEUR V = Base();
    V.NombreCliente = "Éxito SL";
    TRegistroClientes R;
    // Both records here are prepared before they are filled; keep that order when adding another.
    R.PrepararRegistro();
    RellenarRegistroSEUR(R, V);
    const QByteArray B = R.Bytes();
    // The 1500 characters of the record and the CR LF that ends it. The tests that read files back
    // cut them at this same length.
    QCOMPARE(B.size(), 1502);
    QVERIFY(B.endsWith("\r\n"));
    // Offset 273 is position 274, right after the sender telephone. É is the single byte C9 in
    // Windows-1252; in UTF-8 it would take two, beginning with C3, and push the later fields one
    // byte to the right.
    QCOMPARE(B.at(273), char(0xC9));
    QCOMPARE(B.count('\r'), 1);
    // a character Windows-1252 lacks: the record's own error
    V.NombreCliente = QString::fromUtf8("Łódź");
    // A second record object, so that nothing left over from the first encoding can influence this
    // one.
    TRegistroClientes M;
    M.PrepararRegistro();
    RellenarRegistroSEUR(M, V);
    try {
        M.Bytes();
        // Reached only if the encoding succeeds. QFAIL records the failure, so a record with a
        // lost or replaced character cannot pass unnoticed.
        QFAIL("encoded");
    } catch (const std::runtime_error& E) {
        QCOMPARE(QString(E.what()), QString("Error al grabar los clientes"));
    }
}

void TestEnvioFicheroSEUR::nombres() {
    const QDateTime t(QDate(2024, 2, 6), QTime(10, 5, 9));
    // The first two digits of the postal code, the integration code, then day, month, year and
    // time with leading zeros.
    QCOMPARE(NombreFicheroEnvioSEUR("28021", "1234", t, false),
             QString("28_1234_06022024100509.TXT"));
    // The name without its time part. Sends made on one day share it, which is how an earlier file
    // of the same day can be recognised whatever its hour.
    QCOMPARE(PrefijoDiaEnvioSEUR("28021", "1234", t), QString("28_1234_06022024"));
    // With the flag set the name uses neither the postal code nor the integration code, and month
    // and day have no leading zeros: 2024, 2 and 6 give 202426.
    QCOMPARE(NombreFicheroEnvioSEUR("28021", "1234", t, true), QString("SEUR202426.ASC"));
    // The two kinds of copy add different times at 10:05:09: this one adds hour, minute and second
    // as 1059, the one below adds hour and minute as 105.
    QCOMPARE(NombreCopiaEnvioSEUR("SEUR202426.ASC", t, true), QString("SEUR2024261059.ASC"));
    QCOMPARE(NombreCopiaEnvioSEUR("28_1234_06022024083000.TXT", t, false),
             QString("28_1234_06022024083000105.TXT"));
    // 1 November and 11 January share one name
    QCOMPARE(NombreFicheroEnvioSEUR("", "", QDateTime(QDate(2024, 11, 1), QTime()), true),
             NombreFicheroEnvioSEUR("", "", QDateTime(QDate(2024, 1, 11), QTime()), true));
}

// Builds what the sends share, in an order that matters: the destinations file must be in the
// temporary folder before ConectarBDSeur opens it, and the TDatosSEUR object exists before its
// destinations are loaded. The agency row is pointed at that folder, so the files sent land where
// the tests can list them.
void TestEnvioFicheroSEUR::initTestCase() {
    entorno_ = std::make_unique<testsupport::EntornoExpediciones>();
    carpeta_ = std::make_unique<QTemporaryDir>();
    fixtures::createSeurDestinationsFile(carpeta_->path(), true);
    entorno_->ejecutar(
        QStringLiteral("UPDATE TRANS_AGENCIASINTEGRACION SET RUTAFICHEROENVIO = '%1', "
                       "SEUR_IMPRESION_WS = 0 WHERE ID_TRANS_AGENCIASINTEGRACION = 1")
            .arg(carpeta_->path()));
    const QString Codigos = fixtures::createPostalCodeDatabase(entorno_->host().folder());
    entorno_->datos().BaseDatosCodigosPostales.attach(Codigos, fixtures::kUser,
                                                      fixtures::kPassword);
    entorno_->datos().IBTransaccionCodigosPostales.start();
    seur_ = std::make_unique<TDatosSEUR>();
    DatosComunes->ConectarBDSeur(carpeta_->path());
    QVERIFY(seur_->Destinos().Cargado());
    // Both hooks capture this object and live outside it, so cleanupTestCase has to clear them.
    EntornoEnvioSEURFichero().Reloj = [this] { return reloj_; };
    EntornoEnvioSEURFichero().AbrirFichero = [this](const QString& f) { abiertos_ << f; };
}

// The hooks go first because they refer to this object, then the SEUR data, and last the
// environment that holds the database.
void TestEnvioFicheroSEUR::cleanupTestCase() {
    EntornoEnvioSEURFichero() = {};
    TFormVentanaBuscarLocalidadesSeur::AlMostrar() = nullptr;
    seur_.reset();
    entorno_.reset();
}

// Puts back the data and globals that the sends change, so each test can expect absolute values.
// What it does not touch, such as package weights and the agency's folder, must be restored by the
// test that alters it.
void TestEnvioFicheroSEUR::init() {
    if (!entorno_) return;
    // The patterns are limited to send files because the folder also holds the SEUR destinations
    // file, which has to survive from test to test.
    for (const QString& f : QDir(carpeta_->path()).entryList({"*.TXT", "*.ASC"}, QDir::Files))
        QFile::remove(QDir(carpeta_->path()).filePath(f));
    entorno_->confirmarPrograma();
    // An empty TRACKLING makes the next send draw a number. The shortened town SANT CUGAT is not
    // accepted as it stands, so note 4 leads to the town picker.
    entorno_->ejecutar(
        "UPDATE ALBARANESVENTA_AUX SET TRACKLING = NULL, "
        "DESTINATARIO_POBLACION = 'SANT CUGAT' WHERE ALBARANVENTA = 4");
    entorno_->ejecutar(
        "UPDATE ALBARANESVENTA_AUX SET TRACKLING = NULL WHERE ALBARANVENTA IN (3, 7)");
    entorno_->ejecutar(
        "UPDATE EMPRESAS SET NIF = 'B46000001', CODIGOPOSTAL = '28001' WHERE IDEMPRESAS = 1");
    // With the counter at a known value the numbers themselves can be compared: from 100, the
    // first one drawn is 28083100001002.
    entorno_->ejecutar("SET GENERATOR GENIDCONTADORSEUR TO 100");
    entorno_->ejecutar(
        "UPDATE TRANS_AGENCIASINTEGRACION SET DECIMALES_PESO_SN = 0 "
        "WHERE ID_TRANS_AGENCIASINTEGRACION = 1");
    // Opened again so that the NIF and postal code just updated are the ones the send reads.
    // empresa999 does the same after its own update.
    DatosComunes->AbrirtEmpresas();
    abiertos_.clear();
    ListaErroresSEUR.clear();
    FicheroErroresSEUR = "EXPEDICIONES_ERRONEAS.TXT";
    // Stands for the clerk in the town picker: it ticks the row whose town is exactly SANT CUGAT
    // DEL VALLES. The picker is then closed by the answer queued in the test. When no row matches,
    // nothing is ticked.
    TFormVentanaBuscarLocalidadesSeur::AlMostrar() = [](TFormVentanaBuscarLocalidadesSeur& P) {
        data::DataSet& t = P.RxLocalidadesSeur;
        for (t.first(); !t.eof(); t.next())
            if (t.fieldByName("Localidad").asString() == "SANT CUGAT DEL VALLES") {
                t.edit();
                t.fieldByName("Seleccionar").setValue(1);
                t.post();
            }
    };
    entorno_->mensajesNuevos();
}

int TestEnvioFicheroSEUR::contador() {
    // A step of 0 reads the generator without advancing it, so the check does not use up a number.
    return entorno_->valor("SELECT GEN_ID(GENIDCONTADORSEUR, 0) FROM RDB$DATABASE").toInt();
}

// Loads the shipments of the given delivery notes into the list the send works from, one query per
// note. The argument holds delivery note numbers; expedicionDeAlbaran turns each into the shipment
// id that the query filters by.
void TestEnvioFicheroSEUR::cargar(const QList<int>& Notas) {
    TDatos& d = entorno_->datos();
    if (!d.RxExpediciones.active()) d.RxExpediciones.open();
    // Drops the rows of an earlier load. empresa999 calls this three times and expects one record
    // each time.
    d.RxExpediciones.emptyTable();
    TvdIBQuery& q = d.vdIBQuery1ExpedicionSEUR;
    for (int n : Notas) {
        q.close();
        q.setSelectSql(
            (SentenciaListaAlbaranes() << "WHERE (AUX.IDALBARANESVENTA_AUX = :ParAlbaran_Aux)")
                .join('\n'));
        q.setParam("ParAlbaran_Aux", entorno_->expedicionDeAlbaran(n));
        q.open();
        // The flag is raised while the rows go in and lowered straight after, so the send runs
        // with it down. ficheroDeErrores does the same around its own edit of a row.
        d.CargandoRXExpediciones = true;
        d.CargarRxExpediciones(q);
        d.CargandoRXExpediciones = false;
    }
    // The order of the list is the order of the records in the file, so sorting by shipment id is
    // what lets envioCompleto take R[0] as note 3 and R[1] as note 4.
    d.RxExpediciones.sortOnFields("IdAlbaranesVenta_Aux");
    d.RxExpediciones.first();
}

// Cuts a send file into records of 1502 bytes. A missing file and an empty one both give an empty
// list. Trailing bytes that do not fill a record come back as a shorter last element, so a damaged
// length changes the count or fails a size check.
QList<QByteArray> TestEnvioFicheroSEUR::registros(const QString& Fichero) {
    QFile F(QDir(carpeta_->path()).filePath(Fichero));
    if (!F.open(QIODevice::ReadOnly)) return {};
    const QByteArray B = F.readAll();
    QList<QByteArray> r;
    for (qsizetype i = 0; i < B.size(); i += 1502) r << B.mid(i, 1502);
    return r;
}

void TestEnvioFicheroSEUR::envioCompleto() {
    cargar({3, 4});
    // the picker for SANT CUGAT, then no barcode labels and no thermal files
    entorno_->mensajes().addAnswers({"&Aceptar", "No", "No"});
    GenerarEnvioSEUR(entorno_->datos().RxExpediciones);
    // The directory listing is compared whole, so an extra send file fails as well as a wrong
    // name.
    QCOMPARE(QDir(carpeta_->path()).entryList({"*.TXT"}, QDir::Files),
             QStringList{"28_1234_06022024100509.TXT"});
    const QList<QByteArray> R = registros("28_1234_06022024100509.TXT");
    QCOMPARE(R.size(), 2);
    for (const QByteArray& r : R) {
        QCOMPARE(r.size(), 1502);
        QVERIFY(r.endsWith("\r\n"));
        QCOMPARE(r.mid(1484, 16), QByteArray("               F"));
    }
    // Offset 893 is position 894, the shipment number. Apart from their last digit the two numbers
    // are consecutive: 2808310000100 and 2808310000101.
    QCOMPARE(R[0].mid(893, 14), QByteArray("28083100001002"));
    QCOMPARE(R[1].mid(893, 14), QByteArray("28083100001019"));
    QCOMPARE(R[1].mid(600, 3), QByteArray("003"));
    // the chosen town is the one the record carries
    QCOMPARE(R[1].mid(401, 21), QByteArray("SANT CUGAT DEL VALLES"));
    // Numbers are drawn per package, not per shipment: one for note 3 and three for note 4 take
    // the counter from 100 to 104, although each record names just the first number of its
    // shipment.
    QCOMPARE(contador(), 104);
    const int e3 = entorno_->expedicionDeAlbaran(3);
    QCOMPARE(
        entorno_->fila(QStringLiteral("SELECT TRACKLING, CODIGOPRODUCTO_SEUR, NOMBREPRODUCTO_SEUR, "
                                      "CLAVE_REEMBOLSO_SEUR, VALOR_REEMBOLSO_SEUR, "
                                      "PLATAFORMADESTINO_SEUR FROM ALBARANESVENTA_AUX "
                                      "WHERE IDALBARANESVENTA_AUX = %1")
                           .arg(e3)),
        (QVariantList{"28083100001002", "2", "Paquetería estándar", " ", 0.0, "BARCELONA"}));
    // the list rows carry what the send wrote
    data::DataSet& l = entorno_->datos().RxExpediciones;
    l.first();
    QCOMPARE(l.fieldByName("Tracking").asString(), QString("28083100001002"));
    QCOMPARE(l.fieldByName("Delegacion_Destino").asInteger(), 8);
    l.next();
    QCOMPARE(l.fieldByName("Localidad").asString(), QString("SANT CUGAT DEL VALLES"));
    // the totals
    QCOMPARE(entorno_->datos().TotalEnvios, 2);
    QCOMPARE(entorno_->datos().Totalbultos, 4);
    QVERIFY(abiertos_.isEmpty());
    // the picker ran once: the write pass did not ask again
    QVERIFY(entorno_->mensajes().remainingAnswers().isEmpty());
}

// A shipment that already has a number is sent with it. The counter staying at 100 shows that none
// was drawn and thrown away.
void TestEnvioFicheroSEUR::numeroGuardadoSeConserva() {
    entorno_->ejecutar(
        "UPDATE ALBARANESVENTA_AUX SET TRACKLING = '28083100009990' "
        "WHERE ALBARANVENTA = 3");
    cargar({3});
    entorno_->mensajes().addAnswers({"No", "No"});
    GenerarEnvioSEUR(entorno_->datos().RxExpediciones);
    const QList<QByteArray> R = registros("28_1234_06022024100509.TXT");
    QCOMPARE(R.size(), 1);
    QCOMPARE(R[0].mid(893, 14), QByteArray("28083100009990"));
    QCOMPARE(contador(), 100);
}

// The four ways out of the same-day question. registrosNuevo is compared just in the No case, the
// one that starts a new file. The counter reaches 101 when the send goes ahead, as note 3 has one
// package, and stays at 100 when it is abandoned.
void TestEnvioFicheroSEUR::mismoDia_data() {
    QTest::addColumn<QString>("respuesta");
    QTest::addColumn<QStringList>("ficheros");
    QTest::addColumn<int>("registrosNuevo");
    QTest::addColumn<int>("contadorTras");
    QTest::newRow("Sí appends") << "Sí" << QStringList{"28_1234_06022024083000.TXT"} << 0 << 101;
    // The morning's file is set aside with 105 added to its name, for 10:05, and the new send gets
    // the name of its own time.
    QTest::newRow("No renames") << "No"
                                << QStringList{"28_1234_06022024083000105.TXT",
                                               "28_1234_06022024100509.TXT"}
                                << 1 << 101;
    QTest::newRow("Cancelar") << "Cancelar" << QStringList{"28_1234_06022024083000.TXT"} << 0
                              << 100;
    // Closing the question by the title bar has to act like Cancelar: the file stays as it was and
    // no number is drawn.
    QTest::newRow("title bar") << "Cerrar" << QStringList{"28_1234_06022024083000.TXT"} << 0 << 100;
}

void TestEnvioFicheroSEUR::mismoDia() {
    QFETCH(QString, respuesta);
    QFETCH(QStringList, ficheros);
    QFETCH(int, registrosNuevo);
    QFETCH(int, contadorTras);
    // the morning's send
    QFile M(QDir(carpeta_->path()).filePath("28_1234_06022024083000.TXT"));
    QVERIFY(M.open(QIODevice::WriteOnly));
    // One full record of 1502 bytes, so that registros still cuts correctly after another record
    // is appended. The letter M makes it easy to recognise afterwards.
    M.write(QByteArray(1500, 'M') + "\r\n");
    M.close();
    cargar({3});
    entorno_->mensajes().addAnswers({respuesta});
    // The two closing questions come up just when the send goes ahead, so their answers are queued
    // for those cases alone.
    if (respuesta == "Sí" || respuesta == "No") entorno_->mensajes().addAnswers({"No", "No"});
    GenerarEnvioSEUR(entorno_->datos().RxExpediciones);
    QCOMPARE(QDir(carpeta_->path()).entryList({"*.TXT"}, QDir::Files, QDir::Name), ficheros);
    // On Cancelar or Cerrar the same-day question is the last message shown. In the other two
    // cases the closing questions follow it, so the text is not compared.
    QVERIFY(entorno_->mensajes().recorded().last().text.contains(
                "Ya existe un envío a SEUR generado hoy.") ||
            respuesta == "Sí" || respuesta == "No");
    QCOMPARE(contador(), contadorTras);
    if (respuesta == "Sí") {
        const QList<QByteArray> R = registros(ficheros[0]);
        // The new record goes after the morning's one, which keeps its place at the start of the
        // file.
        QCOMPARE(R.size(), 2);
        QCOMPARE(R[0].left(3), QByteArray("MMM"));
        QCOMPARE(R[1].mid(893, 14), QByteArray("28083100001002"));
    }
    if (respuesta == "No") {
        QCOMPARE(registros(ficheros[0]).size(), 1);
        QCOMPARE(registros(ficheros[0])[0].left(3), QByteArray("MMM"));
        QCOMPARE(registros(ficheros[1]).size(), registrosNuevo);
    }
}

void TestEnvioFicheroSEUR::empresa999() {
    // the company's own code must be in SEUR's file: 28021 is
    entorno_->ejecutar(
        "UPDATE EMPRESAS SET NIF = '999', CODIGOPOSTAL = '28021' WHERE IDEMPRESAS = 1");
    DatosComunes->AbrirtEmpresas();
    cargar({3});
    entorno_->mensajes().addAnswers({"No", "No"});
    GenerarEnvioSEUR(entorno_->datos().RxExpediciones);
    QCOMPARE(QDir(carpeta_->path()).entryList({"*.ASC"}, QDir::Files),
             QStringList{"SEUR202426.ASC"});
    QList<QByteArray> R = registros("SEUR202426.ASC");
    QCOMPARE(R.size(), 1);
    // the company's address and telephone stand for the warehouse's; field 24 the shipment id
    QCOMPARE(R[0].mid(93, 19), QByteArray("CALLE DE SERRANO 15"));
    QCOMPARE(R[0].mid(261, 12), QByteArray("000910000001"));
    QCOMPARE(R[0].mid(500, 50).trimmed(), QByteArray::number(entorno_->expedicionDeAlbaran(3)));
    // the same day again, "No": the morning's file goes aside and a new one starts
    entorno_->ejecutar("UPDATE ALBARANESVENTA_AUX SET TRACKLING = NULL WHERE ALBARANVENTA = 3");
    cargar({3});
    // The first No answers the same-day question; the other two are for the closing questions.
    entorno_->mensajes().addAnswers({"No", "No", "No"});
    GenerarEnvioSEUR(entorno_->datos().RxExpediciones);
    QCOMPARE(QDir(carpeta_->path()).entryList({"*.ASC"}, QDir::Files, QDir::Name),
             (QStringList{"SEUR202426.ASC", "SEUR2024261059.ASC"}));
    QCOMPARE(registros("SEUR202426.ASC").size(), 1);
    QCOMPARE(registros("SEUR2024261059.ASC").size(), 1);
    // once more in the same second: the copy's name is taken, so nothing is written
    const int Antes = contador();
    cargar({3});
    // One answer is enough, because the send stops with an exception before it reaches the closing
    // questions.
    entorno_->mensajes().addAnswers({"No"});
    try {
        GenerarEnvioSEUR(entorno_->datos().RxExpediciones);
        QFAIL("sent");
    } catch (const std::runtime_error& E) {
        const QString T = QString::fromUtf8(E.what());
        QVERIFY2(T.contains("SEUR202426.ASC") && T.contains("SEUR2024261059.ASC"), qPrintable(T));
    }
    QCOMPARE(registros("SEUR202426.ASC").size(), 1);
    QCOMPARE(contador(), Antes);
}

void TestEnvioFicheroSEUR::ficheroDeErrores() {
    cargar({7});
    data::DataSet& l = entorno_->datos().RxExpediciones;
    const int Id = l.fieldByName("IdAlbaranesVenta_Aux").asInteger();
    entorno_->datos().CargandoRXExpediciones = true;
    l.edit();
    // A postal code that SEUR's destinations do not have, set in the list row alone; the database
    // keeps the real one.
    l.fieldByName("CPostal").setValue("99999");
    l.post();
    entorno_->datos().CargandoRXExpediciones = false;
    // the picker lists nothing: only cancelling ends it
    entorno_->mensajes().addAnswers({"&Cancelar "});
    GenerarEnvioSEUR(l);
    QCOMPARE(abiertos_.size(), 1);
    QCOMPARE(QFileInfo(abiertos_[0]).fileName(), QString("EXPEDICIONES_ERRONEAS.TXT"));
    QCOMPARE(QFileInfo(abiertos_[0]).dir().dirName(), QString("TEMP"));
    QFile F(abiertos_[0]);
    QVERIFY(F.open(QIODevice::ReadOnly));
    // Compared byte for byte: BA is the º of Windows-1252, and the line ends in two CR and one LF.
    QCOMPARE(F.readAll(),
             QByteArray(" Exp. N\xBA : ") + QByteArray::number(Id) +
                 " Bazar Diagonal El C.Postal o Localidad no existe en la BD SEUR. \r\r\n");
    l.first();
    // The rejected row is left unticked in the list, and neither a record nor a number comes out
    // of it.
    QCOMPARE(l.fieldByName("Seleccionar").asInteger(), 0);
    QVERIFY(registros("28_1234_06022024100509.TXT").isEmpty());
    QCOMPARE(contador(), 100);
    QCOMPARE(entorno_->mensajesNuevos().last(),
             QString("Las etiquetas de las expediciones que anteriormente le hemos detallado, no "
                     "se pueden imprimir."));
}

void TestEnvioFicheroSEUR::carpetaInexistente() {
    const QString Falta = QDir(carpeta_->path()).filePath("no-existe");
    entorno_->ejecutar(
        QStringLiteral("UPDATE TRANS_AGENCIASINTEGRACION SET RUTAFICHEROENVIO = '%1' "
                       "WHERE ID_TRANS_AGENCIASINTEGRACION = 1")
            .arg(Falta));
    cargar({3});
    QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                             GenerarEnvioSEUR(entorno_->datos().RxExpediciones));
    // init does not restore the folder, so it is put back before the checks that follow; if one of
    // them failed first, later tests would send to a folder that is not there.
    entorno_->ejecutar(
        QStringLiteral("UPDATE TRANS_AGENCIASINTEGRACION SET RUTAFICHEROENVIO = '%1' "
                       "WHERE ID_TRANS_AGENCIASINTEGRACION = 1")
            .arg(carpeta_->path()));
    // nothing written back, no number drawn
    QVERIFY(entorno_->valor("SELECT TRACKLING FROM ALBARANESVENTA_AUX WHERE ALBARANVENTA = 3")
                .isNull());
    QCOMPARE(contador(), 100);
}

void TestEnvioFicheroSEUR::dosDecimalesEnListaRecienAbierta() {
    // init does not reset the weights, so both are kept here and written back as soon as the send
    // is over, before any comparison can end the test.
    const QVariant Peso3 =
        entorno_->valor("SELECT PESO FROM ALBARANESVENTA_AUX WHERE ALBARANVENTA = 3");
    const QVariant Peso4 =
        entorno_->valor("SELECT PESO FROM ALBARANESVENTA_AUX WHERE ALBARANVENTA = 4");
    entorno_->ejecutar(
        "UPDATE TRANS_AGENCIASINTEGRACION SET DECIMALES_PESO_SN = 1 "
        "WHERE ID_TRANS_AGENCIASINTEGRACION = 1");
    entorno_->ejecutar("UPDATE ALBARANESVENTA_AUX SET PESO = 12.5 WHERE ALBARANVENTA = 3");
    entorno_->ejecutar("UPDATE ALBARANESVENTA_AUX SET PESO = 4.88 WHERE ALBARANVENTA = 4");
    // no SEUR send has run yet: the run's values are still a fresh program's
    DecimalesPesoSEUR = 0;
    cargar({3, 4});
    entorno_->mensajes().addAnswers({"&Aceptar", "No", "No"});
    GenerarEnvioSEUR(entorno_->datos().RxExpediciones);
    entorno_->ejecutar(QStringLiteral("UPDATE ALBARANESVENTA_AUX SET PESO = %1 WHERE "
                                      "ALBARANVENTA = 3")
                           .arg(Peso3.toDouble()));
    entorno_->ejecutar(QStringLiteral("UPDATE ALBARANESVENTA_AUX SET PESO = %1 WHERE "
                                      "ALBARANVENTA = 4")
                           .arg(Peso4.toDouble()));
    const QList<QByteArray> R = registros("28_1234_06022024100509.TXT");
    QCOMPARE(R.size(), 2);
    // field 27, hundredths of a kilogram
    QCOMPARE(R[0].mid(603, 6), QByteArray("001250"));
    QCOMPARE(R[1].mid(603, 6), QByteArray("000488"));
}

void TestEnvioFicheroSEUR::termicasYLuegoEnvioPorFichero() {
    // mode "SEUR": the thermal labels of note 4 (three packages, the picker for its town)
    const int e4 = entorno_->expedicionDeAlbaran(4);
    QList<QByteArray> Impresas;
    // The hook collects the print job in a local list by reference, so it must be cleared before
    // this function ends; that is done right after the printing call.
    ImpresionEtiquetasTEC() = [&](const QByteArray& B, const QString&) { Impresas << B; };
    TvdIBQuery& q = entorno_->datos().vdIBQuery1ExpedicionSEUR;
    q.close();
    q.setSelectSql(
        (SentenciaListaAlbaranes() << "WHERE (AUX.IDALBARANESVENTA_AUX = :ParAlbaran_Aux)")
            .join('\n'));
    entorno_->mensajes().addAnswers({"&Aceptar"});
    ImprimirEtiquetasSEUR(e4, 7);
    ImpresionEtiquetasTEC() = nullptr;
    QCOMPARE(Impresas.size(), 1);
    QStringList Bultos;
    // The three labels arrive as one job. In the lines with this prefix, the parcel number is the
    // fourteen characters after the prefix's six.
    for (const QByteArray& l : Impresas[0].split('\n'))
        if (l.startsWith("{RC;28")) Bultos << QString::fromLatin1(l.mid(6, 14));
    QCOMPARE(Bultos.size(), 3);
    QCOMPARE(contador(), 103);
    // the shipment keeps the first parcel's number, committed
    QCOMPARE(entorno_
                 ->valor(QStringLiteral("SELECT TRACKLING FROM ALBARANESVENTA_AUX "
                                        "WHERE IDALBARANESVENTA_AUX = %1")
                             .arg(e4))
                 .toString(),
             Bultos[0]);
    // later the send by file (the town chosen is remembered): the record names the parcels'
    // numbers, none is drawn
    cargar({4});
    entorno_->mensajes().addAnswers({"No", "No"});
    GenerarEnvioSEUR(entorno_->datos().RxExpediciones);
    const QList<QByteArray> R = registros("28_1234_06022024100509.TXT");
    QCOMPARE(R.size(), 1);
    const QString Enviado = QString::fromLatin1(R[0].mid(893, 14));
    QCOMPARE(Enviado, Bultos[0]);
    QCOMPARE(R[0].mid(600, 3), QByteArray("003"));
    // The record names one number, and the others must follow from it: NumeroBultoSEUR(Enviado, 1)
    // is that number itself, and 2 and 3 give those printed on the other two labels.
    for (int k = 1; k <= 3; ++k) QCOMPARE(NumeroBultoSEUR(Enviado, k), Bultos[k - 1]);
    QCOMPARE(contador(), 103);
}

// The class is declared in a .cpp file, so the meta-object code behind its slots has to be
// included below it.
QTEST_MAIN(TestEnvioFicheroSEUR)
#include "tst_envioficheroseur.moc"
