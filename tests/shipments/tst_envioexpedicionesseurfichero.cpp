// The shipment window's SEUR send on the file path, end to end: "Asignar Expediciones" with
// the SEUR agency, notes 3 and 4 ticked, "Enviar a  ": the observations, the locality picker
// for note 4's town, the send file, the write-backs, the barcode labels through the print
// dialog, and the manifest's call point.
#include "couriers/seur/TDatosSEUR.h"
#include "couriers/seur/TFormVentanaBuscarLocalidadesSeur.h"
#include "fixtures/hostdatabase.h"
#include "fixtures/seurdestinations.h"
#include "output/TDatosInformes.h"
#include "output/TFormGenerarEtiquetasSeur.h"
#include "platform/db/transaction.h"
#include "platform/files/inifile.h"
#include "platform/print/printing.h"
#include "platform/ui/headless.h"
#include "platform/ui/scriptedmessageservice.h"
#include "shell/TDatos.h"
#include "shell/TDatosComunes.h"
#include "shell/TFormPrincipalTransportes.h"
#include "shell/rutinasventanas.h"
#include "shipments/TFormExpediciones.h"
#include "support/esquema.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

}  // namespace

// One slot plays the whole send in a single run: it seeds the database and Ruvalo.ini, builds the
// modules and the main window, clicks through the shipment window, then checks the file, the
// tables and the captured print jobs.
class TstEnvioExpedicionesSeurFichero : public QObject {
    Q_OBJECT

private slots:
    void envioDesdeLaVentana();
};

void TstEnvioExpedicionesSeurFichero::envioDesdeLaVentana() {
    QTemporaryDir app;
    QTemporaryDir envio;
    // The variable names the temporary folder where Ruvalo.ini is written next; both are in place
    // before any data module or window is built.
    qputenv("RUVALO_DIR", app.path().toUtf8());
    {
        files::IniFile Ini(QDir(app.path()).filePath("Ruvalo.ini"));
        Ini.writeString("SEUR", "ControladorODBC", fixtures::kSeurOdbcDriver);
        // Printing goes to capture here, so the label jobs can be counted through
        // print::captureFolder() at the end.
        Ini.writeString("Impresion", "Sistema", "Captura");
        Ini.writeString("Impresion", "Impresoras", "Oficina;Etiquetas");
        Ini.writeString("Impresion", "ImpresoraPredeterminada", "Etiquetas");
        Ini.writeString("Impresion", "CarpetaCaptura", "Capturas");
    }
    auto mensajes = std::make_unique<ui::ScriptedMessageService>();
    mensajes->setEcho(true);
    ui::setMessages(mensajes.get());
    auto host = std::make_unique<fixtures::HostDatabase>(testsupport::OpcionesConEsquema(true));
    fixtures::createPostalCodeDatabase(host->folder());
    // The destinations file goes to the same folder as the send file. The later count of one *.TXT
    // file holds only while this fixture's name does not match that pattern.
    fixtures::createSeurDestinationsFile(envio.path(), true);
    {
        // The setup is committed before the program's modules exist, so that they start from these
        // values. Clearing TRACKLING means the codes found later can only come from this send.
        db::Transaction t(host->database());
        testsupport::EjecutarSql(
            t, QStringLiteral("UPDATE TRANS_AGENCIASINTEGRACION SET RUTAFICHEROENVIO = '%1', "
                              "SEUR_IMPRESION_WS = 0 WHERE ID_TRANS_AGENCIASINTEGRACION = 1")
                   .arg(envio.path()));
        testsupport::EjecutarSql(t,
                                 "UPDATE ALBARANESVENTA_AUX SET TRACKLING = NULL, "
                                 "STATUSENVIO = 0 WHERE ALBARANVENTA IN (3, 4)");
        // A fixed start makes the shipment codes and the final counter predictable: from 100, the
        // send must leave it at 104.
        testsupport::EjecutarSql(t, "SET GENERATOR GENIDCONTADORSEUR TO 100");
        t.commit();
    }
    // The factories are emptied first, then the two windows this run needs are registered, before
    // the main window is created.
    Fabricas() = FabricasVentanas();
    auto datos = std::make_unique<TDatos>();
    auto informes = std::make_unique<TDatosInformes>();
    auto comunes = std::make_unique<TDatosComunes>();
    RegistrarVentanaExpediciones();
    RegistrarEtiquetasSEUR();
    auto principal = std::make_unique<TFormPrincipalTransportes>(
        QStringList{"1", "1", host->path(), "1", fixtures::kUser, fixtures::kPassword, "0", "", "0",
                    "0", "0", "A01"});
    auto seur = std::make_unique<TDatosSEUR>();
    // the destinations file is connected and read at the send's first lookup
    QVERIFY(!seur->Destinos().Cargado());
    // The hook stands in for the user in the locality picker: it ticks the row of the wanted town.
    // The write-back check further down fails if that town was not taken.
    TFormVentanaBuscarLocalidadesSeur::AlMostrar() = [](TFormVentanaBuscarLocalidadesSeur& P) {
        data::DataSet& t = P.RxLocalidadesSeur;
        for (t.first(); !t.eof(); t.next())
            if (t.fieldByName("Localidad").asString() == "SANT CUGAT DEL VALLES") {
                t.edit();
                t.fieldByName("Seleccionar").setValue(1);
                t.post();
            }
    };
    principal->resize(1400, 900);
    principal->show();
    QVERIFY(QTest::qWaitForWindowExposed(principal.get()));
    TFormExpediciones* f = nullptr;
    {
        // the search windows take their pick from the scripted answers meanwhile
        qputenv(ui::kAnswersVariable, "respuestas.txt");
        // The guard clears the variable at the end of this block, also when a QVERIFY leaves the
        // slot early. The locality picker opened later is therefore driven by the hook above.
        const auto Busqueda = qScopeGuard([] { qunsetenv(ui::kAnswersVariable); });
        // The answer is queued before the action runs, because the agency search asks for it while
        // the window is opening.
        mensajes->addAnswers({"SEU"});
        principal->ActionExpediciones->trigger();
        f = qobject_cast<TFormExpediciones*>(FormExpediciones.data());
        QVERIFY(f);
        // The wait keeps the event loop running, so the agency may be set shortly after the window
        // opens.
        QTRY_COMPARE(f->idAgencia, 1);
    }
    f->SpeedButtonSeleccion->click();
    data::DataSet& l = datos->RxExpediciones;
    QCOMPARE(f->Lista().vacio, 0);
    QStringList Notas;
    // The order counts as well as the content: the records in the file are compared by position
    // below, note 3 first and note 4 second.
    for (l.first(); !l.eof(); l.next()) Notas << l.fieldByName("AlbaranVenta").asString();
    QCOMPARE(Notas, (QStringList{"3", "4"}));
    QVERIFY(f->BitBtnSEUR->isVisible());
    QVERIFY(f->BitBtnSEUR->isEnabled());
    QStringList Manifiestos;
    // The manifest preview is replaced by a note in a local list. The lambda holds a reference to
    // that list, so the factories are reset before the slot ends.
    Fabricas().MostrarVistaPrevia = [&](const report::Document&) { Manifiestos << "manifiesto"; };
    // observations, note 4's town, barcode labels yes, the print dialog
    mensajes->addAnswers({"Frágil", "&Aceptar", "Sí", "&Aceptar"});
    QTest::mouseClick(f->BitBtnSEUR, Qt::LeftButton);
    // An empty queue shows that each of the four questions was really asked; a skipped dialog
    // would leave its answer behind.
    QVERIFY(mensajes->remainingAnswers().isEmpty());
    QCOMPARE(Manifiestos, QStringList{"manifiesto"});
    const QStringList Ficheros = QDir(envio.path()).entryList({"*.TXT"}, QDir::Files);
    QCOMPARE(Ficheros.size(), 1);
    QFile F(QDir(envio.path()).filePath(Ficheros[0]));
    QVERIFY(F.open(QIODevice::ReadOnly));
    const QByteArray B = F.readAll();
    // The file holds one record of 1502 bytes per note, with nothing between or after them.
    QCOMPARE(B.size(), 2 * 1502);
    QCOMPARE(B.mid(893, 14), QByteArray("28083100001002"));
    // The second record starts at byte 1502, so the same field lies at 1502 + 893 = 2395.
    QCOMPARE(B.mid(1502 + 893, 14), QByteArray("28083100001019"));
    QVERIFY(seur->Destinos().Cargado());
    {
        db::Transaction t(host->database());
        // The codes stored in the notes must equal those read from the file, and note 4 must carry
        // the town ticked in the picker.
        QCOMPARE(testsupport::Filas(t,
                                    "SELECT TRACKLING || ' ' || DESTINATARIO_POBLACION FROM "
                                    "ALBARANESVENTA_AUX WHERE ALBARANVENTA IN (3, 4) "
                                    "ORDER BY ALBARANVENTA"),
                 (QStringList{"28083100001002 BARCELONA", "28083100001019 SANT CUGAT DEL VALLES"}));
        // GEN_ID with a step of 0 reads the counter without moving it. 104 - 100 = 4 numbers used,
        // the same figure as the package total checked below.
        QCOMPARE(
            testsupport::Valor(t, "SELECT GEN_ID(GENIDCONTADORSEUR, 0) FROM RDB$DATABASE").toInt(),
            104);
        t.commit();
    }
    // one label job per shipment
    QCOMPARE(print::capturedJobs(print::captureFolder()).size(), 2);
    QCOMPARE(mensajes->recorded().last().text,
             QString("Proceso Terminado.Etiquetas de SEUR generadas. "));
    // the tick total follows the list
    QCOMPARE(f->LabelTotalBultos->text(), QString("4"));
    f->grab().save("/tmp/h22/expediciones_seur.png");

    // The hook is static and would outlive this slot. The modules then go in reverse order of
    // creation, ahead of the database host, and the message service is unhooked before its owner
    // destroys it.
    TFormVentanaBuscarLocalidadesSeur::AlMostrar() = nullptr;
    seur.reset();
    principal.reset();
    comunes.reset();
    informes.reset();
    datos.reset();
    Fabricas() = FabricasVentanas();
    host.reset();
    ui::setMessages(nullptr);
    qunsetenv("RUVALO_DIR");
}

QTEST_MAIN(TstEnvioExpedicionesSeurFichero)
#include "tst_envioexpedicionesseurfichero.moc"
