// What the courier windows share, on the real database: the settings-row opener, the label
// printer files through the capture print backend, the working folders and the committed
// write-back.
#include "couriers/comunmensajeria.h"
#include "fixtures/hostdatabase.h"
#include "platform/db/database.h"
#include "platform/db/transaction.h"
#include "platform/files/inifile.h"
#include "platform/print/printing.h"
#include "platform/ui/messageservice.h"
#include "platform/ui/scriptedmessageservice.h"
#include "shell/TDatos.h"
#include "shell/TDatosComunes.h"
#include "shell/TFormPrincipalTransportes.h"
#include "support/esquema.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using testsupport::EjecutarSql;
using testsupport::Valor;

// QTest columns and QFETCH carry values in a QVariant, which needs these types declared, at global
// scope and before their first use.
Q_DECLARE_METATYPE(Mensajeria)
Q_DECLARE_METATYPE(ResultadoExpedicion)

namespace {

// A file that cannot be opened and an empty one both give an empty array. The file is not opened
// as text, so CR LF arrives as it is stored.
QByteArray leer(const QString& ruta) {
    QFile f(ruta);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Replaces what the file held. The QVERIFY leaves only this helper: the test that called it is
// marked as failed but goes on.
void escribir(const QString& ruta, const QByteArray& bytes) {
    QFile f(ruta);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// The MRW write-back, as its window sends it.
const char* const kUpdateMRW =
    "UPDATE ALBARANESVENTA_AUX AV_A\n"
    "SET AV_A.INTEGRACION_NALBARAN = :INTEGRACION_NALBARAN, AV_A.TRACKLING = :TRACKING, "
    "AV_A.STATUSENVIO = 1, FECHAENVIO = 'NOW',\n"
    "AV_A.ENVIOWSMODIFICADO_SN = :ENVIOWSMODIFICADO_SN\n"
    "WHERE AV_A.IDALBARANESVENTA_AUX = :IDALBARANESVENTA_AUX";

}  // namespace

// The database, the modules and the folder are shared by all the tests, which Qt Test runs in the
// order declared here. That order counts: carpetaAusenteNombraElFichero() expects no MRW folder
// yet, and ficheroYRegistro(), further down, creates one and leaves it there.
class TestComunMensajeria : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void abrirFilaExistente_data();
    void abrirFilaExistente();
    void abrirSinFilaAnade();
    void filaSinAgenciaEncontrada();

    void seccionesPorNif_data();
    void seccionesPorNif();
    void indiceSinFichero();
    void indiceHaceActualLaImpresora();
    void indiceCaducadoEsLaPredeterminada();
    void guardarIndiceConservaElResto();
    void tipsaGuardaElNombre();
    void listaDeImpresoras();

    void carpetasYCopias();
    void carpetaAusenteNombraElFichero();
    void ficheroYRegistro_data();
    void ficheroYRegistro();
    void nombreEtiqueta_data();
    void nombreEtiqueta();

    void escrituraConfirmadaYDisparador();
    void columnasDeCadaMensajeria_data();
    void columnasDeCadaMensajeria();
    void devolucionLeeSuPropiaExpedicion();

private:
    void ejecutar(const QString& sql);
    QVariant valor(const QString& sql);
    int expedicionDeAlbaran(int IdAlbaran);

    std::unique_ptr<fixtures::HostDatabase> host_;
    QTemporaryDir carpeta_;
    std::unique_ptr<ui::ScriptedMessageService> mensajes_;
    std::unique_ptr<TDatos> datos_;
    std::unique_ptr<TDatosComunes> comunes_;
    std::unique_ptr<TFormPrincipalTransportes> principal_;
};

// Commits at once, so that the modules, which read in other transactions, can see the change.
void TestComunMensajeria::ejecutar(const QString& sql) {
    db::Transaction t(host_->database());
    EjecutarSql(t, sql);
    t.commit();
}

// Reads in a new transaction, which cannot see what another one has not committed. A value found
// here is therefore really stored, and the tests use it as their proof of that.
QVariant TestComunMensajeria::valor(const QString& sql) {
    db::Transaction t(host_->database());
    const QVariant v = Valor(t, sql);
    t.commit();
    return v;
}

// Gives 0 when the note does not exist or has no shipment, so callers check for a positive number
// before they use it.
int TestComunMensajeria::expedicionDeAlbaran(int IdAlbaran) {
    return valor(QString("SELECT ALBARANVENTA_AUX FROM ALBARANESVENTA WHERE IDALBARANESVENTA = %1")
                     .arg(IdAlbaran))
        .toInt();
}

void TestComunMensajeria::initTestCase() {
    QVERIFY(carpeta_.isValid());
    // The settings file, the printer files and the courier folders are all expected under this
    // folder. It is set before the modules are built, so nothing is looked for in a real
    // installation.
    qputenv("RUVALO_DIR", carpeta_.path().toUtf8());
    // The order of this list gives the indexes used below: Oficina 0, Etiquetas 1, Almacen 2. The
    // default printer is Oficina, and the capture system keeps the jobs where a test can read them
    // back.
    files::IniFile ajustes(carpeta_.filePath("Ruvalo.ini"));
    ajustes.writeString("Impresion", "Sistema", "Captura");
    ajustes.writeString("Impresion", "Impresoras", "Oficina;Etiquetas;Almacen");
    ajustes.writeString("Impresion", "ImpresoraPredeterminada", "Oficina");
    mensajes_ = std::make_unique<ui::ScriptedMessageService>();
    ui::setMessages(mensajes_.get());

    host_ = std::make_unique<fixtures::HostDatabase>(testsupport::OpcionesConEsquema(true));
    // This number ends the section names of the printer files. It is committed before the modules
    // are built, so the company they open already has it.
    ejecutar("UPDATE EMPRESAS SET NIF = 'B12345678' WHERE IDEMPRESAS = 1");
    datos_ = std::make_unique<TDatos>();
    comunes_ = std::make_unique<TDatosComunes>();
    principal_ = std::make_unique<TFormPrincipalTransportes>(
        QStringList{"1", "1", host_->path(), "1", fixtures::kUser, fixtures::kPassword, "0", "",
                    "0", "0", "0", "ALM"});
    // The company table is open once the main form exists. The tests that ask for the company's
    // number or its settings row come after this.
    QVERIFY(comunes_->tEmpresas.active());
}

void TestComunMensajeria::cleanupTestCase() {
    // Takes the modules down in the reverse of the order they were built in, and the database
    // after them.
    principal_.reset();
    comunes_.reset();
    datos_.reset();
    host_.reset();
    // mensajes_ is destroyed only with the test object, so the global pointer to it is cleared
    // first.
    ui::setMessages(nullptr);
}

// Qt Test calls this before each test and before each data row, so none of them starts with a
// printer or a printer file left by another.
void TestComunMensajeria::init() {
    print::setCurrentPrinter({});
    // Removing a file that is not there only returns false, which does not matter here.
    for (Mensajeria m : {Mensajeria::SEUR, Mensajeria::CorreosExpress, Mensajeria::TIPSA,
                         Mensajeria::MRW})
        QFile::remove(FicheroImpresoraEtiquetas(m));
    // A comparison that fails leaves its test at once, before the cancel at its end, and the
    // shared dataset would stay in edit or insert for the next one.
    if (datos_ && datos_->tAgenciasIntegracion.active()) datos_->tAgenciasIntegracion.cancel();
}

void TestComunMensajeria::abrirFilaExistente_data() {
    QTest::addColumn<Mensajeria>("mensajeria");
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("claveDatos");
    QTest::newRow("SEUR") << Mensajeria::SEUR << 1 << "01";
    QTest::newRow("MRW") << Mensajeria::MRW << 4 << "04";
    // TIPSA is the row where the opener leaves the module's key alone, so the value set beforehand
    // is the one expected after it.
    QTest::newRow("TIPSA no toca la clave") << Mensajeria::TIPSA << 3 << "previa";
}

void TestComunMensajeria::abrirFilaExistente() {
    QFETCH(Mensajeria, mensajeria);
    QFETCH(int, id);
    QFETCH(QString, claveDatos);
    // A value that is no courier's key, to tell a key that was written from one that was left as
    // it was.
    datos_->ClaveIntegracionAgencias = "previa";
    AbrirAgenciaIntegracion(mensajeria);
    TvdIBDataSet& t = datos_->tAgenciasIntegracion;
    // The opener does not stop at browsing: the row it finds is already in edit, ready for a
    // window to change.
    QCOMPARE(t.state(), data::State::Edit);
    QCOMPARE(t.recordCount(), 1);
    QCOMPARE(t.fieldByName("ID_TRANS_AGENCIASINTEGRACION").asInteger(), id);
    QCOMPARE(t.fieldByName("CLAVEINTEGRACION").asString(), ClaveIntegracion(mensajeria));
    // The name comes from the linked transport agency, as filaSinAgenciaEncontrada() shows by
    // taking the link away.
    QVERIFY(!t.fieldByName("NOMBRE").asString().isEmpty());
    QCOMPARE(datos_->ClaveIntegracionAgencias, claveDatos);
    t.cancel();
}

void TestComunMensajeria::abrirSinFilaAnade() {
    // With the row gone, the opener has to start a new one. The post further down stores it, so
    // the later tests have a Correos Express row again.
    ejecutar("DELETE FROM TRANS_AGENCIASINTEGRACION WHERE ID_EMPRESA = 1 AND CLAVEINTEGRACION = '02'");
    AbrirAgenciaIntegracion(Mensajeria::CorreosExpress);
    TvdIBDataSet& t = datos_->tAgenciasIntegracion;
    QCOMPARE(t.state(), data::State::Insert);
    QCOMPARE(t.fieldByName("CLAVEINTEGRACION").asString(), QString("02"));
    QCOMPARE(t.fieldByName("ID_EMPRESA").asInteger(), 1);
    // The new row comes with its starting values filled in. SEUR_IMPRESION_WS starts at 1 for this
    // courier too, not just for SEUR.
    QCOMPARE(t.fieldByName("DECIMALES_PESO_SN").asInteger(), 0);
    QCOMPARE(t.fieldByName("OPCION_REFERENCIA").asInteger(), 0);
    QCOMPARE(t.fieldByName("OPCION_FECHAENVIO").asInteger(), 0);
    QCOMPARE(t.fieldByName("SEUR_IMPRESION_WS").asInteger(), 1);
    QCOMPARE(datos_->ClaveIntegracionAgencias, QString("02"));
    // nothing stored until a post
    const QString cuenta = "SELECT COUNT(*) FROM TRANS_AGENCIASINTEGRACION "
                           "WHERE ID_EMPRESA = 1 AND CLAVEINTEGRACION = '02'";
    // The count is taken in another transaction while the row is still only in the dataset, so it
    // must be 0.
    QCOMPARE(valor(cuenta).toInt(), 0);
    t.post();
    // The count sees the row from outside, so the post has also been committed and not just sent.
    QCOMPARE(valor(cuenta).toInt(), 1);
    // the next opening finds it
    AbrirAgenciaIntegracion(Mensajeria::CorreosExpress);
    QCOMPARE(t.state(), data::State::Edit);
    t.cancel();
    // Cancelling the edit drops the changes and not the row: there is still exactly one.
    QCOMPARE(valor(cuenta).toInt(), 1);
}

// A settings row with no transport agency must still be found. If the opener needed the agency to
// find it, it would start a second row for the same company and courier.
void TestComunMensajeria::filaSinAgenciaEncontrada() {
    ejecutar("UPDATE TRANS_AGENCIASINTEGRACION SET ID_AGENCIATRANSPORTE = NULL "
             "WHERE ID_TRANS_AGENCIASINTEGRACION = 4");
    AbrirAgenciaIntegracion(Mensajeria::MRW);
    TvdIBDataSet& t = datos_->tAgenciasIntegracion;
    QCOMPARE(t.state(), data::State::Edit);
    QCOMPARE(t.fieldByName("ID_TRANS_AGENCIASINTEGRACION").asInteger(), 4);
    // Without an agency the row is there and only its name is NULL.
    QVERIFY(t.fieldByName("NOMBRE").isNull());
    // The row must also be writable in this state: the client code is posted, read back below, and
    // the row opened once more.
    t.fieldByName("CODIGOCLIENTE").setValue("02801");
    t.post();
    AbrirAgenciaIntegracion(Mensajeria::MRW);
    QCOMPARE(t.state(), data::State::Edit);
    t.cancel();
    // Still one row after two openings and a post, so neither opening inserted another.
    QCOMPARE(valor("SELECT COUNT(*) FROM TRANS_AGENCIASINTEGRACION "
                   "WHERE ID_EMPRESA = 1 AND CLAVEINTEGRACION = '04'")
                 .toInt(),
             1);
    QCOMPARE(valor("SELECT CODIGOCLIENTE FROM TRANS_AGENCIASINTEGRACION "
                   "WHERE ID_TRANS_AGENCIASINTEGRACION = 4")
                 .toString(),
             QString("02801"));
    // Puts the agency back, because the database is shared with the tests that follow.
    ejecutar("UPDATE TRANS_AGENCIASINTEGRACION SET ID_AGENCIATRANSPORTE = 4 "
             "WHERE ID_TRANS_AGENCIASINTEGRACION = 4");
}

// The names follow no single pattern: SEUR has no underscore before the number, and Correos
// Express ends in a double S in the file name but a single one in the section. They must match
// letter for letter, or a printer already chosen would not be found.
void TestComunMensajeria::seccionesPorNif_data() {
    QTest::addColumn<Mensajeria>("mensajeria");
    QTest::addColumn<QString>("fichero");
    QTest::addColumn<QString>("seccion");
    QTest::newRow("MRW") << Mensajeria::MRW << "Config_Envios_MRW.ini" << "MRW_B12345678";
    QTest::newRow("SEUR") << Mensajeria::SEUR << "Config_Envios_SEUR.ini" << "SEURB12345678";
    QTest::newRow("Correos Express")
        << Mensajeria::CorreosExpress << "Config_Envios_CORREOEXPRESS.ini"
        << "CORREOEXPRES_B12345678";
    QTest::newRow("TIPSA") << Mensajeria::TIPSA << "Config_Envios_TIPSA.ini" << "TIPSA_B12345678";
}

void TestComunMensajeria::seccionesPorNif() {
    QFETCH(Mensajeria, mensajeria);
    QFETCH(QString, fichero);
    QFETCH(QString, seccion);
    QCOMPARE(NifEmpresa(), QString("B12345678"));
    QCOMPARE(FicheroImpresoraEtiquetas(mensajeria), carpeta_.filePath(fichero));
    QCOMPARE(SeccionImpresoraEtiquetas(mensajeria, NifEmpresa()), seccion);
}

void TestComunMensajeria::indiceSinFichero() {
    // Starts from a printer that is not the default, so that a call which changed nothing could
    // not pass.
    print::setCurrentPrinter("Almacen");
    QCOMPARE(LeerIndiceImpresoraEtiquetas(Mensajeria::MRW), -1);
    QCOMPARE(AplicarImpresoraEtiquetas(Mensajeria::MRW), -1);
    QCOMPARE(print::currentPrinter(), QString("Oficina"));
    // Neither reading nor applying creates the file.
    QVERIFY(!QFile::exists(FicheroImpresoraEtiquetas(Mensajeria::MRW)));
}

void TestComunMensajeria::indiceHaceActualLaImpresora() {
    const QByteArray bytes = "[MRW_B12345678]\r\nIMPRESORAETIQUETAS=1\r\n";
    escribir(FicheroImpresoraEtiquetas(Mensajeria::MRW), bytes);
    // Index 1 is the second printer of the list, Etiquetas. The current printer was cleared by
    // init(), so the name compared next can only come from this call.
    QCOMPARE(AplicarImpresoraEtiquetas(Mensajeria::MRW), 1);
    QCOMPARE(print::currentPrinter(), QString("Etiquetas"));
    // a job of the call goes there
    print::sendJob({}, "Etiqueta", "%PDF", print::DataType::Pdf);
    QCOMPARE(print::capturedJobs(print::captureFolder()).last().printer, QString("Etiquetas"));
    QCOMPARE(leer(FicheroImpresoraEtiquetas(Mensajeria::MRW)), bytes);  // reading wrote nothing
}

void TestComunMensajeria::indiceCaducadoEsLaPredeterminada() {
    // The list has three printers, so valid indexes run from 0 to 2 and 7 points at one that is no
    // longer there.
    escribir(FicheroImpresoraEtiquetas(Mensajeria::SEUR), "[SEURB12345678]\r\nIMPRESORAETIQUETAS=7\r\n");
    print::setCurrentPrinter("Almacen");
    // The answer is -1 and not the 7 in the file: a caller sees that the default is in use.
    QCOMPARE(AplicarImpresoraEtiquetas(Mensajeria::SEUR), -1);
    QCOMPARE(print::currentPrinter(), QString("Oficina"));
    // Oficina is at position 0 of the list, yet the index is -1, which stands for the default
    // printer and not for a place in the list.
    QCOMPARE(print::currentPrinterIndex(), -1);
}

void TestComunMensajeria::guardarIndiceConservaElResto() {
    const QString fichero = FicheroImpresoraEtiquetas(Mensajeria::CorreosExpress);
    // Two companies share the file, with a comment and a blank line around them. Saving may change
    // only the value of the company in use, from -1 to 2.
    escribir(fichero, "; impresoras\r\n[CORREOEXPRES_A48000002]\r\nIMPRESORAETIQUETAS=0\r\n\r\n"
                      "[CORREOEXPRES_B12345678]\r\nIMPRESORAETIQUETAS=-1\r\n");
    GuardarIndiceImpresoraEtiquetas(Mensajeria::CorreosExpress, 2);
    // Compared byte by byte, so a lost comment, a reordered section or a changed line ending would
    // show.
    QCOMPARE(leer(fichero),
             QByteArray("; impresoras\r\n[CORREOEXPRES_A48000002]\r\nIMPRESORAETIQUETAS=0\r\n\r\n"
                        "[CORREOEXPRES_B12345678]\r\nIMPRESORAETIQUETAS=2\r\n"));
    QCOMPARE(LeerIndiceImpresoraEtiquetas(Mensajeria::CorreosExpress), 2);
    // a file that did not exist gets its section, CR LF
    GuardarIndiceImpresoraEtiquetas(Mensajeria::MRW, 0);
    QCOMPARE(leer(FicheroImpresoraEtiquetas(Mensajeria::MRW)),
             QByteArray("[MRW_B12345678]\r\nIMPRESORAETIQUETAS=0\r\n"));
}

// TIPSA keeps the printer's name under the key where the others keep an index, so it has its own
// pair of functions. A missing file reads as an empty name.
void TestComunMensajeria::tipsaGuardaElNombre() {
    QCOMPARE(LeerNombreImpresoraTIPSA(), QString());
    GuardarNombreImpresoraTIPSA("Etiquetas");
    QCOMPARE(leer(FicheroImpresoraEtiquetas(Mensajeria::TIPSA)),
             QByteArray("[TIPSA_B12345678]\r\nIMPRESORAETIQUETAS=Etiquetas\r\n"));
    QCOMPARE(LeerNombreImpresoraTIPSA(), QString("Etiquetas"));
}

void TestComunMensajeria::listaDeImpresoras() {
    QComboBox lista;
    lista.addItem("vieja");
    LlenarListaImpresoras(lista, 2);
    // Three and not four: the entry that was there before has been cleared.
    QCOMPARE(lista.count(), 3);
    QCOMPARE(lista.itemText(0), QString("Oficina"));
    QCOMPARE(lista.currentText(), QString("Almacen"));
    // the default printer is the one shown for -1 and for an index outside the list
    LlenarListaImpresoras(lista, -1);
    QCOMPARE(lista.currentText(), QString("Oficina"));
    // The list ends at index 2, so 3 is the first value outside it.
    LlenarListaImpresoras(lista, 3);
    QCOMPARE(lista.currentText(), QString("Oficina"));
    // a default printer the list lacks: none shown
    files::IniFile(carpeta_.filePath("Ruvalo.ini"))
        .writeString("Impresion", "ImpresoraPredeterminada", "Otra");
    LlenarListaImpresoras(lista, -1);
    // The first printer is not chosen in its place; the list stays without a selection.
    QCOMPARE(lista.currentIndex(), -1);
    // The settings file serves the whole run, so the default goes back to Oficina.
    files::IniFile(carpeta_.filePath("Ruvalo.ini"))
        .writeString("Impresion", "ImpresoraPredeterminada", "Oficina");
}

void TestComunMensajeria::nombreEtiqueta_data() {
    QTest::addColumn<QString>("numero");
    QTest::addColumn<QString>("resto");
    QTest::addColumn<QString>("fichero");
    QTest::newRow("MRW") << "027001234567" << ".pdf" << "Etiqueta027001234567.pdf";
    // A hyphen is kept as it is.
    QTest::newRow("guion") << "AB-12" << ".pdf" << "EtiquetaAB-12.pdf";
    // Each character that is not kept becomes one underscore: the six of "../../" give six, then
    // the backslash, the space, the dot and the accented letter give one each. Without separators
    // the name cannot leave the courier's folder.
    QTest::newRow("ruta") << "../../x\\y z.ñ" << ".pdf" << "Etiqueta______x_y_z__.pdf";
    // The rest is added as it comes, right after the number: 3230001234567 and "1.bin" run
    // together, and its dot stays.
    QTest::newRow("Correos Express") << "3230001234567" << "1.bin" << "Etiqueta32300012345671.bin";
    // An empty number is accepted and leaves just the prefix and the rest.
    QTest::newRow("vacío") << "" << "0.txt" << "Etiqueta0.txt";
}

void TestComunMensajeria::nombreEtiqueta() {
    QFETCH(QString, numero);
    QFETCH(QString, resto);
    QFETCH(QString, fichero);
    QCOMPARE(NombreFicheroEtiqueta(numero, resto), fichero);
}

void TestComunMensajeria::carpetasYCopias() {
    QCOMPARE(CarpetaMensajeria(Mensajeria::SEUR), carpeta_.filePath("SEUR_XML"));
    QCOMPARE(CarpetaMensajeria(Mensajeria::CorreosExpress), carpeta_.filePath("CORREOS_EXPRESS"));
    QCOMPARE(CarpetaMensajeria(Mensajeria::MRW), carpeta_.filePath("MRW"));
    QCOMPARE(CarpetaMensajeria(Mensajeria::TIPSA), carpeta_.filePath("TIPSA_XML"));
    // The operation and the word for sent or received are joined with nothing between them.
    QCOMPARE(NombreCopiaEnviada("MRW", "LOGIN"), QString("XML_MRW_LOGINENVIADO.XML"));
    QCOMPARE(NombreCopiaRecibida("TIPSA", "BORRAENVIO"), QString("XML_TIPSA_BORRAENVIORECIBIDO.XML"));

    // The folder is not made by asking for its path. CrearCarpetaTIPSA() has to run before the
    // first write.
    QVERIFY(!QDir(CarpetaMensajeria(Mensajeria::TIPSA)).exists());
    CrearCarpetaTIPSA();
    QVERIFY(QDir(CarpetaMensajeria(Mensajeria::TIPSA)).exists());
    // the answer's bytes as they came, and a second call replaces them
    const QByteArray respuesta("<?xml version=\"1.0\"?>\r\n<a>\x80\xf1\0</a>\n", 33);
    // The first text is twice as long as the second, so a write that did not cut the file short
    // would leave its old end behind.
    const QString ruta = EscribirFicheroMensajeria(
        Mensajeria::TIPSA, NombreCopiaRecibida("TIPSA", "ENVIO"), respuesta + respuesta);
    EscribirFicheroMensajeria(Mensajeria::TIPSA, NombreCopiaRecibida("TIPSA", "ENVIO"), respuesta);
    QCOMPARE(ruta, carpeta_.filePath("TIPSA_XML/XML_TIPSA_ENVIORECIBIDO.XML"));
    // The answer holds a NUL and bytes that are not valid UTF-8, so passing it through a string on
    // the way would change it.
    QCOMPARE(leer(ruta), respuesta);
}

// The writer does not create a missing folder: it throws, and the message carries the full path so
// the user can tell which file failed.
void TestComunMensajeria::carpetaAusenteNombraElFichero() {
    QVERIFY(!QDir(CarpetaMensajeria(Mensajeria::MRW)).exists());
    try {
        EscribirFicheroMensajeria(Mensajeria::MRW, NombreCopiaEnviada("MRW", "LOGIN"), "<x/>");
        QFAIL("sin error");
    } catch (const EFicheroMensajeria& e) {
        QCOMPARE(e.Mensaje(), "No se ha podido escribir el fichero " +
                                  carpeta_.filePath("MRW/XML_MRW_LOGINENVIADO.XML"));
    }
    QVERIFY(!QDir(CarpetaMensajeria(Mensajeria::MRW)).exists());  // nothing created
}

using EscrituraCarpeta = QString (*)(Mensajeria, const QString&, const QByteArray&);
// Both writers have the same signature, so a data column can hold either as a function pointer.
// The alias also keeps the commas of that signature out of the macro.
Q_DECLARE_METATYPE(EscrituraCarpeta)

// A label and a log land the same way: whole, replacing, nothing left beside; only the label is
// synced, which no reader can see.
void TestComunMensajeria::ficheroYRegistro_data() {
    QTest::addColumn<EscrituraCarpeta>("escribirEn");
    QTest::newRow("fichero") << EscrituraCarpeta(&EscribirFicheroMensajeria);
    QTest::newRow("registro") << EscrituraCarpeta(&EscribirRegistroMensajeria);
}

void TestComunMensajeria::ficheroYRegistro() {
    QFETCH(EscrituraCarpeta, escribirEn);
    const QString nombre = QStringLiteral("LOG_ENVIO_2026-03-09 10-00-00.TXT");
    // The first row leaves the folder behind and the second needs it gone. Removing a folder that
    // does not exist counts as success, so this holds for both.
    QVERIFY(QDir(CarpetaMensajeria(Mensajeria::MRW)).removeRecursively());
    try {
        escribirEn(Mensajeria::MRW, nombre, "x");
        QFAIL("sin error");
    } catch (const EFicheroMensajeria& e) {
        QCOMPARE(e.Mensaje(),
                 "No se ha podido escribir el fichero " + carpeta_.filePath("MRW/" + nombre));
    }
    QVERIFY(!QDir(CarpetaMensajeria(Mensajeria::MRW)).exists());  // nothing created

    // Creating the folder is the caller's part, for a label as for a log.
    QVERIFY(QDir().mkpath(CarpetaMensajeria(Mensajeria::MRW)));
    // The length is given because the text has a NUL inside: measured as a C string it would stop
    // at 26 bytes and lose the "fin" after it.
    const QByteArray texto("Expedicion=5\r\nPeso=1,5 \x80\r\n\0fin", 30);
    // Written at double length first, so the shorter text that follows has to replace it all.
    const QString ruta = escribirEn(Mensajeria::MRW, nombre, texto + texto);
    QCOMPARE(ruta, carpeta_.filePath("MRW/" + nombre));
    const QFile::Permissions propios = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup;
    // Qt also reports the current user's own rights in separate flags, so the comparison is
    // limited to owner, group and others.
    const QFile::Permissions bits = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                    QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                    QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
    // Read and write for the owner and read for the group is not what a new file usually gets, so
    // a writer that put a fresh file in the old one's place would show here.
    QVERIFY(QFile::setPermissions(ruta, propios));
    QCOMPARE(escribirEn(Mensajeria::MRW, nombre, texto), ruta);
    QCOMPARE(leer(ruta), texto);
    QCOMPARE(QFile::permissions(ruta) & bits, propios);  // a replaced file keeps its own
    // Hidden files are listed too, so a temporary file with a leading dot would not go unseen.
    QCOMPARE(QDir(CarpetaMensajeria(Mensajeria::MRW)).entryList(QDir::Files | QDir::Hidden),
             QStringList{nombre});
}

void TestComunMensajeria::escrituraConfirmadaYDisparador() {
    const int expedicion = expedicionDeAlbaran(5);
    QVERIFY(expedicion > 0);
    // Sets the note's packages to 0, so that the value the trigger puts back can be told from one
    // that was already there.
    ejecutar("UPDATE ALBARANESVENTA SET NUMERO_BULTOS = 0 WHERE IDALBARANESVENTA = 5");
    // Each pair fills the parameter of that name in the statement. The send date is not among
    // them: the statement leaves it to the server with 'NOW'.
    EscribirResultadoExpedicion(kUpdateMRW, {{"INTEGRACION_NALBARAN", "ALB-77"},
                                             {"TRACKING", "028001234567"},
                                             {"ENVIOWSMODIFICADO_SN", 0},
                                             {"IDALBARANESVENTA_AUX", expedicion}});
    // a second attachment sees it at once: it was committed
    db::Database testigo;
    testigo.attach(host_->path(), fixtures::kUser, fixtures::kPassword);
    {
        db::Transaction t(testigo);
        const QVariantList fila = testsupport::Fila(
            t, QString("SELECT TRACKLING, INTEGRACION_NALBARAN, STATUSENVIO, ENVIOWSMODIFICADO_SN, "
                       "FECHAENVIO FROM ALBARANESVENTA_AUX WHERE IDALBARANESVENTA_AUX = %1")
                   .arg(expedicion));
        QCOMPARE(fila.value(0).toString(), QString("028001234567"));
        QCOMPARE(fila.value(1).toString(), QString("ALB-77"));
        QCOMPARE(fila.value(2).toInt(), 1);
        QCOMPARE(fila.value(3).toInt(), 0);
        QVERIFY(!fila.value(4).isNull());
        // the module's after-update trigger ran: the note has the shipment's packages again
        QCOMPARE(Valor(t, "SELECT NUMERO_BULTOS FROM ALBARANESVENTA WHERE IDALBARANESVENTA = 5")
                     .toInt(),
                 Valor(t, QString("SELECT BULTOS FROM ALBARANESVENTA_AUX "
                                  "WHERE IDALBARANESVENTA_AUX = %1")
                              .arg(expedicion))
                     .toInt());
        // The comparison above would also hold with 0 on both sides, that is, with no trigger at
        // all.
        QVERIFY(Valor(t, "SELECT NUMERO_BULTOS FROM ALBARANESVENTA WHERE IDALBARANESVENTA = 5")
                    .toInt() > 0);
        t.commit();
    }
    // a later rollback of the shared transaction cannot take it back
    principal_->IBTTransportes.rollbackRetaining();
    // The write-back was committed apart from the shared transaction, so the number of a shipment
    // the courier has already accepted stays.
    QCOMPARE(valor(QString("SELECT TRACKLING FROM ALBARANESVENTA_AUX WHERE IDALBARANESVENTA_AUX = %1")
                       .arg(expedicion))
                 .toString(),
             QString("028001234567"));
    // a second write with fewer values binds none of the first one's
    EscribirResultadoExpedicion("UPDATE ALBARANESVENTA_AUX AV_A SET AV_A.TRACKLING = :TRACKING "
                                "WHERE AV_A.IDALBARANESVENTA_AUX = :IDALBARANESVENTA_AUX",
                                {{"IDALBARANESVENTA_AUX", expedicion}});
    // TRACKING was not given this time. It must go in as NULL; a value kept from the first call
    // would leave 028001234567 here.
    QVERIFY(valor(QString("SELECT TRACKLING FROM ALBARANESVENTA_AUX WHERE IDALBARANESVENTA_AUX = %1")
                      .arg(expedicion))
                .isNull());
    // Closes the second attachment, so it is not still open when the database is taken down at the
    // end of the run.
    testigo.detach();
}

namespace {

// How FECHAENVIO must read after a write-back.
enum class Fecha { Nula, Dia, Ahora, SinTocar };

}  // namespace

// The macro specialises a Qt template and must stand at global scope, so the unnamed namespace is
// closed before it.
Q_DECLARE_METATYPE(Fecha)

void TestComunMensajeria::columnasDeCadaMensajeria_data() {
    QTest::addColumn<int>("albaran");
    QTest::addColumn<ResultadoExpedicion>("resultado");
    QTest::addColumn<QString>("solicitud");
    QTest::addColumn<QString>("tracking");
    QTest::addColumn<int>("estado");
    QTest::addColumn<int>("modificado");
    QTest::addColumn<Fecha>("fecha");
    QTest::addColumn<QVariant>("traza");

    // Fills only what every send has; the day, the trace and the deleted number are added by the
    // rows that need them. The shipment's id is left for the test, which looks it up in the
    // database.
    const auto envio = [](Mensajeria M, const QString& Solicitud, const QString& Numero) {
        ResultadoExpedicion R;
        R.Courier = M;
        R.NumeroSolicitud = Solicitud;
        R.NumeroEnvio = Numero;
        return R;
    };
    // The trace stored before each write. Only SEUR's write-back changes that column, so the other
    // couriers must leave this text in place.
    const QVariant previa("TRAZA PREVIA");
    ResultadoExpedicion mrw = envio(Mensajeria::MRW, "SOL-1", "027001234567");
    mrw.FechaEnvio = QDate(2026, 3, 9);
    QTest::newRow("MRW, su día") << 5 << mrw << "SOL-1"
                                 << "027001234567" << 1 << 0 << Fecha::Dia << previa;
    // A day that could not be read is an invalid date. It is stored as NULL, and the earlier date
    // does not stay.
    mrw.FechaEnvio = QDate();
    QTest::newRow("MRW, día ilegible") << 5 << mrw << "SOL-1"
                                       << "027001234567" << 1 << 0 << Fecha::Nula << previa;
    // SEUR's modified flag is expected at 1 after its write, where the other couriers' sends leave
    // 0.
    ResultadoExpedicion seur = envio(Mensajeria::SEUR, "REF-1", "28083100001019");
    seur.FechaEnvio = QDate(2026, 3, 9);
    seur.Traza = QString("^XA etiqueta ^XZ");
    QTest::newRow("SEUR con traza")
        << 5 << seur << "REF-1"
        << "28083100001019" << 1 << 1 << Fecha::Dia << QVariant("^XA etiqueta ^XZ");
    // No trace is not the same as leaving it alone: SEUR's column is emptied, so the label of an
    // earlier send does not remain.
    seur.Traza.reset();
    QTest::newRow("SEUR, traza que no cabe")
        << 5 << seur << "REF-1"
        << "28083100001019" << 1 << 1 << Fecha::Dia << QVariant();
    // TIPSA and Correos Express give no day here, and the date is then the moment of the write.
    QTest::newRow("TIPSA") << 5 << envio(Mensajeria::TIPSA, "0000123", "280000000123") << "0000123"
                           << "280000000123" << 1 << 0 << Fecha::Ahora << previa;
    QTest::newRow("Correos Express")
        << 5 << envio(Mensajeria::CorreosExpress, "ENVIADO", "3230001234567") << "ENVIADO"
        << "3230001234567" << 1 << 0 << Fecha::Ahora << previa;
    // A deletion has no numbers to store. It finds the shipment by the request number it carries,
    // NUM-PREVIO, clears both numbers and the date and sets the state and the flag to 0, but keeps
    // the trace.
    ResultadoExpedicion borrado;
    borrado.Courier = Mensajeria::TIPSA;
    borrado.NumeroBorrado = QString("NUM-PREVIO");
    QTest::newRow("TIPSA borra el número") << 5 << borrado << ""
                                           << "" << 0 << 0 << Fecha::Nula << previa;
    // another shipment's number: this one is not touched
    borrado.NumeroBorrado = QString("OTRO");
    QTest::newRow("TIPSA borra otro número") << 5 << borrado << "NUM-PREVIO"
                                             << "TRK-PREVIO" << 7 << 1 << Fecha::SinTocar << previa;
}

// Gives the shipment known values, writes one courier's result and compares each column, so a
// column that should have been left alone is checked as well.
void TestComunMensajeria::columnasDeCadaMensajeria() {
    QFETCH(int, albaran);
    QFETCH(ResultadoExpedicion, resultado);
    QFETCH(QString, solicitud);
    QFETCH(QString, tracking);
    QFETCH(int, estado);
    QFETCH(int, modificado);
    QFETCH(Fecha, fecha);
    QFETCH(QVariant, traza);
    const int expedicion = expedicionDeAlbaran(albaran);
    QVERIFY(expedicion > 0);
    // State 7 and the date in 2001 are results of no write-back, so finding them afterwards means
    // the row was not touched.
    ejecutar(QString("UPDATE ALBARANESVENTA_AUX SET INTEGRACION_NALBARAN = 'NUM-PREVIO', "
                     "TRACKLING = 'TRK-PREVIO', STATUSENVIO = 7, ENVIOWSMODIFICADO_SN = 1, "
                     "FECHAENVIO = '2001-02-03 04:05:06', SEUR_TRAZA_ETIQUETA = 'TRAZA PREVIA' "
                     "WHERE IDALBARANESVENTA_AUX = %1")
                 .arg(expedicion));
    // A deletion goes by the number alone and gets no id. That way the row with another number
    // really tests that nothing matches.
    if (!resultado.NumeroBorrado) resultado.IdAlbaranAux = expedicion;
    const QDateTime antes = QDateTime::currentDateTime();
    EscribirResultadoExpedicion(resultado);

    // read back on a second attachment: what it sees is committed
    db::Database testigo;
    testigo.attach(host_->path(), fixtures::kUser, fixtures::kPassword);
    db::Transaction t(testigo);
    const QVariantList fila = testsupport::Fila(
        t, QString("SELECT INTEGRACION_NALBARAN, TRACKLING, STATUSENVIO, ENVIOWSMODIFICADO_SN, "
                   "FECHAENVIO, SEUR_TRAZA_ETIQUETA FROM ALBARANESVENTA_AUX "
                   "WHERE IDALBARANESVENTA_AUX = %1")
               .arg(expedicion));
    // The transaction object lives until the end of the function, so it is ended here, before its
    // attachment is closed.
    t.commit();
    testigo.detach();
    // A NULL reads as an empty string, so after a deletion this accepts either.
    QCOMPARE(fila.value(0).toString(), solicitud);
    QCOMPARE(fila.value(1).toString(), tracking);
    QCOMPARE(fila.value(2).toInt(), estado);
    QCOMPARE(fila.value(3).toInt(), modificado);
    const QDateTime escrita = fila.value(4).toDateTime();
    switch (fecha) {
        case Fecha::Nula:
            QVERIFY(fila.value(4).isNull());
            break;
        case Fecha::Dia:
            // Only the day is known, so it is stored at midnight.
            QCOMPARE(escrita.date(), QDate(2026, 3, 9));
            QCOMPARE(escrita.time(), QTime(0, 0));
            break;
        // The test's clock and the server's may be on different days around midnight, so one day
        // either way is allowed.
        case Fecha::Ahora:
            // the server's clock, not a day at midnight nor the earlier value
            QVERIFY2(escrita.date() >= antes.date().addDays(-1) &&
                         escrita.date() <= antes.date().addDays(1),
                     qPrintable(escrita.toString(Qt::ISODate)));
            break;
        case Fecha::SinTocar:
            QCOMPARE(escrita.date(), QDate(2001, 2, 3));
            QCOMPARE(escrita.time(), QTime(4, 5, 6));
            break;
    }
    // NULL and an empty trace both read as an empty string, so whether the column is NULL is
    // compared first and the text only when there is one.
    QCOMPARE(fila.value(5).isNull(), traza.isNull());
    if (!traza.isNull()) QCOMPARE(fila.value(5).toString(), traza.toString());
}

void TestComunMensajeria::devolucionLeeSuPropiaExpedicion() {
    // A return's shipment is found by the return's own column; its id is not that of a delivery
    // note, even when both are 1.
    const int expedicion =
        valor("SELECT IDALBARANESVENTA_AUX FROM ALBARANESVENTA_AUX WHERE ID_CABRMACLIENTE = 1").toInt();
    QVERIFY(expedicion > 0);
    ejecutar(QString("UPDATE ALBARANESVENTA_AUX SET TRACKLING = 'RMA123', ENVIOWSMODIFICADO_SN = 1 "
                     "WHERE IDALBARANESVENTA_AUX = %1")
                 .arg(expedicion));
    // This read takes the shipment's id. LeerEstadoEtiqueta(), used below, takes a courier and a
    // delivery note's id, and so cannot reach a return's shipment.
    const EstadoEtiqueta propia = datos_->LeerEstadoExpedicion(expedicion);
    QCOMPARE(propia.Trackling, QString("RMA123"));
    QCOMPARE(propia.EnvioWsModificado, 1);
    // The shipment has a tracking number and is marked as modified, and for that the shipments
    // window gets the dialog.
    QCOMPARE(DecidirLlamadaMensajeria(LlamadorMensajeria::VentanaExpediciones, Mensajeria::MRW,
                                      propia),
             DecisionMensajeria::Dialogo);
    // by the return's id taken as a delivery note there is nothing
    QVERIFY(datos_->LeerEstadoEtiqueta(Mensajeria::MRW, 1).Trackling != "RMA123");
    // A shipment that does not exist gives an empty state and not an exception.
    const EstadoEtiqueta ninguna = datos_->LeerEstadoExpedicion(999999);
    QVERIFY(ninguna.Trackling.isEmpty());
}

// The printer list is a real combo box, so this program needs the full application and not the one
// without a display.
QTEST_MAIN(TestComunMensajeria)
#include "tst_comunmensajeria.moc"
