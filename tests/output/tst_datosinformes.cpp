// The report data module over a fresh host database: the memory tables, the type preparation,
// the load hook's import and export, rows without template, cancelled dialogs, the first
// template from a file, the copy picker, preview and print.
#include "components/busqueda/tvddbeditlookup.h"
#include "output/TDatosInformes.h"
#include "output/TFormCopiarPlantillaListado.h"
#include "output/TFormEdicionListado.h"
#include "output/TFormVistaPrevia.h"
#include "output/plantillasestandar.h"
#include "platform/files/inifile.h"
#include "platform/print/printing.h"
#include "platform/report/render.h"
#include "platform/ui/headless.h"
#include "support/entornoexpediciones.h"
#include "support/etiquetaspdf.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

using testsupport::EntornoExpediciones;

namespace {

// sinPlantilla compares this with the whole list of new messages, so both the wording and the
// count of one must hold.
const QString kSinPlantilla = QStringLiteral("No existe plantilla asociada ...");

// A file that cannot be opened gives a marker text instead of empty bytes, so a missing file never
// compares equal to an empty one.
QByteArray leer(const QString& fichero) {
    QFile f(fichero);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<no existe>");
}

// WriteOnly truncates, so a name used by an earlier test (exportada.qr2) keeps nothing of its old
// content. The QFile closes when the function returns, so the bytes are on disk before the module
// reads them. A failed QVERIFY leaves this helper only; the calling test goes on, already marked
// as failed.
void escribir(const QString& fichero, const QByteArray& bytes) {
    QFile f(fichero);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

}  // namespace

// Qt Test runs these slots in the order of their declaration, and the order matters: the database
// is shared by the run and selectorDeCopia leaves row 1 holding row 3's template.
// plantillasEnviadas has to come before that, and selectorDeCopiaConLaBusqueda, which repairs row
// 3 from row 1, after it. A test that saves rows has to delete or restore whatever later ones
// read.
class TestDatosInformes : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void plantillasEnviadas();
    void tablasEnMemoria();
    void preparacionDelTipo();
    void importarSoloCarga();
    void exportarSoloGraba();
    void vistaPreviaNoVuelveAExportar();
    void modoDelFichero_data();
    void modoDelFichero();
    void plantillaDeOtroTipoLeeLaTablaPreparada();
    void sinPlantilla_data();
    void sinPlantilla();
    void crearSobreUnaConPlantillaNo();
    void dialogosCancelados();
    void crearDesdeFicheroExterno();
    void ficheroAjenoRechazado();
    void blobAjenoNoSeMuestra();
    void selectorDeCopia();
    void selectorDeCopiaConLaBusqueda();
    void copiaSinElegir();
    void imprimirUnTrabajoConCopias();
    void codigo39EnMinusculasSaleVacio();
    void disenadorAceptarEscribeCancelarNo();
    void vistaPreviaDeLaPlantilla();

private:
    data::DataSet& tabla() { return Datos->tListados; }
    void irA(int id);
    void nuevaFila();
    // The notices and errors shown since the last call.
    QStringList nuevos() {
        // Reading consumes: the index moves to the end of the record, so a second call straight
        // after returns an empty list. Questions and file dialogs are stepped over without being
        // returned; tests that care about those look at recorded() themselves.
        const QList<ui::Message>& todos = entorno_->mensajes().recorded();
        QStringList textos;
        for (qsizetype i = vistos_; i < todos.size(); ++i)
            if (todos[i].kind == ui::MessageKind::Notice || todos[i].kind == ui::MessageKind::Error)
                textos << todos[i].text;
        vistos_ = todos.size();
        return textos;
    }
    // An index into a record that lasts as long as entorno_, hence never set back between tests;
    // init() moves it forward instead.
    qsizetype vistos_ = 0;
    // Looked up on every call, so it follows the table's current row. Values needed after an
    // operation are copied to a QByteArray first.
    data::Field& blob() { return tabla().fieldByName(QStringLiteral("LISTADO")); }

    // Declared before informes_ so that it is destroyed after it: the module works on the
    // environment's database and must go first.
    std::unique_ptr<EntornoExpediciones> entorno_;
    std::unique_ptr<TDatosInformes> informes_;
    QString carpeta_;
};

// One database for the whole run (a fresh one takes long); each test starts from a new
// module and the table's saved rows.
void TestDatosInformes::initTestCase() {
    entorno_ = std::make_unique<EntornoExpediciones>(false);
    carpeta_ = qEnvironmentVariable("RUVALO_DIR");
    // Set before the first open, which happens in init(); the parameter then holds for each
    // reopening.
    Datos->tListados.setParam(QStringLiteral("GrupoEmpresas"), 1);
}

void TestDatosInformes::cleanupTestCase() {
    entorno_.reset();
}

void TestDatosInformes::init() {
    informes_ = std::make_unique<TDatosInformes>();
    // Closing and opening runs the query again, so the test sees the saved rows and not what the
    // previous one left in memory.
    Datos->tListados.close();
    Datos->tListados.open();
    // Called for its side effect: messages of earlier tests are skipped, and the first nuevos() of
    // a test returns only its own.
    nuevos();
}

void TestDatosInformes::cleanup() {
    // Many tests finish with the row still in Edit or Insert. Cancelling keeps their changes out
    // of the shared database.
    if (tabla().editing()) tabla().cancel();
    informes_.reset();
    // A scripted answer left over means that a dialog the test expected never appeared. It would
    // also be taken by the first dialog of the next test, so the check is made after each one.
    QVERIFY(entorno_->mensajes().remainingAnswers().isEmpty());
}

void TestDatosInformes::irA(int id) {
    // Drops a pending change before moving, so the move does not start from a half-edited row.
    if (tabla().editing()) tabla().cancel();
    QVERIFY(tabla().locate(QStringLiteral("IDLISTADOS"), id));
}

// Leaves the table in Insert with LISTADO null and no id given: the state of a report that has no
// template yet. The row is never posted; cleanup() or the test cancels it.
void TestDatosInformes::nuevaFila() {
    tabla().append();
    tabla().fieldByName(QStringLiteral("NOMBRE")).setValue(QStringLiteral("Nueva"));
    tabla().fieldByName(QStringLiteral("TIPOLISTADO")).setValue(21102);
}

void TestDatosInformes::plantillasEnviadas() {
    const std::pair<int, report::Report> filas[] = {{1, plantillas::EtiquetaAlbaran10x15()},
                                                    {2, plantillas::EtiquetaSeur10x15()},
                                                    {3, plantillas::HojaEtiquetasA4()}};
    for (const auto& [id, plantilla] : filas) {
        const QByteArray guardada =
            entorno_
                ->valor(
                    QStringLiteral("SELECT LISTADO FROM LISTADOS WHERE IDLISTADOS = %1").arg(id))
                .toByteArray();
        // Equality is on bytes, so a change in the writer's format fails here until the stored
        // rows are regenerated too. The second check reads the stored bytes and writes them again,
        // which shows that reading loses nothing the writer puts out.
        QCOMPARE(guardada, report::write(plantilla));
        QCOMPARE(report::write(report::read(guardada)), guardada);
    }
}

void TestDatosInformes::tablasEnMemoria() {
    const QStringList etiquetas = {"ALBARANVENTA",
                                   "ALMACEN",
                                   "DIRECCIONENVIO",
                                   "BULTOS",
                                   "IMAGENTRACKLING",
                                   "NOTAS",
                                   "NOTASTRASANPORTE",
                                   "PORTESPAGADOSSN",
                                   "TRACKING",
                                   "NUMEROBULTO",
                                   "ENVIOA",
                                   "REFERENCIAALBARAN",
                                   "NOMBREAGENCIA",
                                   "FECHAALBARAN",
                                   "SERIEALBARAN",
                                   "NUMERO",
                                   "PESO",
                                   "ImagenEnBarrasSerieNumero"};
    // The comparison covers order and spelling. Templates name their source as table.FIELD, so a
    // corrected spelling such as IMAGENTRACKING would break the link of any template using the old
    // one.
    QCOMPARE(informes_->RxMDEtiquetasAlbaranesVenta.fieldNames(), etiquetas);
    // The SEUR table begins with the same 18 fields and adds 8 of its own, 26 in all.
    QStringList seur = etiquetas;
    seur << "SERVICIO_CONTRATADO_SEUR"
         << "CLAVE_REEMBOLSO_SEUR"
         << "VALOR_REEMBOLSO_SEUR"
         << "CLAVE_SEGURO_SEUR"
         << "VALOR_SEGURO_SEUR"
         << "EXPEDICION"
         << "CODIGOPRODUCTO_SEUR"
         << "NOMBREPRODUCTO_SEUR";
    QCOMPARE(informes_->RxMDEtiquetasEnvioSeur.fieldNames(), seur);
    QCOMPARE(informes_->RxMDEtiquetasAlbaranesVenta.fieldByName("IMAGENTRACKLING").dataType(),
             data::FieldType::Blob);
    QCOMPARE(informes_->RxMDEtiquetasEnvioSeur.fieldByName("TRACKING").size(), 35);
    informes_->CargarRxDatosSeleccion(21102, QStringLiteral("Etiquetas"), QStringLiteral("Título"));
    // The second call replaces the row of the first: one record remains, with 21107 and "Otro".
    // With two records a report on this table could show the title of an earlier selection.
    informes_->CargarRxDatosSeleccion(21107, QStringLiteral("SEUR"), QStringLiteral("Otro"));
    QCOMPARE(informes_->RxDatosSeleccion.recordCount(), 1);
    QCOMPARE(informes_->RxDatosSeleccion.fieldByName("TipoListado").asInteger(), 21107);
    QCOMPARE(informes_->RxDatosSeleccion.fieldByName("TituloListado").asString(), QString("Otro"));
}

void TestDatosInformes::preparacionDelTipo() {
    informes_->PrepararTipoListado(21102);
    QCOMPARE(informes_->DataSetPrincipalListado, &informes_->RxMDEtiquetasAlbaranesVenta);
    QVERIFY(informes_->RxMDEtiquetasAlbaranesVenta.active());
    QCOMPARE(informes_->DataSetsListado.names(),
             (QStringList{"RxMDEtiquetasAlbaranesVenta", "tEmpresas"}));
    // Changing type replaces the list of datasets; the table of the former type must be gone,
    // while tEmpresas is there for both.
    informes_->PrepararTipoListado(21107);
    QCOMPARE(informes_->DataSetPrincipalListado, &informes_->RxMDEtiquetasEnvioSeur);
    QCOMPARE(informes_->DataSetsListado.names(),
             (QStringList{"RxMDEtiquetasEnvioSeur", "tEmpresas"}));
    // A type without a table of its own clears the main dataset and the list, so nothing of 21107
    // stays behind.
    informes_->PrepararTipoListado(0);
    QCOMPARE(informes_->DataSetPrincipalListado, nullptr);
    QVERIFY(informes_->DataSetsListado.names().isEmpty());
}

void TestDatosInformes::importarSoloCarga() {
    const QString fichero = QDir(carpeta_).filePath("importada.qr2");
    const QByteArray bytes = report::write(plantillas::EtiquetaSeur10x15());
    escribir(fichero, bytes);
    irA(3);
    const QByteArray antes = blob().value().toByteArray();
    informes_->PrepararTipoListado(21102);
    // Answers are used up in order: the path goes to the file dialog, "Aceptar" to the designer
    // that opens on the imported template. Only accepting it writes the blob, as the cancelled
    // case in dialogosCancelados shows.
    entorno_->mensajes().addAnswers({fichero, "Aceptar"});
    informes_->CargarListado(blob(), 21102);
    QCOMPARE(nuevos(), QStringList());
    QCOMPARE(blob().value().toByteArray(), bytes);
    // Guards the test itself: were the file equal to row 3's template, the comparison above would
    // pass without any import.
    QVERIFY(bytes != antes);
    QCOMPARE(leer(fichero), bytes);
    QCOMPARE(informes_->FicheroListado, fichero);
}

void TestDatosInformes::exportarSoloGraba() {
    const QString fichero = QDir(carpeta_).filePath("exportada.qr2");
    irA(1);
    const QByteArray antes = blob().value().toByteArray();
    informes_->PrepararTipoListado(21102);
    // The designer opens here as well and is cancelled, yet the file must already hold the
    // template: the export does not depend on accepting, and the blob stays as it was.
    entorno_->mensajes().addAnswers({fichero, "Cancelar"});
    informes_->SalvarListado(blob(), 21102);
    QCOMPARE(nuevos(), QStringList());
    QCOMPARE(leer(fichero), antes);
    QCOMPARE(blob().value().toByteArray(), antes);
    // the export dialog offered the type's standard file first
    const QList<ui::Message> vistos = entorno_->mensajes().recorded();
    bool guardar = false;
    for (const ui::Message& m : vistos)
        if (m.kind == ui::MessageKind::SaveFile && m.caption == u"Exportar un Listado")
            guardar = true;
    QVERIFY(guardar);
}

void TestDatosInformes::vistaPreviaNoVuelveAExportar() {
    const QString fichero = QDir(carpeta_).filePath("exportada.qr2");
    irA(1);
    informes_->PrepararTipoListado(21102);
    entorno_->mensajes().addAnswers({fichero, "Cancelar"});
    informes_->SalvarListado(blob(), 21102);
    // The marker shows up any later write. If the export mode outlived its call, the preview or
    // the print would load the template through the same hook and put the blob's bytes back over
    // this text.
    escribir(fichero, "cambiado después");
    informes_->PrevisualizarListado(blob());
    QCOMPARE(nuevos(), QStringList());
    QVERIFY(informes_->UltimaVistaPrevia);
    QCOMPARE(leer(fichero), QByteArray("cambiado después"));
    informes_->ImprimirListado(blob());
    QCOMPARE(leer(fichero), QByteArray("cambiado después"));
}

// Each row fixes where the template comes from and what becomes of the file. Importar: the
// template is the file's and the file is untouched. Exportar: the template is the blob's and the
// file takes the blob's bytes. Ninguno: the blob's template, file untouched.
void TestDatosInformes::modoDelFichero_data() {
    QTest::addColumn<ModoFicheroListado>("modo");
    QTest::addColumn<bool>("delFichero");   // the template given back is the file's
    QTest::addColumn<bool>("escribeBlob");  // the file ends with the blob's bytes
    QTest::newRow("ninguno") << ModoFicheroListado::Ninguno << false << false;
    QTest::newRow("importar") << ModoFicheroListado::Importar << true << false;
    QTest::newRow("exportar") << ModoFicheroListado::Exportar << false << true;
}

void TestDatosInformes::modoDelFichero() {
    QFETCH(ModoFicheroListado, modo);
    QFETCH(bool, delFichero);
    QFETCH(bool, escribeBlob);
    irA(1);
    const QByteArray delBlob = blob().value().toByteArray();
    // A template different from row 1's, so that the result tells which of the two sources was
    // read.
    const QByteArray ajena = report::write(plantillas::EtiquetaSeur10x15());
    QVERIFY(ajena != delBlob);
    informes_->FicheroListado = QDir(carpeta_).filePath("modo.qr2");
    escribir(informes_->FicheroListado, ajena);
    informes_->PrepararTipoListado(21102);
    const report::Report plantilla =
        informes_->GeneradorListadosAfterReportLoaded(delBlob, modo);
    // Both sides pass through the reader and the writer, so what is compared is the template's
    // content in one common form.
    QCOMPARE(report::write(plantilla), report::write(report::read(delFichero ? ajena : delBlob)));
    QCOMPARE(leer(informes_->FicheroListado), escribeBlob ? delBlob : ajena);
    // the mode is the call's own: the next plain load leaves the file alone
    escribir(informes_->FicheroListado, ajena);
    const report::Report otra =
        informes_->GeneradorListadosAfterReportLoaded(delBlob, ModoFicheroListado::Ninguno);
    QCOMPARE(report::write(otra), report::write(report::read(delBlob)));
    QCOMPARE(leer(informes_->FicheroListado), ajena);
}

void TestDatosInformes::plantillaDeOtroTipoLeeLaTablaPreparada() {
    irA(1);  // a 21102 template
    // The type prepared is deliberately not the one the template was designed for. The page must
    // be filled from the prepared main table, which is why the tracking number is put only in the
    // SEUR one.
    informes_->PrepararTipoListado(21107);
    informes_->RxMDEtiquetasEnvioSeur.appendRecord({});
    informes_->RxMDEtiquetasEnvioSeur.edit();
    informes_->RxMDEtiquetasEnvioSeur.fieldByName("TRACKING").setValue("SEUR-778");
    informes_->RxMDEtiquetasEnvioSeur.post();
    const report::Report plantilla =
        informes_->GeneradorListadosAfterReportLoaded(blob().value().toByteArray(),
                                                      ModoFicheroListado::Ninguno);
    const report::Document doc = informes_->PrepararPaginas(plantilla);
    // One record gives one page, and its text must carry the value of the prepared table.
    QCOMPARE(doc.pages.size(), size_t(1));
    QVERIFY(doc.records.at(0).contains(QStringLiteral("SEUR-778")));
}

void TestDatosInformes::sinPlantilla_data() {
    QTest::addColumn<int>("operacion");
    QTest::newRow("vista previa") << 0;
    QTest::newRow("imprimir") << 1;
    QTest::newRow("editar") << 2;
    QTest::newRow("exportar") << 3;
}

// The four operations share one outcome on a null template: a single notice, no dialog, and the
// row still in Insert with its blob null. No answers are scripted, so the test does not allow for
// a dialog.
void TestDatosInformes::sinPlantilla() {
    QFETCH(int, operacion);
    nuevaFila();
    switch (operacion) {
        case 0:
            informes_->PrevisualizarListado(blob());
            break;
        case 1:
            informes_->ImprimirListado(blob());
            break;
        case 2:
            informes_->EditarListado(blob(), false, false);
            break;
        case 3:
            informes_->SalvarListado(blob(), 21102);
            break;
    }
    QCOMPARE(nuevos(), QStringList{kSinPlantilla});
    QVERIFY(blob().isNull());
    QCOMPARE(tabla().state(), data::State::Insert);
    QVERIFY(entorno_->mensajes().remainingAnswers().isEmpty());
}

void TestDatosInformes::crearSobreUnaConPlantillaNo() {
    irA(1);
    const QByteArray antes = blob().value().toByteArray();
    entorno_->mensajes().addAnswers({"&Cancelar"});
    informes_->CrearListado(blob(), 21102);
    // The row is in Edit although the question was refused, so a caller finds an open edit after a
    // cancelled creation and has to cancel or post it.
    QCOMPARE(tabla().state(), data::State::Edit);
    QCOMPARE(blob().value().toByteArray(), antes);
    // Taking the last recorded message also shows that nothing was displayed after the question.
    const ui::Message pregunta = entorno_->mensajes().recorded().last();
    QCOMPARE(
        pregunta.text,
        QStringLiteral("El listado ya tiene una plantilla asociada,\n\r¿ desea sobreescribirla ?"));
}

void TestDatosInformes::dialogosCancelados() {
    irA(1);
    const QByteArray antes = blob().value().toByteArray();
    entorno_->mensajes().addAnswers({"Cancelar"});
    informes_->CargarListado(blob(), 21102);
    entorno_->mensajes().addAnswers({"Cancelar"});
    informes_->SalvarListado(blob(), 21102);
    QCOMPARE(nuevos(), QStringList());
    QCOMPARE(blob().value().toByteArray(), antes);
    // A relative name, so it is looked for in the current directory: cancelling the export must
    // not create the standard file there.
    QVERIFY(!QFile::exists(QStringLiteral("ListadoEtiquetasAlbaranesVenta.qr2")));
    // the designer cancelled after an import keeps the old template
    const QString fichero = QDir(carpeta_).filePath("otra.qr2");
    escribir(fichero, report::write(plantillas::HojaEtiquetasA4()));
    entorno_->mensajes().addAnswers({fichero, "Cancelar"});
    informes_->CargarListado(blob(), 21102);
    QCOMPARE(blob().value().toByteArray(), antes);
}

void TestDatosInformes::crearDesdeFicheroExterno() {
    const QString fichero = QDir(carpeta_).filePath("ListadoEtiquetasAlbaranesVenta.qr2");
    const QByteArray enviado = report::write(plantillas::EtiquetaAlbaran10x15());
    escribir(fichero, enviado);
    nuevaFila();
    informes_->PrepararTipoListado(21102);
    // Two answers suffice because the new row's blob is null, so there is no overwrite question.
    // On a row with a template that question comes first, as in crearSobreUnaConPlantillaNo.
    entorno_->mensajes().addAnswers({fichero, "Aceptar"});
    informes_->CrearListado(blob(), 21102);
    QCOMPARE(nuevos(), QStringList());
    // Byte for byte the file's content: accepting the designer without touching anything must not
    // alter the template.
    QCOMPARE(blob().value().toByteArray(), enviado);
}

void TestDatosInformes::ficheroAjenoRechazado() {
    const QString fichero = QDir(carpeta_).filePath("ajena.qr2");
    // The explicit length of 15 is 4 + 1 + 9 characters plus the literal's closing zero.
    escribir(fichero, QByteArray("TPF0\x0bTQuickRep", 15));
    irA(1);
    const QByteArray antes = blob().value().toByteArray();
    // One answer only: the load fails before the designer opens, so nothing else asks.
    entorno_->mensajes().addAnswers({fichero});
    informes_->CargarListado(blob(), 21102);
    QCOMPARE(nuevos(), QStringList{QStringLiteral("Error en la carga del listado ...\r\n") +
                                   report::foreignFormatText()});
    QCOMPARE(blob().value().toByteArray(), antes);
    // a file that is not there
    entorno_->mensajes().addAnswers({QDir(carpeta_).filePath("no-existe.qr2")});
    informes_->CargarListado(blob(), 21102);
    // Only the common heading is compared, as the reason differs from the one above. value(0)
    // gives an empty string when there is no message, so the test then fails instead of reading
    // past the list.
    QVERIFY(nuevos().value(0).startsWith(QStringLiteral("Error en la carga del listado ...\r\n")));
}

void TestDatosInformes::blobAjenoNoSeMuestra() {
    irA(4);  // an older template of the host
    const QByteArray antes = blob().value().toByteArray();
    informes_->PrevisualizarListado(blob());
    informes_->EditarListado(blob(), false, false);
    const QString error =
        QStringLiteral("Error en la carga del listado ...\r\n") + report::foreignFormatText();
    // Preview and designer each report the failure once, with the same text, and neither touches
    // the blob. The module is new in this test, so a null UltimaVistaPrevia means that no preview
    // was made here.
    QCOMPARE(nuevos(), (QStringList{error, error}));
    QCOMPARE(blob().value().toByteArray(), antes);
    QVERIFY(!informes_->UltimaVistaPrevia);
}

void TestDatosInformes::selectorDeCopia() {
    // Each of the three rows breaks exactly one condition of the lookup: 20 has access level 4
    // instead of 5, 21 belongs to group 2, 22 is of type 21107. If one is found, it tells which
    // condition was lost.
    entorno_->ejecutar(
        "INSERT INTO LISTADOS (IDLISTADOS, NOMBRE, LISTADO, TIPOLISTADO, PRIVADO, GRUPOEMPRESAS, "
        "NIVELACCESO) VALUES (20, 'Nivel cuatro', 'x', 21102, 0, 1, 4)");
    entorno_->ejecutar(
        "INSERT INTO LISTADOS (IDLISTADOS, NOMBRE, LISTADO, TIPOLISTADO, PRIVADO, GRUPOEMPRESAS, "
        "NIVELACCESO) VALUES (21, 'Otro grupo', 'x', 21102, 0, 2, 5)");
    entorno_->ejecutar(
        "INSERT INTO LISTADOS (IDLISTADOS, NOMBRE, LISTADO, TIPOLISTADO, PRIVADO, GRUPOEMPRESAS, "
        "NIVELACCESO) VALUES (22, 'Otro tipo', 'x', 21107, 0, 1, 5)");
    entorno_->confirmarPrograma();
    tabla().refresh();
    irA(1);
    // what the lookup finds: the type's level-5 templates of the group, not the row itself
    QStringList hallados;
    QString etiqueta;
    // The third "&Aceptar" goes to the overwrite question, the one copiaSinElegir refuses at the
    // same place; "Sí" answers the last question of the copy.
    entorno_->mensajes().addAnswers({"&Aceptar", "&Aceptar", "&Aceptar", "Sí"});
    // The hook captures locals by reference and stays set until cleanup() destroys the module, so
    // it may only run while this function does. The cast to a reference throws if the dialog shown
    // is another one. A failed QCOMPARE inside leaves the lambda, not the test.
    informes_->AlMostrarDialogo = [&](QDialog& d) {
        auto& copia = dynamic_cast<TFormCopiarPlantillaListado&>(d);
        QCOMPARE(copia.Listado, 1);
        // Elegir is tried with each name and hallados keeps those it accepts. The last repeats the
        // first with other capitals, since the search must ignore case. Both select row 3, which
        // the following check confirms.
        for (const char* n : {"Etiqueta A4 2x4", "Etiqueta expedición 10x15", "Nivel cuatro",
                              "Otro grupo", "Otro tipo", "etiqueta a4 2X4"})
            if (copia.Elegir(QString::fromUtf8(n))) hallados << QString::fromUtf8(n);
        QCOMPARE(copia.Listado, 3);
        etiqueta = copia.findChild<QLabel*>()->text();
    };
    informes_->CopiarListado(21102);
    QCOMPARE(hallados, (QStringList{"Etiqueta A4 2x4", "etiqueta a4 2X4"}));
    QCOMPARE(etiqueta, QStringLiteral("Nueva Plantilla"));
    QVERIFY(entorno_->mensajes().remainingAnswers().isEmpty());
    entorno_->confirmarPrograma();
    // From here on row 1 holds row 3's template. It is not put back, and the next test counts on
    // it.
    QCOMPARE(entorno_->valor("SELECT LISTADO FROM LISTADOS WHERE IDLISTADOS = 1").toByteArray(),
             entorno_->valor("SELECT LISTADO FROM LISTADOS WHERE IDLISTADOS = 3").toByteArray());
    entorno_->ejecutar("DELETE FROM LISTADOS WHERE IDLISTADOS >= 20");
    entorno_->confirmarPrograma();
}

// F2 opens the search window; the picked row is the template copied.
void TestDatosInformes::selectorDeCopiaConLaBusqueda() {
    entorno_->ejecutar(
        "INSERT INTO LISTADOS (IDLISTADOS, NOMBRE, LISTADO, TIPOLISTADO, PRIVADO, GRUPOEMPRESAS, "
        "NIVELACCESO) VALUES (23, 'Copia zz', 'zz', 21102, 0, 1, 5)");
    entorno_->confirmarPrograma();
    tabla().refresh();
    irA(3);
    // The first answer is for the search window, which asks before the picker is accepted; the
    // other four are those of selectorDeCopia.
    entorno_->mensajes().addAnswers({"Copia zz", "&Aceptar", "&Aceptar", "&Aceptar", "Sí"});
    informes_->AlMostrarDialogo = [&](QDialog& d) {
        auto& copia = dynamic_cast<TFormCopiarPlantillaListado&>(d);
        copia.vdDBEditLookupListados->setFocus();
        // the search window asks through the scripted answers
        qputenv(ui::kAnswersVariable, "respuestas.txt");
        // keyClick returns once the key has been handled, so the search is over when the variable
        // is removed. The variable is therefore set only during the search, and the remaining
        // dialogs run as in the other tests.
        QTest::keyClick(copia.vdDBEditLookupListados, Qt::Key_F2);
        qunsetenv(ui::kAnswersVariable);
        QCOMPARE(copia.Listado, 23);
    };
    informes_->CopiarListado(21102);
    QCOMPARE(nuevos(), QStringList());
    QVERIFY(entorno_->mensajes().remainingAnswers().isEmpty());
    entorno_->confirmarPrograma();
    QCOMPARE(entorno_->valor("SELECT LISTADO FROM LISTADOS WHERE IDLISTADOS = 3").toByteArray(),
             QByteArray("zz"));
    // Row 3 gets its own template back from row 1, which has held a copy since selectorDeCopia.
    // Later tests print from row 3 and expect its name, "Etiquetas A4 2x4".
    entorno_->ejecutar(
        "UPDATE LISTADOS SET LISTADO = (SELECT LISTADO FROM LISTADOS WHERE IDLISTADOS = 1) "
        "WHERE IDLISTADOS = 3");
    entorno_->ejecutar("DELETE FROM LISTADOS WHERE IDLISTADOS = 23");
    entorno_->confirmarPrograma();
    tabla().refresh();
}

// Confirmed without a choice: a new row (no id) gets nothing; a saved row is offered its own
// template (its id stays chosen), which the overwrite question then guards.
void TestDatosInformes::copiaSinElegir() {
    nuevaFila();
    entorno_->mensajes().addAnswers({"&Aceptar", "&Aceptar"});
    informes_->CopiarListado(21102);
    QVERIFY(entorno_->mensajes().remainingAnswers().isEmpty());
    QVERIFY(blob().isNull());
    QCOMPARE(tabla().state(), data::State::Insert);
    tabla().cancel();
    irA(3);
    const QByteArray antes = blob().value().toByteArray();
    // One answer more than for the new row: here the chosen id is the row's own, so the copy gets
    // as far as the overwrite question, and "&Cancelar" stops it.
    entorno_->mensajes().addAnswers({"&Aceptar", "&Aceptar", "&Cancelar"});
    informes_->CopiarListado(21102);
    QVERIFY(entorno_->mensajes().remainingAnswers().isEmpty());
    const ui::Message pregunta = entorno_->mensajes().recorded().last();
    QCOMPARE(pregunta.text, QStringLiteral("¿ Sobreescribir la plantilla actual ?"));
    QCOMPARE(blob().value().toByteArray(), antes);
    QCOMPARE(nuevos(), QStringList());
}

void TestDatosInformes::imprimirUnTrabajoConCopias() {
    files::IniFile ini(QDir(carpeta_).filePath("Ruvalo.ini"));
    ini.writeString("Impresion", "Sistema", "Captura");
    ini.writeString("Impresion", "Impresoras", "Brother;HP LaserJet;HP Color");
    irA(3);
    informes_->PrepararTipoListado(21102);
    for (int i = 0; i < 10; ++i) informes_->RxMDEtiquetasAlbaranesVenta.appendRecord({i + 1});
    informes_->ImprimirXCopias = 2;
    // Counted from zero in the configured list: of "Brother;HP LaserJet;HP Color", 1 is "HP
    // LaserJet".
    informes_->ImpresoraSeleccionada = 1;
    informes_->ImprimirListado(blob());
    QCOMPARE(nuevos(), QStringList());
    const auto trabajos = print::capturedJobs(print::captureFolder());
    // Ten records and two copies are still a single job; the copies travel as a number in the job
    // and are not sent as separate ones.
    QCOMPARE(trabajos.size(), 1);
    QCOMPARE(trabajos[0].printer, QStringLiteral("HP LaserJet"));
    QCOMPARE(trabajos[0].copies, 2);
    QCOMPARE(trabajos[0].jobName, QStringLiteral("Etiquetas A4 2x4"));
    QVERIFY(trabajos[0].data.startsWith("%PDF"));
}

// A designed label whose Code 39 field holds lower case (which a reader would take for capitals)
// prints with that barcode empty and the rest whole, the clerk told which value it was; no
// barcode of a changed value is found on the printed page.
void TestDatosInformes::codigo39EnMinusculasSaleVacio() {
    files::IniFile ini(QDir(carpeta_).filePath("Ruvalo.ini"));
    ini.writeString("Impresion", "Sistema", "Captura");
    ini.writeString("Impresion", "Impresoras", "Brother;HP LaserJet;HP Color");
    // a capture folder of its own, the one before set back after
    QTemporaryDir capturas;
    const QString antes = ini.readString("Impresion", "CarpetaCaptura", QString());
    // Runs on every way out, an early return by a failed check included, so later printing does
    // not go to a deleted folder. Being declared after ini and capturas, it acts before either is
    // destroyed.
    const auto restaurar =
        qScopeGuard([&ini, antes] { ini.writeString("Impresion", "CarpetaCaptura", antes); });
    ini.writeString("Impresion", "CarpetaCaptura", capturas.path());
    report::Report r;
    r.name = QStringLiteral("Etiqueta diseñada");
    r.dataset = QStringLiteral("RxMDEtiquetasAlbaranesVenta");
    r.page.width = 100;
    r.page.height = 60;
    // Without margins and with a label as large as the page, each record takes one page, which
    // leaves a single barcode position to read.
    r.page.marginLeft = r.page.marginTop = r.page.marginRight = r.page.marginBottom = 0;
    r.page.labelWidth = 100;
    r.page.labelHeight = 60;
    report::Band d;
    d.height = 60;
    report::Element t;
    t.kind = report::ElementKind::Field;
    t.x = t.y = 5;
    t.width = 90;
    t.height = 6;
    t.source = QStringLiteral("RxMDEtiquetasAlbaranesVenta.REFERENCIAALBARAN");
    report::Element b;
    b.kind = report::ElementKind::Barcode;
    b.x = 5;
    b.y = 15;
    b.width = 90;
    b.height = 30;
    b.source = QStringLiteral("RxMDEtiquetasAlbaranesVenta.SERIEALBARAN");
    b.symbology = barcode::Symbology::Code39;
    d.elements = {t, b};
    r.bands = {d};
    irA(3);
    // The designed template lives only in the edited row: printing takes it from the field, and
    // cleanup() cancels the edit, so row 3 keeps its saved one.
    tabla().edit();
    blob().setValue(report::write(r));
    informes_->PrepararTipoListado(21102);
    TvdRxMemoryData& etiquetas = informes_->RxMDEtiquetasAlbaranesVenta;
    etiquetas.append();
    // Code 39 has capitals and digits but no small letters in its basic set, so "ab1" cannot be
    // encoded as it stands. The reference goes in a plain text field and must print all the same.
    etiquetas.fieldByName("SERIEALBARAN").setAsString(QStringLiteral("ab1"));
    etiquetas.fieldByName("REFERENCIAALBARAN").setAsString(QStringLiteral("Pedido 4711"));
    etiquetas.post();
    informes_->ImprimirListado(blob());
    const QStringList avisos = nuevos();
    QVERIFY2(avisos.size() == 1, qPrintable(avisos.join(u'|')));
    QVERIFY2(avisos[0].contains(QStringLiteral("\"ab1\"")), qPrintable(avisos[0]));
    const auto trabajos = print::capturedJobs(print::captureFolder());
    QCOMPARE(trabajos.size(), 1);
    QVERIFY2(testsupport::LineasPdf(trabajos[0].data).contains(QStringLiteral("Pedido 4711")),
             qPrintable(testsupport::TextoPdf(trabajos[0].data)));
    // the page as a picture, read by zbarimg: no barcode at all, "AB1" least of all
    QCOMPARE(testsupport::BarrasPdf(trabajos[0].data), QString());
    // the same label with the value in capitals: its barcode, read back, and no message
    etiquetas.first();
    // The same record is changed instead of adding another, so the second job again has one label
    // and the value is the only difference.
    etiquetas.edit();
    etiquetas.fieldByName("SERIEALBARAN").setAsString(QStringLiteral("AB1"));
    etiquetas.post();
    informes_->ImprimirListado(blob());
    QCOMPARE(nuevos(), QStringList());
    const auto otra = print::capturedJobs(print::captureFolder());
    // The folder now holds both jobs; the second in the list is the one just printed.
    QCOMPARE(otra.size(), 2);
    QCOMPARE(testsupport::BarrasPdf(otra[1].data), QStringLiteral("CODE-39:AB1"));
}

void TestDatosInformes::disenadorAceptarEscribeCancelarNo() {
    irA(2);
    informes_->PrepararTipoListado(21107);
    const QByteArray antes = blob().value().toByteArray();
    const size_t elementos = report::read(antes).bands[0].elements.size();
    // The hook inserts a text each time the designer opens, so in both runs. The cancelled
    // insertion must be lost: the final count is elementos + 1, where a leak would give elementos
    // + 2.
    informes_->AlMostrarDialogo = [](QDialog& d) {
        dynamic_cast<TFormEdicionListado&>(d).Insertar(report::ElementKind::Text);
    };
    entorno_->mensajes().addAnswers({"Cancelar"});
    informes_->EditarListado(blob(), false, false);
    QCOMPARE(blob().value().toByteArray(), antes);
    entorno_->mensajes().addAnswers({"Aceptar"});
    informes_->EditarListado(blob(), false, false);
    QCOMPARE(nuevos(), QStringList());
    const report::Report despues = report::read(blob().value().toByteArray());
    QCOMPARE(despues.bands[0].elements.size(), elementos + 1);
    QCOMPARE(tabla().state(), data::State::Edit);  // posting is the caller's
}

void TestDatosInformes::vistaPreviaDeLaPlantilla() {
    irA(2);
    informes_->PrepararTipoListado(21107);
    for (int i = 0; i < 3; ++i) informes_->RxMDEtiquetasEnvioSeur.appendRecord({i + 1});
    informes_->PrevisualizarListado(blob());
    QCOMPARE(nuevos(), QStringList());
    QVERIFY(informes_->UltimaVistaPrevia);
    // The three records appended give three pages, one label to each.
    QCOMPARE(int(informes_->UltimaVistaPrevia->Paginas().pages.size()), 3);
    QCOMPARE(informes_->UltimaVistaPrevia->windowTitle(),
             QStringLiteral("Vista previa del informe : Etiqueta SEUR"));
    // The call has returned and the window is still open, so the preview does not block; the
    // module keeps it reachable through UltimaVistaPrevia.
    QVERIFY(informes_->UltimaVistaPrevia->isVisible());
}

// The class has Q_OBJECT and is declared in a .cpp, so moc's output has to be included here, after
// the declaration, or the program does not link.
QTEST_MAIN(TestDatosInformes)
#include "tst_datosinformes.moc"
