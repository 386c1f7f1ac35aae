// The real program started by the host in its one-shot mode "EtiquetaSEUR_WS" for one delivery
// note, headless, sending to the fake SEUR services and printing raw to the capture backend.
#include "fakes/falsoseur.h"
#include "fixtures/hostdatabase.h"
#include "platform/db/transaction.h"
#include "platform/files/inifile.h"
#include "platform/print/printing.h"
#include "support/esquema.h"
#include "support/programa.h"

#include <QDate>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using fakes::FalsoSEUR;
using fakes::RespuestaSEUR;
using testsupport::Ejecucion;
using testsupport::ProgramaEnMarcha;

// Runs a separate program process per case and checks it from outside: output lines, exit state,
// requests reaching the fake service, the delivery note's row, files in a temporary folder and
// captured print jobs. One database serves the whole run, while the fake service and the folder
// are renewed for each case and data row. Every case detaches the test's own connection before
// starting the program and reattaches it before reading rows again. Since rows outlive a case,
// each one must leave notes 3 and 4 as it found them.
Q_DECLARE_METATYPE(fakes::RespuestaSEUR)

namespace {

const QString kPassword = QStringLiteral("demo-seur-1");  // the sample row's SEUR password
// The label as text: a backslash followed by the digits 027, four characters and not one byte.
// This form is expected in the database and in the PRN file.
const QString kTraza = QStringLiteral("\\027^XA^FO50,50^A0N,40,40^FD28083100004444^FS\r\n^XZ");
// The same label as the printer must receive it: the four characters \027 have become the single
// byte 0x1b, decimal 27, and the rest is unchanged.
const QByteArray kTrazaBytes = QByteArray("\x1b^XA^FO50,50^A0N,40,40^FD28083100004444^FS\r\n^XZ");
// The label expected for note 3 when it is reprinted without any request to the service.
const QString kGuardada = QStringLiteral("^XA^FO50,50^A0N,40,40^FD28083100001019^FS^XZ");
// How long the program must still be running after its message before a case accepts that it stays
// open.
constexpr int kMarginMs = 1000;

// Gives an empty array when the file can't be opened, so a missing file compares equal to an empty
// one. Where the difference matters, the cases also check the folder listing or that the file
// exists.
QByteArray Leer(const QString& Ruta) {
    QFile F(Ruta);
    return F.open(QIODevice::ReadOnly) ? F.readAll() : QByteArray();
}

QString Volcado(const Ejecucion& E) {
    return E.lineas.join(u'\n');
}

}  // namespace

// A failed QVERIFY or QCOMPARE returns from the case at once, so whatever must happen regardless
// belongs in cleanup() or before the first check.
class TstProgramaSeur : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void EnvioCorrecto();
    void Rechazos_data();
    void Rechazos();
    void FallosQueDejanElProgramaAbierto_data();
    void FallosQueDejanElProgramaAbierto();
    void GrabadoYModificado_data();
    void GrabadoYModificado();
    void OkSinEcbDejaLaReserva();

private:
    QStringList Argumentos(int Nota) const;
    void Ejecutar(const QString& Sql);
    QVariantList Envio(int Nota);
    QString Carpeta(const QString& Nombre) const;
    QList<print::CapturedJob> Trabajos() const;

    // Lives from initTestCase() to cleanupTestCase(), so changes to its rows carry over from case
    // to case.
    std::unique_ptr<fixtures::HostDatabase> host_;
    // The program's folder for one case: settings, XML files and captured jobs. A new one each
    // time means no file or job from an earlier case is counted.
    std::unique_ptr<QTemporaryDir> app_;
    // Renewed with each case, so its list of requests starts empty and counts can be compared
    // exactly.
    std::unique_ptr<FalsoSEUR> falso_;
};

// The arguments are positional: the eighth selects the mode and the thirteenth, the last, is the
// delivery note.
QStringList TstProgramaSeur::Argumentos(int Nota) const {
    return {"1",
            "1",
            host_->path(),
            "1",
            fixtures::kUser,
            fixtures::kPassword,
            "0",
            "EtiquetaSEUR_WS",
            "0",
            "0",
            "0",
            "ALM",
            QString::number(Nota)};
}

// Needs the host connection attached, and commits so that a program started afterwards sees the
// change.
void TstProgramaSeur::Ejecutar(const QString& Sql) {
    db::Transaction t(host_->database());
    testsupport::EjecutarSql(t, Sql);
    t.commit();
}

// The columns come back in the order of the SELECT, and the cases index them by position: 0 is
// INTEGRACION_NALBARAN, 5 is SEUR_TRAZA_ETIQUETA. Comparing the whole list before and after a run
// shows that none of the six was written.
QVariantList TstProgramaSeur::Envio(int Nota) {
    db::Transaction t(host_->database());
    const QVariantList Fila = testsupport::Fila(
        t, QStringLiteral("SELECT INTEGRACION_NALBARAN, TRACKLING, STATUSENVIO, FECHAENVIO, "
                          "ENVIOWSMODIFICADO_SN, SEUR_TRAZA_ETIQUETA FROM ALBARANESVENTA_AUX "
                          "WHERE ALBARANVENTA = %1")
               .arg(Nota));
    t.commit();
    return Fila;
}

QString TstProgramaSeur::Carpeta(const QString& Nombre) const {
    return QDir(app_->path()).filePath(Nombre);
}

QList<print::CapturedJob> TstProgramaSeur::Trabajos() const {
    return print::capturedJobs(Carpeta(QStringLiteral("Capturas")));
}

void TstProgramaSeur::initTestCase() {
    host_ = std::make_unique<fixtures::HostDatabase>(testsupport::OpcionesConEsquema(true));
}

void TstProgramaSeur::cleanupTestCase() {
    host_.reset();
}

// Runs before each data row too. The fake service must exist before the settings are written,
// because they take their addresses from it.
void TstProgramaSeur::init() {
    // a claim an earlier case left would make this one ask first
    Ejecutar(QStringLiteral("DELETE FROM TRANS_ENVIOSENCURSO"));
    falso_ = std::make_unique<FalsoSEUR>();
    app_ = std::make_unique<QTemporaryDir>();
    QDir(app_->path()).mkdir(QStringLiteral("SEUR_XML"));
    files::IniFile Ini(Carpeta(QStringLiteral("Ruvalo.ini")));
    Ini.writeString("SEUR", "ControladorODBC", "SQLite3");
    Ini.writeString("SEUR", "DireccionEtiquetas", falso_->DireccionEtiquetas());
    Ini.writeString("SEUR", "DireccionManifiesto", falso_->DireccionManifiesto());
    Ini.writeString("SEUR", "EspacioNombresEtiquetas", FalsoSEUR::EspacioEtiquetas());
    Ini.writeString("SEUR", "EspacioNombresManifiesto", FalsoSEUR::EspacioManifiesto());
    Ini.writeString("Impresion", "Sistema", "Captura");
    Ini.writeString("Impresion", "Impresoras", "Oficina;Etiquetas");
    // The default differs on purpose from the label printer, so a job arriving at Etiquetas shows
    // that the label printer setting was used and not the default.
    Ini.writeString("Impresion", "ImpresoraPredeterminada", "Oficina");
    // A relative name: Trabajos() looks for the captures under the program's folder.
    Ini.writeString("Impresion", "CarpetaCaptura", "Capturas");
    Ini.writeString("HTTP", "ConexionMs", "2000");
    Ini.writeString("HTTP", "EsperaMs", "2000");
    // The value 1 is expected to select Etiquetas for labels, as the checks on the captured job's
    // printer show.
    files::IniFile(Carpeta(QStringLiteral("Config_Envios_SEUR.ini")))
        .writeInteger(QStringLiteral("SEURB46000001"), QStringLiteral("IMPRESORAETIQUETAS"), 1);
}

void TstProgramaSeur::cleanup() {
    // A case that fails between detach() and reattach() leaves the connection closed, and the next
    // init() needs it for its DELETE.
    if (!host_->database().attached()) host_->reattach();
    falso_.reset();
    app_.reset();
}

void TstProgramaSeur::EnvioCorrecto() {
    falso_->Encolar(RespuestaSEUR::Exito("28083100004444", "EXP-4", kTraza));
    host_->detach();
    ProgramaEnMarcha Programa(Argumentos(4), {}, app_->path());
    const Ejecucion E = Programa.esperarFin();
    host_->reattach();
    QVERIFY2(E.terminoNormalmente, qPrintable(Volcado(E)));
    QCOMPARE(E.codigoSalida, 0);
    // Both messages, in this order: the label is reported as printed before the shipment is
    // reported as sent.
    QCOMPARE(E.con("MENSAJE"), (QStringList{"Transportes: Etiqueta impresa correctamente.",
                                            "Transportes: Envío a SEUR realizado correctamente."}));
    const auto Peticiones = falso_->Peticiones();
    QCOMPARE(Peticiones.size(), size_t(1));
    QVERIFY2(Peticiones[0].Problemas.isEmpty(), qPrintable(Peticiones[0].Problemas.join('\n')));
    // One entry per package: note 4 has BULTOS = 3, the value Rechazos() also puts back.
    QCOMPARE(Peticiones[0].Bultos.size(), size_t(3));

    const QVariantList Fila = Envio(4);
    QCOMPARE(Fila.value(0).toString(), QString("EXP-4"));
    QCOMPARE(Fila.value(1).toString(), QString("28083100004444"));
    QCOMPARE(Fila.value(2).toInt(), 1);
    // Only the day counts: the stored value is expected to read back as today at midnight UTC.
    QCOMPARE(Fila.value(3).toDateTime(), QDateTime(QDate::currentDate(), QTime(0, 0), Qt::UTC));
    QCOMPARE(Fila.value(4).toInt(), 1);
    QCOMPARE(Fila.value(5).toString(), kTraza);

    const auto Jobs = Trabajos();
    QCOMPARE(Jobs.size(), 1);
    QCOMPARE(Jobs[0].printer, QString("Etiquetas"));
    QCOMPARE(Jobs[0].jobName, QString("Etiqueta"));
    QCOMPARE(Jobs[0].dataType, print::mimeType(print::DataType::Raw));
    // Row and printer get different forms of one label: column 5 above keeps the text \027, while
    // the job carries the byte 0x1b in its place.
    QCOMPARE(Jobs[0].data, kTrazaBytes);

    QCOMPARE(Leer(Carpeta("SEUR_XML/XML_SEUR_ENVIORECIBIDO.XML")), Peticiones[0].CuerpoRespuesta);
    // The file holds the In5 parameter of the request in Latin-1, wrapped in a CDATA section and
    // ended by CR LF. With an empty In5 the expected content is empty, without the wrapper.
    QCOMPARE(Leer(Carpeta("SEUR_XML/XML_SEUR_DataBultos.XML")),
             (Peticiones[0].In5.isEmpty() ? QString() : "<![CDATA[" + Peticiones[0].In5 + "]]>\r\n")
                 .toLatin1());
    // The PRN file keeps the text form \027 and gains a final CR LF that the printed job doesn't
    // have.
    QCOMPARE(Leer(Carpeta("SEUR_XML/FicheroImpresionEtiquetas.PRN")),
             QByteArray("\\027^XA^FO50,50^A0N,40,40^FD28083100004444^FS\r\n^XZ\r\n"));
    // each replaced whole: nothing left beside its name
    QStringList EnCarpeta = QDir(Carpeta("SEUR_XML")).entryList(QDir::Files | QDir::Hidden);
    // The listing includes hidden files, so a leftover temporary file with a dotted name would
    // also make the comparison fail.
    EnCarpeta.sort();
    QCOMPARE(EnCarpeta, (QStringList{"FicheroImpresionEtiquetas.PRN", "XML_SEUR_DataBultos.XML",
                                     "XML_SEUR_ENVIORECIBIDO.XML"}));
    // Covers the whole folder with its subfolders, captured jobs included: the SEUR password must
    // not be written to any file there, nor to the program's output.
    QDirIterator Todos(app_->path(), QDir::Files, QDirIterator::Subdirectories);
    while (Todos.hasNext()) {
        const QString F = Todos.next();
        QVERIFY2(!Leer(F).contains(kPassword.toUtf8()), qPrintable(F));
    }
    QVERIFY(!Volcado(E).contains(kPassword));
    // written back once: put the note back for the other cases
    Ejecutar(
        "UPDATE ALBARANESVENTA_AUX SET TRACKLING = NULL, INTEGRACION_NALBARAN = NULL, "
        "STATUSENVIO = 0, ENVIOWSMODIFICADO_SN = 0 WHERE ALBARANVENTA = 4");
}

// Each statement spoils one value the program checks before sending. Rechazos() puts back just
// these three columns, so a row that changes another one needs its own restore there.
void TstProgramaSeur::Rechazos_data() {
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("mensaje");
    QTest::newRow("franquicia 0")
        << "UPDATE TRANS_AGENCIASINTEGRACION SET SEUR_FRANQUICIA = 0 WHERE CLAVEINTEGRACION = '01'"
        << "Error. Faltan datos. Revise la Configuración de SEUR en el módulo del Transporte";
    QTest::newRow("0 bultos") << "UPDATE ALBARANESVENTA_AUX SET BULTOS = 0 WHERE ALBARANVENTA = 4"
                              << "Error. Faltan datos. Revise los datos del albarán. Bultos y "
                                 "kilos es obligatorio";
    QTest::newRow("Francia")
        << "UPDATE ALBARANESVENTA_AUX SET DESTINATARIO_PAISCOD = 'FR' WHERE ALBARANVENTA = 4"
        << "NO esta la integración con INTERNACIONAL. Consulte con Vandrel";
}

void TstProgramaSeur::Rechazos() {
    QFETCH(QString, sql);
    QFETCH(QString, mensaje);
    Ejecutar(sql);
    // Read after the spoiling statement and before detach(). The spoiled columns aren't among
    // those Envio() selects, so restoring them doesn't disturb the later comparison.
    const QVariantList Antes = Envio(4);
    host_->detach();
    ProgramaEnMarcha Programa(Argumentos(4), {}, app_->path());
    const Ejecucion E = Programa.esperarFin();
    host_->reattach();
    // Both updates run whichever row was used, and before any check, so a failing row can't pass
    // its spoiled value on to later cases.
    Ejecutar(
        "UPDATE TRANS_AGENCIASINTEGRACION SET SEUR_FRANQUICIA = 12 WHERE "
        "CLAVEINTEGRACION = '01'");
    Ejecutar(
        "UPDATE ALBARANESVENTA_AUX SET BULTOS = 3, DESTINATARIO_PAISCOD = 'ES' WHERE "
        "ALBARANVENTA = 4");
    QVERIFY2(E.terminoNormalmente, qPrintable(Volcado(E)));
    QCOMPARE(E.codigoSalida, 0);
    QCOMPARE(E.con("MENSAJE"), QStringList{"Transportes: " + mensaje});
    QVERIFY(falso_->Peticiones().empty());
    // Even a refused shipment leaves this file behind, though no request goes out. Existence is
    // checked directly because Leer() can't tell missing from empty.
    QVERIFY(QFile::exists(Carpeta("SEUR_XML/XML_SEUR_DataBultos.XML")));
    QCOMPARE(Envio(4), Antes);
    QVERIFY(Trabajos().isEmpty());
}

void TstProgramaSeur::FallosQueDejanElProgramaAbierto_data() {
    // A column of this type works only because the type is declared to Qt's meta-type system at
    // the top.
    QTest::addColumn<RespuestaSEUR>("respuesta");
    QTest::addColumn<QString>("texto");
    QTest::newRow("fallo SOAP") << RespuestaSEUR::Fallo("Usuario no autorizado")
                                << "Usuario no autorizado";
    QTest::newRow("página HTML") << RespuestaSEUR::Html() << "HTTP 500";
    QTest::newRow("cuerpo cortado") << RespuestaSEUR::CuerpoCortado() << "no se puede leer";
    QTest::newRow("sin respuesta") << RespuestaSEUR::Ninguna() << "SEUR";
}

void TstProgramaSeur::FallosQueDejanElProgramaAbierto() {
    QFETCH(RespuestaSEUR, respuesta);
    QFETCH(QString, texto);
    const QVariantList Antes = Envio(4);
    falso_->Encolar(respuesta);
    host_->detach();
    ProgramaEnMarcha Programa(Argumentos(4), {}, app_->path());
    // The order matters: wait for the message, see that the program outlives the margin, and only
    // then end it. Ending it sooner would hide a program that closes by itself.
    const QString Linea = Programa.esperarLinea(QStringLiteral("MENSAJE "));
    QVERIFY2(Programa.sigueEnMarchaTras(kMarginMs), qPrintable(Linea));
    const Ejecucion E = Programa.terminar();
    host_->reattach();
    QVERIFY2(Linea.contains(texto), qPrintable(Volcado(E)));
    QVERIFY2(Linea.contains("envío"), qPrintable(Linea));
    QCOMPARE(E.con("MENSAJE").size(), 1);
    // Exactly one request, so a failed send is not repeated automatically.
    QCOMPARE(falso_->Peticiones().size(), size_t(1));
    QCOMPARE(Envio(4), Antes);
    QVERIFY(Trabajos().isEmpty());
}

void TstProgramaSeur::GrabadoYModificado_data() {
    // The text of the button given as the answer to the program's question. Closing leaves the
    // program open, while printing only lets it end by itself, hence the two branches in the case.
    QTest::addColumn<QString>("respuesta");
    QTest::addColumn<bool>("imprime");
    QTest::newRow("-1: cerrar") << "Cerrar" << false;
    QTest::newRow("1: solo imprimir") << "SOLO IMPRIMIR ETIQUETA" << true;
}

void TstProgramaSeur::GrabadoYModificado() {
    QFETCH(QString, respuesta);
    QFETCH(bool, imprime);
    const QVariantList Antes = Envio(3);
    host_->detach();
    ProgramaEnMarcha Programa(Argumentos(3), {respuesta}, app_->path());
    // The first message is the question itself, kept for the text check after the program has
    // ended.
    const QString Pregunta = Programa.esperarLinea(QStringLiteral("MENSAJE "));
    Ejecucion E;
    if (imprime) {
        E = Programa.esperarFin();
        QVERIFY2(E.terminoNormalmente, qPrintable(Volcado(E)));
        QCOMPARE(E.codigoSalida, 0);
    } else {
        QVERIFY2(Programa.sigueEnMarchaTras(kMarginMs), qPrintable(Pregunta));
        E = Programa.terminar();
    }
    host_->reattach();
    QVERIFY2(Pregunta.contains("La Expedición 3 ha sido Modificada y YA estaba GRABADA en el "
                               "Sistema de SEUR"),
             qPrintable(Volcado(E)));
    // Neither answer may contact the service, so the label printed below must come from data
    // already stored.
    QVERIFY(falso_->Peticiones().empty());
    QCOMPARE(Envio(3), Antes);
    const auto Jobs = Trabajos();
    QCOMPARE(Jobs.size(), imprime ? 1 : 0);
    if (imprime) {
        QCOMPARE(Jobs[0].data, kGuardada.toLatin1());
        QCOMPARE(Jobs[0].printer, QString("Etiquetas"));
        // The question is a message line too, so the confirmation is looked for in the last one.
        QCOMPARE(E.con("MENSAJE").last(), QString("Transportes: Etiqueta impresa correctamente."));
    }
}

// SEUR answers "OK" with a label but no ECB number: nothing is written back, but SEUR may have
// recorded it, so the claim stays (read over another attachment) and the next try asks instead
// of sending again.
void TstProgramaSeur::OkSinEcbDejaLaReserva() {
    const QVariantList Antes = Envio(4);
    // The empty first argument is the missing ECB list; status, shipment number and label are all
    // present, so only that gap keeps the row from being written.
    falso_->Encolar(RespuestaSEUR::Etiqueta({}, QStringLiteral("OK"), {"EXP-4"}, kTraza));
    host_->detach();
    {
        ProgramaEnMarcha Programa(Argumentos(4), {}, app_->path());
        const Ejecucion E = Programa.esperarFin();
        QVERIFY2(E.terminoNormalmente, qPrintable(Volcado(E)));
        QCOMPARE(E.con("MENSAJE").size(), 1);
    }
    host_->reattach();
    QCOMPARE(falso_->Peticiones().size(), size_t(1));
    QCOMPARE(Envio(4), Antes);
    db::Transaction t(host_->database());
    // The claim refers to the note by its internal identifier, so the join is needed to find it
    // from the note number 4.
    const QVariantList Reserva = testsupport::Fila(
        t, QStringLiteral("SELECT R.MENSAJERIA, R.NUMEROENVIO FROM TRANS_ENVIOSENCURSO R JOIN "
                          "ALBARANESVENTA_AUX A ON A.IDALBARANESVENTA_AUX = "
                          "R.IDALBARANESVENTA_AUX WHERE A.ALBARANVENTA = 4"));
    t.commit();
    // This check also proves that the claim exists, since the null check that follows would pass
    // on an empty list as well.
    QCOMPARE(Reserva.value(0).toString(), QStringLiteral("SEUR"));
    QVERIFY(Reserva.value(1).isNull());

    host_->detach();
    // The second run keeps the same fake service and folder, and init() doesn't run in between, so
    // the claim from the first run is still there to be found.
    ProgramaEnMarcha Otra(Argumentos(4), {"Cerrar"}, app_->path());
    const QString Pregunta = Otra.esperarLinea(QStringLiteral("MENSAJE "));
    QVERIFY2(Otra.sigueEnMarchaTras(kMarginMs), qPrintable(Pregunta));
    Otra.terminar();
    host_->reattach();
    QVERIFY2(Pregunta.contains(QStringLiteral("puede que YA esté GRABADA")), qPrintable(Pregunta));
    // The count covers both runs: still 1 means the second one sent nothing.
    QCOMPARE(falso_->Peticiones().size(), size_t(1));
}

// The test itself needs no GUI application object, as the program under test runs in its own
// process. The moc include is required because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TstProgramaSeur)
#include "tst_programaseur.moc"
