// SEUR barcode labels on the file path, offscreen on the sample database: the print dialog for
// the first shipment and straight printing for the next, a label row per package with its
// barcode, whose bars read back as the tracking number, the counter drawn once per shipment;
// and the label window's template label of one shipment, also from its "IMPRIMIR ETIQUETA".
#include "components/contenedor/tvdformcontainer.h"
#include "components/controles/tvddbedit.h"
#include "couriers/seur/TDatosSEUR.h"
#include "couriers/seur/TFormVentanaBuscarLocalidadesSeur.h"
#include "couriers/seur/configuracionseur.h"
#include "couriers/seur/envioficheroseur.h"
#include "couriers/seur/numerosseur.h"
#include "fixtures/hostdatabase.h"
#include "fixtures/seurdestinations.h"
#include "output/TDatosInformes.h"
#include "output/TFormGenerarEtiquetasSeur.h"
#include "output/TFormMantenimientoEtiquetas.h"
#include "platform/barcode/barcode.h"
#include "platform/files/inifile.h"
#include "platform/print/printing.h"
#include "shell/TDatos.h"
#include "shell/TDatosComunes.h"
#include "shell/rutinasventanas.h"
#include "shipments/seleccionexpediciones.h"
#include "support/entornoexpediciones.h"
#include "support/etiquetaspdf.h"

#include <QDir>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// Reads an Interleaved 2 of 5 picture back: the widths of the runs along a row of bars,
// narrow or wide, pairs of digits from the bars and the spaces between the start and stop.
QString LeerI2de5(const QByteArray& Bmp) {
    // A picture that can't be decoded comes back as a short text such as "no image", never as an
    // exception, so the QCOMPARE in the calling test shows which step gave up.
    QImage Imagen;
    if (!Imagen.loadFromData(Bmp)) return "no image";
    // One row is enough because the bars are vertical; row 10 has to cross the bars, not a margin
    // or a caption.
    const int y = 10;
    QList<int> Runs;
    int x = 0;
    while (x < Imagen.width() && qGray(Imagen.pixel(x, y)) > 128) ++x;
    // Light margins are trimmed on both sides, so the first and last runs are bars and the runs
    // strictly alternate bar, space, bar. The decoding below relies on that parity.
    int Fin = Imagen.width() - 1;
    while (Fin > x && qGray(Imagen.pixel(Fin, y)) > 128) --Fin;
    while (x <= Fin) {
        const bool Negro = qGray(Imagen.pixel(x, y)) <= 128;
        int n = 0;
        while (x <= Fin && (qGray(Imagen.pixel(x, y)) <= 128) == Negro) {
            ++n;
            ++x;
        }
        Runs << n;
    }
    // The start takes 4 runs and the stop 3, so fewer than 7 can't hold both guards. A 14-digit
    // number gives 4 + 7 * 10 + 3 = 77 runs.
    if (Runs.size() < 7) return "too short";
    // The narrowest run sets the unit, so the reading doesn't depend on the picture's scale. The
    // limit of one and a half units uses integer division: with a unit of 2 it is 3, so a run of 4
    // reads as wide; with a unit of 1 it is 1, and a run of 2 still reads as wide.
    const int Estrecho = *std::min_element(Runs.begin(), Runs.end());
    QString Patron;
    for (int r : Runs) Patron += r > Estrecho * 3 / 2 ? 'W' : 'N';
    if (!Patron.startsWith("NNNN") || !Patron.endsWith("WNN")) return "guards " + Patron;
    // Drops the 4 start runs and the 3 stop runs; what remains is ten runs for each pair of
    // digits.
    const QString Datos = Patron.mid(4, Patron.size() - 7);
    // The index in the table is the digit; each pattern has two wide elements out of five.
    const QStringList Tabla = {"NNWWN", "WNNNW", "NWNNW", "WWNNN", "NNWNW",
                               "WNWNN", "NWWNN", "NNNWW", "WNNWN", "NWNWN"};
    QString Digitos;
    // The first digit of a pair lies in the five bars and the second in the five spaces between
    // them. For "28" the bars are NWNNW and the spaces WNNWN, interleaved as NWWNNNNWWN.
    for (int i = 0; i + 10 <= Datos.size(); i += 10) {
        QString Barras, Espacios;
        for (int k = 0; k < 10; k += 2) {
            Barras += Datos.at(i + k);
            Espacios += Datos.at(i + k + 1);
        }
        // A pattern missing from the table gives index -1, so "-1" lands in the text and the
        // comparison with the expected number fails.
        Digitos +=
            QString::number(Tabla.indexOf(Barras)) + QString::number(Tabla.indexOf(Espacios));
    }
    // wide is twice narrow
    for (int r : Runs) {
        // The limit used above would accept uneven widths; this check demands exactly one or two
        // units for the guards as well as the digits.
        if (r != Estrecho && r != 2 * Estrecho) return "ratio";
    }
    return Digitos;
}

}  // namespace

// The environment and data modules are built once and shared by the slots, which Qt Test runs in
// declaration order, calling init() before each. Generated labels are read from the label table in
// informes_, the counter and stored numbers from the database, and the printed output from the
// capture folder. Each test queues its dialog answers before it triggers the dialogs. The order
// matters at the end: the last slot leaves changed names in the database.
class TestGenerarEtiquetasSeur : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void barrasDeUnNumero();
    void generacion();
    void sinAlbaran();
    void plantillaDeUnaExpedicion();
    void plantillaSinDestino();
    void plantillaDesdeLaVentanaDeEtiquetas();
    void plantillaConElDestinatarioEntero();

private:
    // Fills the selection that the print window works on, in the order of the ids given.
    void cargar(const QList<int>& Expediciones);
    // Reads the tracking number counter without advancing it.
    int contador();

    std::unique_ptr<testsupport::EntornoExpediciones> entorno_;
    std::unique_ptr<TDatosInformes> informes_;
    std::unique_ptr<TDatosSEUR> seur_;
    std::unique_ptr<QTemporaryDir> carpeta_;
};

void TestGenerarEtiquetasSeur::initTestCase() {
    // The environment comes first, since the statements and connections below go through it.
    entorno_ = std::make_unique<testsupport::EntornoExpediciones>();
    informes_ = std::make_unique<TDatosInformes>();
    carpeta_ = std::make_unique<QTemporaryDir>();
    // The destinations file has to be in the temporary folder before ConectarBDSeur opens that
    // same folder further down.
    fixtures::createSeurDestinationsFile(carpeta_->path(), true);
    entorno_->ejecutar(
        QStringLiteral("UPDATE TRANS_AGENCIASINTEGRACION SET RUTAFICHEROENVIO = '%1', "
                       "SEUR_IMPRESION_WS = 0 WHERE ID_TRANS_AGENCIASINTEGRACION = 1")
            .arg(carpeta_->path()));
    const QString Codigos = fixtures::createPostalCodeDatabase(entorno_->host().folder());
    entorno_->datos().BaseDatosCodigosPostales.attach(Codigos, fixtures::kUser,
                                                      fixtures::kPassword);
    // The transaction can only start once its database has been attached just above.
    entorno_->datos().IBTransaccionCodigosPostales.start();
    seur_ = std::make_unique<TDatosSEUR>();
    RegistrarMantenimientoEtiquetas();
    DatosComunes->ConectarBDSeur(carpeta_->path());
    // Print jobs go to a capture folder instead of a printer, which lets the tests count them and
    // read their contents.
    files::IniFile Ini(QDir(qEnvironmentVariable("RUVALO_DIR")).filePath("Ruvalo.ini"));
    Ini.writeString("Impresion", "Sistema", "Captura");
    Ini.writeString("Impresion", "Impresoras", "Oficina;Etiquetas");
    Ini.writeString("Impresion", "ImpresoraPredeterminada", "Etiquetas");
    Ini.writeString("Impresion", "CarpetaCaptura", "Capturas");
    // Stands in for the user's choice in the town picker: it ticks the rows of one town when the
    // window shows, and a queued "&Aceptar" then closes it. The hook is static, so it outlives
    // this method until cleanupTestCase() clears it.
    TFormVentanaBuscarLocalidadesSeur::AlMostrar() = [](TFormVentanaBuscarLocalidadesSeur& P) {
        data::DataSet& t = P.RxLocalidadesSeur;
        for (t.first(); !t.eof(); t.next())
            if (t.fieldByName("Localidad").asString() == "SANT CUGAT DEL VALLES") {
                // A field of the data set can only be changed between edit() and post().
                t.edit();
                t.fieldByName("Seleccionar").setValue(1);
                t.post();
            }
    };
}

void TestGenerarEtiquetasSeur::cleanupTestCase() {
    // The data modules are released before the environment whose database they work with.
    TFormVentanaBuscarLocalidadesSeur::AlMostrar() = nullptr;
    seur_.reset();
    informes_.reset();
    entorno_.reset();
}

void TestGenerarEtiquetasSeur::init() {
    entorno_->confirmarPrograma();
    // With no stored number, a shipment has to draw a new one; a test that wants an existing
    // number sets it itself.
    entorno_->ejecutar("UPDATE ALBARANESVENTA_AUX SET TRACKLING = NULL, IMAGENTRACKLING = NULL");
    // The shortened town is what brings up the picker for note 4; the hook set in initTestCase()
    // then ticks the full name.
    entorno_->ejecutar(
        "UPDATE ALBARANESVENTA_AUX SET DESTINATARIO_POBLACION = 'SANT CUGAT' "
        "WHERE ALBARANVENTA = 4");
    // The generator restarts at 500 so that the tests can expect exact numbers. The first number
    // drawn is 500 itself, and the generator then stands one past the last number used: three
    // packages take 500 to 502 and leave 503.
    entorno_->ejecutar("SET GENERATOR GENIDCONTADORSEUR TO 500");
    // Removing earlier captures makes the job counts below those of the running test alone.
    QDir(print::captureFolder()).removeRecursively();
    entorno_->mensajesNuevos();
}

int TestGenerarEtiquetasSeur::contador() {
    // A step of 0 makes GEN_ID return the current value and draw nothing.
    return entorno_->valor("SELECT GEN_ID(GENIDCONTADORSEUR, 0) FROM RDB$DATABASE").toInt();
}

void TestGenerarEtiquetasSeur::cargar(const QList<int>& Expediciones) {
    TDatos& d = entorno_->datos();
    if (!d.RxExpediciones.active()) d.RxExpediciones.open();
    // Emptied once, before the loop, so that the shipments loaded one by one add up in the same
    // table.
    d.RxExpediciones.emptyTable();
    TvdIBQuery& q = d.vdIBQuery1ExpedicionSEUR;
    for (int e : Expediciones) {
        // The query is reused, so it is closed before its text and parameter change.
        q.close();
        q.setSelectSql(
            (SentenciaListaAlbaranes() << "WHERE (AUX.IDALBARANESVENTA_AUX = :ParAlbaran_Aux)")
                .join('\n'));
        q.setParam("ParAlbaran_Aux", e);
        q.open();
        // The flag is raised only around the load and lowered again before the next shipment.
        d.CargandoRXExpediciones = true;
        d.CargarRxExpediciones(q);
        d.CargandoRXExpediciones = false;
    }
    CargarSeleccionSEUR(d.RxExpediciones);
}

void TestGenerarEtiquetasSeur::barrasDeUnNumero() {
    // The last number is nearly all zeros, which shows that leading zeros survive both the drawing
    // and the reading.
    for (const QString n : {"28083100001002", "28083100005017", "00000000000009"})
        QCOMPARE(LeerI2de5(ImagenCodigoBarrasSEUR(n)), n);
}

void TestGenerarEtiquetasSeur::generacion() {
    const int e3 = entorno_->expedicionDeAlbaran(3);
    const int e4 = entorno_->expedicionDeAlbaran(4);
    // Shipment 3 gets a complete number beforehand, so only the three packages of shipment 4 may
    // move the counter.
    entorno_->ejecutar(QStringLiteral("UPDATE ALBARANESVENTA_AUX SET TRACKLING = '28083100001002' "
                                      "WHERE IDALBARANESVENTA_AUX = %1")
                           .arg(e3));
    cargar({e3, e4});
    // the picker of note 4's town, then the print dialog of the first shipment only
    entorno_->mensajes().addAnswers({"&Aceptar", "&Aceptar"});
    TFormGenerarEtiquetasSeur Ventana;
    Ventana.Dset = &entorno_->datos().RxAVSeur_AUX;
    Ventana.Ejecutar();
    // An answer left over would mean that the picker or the print dialog never appeared.
    QVERIFY(entorno_->mensajes().remainingAnswers().isEmpty());
    int Dialogos = 0;
    for (const ui::Message& m : entorno_->mensajes().recorded())
        if (m.kind == ui::MessageKind::Dialog && m.caption == "Imprimir Listado") ++Dialogos;
    QCOMPARE(Dialogos, 1);
    QCOMPARE(entorno_->mensajesNuevos().last(),
             QString("Proceso Terminado.Etiquetas de SEUR generadas. "));
    // one printed job per shipment, the second straight to the same printer
    const auto Jobs = print::capturedJobs(print::captureFolder());
    QCOMPARE(Jobs.size(), 2);
    QCOMPARE(Jobs[0].printer, Jobs[1].printer);
    // note 3 kept its number; note 4 drew 500-502 in one step
    QCOMPARE(contador(), 503);
    QCOMPARE(entorno_
                 ->valor(QStringLiteral("SELECT TRACKLING FROM ALBARANESVENTA_AUX WHERE "
                                        "IDALBARANESVENTA_AUX = %1")
                             .arg(e4))
                 .toString(),
             QString("28083100005000"));
    // the last shipment's label rows: one per package, its barcode the package's number
    TvdRxMemoryData& L = informes_->RxMDEtiquetasEnvioSeur;
    // The label table holds only the last shipment's rows, so shipment 3 no longer appears in it.
    QCOMPARE(L.recordCount(), 3);
    QStringList Numeros;
    for (L.first(); !L.eof(); L.next()) {
        Numeros << L.fieldByName("TRACKING").asString();
        QCOMPARE(LeerI2de5(L.fieldByName("IMAGENTRACKLING").value().toByteArray()),
                 L.fieldByName("TRACKING").asString());
        QCOMPARE(L.fieldByName("EXPEDICION").asInteger(), e4);
        QCOMPARE(L.fieldByName("SERVICIO_CONTRATADO_SEUR").asString(), QString("001"));
        QCOMPARE(L.fieldByName("NOMBREPRODUCTO_SEUR").asString(), QString("Paquetería estándar"));
    }
    // Each number is 280831, the counter in seven digits and a closing digit: 500 gives 280831
    // 0000500 0, and 501 gives 280831 0000501 7.
    QCOMPARE(Numeros, (QStringList{"28083100005000", "28083100005017", "28083100005024"}));
    // the shipment keeps the last package's picture
    const QByteArray Guardada = entorno_
                                    ->valor(QStringLiteral("SELECT IMAGENTRACKLING FROM "
                                                           "ALBARANESVENTA_AUX WHERE "
                                                           "IDALBARANESVENTA_AUX = %1")
                                                .arg(e4))
                                    .toByteArray();
    // The stored picture and the stored number differ on purpose: TRACKLING keeps the first
    // package's number, while IMAGENTRACKLING ends with the third package's bars.
    QCOMPARE(LeerI2de5(Guardada), QString("28083100005024"));
    // the window as it shows the shipment
    Ventana.resize(420, 300);
    Ventana.show();
    QVERIFY(QTest::qWaitForWindowExposed(&Ventana));
    Ventana.grab().save("/tmp/h22/generar_etiquetas_seur.png");
    QCOMPARE(Ventana.LabelTracking->text(), QString("28083100005000"));
}

void TestGenerarEtiquetasSeur::sinAlbaran() {
    // a return's shipment: no delivery note, so label rows without a picture
    const int r = entorno_->expedicionDeRMA(1);
    entorno_->ejecutar(
        QStringLiteral("UPDATE ALBARANESVENTA_AUX SET BULTOS = 2, "
                       "CPDESTINO_TRANSPORTE = '28008', DESTINATARIO_POBLACION = "
                       "'MADRID', AGENCIATRANSPORTE = 1 WHERE IDALBARANESVENTA_AUX = %1")
            .arg(r));
    TvdRxMemoryData& Rx = entorno_->datos().RxAVSeur_AUX;
    if (!Rx.active()) Rx.open();
    Rx.emptyTable();
    // The values are matched to the fields by position, so their order must follow the table's
    // definition.
    Rx.appendRecord({r, 3.0, "28021", "28008", "Ferretería Centro", "MADRID", "MADRID", ""});
    entorno_->mensajes().addAnswers({"&Aceptar"});
    TFormGenerarEtiquetasSeur Ventana;
    Ventana.Dset = &Rx;
    Ventana.Ejecutar();
    TvdRxMemoryData& L = informes_->RxMDEtiquetasEnvioSeur;
    // One row per package, from the BULTOS = 2 set above. Checking the count first also keeps the
    // loop below from passing on an empty table.
    QCOMPARE(L.recordCount(), 2);
    for (L.first(); !L.eof(); L.next()) QVERIFY(L.fieldByName("IMAGENTRACKLING").isNull());
    QVERIFY(entorno_
                ->valor(QStringLiteral("SELECT IMAGENTRACKLING FROM ALBARANESVENTA_AUX WHERE "
                                       "IDALBARANESVENTA_AUX = %1")
                            .arg(r))
                .isNull());
    // Numbers 500 and 501 are drawn even though no picture is made.
    QCOMPARE(contador(), 502);
}

void TestGenerarEtiquetasSeur::plantillaDeUnaExpedicion() {
    const int e3 = entorno_->expedicionDeAlbaran(3);
    entorno_->mensajes().addAnswers({"&Aceptar"});
    ImprimirEtiquetaSEURPlantilla(e3, "Etiqueta SEUR");
    QCOMPARE(print::capturedJobs(print::captureFolder()).size(), 1);
    QCOMPARE(print::capturedJobs(print::captureFolder())[0].jobName, QString("Etiqueta SEUR"));
    QCOMPARE(informes_->RxMDEtiquetasEnvioSeur.recordCount(), 1);
    QCOMPARE(informes_->RxMDEtiquetasEnvioSeur.fieldByName("TRACKING").asString(),
             NumeroTrackingSEUR("280831", 500));
    // init() cleared the stored number, so the one package takes 500 and leaves the counter at
    // 501.
    QCOMPARE(contador(), 501);
}

void TestGenerarEtiquetasSeur::plantillaSinDestino() {
    const int e3 = entorno_->expedicionDeAlbaran(3);
    entorno_->ejecutar(
        QStringLiteral("UPDATE ALBARANESVENTA_AUX SET CPDESTINO_TRANSPORTE = '99999' "
                       "WHERE IDALBARANESVENTA_AUX = %1")
            .arg(e3));
    // The trailing space belongs to the button's caption as it is queued here.
    entorno_->mensajes().addAnswers({"&Cancelar "});
    ImprimirEtiquetaSEURPlantilla(e3, "Etiqueta SEUR");
    QVERIFY(print::capturedJobs(print::captureFolder()).isEmpty());
    QCOMPARE(entorno_->mensajesNuevos().last(), QString("Bazar Diagonal  Exp. Nº : %1").arg(e3));
    // Cancelling must not use up a number, so the counter stays at its starting value.
    QCOMPARE(contador(), 500);
    // init() doesn't reset the postal code, and the tests that follow print this same shipment.
    entorno_->ejecutar(
        QStringLiteral("UPDATE ALBARANESVENTA_AUX SET CPDESTINO_TRANSPORTE = '08019' "
                       "WHERE IDALBARANESVENTA_AUX = %1")
            .arg(e3));
}

void TestGenerarEtiquetasSeur::plantillaDesdeLaVentanaDeEtiquetas() {
    // SEUR_IMPRESION_WS is 0 here: the button prints our own template, not SEUR's web services
    const int e3 = entorno_->expedicionDeAlbaran(3);
    const QString Donde = QStringLiteral(" WHERE IDALBARANESVENTA_AUX = %1").arg(e3);
    // The package count is kept because init() doesn't restore it either.
    const QVariant Bultos = entorno_->valor("SELECT BULTOS FROM ALBARANESVENTA_AUX" + Donde);
    // a 13-character number is not SEUR's: a new one is drawn for the two packages
    entorno_->ejecutar("UPDATE ALBARANESVENTA_AUX SET TRACKLING = '2808310000100', BULTOS = 2" +
                       Donde);
    TvdFormContainer Contenedor;
    Contenedor.resize(1100, 760);
    Contenedor.show();
    EstablecerContenedorFormularios(&Contenedor);
    // the window goes before its container, whatever check stops the test
    const auto cerrar = qScopeGuard([] {
        if (FormMantenimientoEtiquetas) delete FormMantenimientoEtiquetas.data();
        EstablecerContenedorFormularios(nullptr);
    });
    AbrirMantenimientoEtiquetas(e3);
    auto* f = qobject_cast<TFormMantenimientoEtiquetas*>(FormMantenimientoEtiquetas.data());
    // The cast gives null for a window of another type, and the check stops the test before f is
    // used.
    QVERIFY(f);
    QCOMPARE(f->vdDBEditTracking->text(), QString("2808310000100"));
    // Marks where the earlier messages end, so that only those caused by the click are examined.
    const qsizetype Antes = entorno_->mensajes().recorded().size();
    entorno_->mensajes().addAnswers({"&Aceptar"});
    f->BitBtnImprimirEtiqueta->click();
    // The messages and the number shown are copied, and the package count is put back, before the
    // checks that follow, because a failed check leaves the method at once.
    const QList<ui::Message> Todos = entorno_->mensajes().recorded();
    const QString Nuevo = f->vdDBEditTracking->text();
    entorno_->ejecutar(
        QStringLiteral("UPDATE ALBARANESVENTA_AUX SET BULTOS = %1").arg(Bultos.toDouble()) + Donde);

    QVERIFY(entorno_->mensajes().remainingAnswers().isEmpty());
    // the 21107 print dialog once, on the agency's label template, and no other notice
    QStringList Textos;
    int Dialogos = 0;
    for (qsizetype i = Antes; i < Todos.size(); ++i) {
        Textos << Todos[i].text;
        if (Todos[i].kind == ui::MessageKind::Dialog && Todos[i].caption == "Imprimir Listado") {
            ++Dialogos;
            QCOMPARE(Todos[i].text, QString("Etiqueta SEUR"));
        }
    }
    QCOMPARE(Dialogos, 1);
    // Checked ahead of the exact list so that a failure quotes the offending notice.
    for (const QString& t : Textos)
        QVERIFY2(!t.contains(QString("aún no está disponible")), qPrintable(t));
    QCOMPARE(Textos, QStringList{"Etiqueta SEUR"});
    const auto Jobs = print::capturedJobs(print::captureFolder());
    QCOMPARE(Jobs.size(), 1);
    QCOMPARE(Jobs[0].jobName, QString("Etiqueta SEUR"));
    // a label row per package, each with its own 14-digit number in bars
    const QString Primero = NumeroTrackingSEUR("280831", 500);
    TvdRxMemoryData& L = informes_->RxMDEtiquetasEnvioSeur;
    QCOMPARE(L.recordCount(), 2);
    QStringList Numeros;
    for (L.first(); !L.eof(); L.next()) {
        const QString n = L.fieldByName("TRACKING").asString();
        Numeros << n;
        // Interleaved digits go in pairs, so the 14 digits fill exactly seven of them.
        QVERIFY2(QRegularExpression("^[0-9]{14}$").match(n).hasMatch(), qPrintable(n));
        QCOMPARE(LeerI2de5(L.fieldByName("IMAGENTRACKLING").value().toByteArray()), n);
        QCOMPARE(L.fieldByName("EXPEDICION").asInteger(), e3);
    }
    QCOMPARE(Numeros, (QStringList{Primero, NumeroTrackingSEUR("280831", 501)}));
    QCOMPARE(contador(), 502);
    // stored, and shown by the window after its reload
    QCOMPARE(entorno_->valor("SELECT TRACKLING FROM ALBARANESVENTA_AUX" + Donde).toString(),
             Primero);
    // Nuevo was read from the edit box right after the click, so it proves that the window itself
    // was refreshed, not only the database.
    QCOMPARE(Nuevo, Primero);
}

// The SEUR template prints its row's whole recipient (the last test: the names stay changed).
void TestGenerarEtiquetasSeur::plantillaConElDestinatarioEntero() {
    const int e3 = entorno_->expedicionDeAlbaran(3);
    // Gives the shipment a ten-line recipient and returns the lines that the label is expected to
    // carry.
    const QStringList Lineas = testsupport::DestinatarioDiezLineas(*entorno_, e3);
    QCOMPARE(Lineas.size(), 10);
    entorno_->mensajes().addAnswers({"&Aceptar"});
    ImprimirEtiquetaSEURPlantilla(e3, "Etiqueta SEUR");
    // The row holds the recipient as a single text with CR LF between the lines; the checks on the
    // PDF then show that no line was cut in printing.
    QCOMPARE(informes_->RxMDEtiquetasEnvioSeur.fieldByName("ENVIOA").asString(),
             Lineas.join("\r\n"));
    const auto Jobs = print::capturedJobs(print::captureFolder());
    QCOMPARE(Jobs.size(), 1);
    const QStringList Leidas = testsupport::LineasPdf(Jobs[0].data);
    const QString Todo = Leidas.join('\n');
    // the heading shares its line with "SEUR"
    QVERIFY2(Leidas.contains("Destinatario SEUR"), qPrintable(Todo));
    // Runs of spaces are collapsed in the expected line before it is looked up among the PDF's
    // lines. A failure prints the missing line together with the whole text that was read.
    for (const QString& l : Lineas)
        QVERIFY2(Leidas.contains(l.simplified()), qPrintable(l + " en\n" + Todo));
    // printed in the faces the program carries for Arial, its bold included
    QCOMPARE(testsupport::FuentesPdf(Jobs[0].data),
             (QStringList{"LiberationSans-Bold", "LiberationSans"}));
}

// Builds the Qt application the windows need and runs the slots.
QTEST_MAIN(TestGenerarEtiquetasSeur)
#include "tst_generaretiquetasseur.moc"
