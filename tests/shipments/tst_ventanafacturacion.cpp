// The carrier invoicing window hosted in the main window, offscreen: opened by "Facturación
// Portes" and its panel, its controls at start, the blinking selection, the grid's columns,
// title sorts (refused for "Portes"), the footer under its columns, the invoice dialog through
// the message service and the listing handed to the preview.
#include "components/boton/tvdboton.h"
#include "components/busqueda/tvddbeditlookup.h"
#include "components/contenedor/tvdformcontainer.h"
#include "components/controles/tvddbdatetimepicker.h"
#include "components/controles/tvddbedit.h"
#include "components/controles/tvdradiogroup.h"
#include "components/rejilla/pierejilla.h"
#include "components/rejilla/tvddbgrid.h"
#include "fixtures/hostdatabase.h"
#include "platform/data/datasetmodel.h"
#include "platform/db/transaction.h"
#include "platform/text/formats.h"
#include "platform/ui/headless.h"
#include "platform/ui/scriptedmessageservice.h"
#include "shell/TDatos.h"
#include "shell/TDatosComunes.h"
#include "shell/TFormPrincipalTransportes.h"
#include "shell/panelesmenu.h"
#include "shell/rutinassistema.h"
#include "shell/rutinasventanas.h"
#include "shipments/TFormExpediciones.h"
#include "shipments/TFormFacturacion.h"
#include "support/alcance.h"
#include "support/entornoexpediciones.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QtTest>

#include <cmath>
#include <memory>

// Drives the carrier invoicing window with clicks, actions and widget calls, and checks the result
// in its controls, in the database and in the messages recorded. A new environment is built before
// each test function and data row, so invoices confirmed in one test are not there in the next.
// Most tests share one path: reduce the shipments to four known rows, open the window, apply the
// selection, then act on the list. Answers to dialogs are queued before the click that opens them,
// and a hook looks into the invoice dialog while it opens. The hooks live outside the test object,
// so they have to be put back after each test.
class TestVentanaFacturacion : public QObject {
    Q_OBJECT

private slots:
    // QtTest calls init and cleanup around each test function, and around each row where a _data
    // function supplies rows.
    void init();
    void cleanup();

    // The slots ending in _data are not tests: QtTest pairs them by name with the slot they feed,
    // so both names must change together.
    void abreDesdeElMenuYElPanel_data();
    void abreDesdeElMenuYElPanel();
    void controlesAlAbrir();
    void seleccionPendienteYModo();
    void ordenarPorTitulo();
    void pieBajoSusColumnas();
    void confirmarDesdeLaVentana();
    void dialogoSinFechaYCancelar();
    void listadoEnLaVistaPrevia();
    void capturas();
    void totalPrevistoCero();
    void cabeceraNoTapaLaVersion_data();
    void cabeceraNoTapaLaVersion();
    void ayudaDelMenuPrincipal_data();
    void ayudaDelMenuPrincipal();
    void ventanaRestauradaDejaVerTodosLosControles();
    void agenciaSeQuedaEnSuSitio();
    void textosLegiblesSobreSuFondo();
    void dialogoFacturaNoCambiaDeTamano();

private:
    // Returns null when the action leaves no window of this type behind. The test doesn't own the
    // window; cleanup closes it through the main window.
    TFormFacturacion* abrir();
    // The grid's rows of agency 5 only, each with its own expected cost.
    void agenciaCinco();
    QVariant valor(const QString& sql) { return e_->valor(sql); }
    // These three pointers are borrowed from e_ and are valid only between init and cleanup.
    TFormPrincipalTransportes* principal_ = nullptr;
    TDatos* datos_ = nullptr;
    ui::ScriptedMessageService* mensajes_ = nullptr;
    // Owns the main window, the data module and the message service that the raw pointers refer
    // to, so it must outlive any use of them.
    std::unique_ptr<testsupport::EntornoExpediciones> e_;
    // Documents handed to the preview hook, in order of arrival. Storing them replaces showing a
    // preview and lets a test read their pages.
    std::vector<report::Document> vistas_;
};

// The environment comes first because the lines after it take references from it. The window is
// registered and the preview hook set before the main window is shown, so they are in place when a
// test triggers the action.
void TestVentanaFacturacion::init() {
    e_ = std::make_unique<testsupport::EntornoExpediciones>();
    principal_ = &e_->principal();
    datos_ = &e_->datos();
    mensajes_ = &e_->mensajes();
    RegistrarVentanaFacturacion();
    vistas_.clear();
    // The hook captures this test object, which is why cleanup replaces the whole set of factories
    // afterwards.
    Fabricas().MostrarVistaPrevia = [this](report::Document d) { vistas_.push_back(d); };
    principal_->resize(1400, 800);
    principal_->show();
}

// The order matters. The dialog hook goes first because tests leave lambdas in it that refer to
// their own finished locals. The open windows are closed while the environment still exists, and
// only then is the environment destroyed.
void TestVentanaFacturacion::cleanup() {
    TFormFacturacion::AlAbrirDatosFactura() = nullptr;
    if (principal_) principal_->CerrarVentanasAbiertas();
    e_.reset();
    Fabricas() = FabricasVentanas();
}

TFormFacturacion* TestVentanaFacturacion::abrir() {
    principal_->ActionFacturacion->trigger();
    return qobject_cast<TFormFacturacion*>(FormFacturacion.data());
}

// Leaves exactly four shipments with agency 5, costing 10, 20, 40 and 80. As each cost is double
// the one before, any subset has its own sum: a total of 70 can only be shipments 1, 2 and 4.
// Shipment 8 is the one already invoiced, so pending lists hold three rows, invoiced lists one and
// full lists four.
void TestVentanaFacturacion::agenciaCinco() {
    // Clearing the agency everywhere first keeps the fixture's other shipments out of agency 5, so
    // the counts below don't depend on them.
    e_->ejecutar("UPDATE ALBARANESVENTA_AUX SET AGENCIATRANSPORTE = NULL");
    e_->ejecutar(
        "UPDATE ALBARANESVENTA_AUX SET AGENCIATRANSPORTE = 5, PREVISTO = 10 * ALBARANVENTA "
        "WHERE ALBARANVENTA IN (1, 2, 4, 8)");
}

void TestVentanaFacturacion::abreDesdeElMenuYElPanel_data() {
    QTest::addColumn<bool>("panel");
    QTest::newRow("Facturación Portes") << false;
    QTest::newRow("panel Facturación") << true;
}

// Runs once per entry point. Both must be enabled and lead to the same hosted window, and a second
// trigger must bring back the existing instance, not build another.
void TestVentanaFacturacion::abreDesdeElMenuYElPanel() {
    QFETCH(bool, panel);
    QVERIFY(principal_->ActionFacturacion->isEnabled());
    QVERIFY(principal_->PanelFacturacion->isEnabled());
    if (panel)
        QTest::mouseClick(principal_->PanelFacturacion, Qt::LeftButton);
    else
        principal_->ActionFacturacion->trigger();
    auto* f = qobject_cast<TFormFacturacion*>(FormFacturacion.data());
    QVERIFY(f);
    QCOMPARE(principal_->FormContainer->ActiveForm(), f);
    QCOMPARE(f->windowTitle(), QString("Facturacion de Portes"));
    // opened again: the same window
    principal_->ActionFacturacion->trigger();
    QCOMPARE(FormFacturacion.data(), f);
}

// Checks the state before anything is applied: no date or agency limit, nothing loaded and no
// confirmation possible.
void TestVentanaFacturacion::controlesAlAbrir() {
    TFormFacturacion* f = abrir();
    QVERIFY(f);
    QCOMPARE(f->RadioGroupModos->itemIndex(), 0);
    QCOMPARE(f->RadioGroupModos->items(), (QStringList{"Pendiente", "Facturado", "Todo"}));
    QVERIFY(f->CheckBoxTodas->isChecked());
    QCOMPARE(f->CheckBoxTodas->text(), QString("Todas  "));
    QVERIFY(!f->DateTimePickerDesde->isEnabled());
    QCOMPARE(f->DateTimePickerHasta->date(), QDate::currentDate());
    // The start date is prepared 30 days back even though its picker is disabled while "Todas" is
    // ticked.
    QCOMPARE(f->DateTimePickerDesde->date(), QDate::currentDate().addDays(-30));
    QVERIFY(f->RadioButtonTodas->isChecked());
    QVERIFY(!f->vdDBEditLookupAgencia->isEnabled());
    QVERIFY(!f->BitBtnAceptar->isEnabled());
    QCOMPARE(f->BitBtnAceptar->text(), QString("&Confirmar factura"));
    // Opening the window doesn't run the query; the list stays closed until a selection is applied
    // or the mode changes.
    QVERIFY(!f->Lista().RxFacturacion.active());
    // the grid's columns in order, with their titles
    QStringList titulos;
    const QStringList columnas = f->vdDBGridFacturacion->Selected();
    // Each entry is a tab-separated text and section 2, counted from zero, is the title:
    // "a\tb\tFecha" would give "Fecha".
    for (const QString& c : columnas) titulos << c.section('\t', 2, 2);
    QCOMPARE(titulos, (QStringList{"Nº Expedición",
                                   "Fecha",
                                   "Cliente",
                                   "Previsto",
                                   "Facturar",
                                   "Facturado",
                                   "Coste Agrup. Portes",
                                   "RMA",
                                   "Portes",
                                   "Bultos",
                                   "Peso",
                                   "Localidad",
                                   "Tracking",
                                   "Provincia",
                                   "C. Postal",
                                   "C.P Almacen",
                                   "Agencia",
                                   "Factura",
                                   "Nº Factura",
                                   "Fecha Factura",
                                   "Serie ",
                                   "Nº Documento",
                                   "Ref. Documento",
                                   "Dirección",
                                   "Teléfono"}));
    QVERIFY(f->vdDBGridFacturacion->EsCasilla("Facturar"));
    QVERIFY(f->vdDBGridFacturacion->EsCasilla("Es_RMA"));
}

// Follows the two ways a selection takes effect. Date and agency controls only mark it as pending,
// which disables the confirmation until the button is clicked, while the mode buttons reload the
// list immediately.
void TestVentanaFacturacion::seleccionPendienteYModo() {
    agenciaCinco();
    TFormFacturacion* f = abrir();
    QVERIFY(f);
    // a selection control: "Aplicar" in red, the confirmation waits
    f->CheckBoxTodas->setChecked(false);
    QVERIFY(f->DateTimePickerDesde->isEnabled());
    QVERIFY(f->SpeedButtonSeleccion->isEnabled());
    QCOMPARE(f->SpeedButtonSeleccion->text(), QString("Aplicar"));
    QVERIFY(f->TimerSeleccion.isActive());
    // Ticking "Todas" again lifts the start date limit before the click, so the fixture's older
    // shipments are not filtered out.
    f->CheckBoxTodas->setChecked(true);
    QTest::mouseClick(f->SpeedButtonSeleccion, Qt::LeftButton);
    QVERIFY(!f->TimerSeleccion.isActive());
    QCOMPARE(f->SpeedButtonSeleccion->text(), QString("Selección"));
    QVERIFY(f->BitBtnAceptar->isEnabled());
    // Shipments 1, 2 and 4: number 8 already has its invoice and doesn't count as pending.
    QCOMPARE(f->Lista().RxFacturacion.recordCount(), 3);
    // " Seleccionar" enables the lookup and shows the name; " Todas " clears it
    f->RadioButtonAgencia->setChecked(true);
    QVERIFY(f->vdDBEditLookupAgencia->isEnabled());
    QVERIFY(f->LabelNombreAgencia->isVisible());
    // Touching the agency choice withdraws the confirmation that was just allowed, because the
    // list on screen no longer matches the controls.
    QVERIFY(!f->BitBtnAceptar->isEnabled());
    f->RadioButtonTodas->setChecked(true);
    QVERIFY(!f->vdDBEditLookupAgencia->isEnabled());
    // a mode change applies at once; only "Pendiente" may confirm
    f->RadioGroupModos->boton(1)->setChecked(true);
    // Only shipment 8 is invoiced; the full list further down has the three pending ones plus this
    // one, which makes 4.
    QCOMPARE(f->Lista().RxFacturacion.recordCount(), 1);
    QVERIFY(!f->BitBtnAceptar->isEnabled());
    f->RadioGroupModos->boton(2)->setChecked(true);
    QCOMPARE(f->Lista().RxFacturacion.recordCount(), 4);
    QVERIFY(!f->BitBtnAceptar->isEnabled());
}

void TestVentanaFacturacion::ordenarPorTitulo() {
    agenciaCinco();
    TFormFacturacion* f = abrir();
    f->RadioGroupModos->boton(2)->setChecked(true);
    TvdDBGrid* g = f->vdDBGridFacturacion;
    data::DataSet& l = f->Lista().RxFacturacion;
    // Counting from here separates the refusal from messages recorded earlier. Exactly one more
    // message means the refusal was shown and no sort question followed.
    const qsizetype antes = mensajes_->recorded().size();
    // "Portes" has no origin: refused, nothing asked
    g->OnTitleButtonClick(*g, "PortesAlbaran");
    QCOMPARE(mensajes_->recorded().size(), antes + 1);
    QCOMPARE(mensajes_->recorded().last().text.trimmed(),
             QString("No se puede ordenar por este Campo."));
    // "Previsto" asks and sorts ascending
    mensajes_->addAnswers({"Aceptar"});
    g->OnTitleButtonClick(*g, "Previsto");
    QCOMPARE(mensajes_->recorded().last().caption, QString("Confirmar Ordenación"));
    QCOMPARE(mensajes_->recorded().last().text,
             QString("\n\r¿ Desea Ordenar por el campo: Previsto Ascendentemente ?"));
    // Reads the rows in the dataset's own order, which is what the sort changes, not the order of
    // the grid's cells.
    QList<double> previstos;
    for (l.first(); !l.eof(); l.next()) previstos << l.fieldByName("Previsto").asFloat();
    QCOMPARE(previstos, (QList<double>{10, 20, 40, 80}));
}

// Covers the footer's sums, the number of times it is recalculated and its alignment with the
// grid, first with the bulk buttons and then with a single tick.
void TestVentanaFacturacion::pieBajoSusColumnas() {
    agenciaCinco();
    TFormFacturacion* f = abrir();
    QTest::mouseClick(f->SpeedButtonSeleccion, Qt::LeftButton);
    const int pasadas = f->Lista().PasadasPie;
    QTest::mouseClick(f->vdBotonSeleccionarTodos, Qt::LeftButton);
    // Ticking three rows at once must cost one recalculation, not one per row.
    QCOMPARE(f->Lista().PasadasPie, pasadas + 1);
    PieRejilla* pie = f->PieFacturacion;
    // The three pending rows add up to 10 + 20 + 40. Once ticked, the same amount appears as
    // invoiced.
    QCOMPARE(pie->Texto("Previsto"), QString("70,00"));
    QCOMPARE(pie->Texto("Facturado"), QString("70,00"));
    // each cell stands under its column
    TvdDBGrid* g = f->vdDBGridFacturacion;
    QHeaderView* h = g->horizontalHeader();
    for (const char* c : {"Previsto", "Facturado", "PortesAlbaran"}) {
        QLabel* celda = pie->Celda(c);
        QVERIFY(celda->isVisible());
        const int columna = g->modeloDatos()->columnOf(&g->dataSet()->fieldByName(c));
        // The section's position is relative to the viewport and already takes horizontal
        // scrolling into account. Mapping both it and the footer cell to the window's coordinates
        // makes the two left edges comparable.
        const int x = g->viewport()->mapTo(f, QPoint(h->sectionViewportPosition(columna), 0)).x();
        QCOMPARE(celda->mapTo(f, QPoint(0, 0)).x(), x);
    }
    QTest::mouseClick(f->vdBotonEliminarSeleccion, Qt::LeftButton);
    QCOMPARE(pie->Texto("Previsto"), QString("0,00"));
    QCOMPARE(pie->Texto("PortesAlbaran"), QString("0,00"));
    // a click on a tick posts the row and the footer follows at once
    data::DataSet& l = f->Lista().RxFacturacion;
    const QModelIndex i =
        g->model()->index(0, g->modeloDatos()->columnOf(&l.fieldByName("Facturar")));
    // The column may lie outside the visible part of the grid, and a click sent to a cell out of
    // view would not reach it.
    g->scrollTo(i);
    // Item views receive mouse events in their viewport, and visualRect gives its position in
    // those coordinates, so the click goes there and not to the grid itself.
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->visualRect(i).center());
    QVERIFY(!l.editing());
    QCOMPARE(f->Lista().Marcadas(), 1);
    // The expected text comes from whatever row stands first, so the check doesn't depend on the
    // order in which the list was loaded.
    QCOMPARE(pie->Texto("Previsto"),
             text::formatNumber(l.valueAt(0, l.fieldByName("Previsto")).toDouble(), "#,##0.00"));
}

// Goes the whole way from choosing the agency to the recorded invoice: the hook fills in the
// series and number, the scripted answers accept, and the database is then queried for the header
// and the linked shipments.
void TestVentanaFacturacion::confirmarDesdeLaVentana() {
    agenciaCinco();
    TFormFacturacion* f = abrir();
    f->RadioButtonAgencia->setChecked(true);
    // Fills the lookup from its code without opening the search window. In the fixture "PRO"
    // belongs to agency 5, the one given to the four shipments.
    f->vdDBEditLookupAgencia->CargarDataSetResultadoSinVentana("PRO", true, false, false);
    QCOMPARE(f->idAgencia, 5);
    QTest::mouseClick(f->SpeedButtonSeleccion, Qt::LeftButton);
    QTest::mouseClick(f->vdBotonSeleccionarTodos, Qt::LeftButton);
    // Only tells whether the hook ran. It is compared with null after the click and must not be
    // dereferenced there, since the dialog may be gone.
    TFormDatosFactura* visto = nullptr;
    // The hook runs inside the click on "Confirmar factura", when the dialog is already filled in.
    // A check that fails in here leaves only the lambda, not the test; QtTest still records the
    // failure and the code after the click goes on.
    TFormFacturacion::AlAbrirDatosFactura() = [&](TFormDatosFactura& d) {
        visto = &d;
        QCOMPARE(d.LabelNombreAgencia->text(), QString("TRANSPORTES PROPIOS"));
        QCOMPARE(d.LabelEnvios->text(), QString("3"));
        QCOMPARE(d.LabelTotalPrevisto->text(), QString("70,000"));
        QCOMPARE(d.DateTimePickerFecha->date(), QDate::currentDate());
        // Series and number are written to the dataset behind the dialog, in place of typing them.
        // The total is left alone, so the 70 found later in the table was worked out by the
        // window.
        datos_->tFacturacionOtros.fieldByName("SERIE").setValue("V");
        datos_->tFacturacionOtros.fieldByName("NUMERO").setValue(9);
    };
    mensajes_->addAnswers({"Aceptar", "&Sí"});
    QTest::mouseClick(f->BitBtnAceptar, Qt::LeftButton);
    QVERIFY(visto);
    // An empty remainder proves that both questions were really asked; a skipped one would leave
    // its answer in the queue.
    QCOMPARE(mensajes_->remainingAnswers(), QStringList());
    QCOMPARE(
        valor("SELECT TOTAL FROM FACTURASTRANSPORTE WHERE SERIE = 'V' AND NUMERO = 9").toDouble(),
        70.0);
    // Looks the invoice up by its series, so the three shipments must point to this very invoice
    // as well as carry the invoiced status.
    QCOMPARE(valor("SELECT COUNT(*) FROM ALBARANESVENTA_AUX WHERE STATUSFACTURA = 1 AND "
                   "FACTURA = (SELECT IDFACTURASTRANSPORTE FROM FACTURASTRANSPORTE WHERE SERIE = "
                   "'V')")
                 .toInt(),
             3);
    QCOMPARE(f->PieFacturacion->Texto("Facturado"), QString("0,00"));
    // the list went empty: the status bar says what was recorded
    QCOMPARE(principal_->TextoEstado(), QString("Se ha confirmado la factura con 3 expediciones."));
}

// The hook removes the date on the first opening only. Accepting must then lead to a warning and a
// second opening, and cancelling that one must leave the invoices, the dataset and the list as
// they were.
void TestVentanaFacturacion::dialogoSinFechaYCancelar() {
    agenciaCinco();
    TFormFacturacion* f = abrir();
    f->RadioButtonAgencia->setChecked(true);
    f->vdDBEditLookupAgencia->CargarDataSetResultadoSinVentana("PRO", true, false, false);
    QTest::mouseClick(f->SpeedButtonSeleccion, Qt::LeftButton);
    int vistas = 0;
    TFormFacturacion::AlAbrirDatosFactura() = [&](TFormDatosFactura&) {
        if (++vistas == 1) datos_->tFacturacionOtros.fieldByName("FECHA").clear();
    };
    // no date: the message and the dialog again, then "Cancelar" writes nothing
    mensajes_->addAnswers({"Aceptar", "Cancelar"});
    // Compared with the count after the click, so the fixture may hold invoices of its own.
    const int facturas = valor("SELECT COUNT(*) FROM FACTURASTRANSPORTE").toInt();
    QTest::mouseClick(f->BitBtnAceptar, Qt::LeftButton);
    QCOMPARE(vistas, 2);
    bool aviso = false;
    // Searches the whole record, because other messages may have been recorded before or after the
    // warning.
    for (const ui::Message& m : mensajes_->recorded())
        aviso |= m.text == "Debe elegir una fecha para la factura";
    QVERIFY(aviso);
    QCOMPARE(valor("SELECT COUNT(*) FROM FACTURASTRANSPORTE").toInt(), facturas);
    // Cancelling must also close the invoice dataset, or the unfinished record would stay open
    // behind the window.
    QVERIFY(!datos_->tFacturacionOtros.active());
    QCOMPARE(f->Lista().RxFacturacion.recordCount(), 3);
}

void TestVentanaFacturacion::listadoEnLaVistaPrevia() {
    agenciaCinco();
    TFormFacturacion* f = abrir();
    f->RadioGroupModos->boton(2)->setChecked(true);
    // The dates are set after the list was loaded and are not applied; they have to reach the
    // heading of the listing as they stand in the pickers.
    f->DateTimePickerDesde->setDate(QDate(2024, 2, 1));
    f->DateTimePickerHasta->setDate(QDate(2024, 2, 29));
    QTest::mouseClick(f->SpeedButtonListado, Qt::LeftButton);
    // QCOMPARE needs both sides to have the same type, hence the size_t around the literal.
    QCOMPARE(vistas_.size(), size_t(1));
    QStringList t;
    // Collects the texts of the first page only, so the total line must fit there too; four
    // shipments are few enough for that.
    for (const report::Primitive& p : vistas_.front().pages.front().items) t << p.text;
    QVERIFY(t.contains("Facturación de Agencias de Transporte"));
    QVERIFY(t.contains("01/02/2024"));
    QVERIFY(t.contains("29/02/2024"));
    QVERIFY(t.contains("Pendiente de Facturar"));
    QVERIFY(t.contains("Total General"));
    QCOMPARE(vistas_.front().title, QString("Facturación del Transporte"));
    // the user and company were read for it and closed again
    QVERIFY(!datos_->qUsuario.active());
    QVERIFY(!datos_->qEmpresa.active());
}

// Saves pictures of the window and its dialog in the temporary folder for looking at by eye. The
// checks only cover that the files are written, not how they look.
void TestVentanaFacturacion::capturas() {
    agenciaCinco();
    // on its own, as wide as a working screen gives it (the offscreen screen is small)
    TFormFacturacion f;
    f.resize(1300, 560);
    f.show();
    f.RadioGroupModos->boton(2)->setChecked(true);
    QTest::mouseClick(f.vdBotonSeleccionarTodos, Qt::LeftButton);
    QApplication::processEvents();
    QVERIFY(f.grab().save(QDir::temp().filePath("facturacion_ventana.png")));
    // This is the only moment at which the dialog can be captured, as the click that opens it
    // returns after it has been answered.
    TFormFacturacion::AlAbrirDatosFactura() = [&](TFormDatosFactura& d) {
        d.adjustSize();
        d.grab().save(QDir::temp().filePath("facturacion_dialogo.png"));
    };
    // Back to "Pendiente", the one mode in which the confirmation button can be enabled.
    f.RadioGroupModos->boton(0)->setChecked(true);
    f.RadioButtonAgencia->setChecked(true);
    f.vdDBEditLookupAgencia->CargarDataSetResultadoSinVentana("PRO", true, false, false);
    QTest::mouseClick(f.SpeedButtonSeleccion, Qt::LeftButton);
    QTest::mouseClick(f.vdBotonSeleccionarTodos, Qt::LeftButton);
    mensajes_->addAnswers({"Cancelar"});
    QTest::mouseClick(f.BitBtnAceptar, Qt::LeftButton);
    QVERIFY(QFile::exists(QDir::temp().filePath("facturacion_dialogo.png")));
}

// The title line's buttons of a hosted window leave the main window's version line free.
void TestVentanaFacturacion::cabeceraNoTapaLaVersion_data() {
    QTest::addColumn<bool>("expediciones");
    QTest::newRow("Facturacion de Portes") << false;
    QTest::newRow("Asignar Expediciones") << true;
}

// Compares rectangles in the main window's coordinates, for both hosted windows, and names the
// offending button when one overlaps the version line.
void TestVentanaFacturacion::cabeceraNoTapaLaVersion() {
    QFETCH(bool, expediciones);
    QWidget* ventana = nullptr;
    // the shipment window is the test's own, gone with it
    std::unique_ptr<TFormExpediciones> propia;
    if (expediciones) {
        propia = std::make_unique<TFormExpediciones>();
        principal_->FormContainer->InsertForm(propia.get());
        principal_->FormContainer->ShowFormEx(propia.get(), false, fcfaClient);
        ventana = propia.get();
    } else {
        ventana = abrir();
    }
    QVERIFY(ventana);
    // Lets pending layout and show events run; before that the positions read below may not be
    // final.
    QApplication::processEvents();
    const QLabel* version = principal_->LabelVersion;
    QVERIFY(version->isVisible());
    const QRect linea(version->mapTo(principal_, QPoint(0, 0)), version->size());
    int botones = 0;
    for (QWidget* b : ventana->findChildren<QWidget*>()) {
        // Both button classes are tested, so a TvdBoton counts whether or not it derives from
        // QPushButton. Hidden buttons cover nothing and are skipped.
        if (!b->isVisible() || (!qobject_cast<QPushButton*>(b) && !qobject_cast<TvdBoton*>(b)))
            continue;
        const QRect r(b->mapTo(principal_, QPoint(0, 0)), b->size());
        QVERIFY2(!r.intersects(linea), qPrintable(b->objectName()));
        ++botones;
    }
    // Keeps the test from passing with an empty loop, when no visible button was found to compare.
    QVERIFY(botones >= 3);
    QVERIFY(principal_->grab().save(QDir::temp().filePath(
        expediciones ? "cabecera_expediciones.png" : "cabecera_facturacion.png")));
}

// Nothing expected shows as "0,000" in the invoice dialog.
void TestVentanaFacturacion::totalPrevistoCero() {
    agenciaCinco();
    // Has to come after agenciaCinco, which sets the expected costs this line puts back to zero.
    e_->ejecutar("UPDATE ALBARANESVENTA_AUX SET PREVISTO = 0 WHERE AGENCIATRANSPORTE = 5");
    TFormFacturacion* f = abrir();
    f->RadioButtonAgencia->setChecked(true);
    f->vdDBEditLookupAgencia->CargarDataSetResultadoSinVentana("PRO", true, false, false);
    QTest::mouseClick(f->SpeedButtonSeleccion, Qt::LeftButton);
    QTest::mouseClick(f->vdBotonSeleccionarTodos, Qt::LeftButton);
    QString total;
    TFormFacturacion::AlAbrirDatosFactura() = [&](TFormDatosFactura& d) {
        total = d.LabelTotalPrevisto->text();
    };
    mensajes_->addAnswers({"Cancelar"});
    QTest::mouseClick(f->BitBtnAceptar, Qt::LeftButton);
    QCOMPARE(total, QString("0,000"));
}

// The main window's "Ayuda" in front of either working window opens that window's page.
void TestVentanaFacturacion::ayudaDelMenuPrincipal_data() {
    QTest::addColumn<bool>("expediciones");
    QTest::addColumn<QString>("pagina");
    QTest::newRow("Facturacion de Portes") << false << "facturacindeportes.htm";
    QTest::newRow("Asignar Expediciones") << true << "asignacindeexpediciones.htm";
}

// Replaces the function that opens help pages with one that notes the file name, so no browser or
// viewer starts and the folder of the help files doesn't matter.
void TestVentanaFacturacion::ayudaDelMenuPrincipal() {
    QFETCH(bool, expediciones);
    QFETCH(QString, pagina);
    QStringList paginas;
    EstablecerAbridorAyuda([&](const QString&, const QString& Pagina) {
        paginas << QFileInfo(Pagina).fileName();
        return true;
    });
    // the shipment window is the test's own, gone with it
    std::unique_ptr<TFormExpediciones> propia;
    if (expediciones) {
        propia = std::make_unique<TFormExpediciones>();
        principal_->FormContainer->InsertForm(propia.get());
        principal_->FormContainer->ShowFormEx(propia.get(), false, fcfaClient);
    } else {
        QVERIFY(abrir());
    }
    principal_->ActionAyuda->trigger();
    // Taken out straight after the trigger, before any check can leave the test, because the
    // lambda refers to the local list of pages.
    EstablecerAbridorAyuda({});
    // Comparing the whole list also fails if the page is opened twice or not at all.
    QCOMPARE(paginas, QStringList{pagina});
}

// In the main window restored to 1024 x 720 every control can be reached, with a list loaded
// too: the window keeps the room it needs and the container scrolls.
void TestVentanaFacturacion::ventanaRestauradaDejaVerTodosLosControles() {
    agenciaCinco();
    // The main window is made small before the invoicing window opens, so what is tested is how it
    // opens in little room, not how it reacts to shrinking.
    testsupport::RestaurarVentanaPrincipal(*principal_);
    TFormFacturacion* f = abrir();
    QVERIFY(f);
    TvdFormContainer& c = *principal_->FormContainer;
    QCOMPARE(c.ActiveForm(), f);
    QStringList fuera = testsupport::ControlesFueraDeAlcance(c);
    QVERIFY2(fuera.isEmpty(), qPrintable(fuera.join(u'\n')));
    // it opens at its left edge: the title and the selection in view, and the focus on a
    // control in view
    QCOMPARE(c.HorizontalScrollBar()->value(), 0);
    // True only when the whole widget lies inside the visible area, with both rectangles in the
    // container's coordinates.
    const auto aLaVista = [&c](const QWidget* w) {
        return c.VisibleArea().contains(QRect(w->mapTo(&c, QPoint(0, 0)), w->size()));
    };
    // Takes the first label that is a direct child of the window as its title. Creating another
    // direct label before it would make this check look at the wrong one.
    const auto* titulo = f->findChild<QLabel*>(QString(), Qt::FindDirectChildrenOnly);
    QVERIFY(titulo);
    // the title's text, not the stretch its label fills
    const QRect textoTitulo(titulo->mapTo(&c, QPoint(0, 0)),
                            QSize(titulo->fontMetrics().horizontalAdvance(titulo->text()),
                                  titulo->height()));
    QVERIFY2(c.VisibleArea().contains(textoTitulo), qPrintable(titulo->text()));
    QVERIFY(aLaVista(f->RadioGroupModos));
    QVERIFY(QApplication::focusWidget() && f->isAncestorOf(QApplication::focusWidget()));
    QVERIFY(aLaVista(QApplication::focusWidget()));
    principal_->grab().save(QDir::temp().filePath("facturacion_1024x720.png"));
    QTest::mouseClick(f->SpeedButtonSeleccion, Qt::LeftButton);
    QVERIFY(f->Lista().RxFacturacion.recordCount() > 0);
    // The check is repeated because loaded rows can change the room that the grid and its footer
    // ask for.
    fuera = testsupport::ControlesFueraDeAlcance(c);
    QVERIFY2(fuera.isEmpty(), qPrintable(fuera.join(u'\n')));
    principal_->grab().save(QDir::temp().filePath("facturacion_1024x720_lista.png"));
}

// " Seleccionar" and the agency's name leave the lookup where it was: the next click finds it.
void TestVentanaFacturacion::agenciaSeQuedaEnSuSitio() {
    TFormFacturacion* f = abrir();
    QVERIFY(f);
    QApplication::processEvents();
    // Works out the position anew at each call, so it can be compared after each step with the one
    // noted at the start.
    const auto sitio = [&] { return f->vdDBEditLookupAgencia->mapTo(f, QPoint(0, 0)); };
    const QPoint antes = sitio();
    QTest::mouseClick(f->RadioButtonAgencia, Qt::LeftButton);
    QVERIFY(f->RadioButtonAgencia->isChecked());
    QApplication::processEvents();
    QCOMPARE(sitio(), antes);
    f->vdDBEditLookupAgencia->CargarDataSetResultadoSinVentana("PRO", true, false, false);
    QApplication::processEvents();
    QCOMPARE(sitio(), antes);
    const QLabel* nombre = f->LabelNombreAgencia;
    QCOMPARE(nombre->text(), QString("TRANSPORTES PROPIOS"));
    QVERIFY(nombre->isVisible());
    // The name must fit in the width its label has been given; otherwise it would be cut off
    // although the lookup stayed in place.
    QVERIFY(nombre->fontMetrics().horizontalAdvance(nombre->text()) <= nombre->width());
    QVERIFY(principal_->grab().save(QDir::temp().filePath("facturacion_agencia.png")));
    QTest::mouseClick(f->RadioButtonTodas, Qt::LeftButton);
    QApplication::processEvents();
    QCOMPARE(sitio(), antes);
}

namespace {

// Relative luminance of a colour, from 0 for black to 1 for white. The three weights add up to 1
// and green counts most, as the eye is most sensitive to it.
double luminancia(const QColor& c) {
    // Undoes the sRGB curve for one channel. Dark values take the straight part: 10 / 255 is about
    // 0.0392 and is just divided by 12.92, while 11 / 255, about 0.0431, already goes through the
    // power.
    const auto canal = [](double v) {
        v /= 255.0;
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * canal(c.red()) + 0.7152 * canal(c.green()) + 0.0722 * canal(c.blue());
}

// The contrast ratio of two colours, 1 (none) to 21 (black on white).
double contraste(const QColor& a, const QColor& b) {
    // The lighter colour is always divided by the darker, so the order of the arguments doesn't
    // matter. White on black gives 1.05 / 0.05 = 21, and the 0.05 also avoids dividing by zero.
    const double x = luminancia(a), y = luminancia(b);
    return (std::max(x, y) + 0.05) / (std::min(x, y) + 0.05);
}

}  // namespace

// The selection's captions, hosted in the main window over its dark background, are drawn in
// a colour that reads against what is painted behind them.
void TestVentanaFacturacion::textosLegiblesSobreSuFondo() {
    TFormFacturacion* f = abrir();
    QVERIFY(f);
    // Choosing an agency and loading it makes its name visible, so that label can be measured
    // along with the others.
    QTest::mouseClick(f->RadioButtonAgencia, Qt::LeftButton);
    f->vdDBEditLookupAgencia->CargarDataSetResultadoSinVentana("PRO", true, false, false);
    QApplication::processEvents();
    QList<QWidget*> textos = {f->GroupBoxFechas, f->CheckBoxTodas, f->RadioButtonTodas,
                              f->RadioButtonAgencia, f->LabelNombreAgencia};
    for (QLabel* l : f->GroupBoxFechas->findChildren<QLabel*>())
        if (l->text() == "Desde" || l->text() == "Hasta") textos << l;
    // Five widgets listed by name plus the two date labels found by their text. A renamed caption
    // would drop out of the list unnoticed without this count.
    QCOMPARE(textos.size(), 7);
    QImage captura;
    for (QWidget* w : textos) {
        // at a smaller main window the container scrolls: the control is brought into view first
        principal_->FormContainer->EnsureVisible(w);
        QApplication::processEvents();
        // Captured again for each widget, since bringing it into view may have scrolled the
        // container and moved everything.
        captura = principal_->grab().toImage();
        // the control's top left corner, where no letter is drawn: what shows behind its text
        const QColor fondo = captura.pixelColor(w->mapTo(principal_, QPoint(1, 1)));
        // The text colour comes from the palette and not from the picture, where smoothed letter
        // edges mix it with the background.
        const QColor tinta = w->palette().color(QPalette::Active, w->foregroundRole());
        // 4.5 is the usual minimum for normal text. Grey #777777 on white gives about 4.48 and
        // would just fail.
        QVERIFY2(contraste(fondo, tinta) >= 4.5,
                 qPrintable(QStringLiteral("%1: %2 sobre %3")
                                .arg(w->objectName().isEmpty() ? w->metaObject()->className()
                                                               : w->objectName(),
                                     tinta.name(), fondo.name())));
    }
    QVERIFY(captura.save(QDir::temp().filePath("facturacion_colores.png")));
}

// Typing into the invoice dialog leaves it as it opened: its size and "Aceptar" stay put.
void TestVentanaFacturacion::dialogoFacturaNoCambiaDeTamano() {
    agenciaCinco();
    TFormFacturacion* f = abrir();
    f->RadioButtonAgencia->setChecked(true);
    f->vdDBEditLookupAgencia->CargarDataSetResultadoSinVentana("PRO", true, false, false);
    QTest::mouseClick(f->SpeedButtonSeleccion, Qt::LeftButton);
    QTest::mouseClick(f->vdBotonSeleccionarTodos, Qt::LeftButton);
    // Set by the hook and checked at the end, so the test can't pass without the dialog having
    // opened.
    bool visto = false;
    TFormFacturacion::AlAbrirDatosFactura() = [&](TFormDatosFactura& d) {
        visto = true;
        // The hook shows the dialog itself and waits until it is exposed, because key presses and
        // focus need a visible, active window.
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        QApplication::setActiveWindow(&d);
        QApplication::processEvents();
        // Size and button position are noted once, before the first key, and each later step is
        // compared with these values, so small changes can't add up unnoticed.
        const QSize tamano = d.size();
        const QRect aceptar = d.BitBtnAceptar->geometry();
        // An empty text only moves the focus, which is enough to make the control just left take
        // in and format its value. The last entry returns to the series so that leaving the total
        // is covered too.
        const QList<QPair<QWidget*, QString>> tecleos = {
            {d.EditSerie, "VX"},         {d.EditNumero, "123456"},
            {d.DateTimePickerFecha, ""}, {d.EditReferencia, "REF-2024-000123"},
            {d.EditTotal, "1234,5"},     {d.EditSerie, ""}};
        for (const auto& [control, texto] : tecleos) {
            control->setFocus();
            // Focus may arrive a little later than the call, and keys sent before then would test
            // nothing.
            QVERIFY(QTest::qWaitFor([&] { return control->hasFocus(); }));
            if (!texto.isEmpty()) QTest::keyClicks(control, texto);
            QApplication::processEvents();
            QCOMPARE(d.size(), tamano);
            QCOMPARE(d.BitBtnAceptar->geometry(), aceptar);
        }
        d.grab().save(QDir::temp().filePath("facturacion_dialogo_tecleado.png"));
        d.hide();
    };
    mensajes_->addAnswers({"Cancelar"});
    QTest::mouseClick(f->BitBtnAceptar, Qt::LeftButton);
    QVERIFY(visto);
}

// Supplies main with a QApplication and runs the slots. The moc file has to be included after it
// because the Q_OBJECT class is declared in this source and not in a header.
QTEST_MAIN(TestVentanaFacturacion)
#include "tst_ventanafacturacion.moc"
