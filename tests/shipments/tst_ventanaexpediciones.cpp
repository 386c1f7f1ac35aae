// The shipment window hosted in the main window, offscreen: opened by the mode "Expediciones"
// for a client, it applies the selection and opens the grouping dialog after its two timers;
// the menu entry and its panel open it with the agency search; the selection controls make the
// applied selection stale, and an agency choice hides "Agrupar Exp." until a mode click; the
// queries run the selection's lines; the dialogs' keys and highlighted captions.
#include "components/busqueda/tvddbeditlookup.h"
#include "components/contenedor/tvdformcontainer.h"
#include "components/controles/tvddbdatetimepicker.h"
#include "components/controles/tvddbedit.h"
#include "components/controles/tvdradiogroup.h"
#include "components/rejilla/tvddbgrid.h"
#include "couriers/llamadamensajeria.h"
#include "fixtures/hostdatabase.h"
#include "fixtures/seurdestinations.h"
#include "platform/data/datasetmodel.h"
#include "platform/db/transaction.h"
#include "platform/files/inifile.h"
#include "platform/ui/headless.h"
#include "platform/ui/messageservice.h"
#include "platform/ui/scriptedmessageservice.h"
#include "shell/TDatos.h"
#include "shell/TDatosComunes.h"
#include "shell/TFormPrincipalTransportes.h"
#include "shell/panelesmenu.h"
#include "shell/rutinasventanas.h"
#include "shipments/TFormAgruparExpediciones.h"
#include "shipments/TFormDatosExpedicion.h"
#include "shipments/TFormExpediciones.h"
#include "shipments/seleccionexpediciones.h"
#include "support/esquema.h"

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

class TestVentanaExpediciones : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void modoExpedicionesParaUnCliente();
    void modoExpedicionesParaUnClienteQueNoExiste();
    void menuAbreLaVentana_data();
    void menuAbreLaVentana();
    void botonesDeMensajeriaYListados();
    void seleccionPendienteTrasUnCambio();
    void agenciaOcultaAgruparHastaUnModo_data();
    void agenciaOcultaAgruparHastaUnModo();
    void enterPasaAlSiguiente();
    void confirmarDesdeLaVentana();
    void desconfirmarDesdeLaRejilla();
    void teclasDeLaAgrupacionDesdeCualquierControl_data();
    void teclasDeLaAgrupacionDesdeCualquierControl();
    void etiquetasDeLaConfirmacion();

private:
    void arrancar(const QString& modo, const QString& cliente);
    bool dialogoAgrupacionMostrado() const;

    QTemporaryDir carpeta_;
    std::unique_ptr<ui::ScriptedMessageService> mensajes_;
    std::unique_ptr<fixtures::HostDatabase> host_;
    std::unique_ptr<TDatos> datos_;
    std::unique_ptr<TDatosComunes> comunes_;
    std::unique_ptr<TFormPrincipalTransportes> principal_;
};

void TestVentanaExpediciones::init() {
    qputenv("RUVALO_DIR", carpeta_.path().toUtf8());
    files::IniFile(QDir(carpeta_.path()).filePath(QStringLiteral("Ruvalo.ini")))
        .writeString(QStringLiteral("SEUR"), QStringLiteral("ControladorODBC"),
                     fixtures::kSeurOdbcDriver);
    mensajes_ = std::make_unique<ui::ScriptedMessageService>();
    mensajes_->setEcho(true);
    ui::setMessages(mensajes_.get());
    host_ = std::make_unique<fixtures::HostDatabase>(testsupport::OpcionesConEsquema(true));
    datos_ = std::make_unique<TDatos>();
    comunes_ = std::make_unique<TDatosComunes>();
    RegistrarVentanaExpediciones();
}

void TestVentanaExpediciones::cleanup() {
    principal_.reset();
    comunes_.reset();
    datos_.reset();
    host_.reset();
    Fabricas() = FabricasVentanas();
    ui::setMessages(nullptr);
}

void TestVentanaExpediciones::arrancar(const QString& modo, const QString& cliente) {
    principal_ = std::make_unique<TFormPrincipalTransportes>(
        QStringList{"1", "1", host_->path(), "1", fixtures::kUser, fixtures::kPassword, "0", modo,
                    cliente, "0", "0", "A01"});
    principal_->show();
}

// The search windows take their pick from the scripted answers while it lives.
struct BusquedaGuionizada {
    BusquedaGuionizada() { qputenv(ui::kAnswersVariable, "respuestas.txt"); }
    ~BusquedaGuionizada() { qunsetenv(ui::kAnswersVariable); }
};

// A click of the user on a cell of the grid (a tick cell toggles on it).
void clic(TvdDBGrid* g, int fila, const char* campo) {
    const QModelIndex i =
        g->model()->index(fila, g->modeloDatos()->columnOf(&g->dataSet()->fieldByName(campo)));
    g->scrollTo(i);
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->visualRect(i).center());
}

bool TestVentanaExpediciones::dialogoAgrupacionMostrado() const {
    for (const ui::Message& m : mensajes_->recorded())
        if (m.kind == ui::MessageKind::Dialog && m.caption == "Agrupación de Expediciones")
            return true;
    return false;
}

void TestVentanaExpediciones::modoExpedicionesParaUnCliente() {
    mensajes_->addAnswers({"&Cerrar"});
    arrancar("Expediciones", "1");
    QTRY_VERIFY(dialogoAgrupacionMostrado());
    auto* f = qobject_cast<TFormExpediciones*>(FormExpediciones.data());
    QVERIFY(f);
    QCOMPARE(f->IdCliente, 1);
    QVERIFY(f->RadioButtonClientes->isChecked());
    QCOMPARE(f->LabelNombreClientes->text(), QString("Ferretería Centro"));
    QCOMPARE(f->LabelNombreAlmacenes->text(), QString("Almacén Central"));
    QCOMPARE(f->idAlmacen, 1);
    // the list was applied again after the dialog: client 1's pending notes 1, 2, 4 and return 1
    QCOMPARE(f->Lista().vacio, 0);
    QTRY_COMPARE(datos_->RxExpediciones.recordCount(), 4);
    QVERIFY(!f->Lista().SeleccionPendiente());
    QVERIFY(f->BitBtnAceptar->isEnabled());
    QVERIFY(!f->SpeedButtonSeleccion->isEnabled());
    QCOMPARE(f->SpeedButtonSeleccion->text(), QString("Selección"));
    QVERIFY(!f->BitBtnSEUR->isVisible());
    QCOMPARE(mensajes_->remainingAnswers(), QStringList());
}

void TestVentanaExpediciones::modoExpedicionesParaUnClienteQueNoExiste() {
    // confirmed with no group made: the dialog had the applied list as its candidates
    mensajes_->addAnswers({"&Confirmar Agrupaciones"});
    arrancar("Expediciones", "999");
    QTRY_VERIFY(dialogoAgrupacionMostrado());
    QTRY_COMPARE(mensajes_->recorded().last().text,
                 QString("No se han seleccionado agrupaciones para confirmar"));
    auto* f = qobject_cast<TFormExpediciones*>(FormExpediciones.data());
    QVERIFY(f);
    QCOMPARE(f->IdCliente, 0);
    QVERIFY(f->RadioButtonTodosCLientes->isChecked());
    // every client's pending shipments
    QCOMPARE(f->Lista().vacio, 0);
    QVERIFY(datos_->RxExpediciones.recordCount() > 4);
}

void TestVentanaExpediciones::menuAbreLaVentana_data() {
    QTest::addColumn<bool>("panel");
    QTest::newRow("entrada del menú") << false;
    QTest::newRow("Asignar Expediciones") << true;
}

void TestVentanaExpediciones::menuAbreLaVentana() {
    QFETCH(bool, panel);
    arrancar("", "0");
    QVERIFY(principal_->ActionExpediciones->isEnabled());
    QVERIFY(principal_->PanelExpediciones->isEnabled());
    // the agency search opens at once; its headless picker takes a code
    auto busqueda = std::make_unique<BusquedaGuionizada>();
    mensajes_->addAnswers({"PRO"});
    if (panel)
        QTest::mouseClick(principal_->PanelExpediciones, Qt::LeftButton);
    else
        principal_->ActionExpediciones->trigger();
    auto* f = qobject_cast<TFormExpediciones*>(FormExpediciones.data());
    QVERIFY(f);
    QCOMPARE(principal_->FormContainer->ActiveForm(), f);
    QCOMPARE(f->windowTitle(), QString("Expediciones"));
    QVERIFY(f->VieneDesdeMenu);
    QVERIFY(f->RadioButtonAgencia->isChecked());
    QTRY_COMPARE(f->idAgencia, 5);
    busqueda.reset();
    QCOMPARE(f->LabelNombreAgencia->text(), QString("TRANSPORTES PROPIOS"));
    QVERIFY(f->Lista().SeleccionPendiente());
    QCOMPARE(datos_->RxExpediciones.recordCount(), 0);
    // opened again: the same window
    principal_->ActionExpediciones->trigger();
    QCOMPARE(FormExpediciones.data(), f);
    QCOMPARE(mensajes_->remainingAnswers(), QStringList());
    // a double click on the agency lookup opens its search too
    f->RadioButtonTodas->setChecked(true);
    QVERIFY(f->LabelNombreAgencia->text().isEmpty());
    f->RadioButtonAgencia->setChecked(true);
    busqueda = std::make_unique<BusquedaGuionizada>();
    mensajes_->addAnswers({"PRO"});
    QTest::mouseDClick(f->vdDBEditLookupAgencia, Qt::LeftButton);
    QTRY_COMPARE(f->LabelNombreAgencia->text(), QString("TRANSPORTES PROPIOS"));
    busqueda.reset();
    // "Salir" closes it in the container
    f->SpeedButtonCerrar->click();
    QTRY_VERIFY(FormExpediciones.isNull());
}

// A courier window that notes its calls ("GrabarEnvio 5 AV") after its preparation.
class VentanaRegistradora : public VentanaEtiquetaMensajeria {
public:
    explicit VentanaRegistradora(QStringList& Llamadas) : llamadas_(Llamadas) {}
    void Preparar() override { preparada_ = true; }
    void GrabarEnvio(int Id, bool Cerrar, const QString& Tipo) override {
        anotar("GrabarEnvio", Id, Cerrar, Tipo);
    }
    void ReImprimirEtiqueta(int Id, bool Cerrar, const QString& Tipo) override {
        anotar("ReImprimirEtiqueta", Id, Cerrar, Tipo);
    }

private:
    void anotar(const char* Llamada, int Id, bool Cerrar, const QString& Tipo) {
        llamadas_ << QStringLiteral("%1 %2 %3%4")
                         .arg(QLatin1String(Llamada))
                         .arg(Id)
                         .arg(Tipo, preparada_ && !Cerrar ? QString() : QStringLiteral(" ¡!"));
    }
    QStringList& llamadas_;
    bool preparada_ = false;
};

std::unique_ptr<VentanaEtiquetaMensajeria> Registradora(QStringList& Llamadas) {
    return std::make_unique<VentanaRegistradora>(Llamadas);
}

void TestVentanaExpediciones::botonesDeMensajeriaYListados() {
    arrancar("", "0");
    std::unique_ptr<TFormExpediciones> f(new TFormExpediciones);
    QStringList entradas;
    for (const QAction* a : f->pmListados->actions()) {
        entradas << (a->isSeparator() ? QStringLiteral("-") : a->text());
        QVERIFY(a->isSeparator() || !a->isEnabled());
    }
    QCOMPARE(entradas, (QStringList{"Listados de Expediciones", "-", "Listado Normal",
                                    "Manifiesto SEUR", "Listado para SEUR", "Hoja Excel"}));
    const QList<QPushButton*> mensajeria{f->BitBtnSEUR,          f->BitBtnModificarSeur,
                                         f->BitBtnCorreoExpress, f->BitBtnModificarCorreosExpress,
                                         f->BitBtnMrw,           f->BitBtnModificarMrw};
    // an MRW agency shows MRW's pair; its send stays disabled while MRW has no window
    f->RadioButtonAgencia->setChecked(true);
    f->LabelNombreAgencia->setText("MRW Valencia");
    f->AplicarSeleccion();
    QVERIFY(!f->BitBtnMrw->isHidden());
    QVERIFY(!f->BitBtnModificarMrw->isHidden());
    QVERIFY(f->BitBtnSEUR->isHidden());
    QVERIFY(f->BitBtnCorreoExpress->isHidden());
    // a modify button is enabled whenever shown
    for (QPushButton* b : mensajeria) QCOMPARE(b->isEnabled(), b == f->BitBtnModificarMrw);
    // a courier's send refuses an empty list first
    f->Lista().vacio = 1;
    f->BitBtnMrwClick();
    QCOMPARE(mensajes_->recorded().last().text, QString("No hay ningún registro seleccionado"));
    // and so does a modify button without a list row, opening nothing
    const qsizetype antes = mensajes_->recorded().size();
    f->BitBtnModificarMrwClick();
    QCOMPARE(mensajes_->recorded().size(), antes + 1);
    QCOMPARE(mensajes_->recorded().last().text, QString("No hay ningún registro seleccionado"));
    // with a window the send is enabled
    QStringList llamadas;
    const FabricaVentanaMensajeria mrw =
        CambiarVentanaMensajeria(Mensajeria::MRW, [&] { return Registradora(llamadas); });
    f->AplicarSeleccion();
    QVERIFY(f->BitBtnMrw->isEnabled());
    QVERIFY(f->BitBtnModificarMrw->isEnabled());
    CambiarVentanaMensajeria(Mensajeria::MRW, mrw);

    // Correos Express: client 1's pending shipments, note 2 unticked, note 4 recorded
    {
        db::Transaction t(host_->database());
        testsupport::EjecutarSql(
            t, "UPDATE ALBARANESVENTA_AUX SET TRACKLING = 'CEX-4' WHERE ALBARANVENTA = 4");
        t.commit();
    }
    f->RadioButtonTodas->setChecked(true);
    f->LabelNombreAgencia->setText("Correos  express");
    f->IdCliente = 1;
    f->AplicarSeleccion();
    data::DataSet& l = datos_->RxExpediciones;
    QCOMPARE(l.recordCount(), 4);
    QVERIFY(!f->BitBtnCorreoExpress->isHidden());
    QVERIFY(!f->BitBtnModificarCorreosExpress->isHidden());
    QVERIFY(f->BitBtnMrw->isHidden());
    for (l.first(); !l.eof(); l.next()) {
        if (l.fieldByName("AlbaranVenta").asInteger() != 2) continue;
        l.edit();
        l.fieldByName("Seleccionar").setValue(0);
        l.post();
    }
    l.last();
    // no Correos Express window yet: the send is disabled, and run anyway it asks nothing and
    // sends nothing
    QVERIFY(!f->BitBtnCorreoExpress->isEnabled());
    const qsizetype avisos = mensajes_->recorded().size();
    f->BitBtnCorreoExpressClick();
    QCOMPARE(mensajes_->recorded().size(), avisos);
    QCOMPARE(l.recNo(), 1);
    // once it has one: the ticked rows in id order, notes as "AV", the return by its header
    const FabricaVentanaMensajeria cex = CambiarVentanaMensajeria(
        Mensajeria::CorreosExpress, [&] { return Registradora(llamadas); });
    f->AplicarSeleccion();
    QVERIFY(f->BitBtnCorreoExpress->isEnabled());
    QVERIFY(f->BitBtnModificarCorreosExpress->isEnabled());
    for (l.first(); !l.eof(); l.next()) {
        if (l.fieldByName("AlbaranVenta").asInteger() != 2) continue;
        l.edit();
        l.fieldByName("Seleccionar").setValue(0);
        l.post();
    }
    f->BitBtnCorreoExpress->click();
    CambiarVentanaMensajeria(Mensajeria::CorreosExpress, cex);
    QCOMPARE(llamadas,
             (QStringList{"GrabarEnvio 1 AV", "ReImprimirEtiqueta 4 AV", "GrabarEnvio 1 RMA"}));
    QCOMPARE(mensajes_->recorded().size(), avisos);
    QCOMPARE(l.recNo(), 1);
}

void TestVentanaExpediciones::seleccionPendienteTrasUnCambio() {
    arrancar("", "0");
    auto* f = new TFormExpediciones;
    std::unique_ptr<TFormExpediciones> ventana(f);
    f->Lista().DesactivarSeleccion();
    QVERIFY(!f->Lista().SeleccionPendiente());
    // a change made by program counts as the user's
    f->vdRadioGroupPeso->setItemIndex(0);
    QVERIFY(f->Lista().SeleccionPendiente());
    QVERIFY(f->SpeedButtonSeleccion->isEnabled());
    QCOMPARE(f->SpeedButtonSeleccion->text(), QString("Aplicar"));
    QVERIFY(!f->BitBtnAceptar->isEnabled());
    f->Lista().DesactivarSeleccion();
    f->RadioGroupModos->setItemIndex(1);
    QVERIFY(f->Lista().SeleccionPendiente());
    QVERIFY(!f->CheckBoxFecha->isChecked());
    QCOMPARE(datos_->RxExpediciones.fieldByName("Seleccionar").displayLabel(),
             QString("Confirmado"));
    QVERIFY(f->BitBtnAgruparExpediciones->isHidden());
    f->RadioGroupModos->setItemIndex(0);
    QVERIFY(f->CheckBoxFecha->isChecked());
    QCOMPARE(datos_->RxExpediciones.fieldByName("Seleccionar").displayLabel(),
             QString("Seleccionar"));
}

void TestVentanaExpediciones::agenciaOcultaAgruparHastaUnModo_data() {
    QTest::addColumn<QList<int>>("modos");
    QTest::addColumn<bool>("agrupar");
    QTest::newRow("Todo") << QList<int>{2} << true;
    QTest::newRow("Expediciones Confirmadas") << QList<int>{1} << false;
    QTest::newRow("Confirmadas y Pendiente Enviar") << QList<int>{1, 0} << true;
}

void TestVentanaExpediciones::agenciaOcultaAgruparHastaUnModo() {
    QFETCH(QList<int>, modos);
    QFETCH(bool, agrupar);
    arrancar("", "0");
    std::unique_ptr<TFormExpediciones> f(new TFormExpediciones);
    f->resize(1200, 700);
    f->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.get()));
    QVERIFY(!f->BitBtnAgruparExpediciones->isHidden());
    f->RadioButtonAgencia->setChecked(true);
    f->vdDBEditLookupAgencia->CargarDataSetResultadoSinVentana("PRO", true, false, false);
    QCOMPARE(f->idAgencia, 5);
    QVERIFY(f->BitBtnAgruparExpediciones->isHidden());
    QVERIFY(!f->BitBtnDesagruparExpediciones->isHidden());
    // neither applying, with a list on screen, nor any other selection change brings it back
    f->SpeedButtonSeleccion->click();
    QCOMPARE(f->Lista().vacio, 0);
    QVERIFY(f->BitBtnAgruparExpediciones->isHidden());
    f->vdRadioGroupPeso->boton(0)->click();
    f->vdRGTipoAlbaran->boton(0)->click();
    f->CheckBoxFechaAlbaran->click();
    f->RadioButtonAlmacen->click();
    f->RadioButtonTodas->click();
    QVERIFY(f->Lista().SeleccionPendiente());
    f->SpeedButtonSeleccion->click();
    QVERIFY(f->BitBtnAgruparExpediciones->isHidden());
    // a click on a mode decides it again
    for (int m : modos) f->RadioGroupModos->boton(m)->click();
    QCOMPARE(f->RadioGroupModos->itemIndex(), modos.last());
    QCOMPARE(!f->BitBtnAgruparExpediciones->isHidden(), agrupar);
    QCOMPARE(!f->BitBtnDesagruparExpediciones->isHidden(), agrupar);
    f->SpeedButtonSeleccion->click();
    QCOMPARE(!f->BitBtnAgruparExpediciones->isHidden(), agrupar);
    // an agency chosen in any mode hides it again
    f->RadioButtonAgencia->click();
    f->vdDBEditLookupAgencia->CargarDataSetResultadoSinVentana("PRO", true, false, false);
    QVERIFY(f->BitBtnAgruparExpediciones->isHidden());
    QCOMPARE(!f->BitBtnDesagruparExpediciones->isHidden(), agrupar);
}

void TestVentanaExpediciones::enterPasaAlSiguiente() {
    arrancar("", "0");
    std::unique_ptr<TFormExpediciones> f(new TFormExpediciones);
    f->show();
    f->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(f.get()));
    f->Paginas->setCurrentIndex(0);
    for (QWidget* w : std::initializer_list<QWidget*>{f->CheckBoxFechaAlbaran, f->RadioButtonTodas,
                                                      f->vdRadioGroupPeso->boton(2)}) {
        w->setFocus();
        QTRY_VERIFY(w->hasFocus());
        const bool marcado = static_cast<QAbstractButton*>(w)->isChecked();
        QTest::keyClick(w, Qt::Key_Return);
        QTRY_VERIFY(!w->hasFocus());
        QCOMPARE(static_cast<QAbstractButton*>(w)->isChecked(), marcado);
    }
}

void TestVentanaExpediciones::confirmarDesdeLaVentana() {
    arrancar("", "0");
    std::unique_ptr<TFormExpediciones> f(new TFormExpediciones);
    f->resize(1200, 700);
    f->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.get()));
    // without agency and warehouse nothing is confirmed
    f->BitBtnAceptar->setEnabled(true);
    f->BitBtnAceptar->click();
    QCOMPARE(mensajes_->recorded().last().text,
             QString("Para confirmar la expedición debe\r\n elegir una agencia y un almacén."));
    f->RadioButtonAgencia->setChecked(true);
    f->vdDBEditLookupAgencia->CargarDataSetResultadoSinVentana("PRO", true, false, false);
    QCOMPARE(f->idAgencia, 5);
    QCOMPARE(f->LabelNombreAgencia->text(), QString("TRANSPORTES PROPIOS"));
    QVERIFY(f->BitBtnAgruparExpediciones->isHidden());
    f->RadioButtonAlmacen->setChecked(true);
    f->vdDBEditLookupAlmacen->CargarDataSetResultadoSinVentana("A01", true, false, false);
    QCOMPARE(f->idAlmacen, 1);
    f->SpeedButtonSeleccion->click();
    QCOMPARE(f->Lista().vacio, 0);
    // notes 1 and 2, the label and returns 1 and 2 go by agency 5
    QCOMPARE(datos_->RxExpediciones.recordCount(), 5);
    // both queries ran the selection's own lines, with the window's choices in them
    QVERIFY(f->Lista().Criterios.SeleccionarAgencia);
    QCOMPARE(f->Lista().Criterios.IdAgencia, 5);
    QCOMPARE(f->Lista().Criterios.IdAlmacen, 1);
    const SentenciasSeleccion s = ConstruirSQLSeleccion(f->Lista().Criterios);
    QCOMPARE(datos_->qExpediciones.selectSql(), s.Albaranes.join('\n'));
    QCOMPARE(datos_->qExpedicionesRMA.selectSql(), s.RMA.join('\n'));
    QVERIFY(s.Albaranes.contains("AND (AUX.AGENCIATRANSPORTE = '5')"));
    QVERIFY(s.RMA.contains("AND (AUX.ALMACEN = '1')"));
    QCOMPARE(f->LabelTotalBultos->text(), QString::number(datos_->TotalBultosExpedicion));
    QVERIFY(f->BitBtnAceptar->isEnabled());
    // a title click sorts the list on that column once confirmed
    mensajes_->addAnswers({"Aceptar"});
    OrdenarRejillaPorCampo(*f->vdDBGridExpediciones, "Peso");
    QCOMPARE(mensajes_->recorded().last().text,
             QString("\n\r¿ Desea Ordenar por el campo: Peso Ascendentemente ?"));
    data::DataSet& l = datos_->RxExpediciones;
    double anterior = -1;
    for (l.first(); !l.eof(); l.next()) {
        QVERIFY(l.fieldByName("Peso").asFloat() >= anterior);
        anterior = l.fieldByName("Peso").asFloat();
    }
    // the expand of the shipment id shows its shipment's document, another column does not
    l.first();
    TvdDBGrid* g = f->vdDBGridExpediciones;
    const auto celda = [&](const char* campo) {
        return g->model()->index(0, g->modeloDatos()->columnOf(&l.fieldByName(campo)));
    };
    emit g->doubleClicked(celda("Peso"));
    QVERIFY(f->vdDBGridMasInfo->isHidden());
    emit g->doubleClicked(celda("IdAlbaranesVenta_Aux"));
    QVERIFY(!f->vdDBGridMasInfo->isHidden());
    QCOMPARE(datos_->RxExpedionesAgrupacion.recordCount(), 1);
    emit g->doubleClicked(celda("IdAlbaranesVenta_Aux"));
    QVERIFY(f->vdDBGridMasInfo->isHidden());
    QVERIFY(!datos_->RxExpedionesAgrupacion.active());
    // a click in the tick column changes the total and the footer by the row's packages, and
    // the row's mark
    f->Paginas->setCurrentIndex(1);
    clic(g, 0, "Peso");
    QVERIFY(!f->Lista().TickEnfocado);
    const double total = datos_->TotalBultosExpedicion;
    const double bultos = l.fieldByName("Bultos").asFloat();
    clic(g, 0, "Seleccionar");
    QVERIFY(f->Lista().TickEnfocado);
    QCOMPARE(l.fieldByName("Seleccionar").asInteger(), 0);
    QCOMPARE(datos_->TotalBultosExpedicion, total - bultos);
    QCOMPARE(f->LabelTotalBultos->text(), QString::number(total - bultos));
    QVERIFY(!g->selectionModel()->isRowSelected(0, QModelIndex()));
    clic(g, 0, "Seleccionar");
    QCOMPARE(l.fieldByName("Seleccionar").asInteger(), 1);
    QCOMPARE(datos_->TotalBultosExpedicion, total);
    QCOMPARE(f->LabelTotalBultos->text(), QString::number(total));
    QVERIFY(g->selectionModel()->isRowSelected(0, QModelIndex()));
    // a click elsewhere neither toggles nor unmarks
    clic(g, 1, "Peso");
    QVERIFY(g->selectionModel()->isRowSelected(1, QModelIndex()));
    mensajes_->addAnswers({"Aceptar", "Sí"});
    f->BitBtnAceptar->click();
    QCOMPARE(mensajes_->remainingAnswers(), QStringList());
    principal_->IBTTransportes.commitRetaining();
    db::Transaction t(host_->database());
    QCOMPARE(testsupport::Valor(t,
                                "SELECT COUNT(*) FROM ALBARANESVENTA_AUX WHERE STATUSENVIO = 1 "
                                "AND AGENCIATRANSPORTE = 5 AND ALMACEN = 1 "
                                "AND FECHAENVIO IS NOT NULL")
                 .toInt(),
             // notes 1, 2 and 8, the label and return 1; return 2 is not in state "C"
             5);
    t.commit();
    QCOMPARE(datos_->RxExpediciones.recordCount(), 0);
    // in mode "Todo" the dialog is refused
    f->RadioGroupModos->setItemIndex(2);
    f->BitBtnAceptar->setEnabled(true);
    f->BitBtnAceptar->click();
    QCOMPARE(mensajes_->recorded().last().text,
             QString("Debe elegir los paquetes pendientes o los enviados."));
}

void TestVentanaExpediciones::desconfirmarDesdeLaRejilla() {
    arrancar("", "0");
    std::unique_ptr<TFormExpediciones> f(new TFormExpediciones);
    f->resize(1200, 700);
    f->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.get()));
    f->RadioGroupModos->setItemIndex(1);
    // every send date
    f->CheckBoxFecha->setChecked(true);
    f->SpeedButtonSeleccion->click();
    data::DataSet& l = datos_->RxExpediciones;
    QCOMPARE(l.recordCount(), 4);
    QCOMPARE(l.fieldByName("Seleccionar").displayLabel(), QString("Confirmado"));
    QVERIFY(!f->BitBtnAceptar->isEnabled());
    TvdDBGrid* g = f->vdDBGridExpediciones;
    const double total = datos_->TotalBultosExpedicion;
    // cancelled at the reason: nothing changes, the row stays ticked and marked
    l.first();
    const int primera = l.fieldByName("IdAlbaranesVenta_Aux").asInteger();
    mensajes_->addAnswers({"Cancelar"});
    clic(g, 0, "Seleccionar");
    QCOMPARE(l.fieldByName("Seleccionar").asInteger(), 1);
    QCOMPARE(datos_->TotalBultosExpedicion, total);
    QVERIFY(g->selectionModel()->isRowSelected(0, QModelIndex()));
    // with a reason: un-confirmed, unmarked, and the selection is stale
    mensajes_->addAnswers({"Retrasado"});
    clic(g, 0, "Seleccionar");
    QCOMPARE(mensajes_->remainingAnswers(), QStringList());
    QVERIFY(!g->selectionModel()->isRowSelected(0, QModelIndex()));
    QVERIFY(f->Lista().SeleccionPendiente());
    QCOMPARE(f->SpeedButtonSeleccion->text(), QString("Aplicar"));
    QVERIFY(f->SpeedButtonSeleccion->isEnabled());
    QCOMPARE(datos_->TotalBultosExpedicion, total - l.fieldByName("Bultos").asFloat());
    principal_->IBTTransportes.commitRetaining();
    db::Transaction t(host_->database());
    QCOMPARE(testsupport::Valor(t, QString("SELECT STATUSENVIO FROM ALBARANESVENTA_AUX WHERE "
                                           "IDALBARANESVENTA_AUX = %1")
                                       .arg(primera))
                 .toInt(),
             0);
    QCOMPARE(testsupport::Valor(t, QString("SELECT NOTAS FROM ALBARANESVENTA_AUX WHERE "
                                           "IDALBARANESVENTA_AUX = %1")
                                       .arg(primera))
                 .toString(),
             QString("Retrasado"));
    t.commit();
}

void TestVentanaExpediciones::teclasDeLaAgrupacionDesdeCualquierControl_data() {
    QTest::addColumn<QString>("control");
    QTest::newRow("rejilla") << "vdDBGridAgrupadasInicial";
    QTest::newRow("Cerrar") << "&Cerrar";
    QTest::newRow("ayuda") << "memo";
}

void TestVentanaExpediciones::teclasDeLaAgrupacionDesdeCualquierControl() {
    QFETCH(QString, control);
    arrancar("", "0");
    std::unique_ptr<TFormExpediciones> f(new TFormExpediciones);
    f->IdCliente = 1;
    f->AplicarSeleccion();
    QVERIFY(f->Lista().vacio == 0);
    TFormAgruparExpediciones d;
    f->Lista().PrepararAgrupacion();
    d.show();
    d.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&d));
    QWidget* w = control == "memo"      ? static_cast<QWidget*>(d.MemoAyuda)
                 : control == "&Cerrar" ? static_cast<QWidget*>(d.BitBtnCerrar)
                                        : d.findChild<QWidget*>(control);
    QVERIFY(w);
    w->setFocus();
    data::DataSet& t = datos_->RxExpedicionesAgrupadas;
    const auto marcadas = [&t] {
        int n = 0;
        for (t.first(); !t.eof(); t.next()) n += t.fieldByName("Seleccionar").asInteger();
        return n;
    };
    QTest::keyClick(w, Qt::Key_F9);
    QCOMPARE(marcadas(), 0);
    QTest::keyClick(w, Qt::Key_F8);
    QCOMPARE(marcadas(), t.recordCount());
    // only the tick is the user's to change: the kind of document and of pricing are not
    TvdDBGrid* g = d.vdDBGridAgrupadasInicial;
    for (const char* campo : {"Seleccionar", "Es_RMA", "Palets_SN"}) {
        const QModelIndex i =
            g->model()->index(0, g->modeloDatos()->columnOf(&t.fieldByName(campo)));
        QCOMPARE(bool(g->model()->flags(i) & Qt::ItemIsUserCheckable),
                 QByteArray(campo) == "Seleccionar");
    }
    // notes 1 and 2 alone: one group
    QTest::keyClick(w, Qt::Key_F9);
    for (t.first(); !t.eof(); t.next()) {
        const int albaran = t.fieldByName("AlbaranVenta").asInteger();
        if (albaran != 1 && albaran != 2 || t.fieldByName("Es_RMA").asInteger() != 0) continue;
        t.edit();
        t.fieldByName("Seleccionar").setValue(1);
        t.post();
    }
    QTest::keyClick(w, Qt::Key_F10);
    QCOMPARE(datos_->RxExpedicionesAgrupadas_Aux.recordCount(), 1);
    QCOMPARE(datos_->RxExpedicionesAgrupadas_Aux.fieldByName("Peso").asFloat(), 30.0);
    // the help button hides and shows the explanation
    QVERIFY(d.MemoAyuda->isVisible());
    d.vdBotonAyudaFicha->click();
    QVERIFY(d.MemoAyuda->isHidden());
    d.vdBotonAyudaFicha->click();
    QVERIFY(d.MemoAyuda->isVisible());
    d.close();
    t.close();
    datos_->RxExpedicionesAgrupadas_Aux.close();
}

void TestVentanaExpediciones::etiquetasDeLaConfirmacion() {
    arrancar("", "0");
    TFormDatosExpedicion d;
    d.show();
    d.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&d));
    QVERIFY(d.size() == d.minimumSize() && d.size() == d.maximumSize());
    const QColor antes = d.LabelMatricula->palette().color(QPalette::WindowText);
    d.EditConductor->setFocus();
    QTRY_VERIFY(d.EditConductor->hasFocus());
    QCOMPARE(d.LabelConductor->palette().color(QPalette::WindowText), QColor(Qt::red));
    QVERIFY(d.LabelConductor->font().bold());
    // Enter moves on to the plate, which takes the highlight
    QTest::keyClick(d.EditConductor, Qt::Key_Return);
    QTRY_VERIFY(d.EditMatricula->hasFocus());
    QVERIFY(!d.LabelConductor->font().bold());
    QCOMPARE(d.LabelMatricula->palette().color(QPalette::WindowText), QColor(Qt::red));
    QVERIFY(d.LabelMatricula->font().bold());
    QTest::keyClick(d.EditMatricula, Qt::Key_Return);
    QTRY_VERIFY(d.MemoNotas->hasFocus());
    QCOMPARE(d.LabelMatricula->palette().color(QPalette::WindowText), antes);
    // an empty date is refused before anything is asked
    d.DateTimePickerFechaEnvio->clear();
    d.Aceptar();
    QCOMPARE(mensajes_->recorded().last().text,
             QString("Debe elegir una fecha para la expedición"));
    d.close();
}

QTEST_MAIN(TestVentanaExpediciones)
#include "tst_ventanaexpediciones.moc"
