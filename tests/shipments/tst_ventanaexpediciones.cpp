// The shipment window hosted in the main window, offscreen: opened by the mode "Expediciones"
// for a client, it applies the selection and opens the grouping dialog after its two timers;
// the menu entry and its panel open it with the agency search; the selection controls make the
// applied selection stale, and an agency choice hides "Agrupar Exp." until a mode click; the
// queries run the selection's lines; the dialogs' keys and highlighted captions.
#include "components/busqueda/tvddbeditlookup.h"
#include "components/contenedor/tvdformcontainer.h"
#include "components/controles/bordefijo.h"
#include "components/controles/tvddbdatetimepicker.h"
#include "components/controles/tvddbedit.h"
#include "components/controles/tvdradiogroup.h"
#include "components/rejilla/modelorejilla.h"
#include "components/rejilla/tvddbgrid.h"
#include "couriers/comunmensajeria.h"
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
#include "shell/llamadamensajeria.h"
#include "shell/panelesmenu.h"
#include "shell/rutinasventanas.h"
#include "shipments/TFormAgruparExpediciones.h"
#include "shipments/TFormDatosExpedicion.h"
#include "shipments/TFormExpediciones.h"
#include "shipments/seleccionexpediciones.h"
#include "support/alcance.h"
#include "support/esquema.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPaintEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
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
    void elFocoSigueEnLaVentana();
    void lasFechasSoloAceptanFechas();
    void tituloConfirmadoEnLaRejilla();
    void botonesDeEnvioConSuLogo();
    void documentosYBotonesSiguenLaLista();
    void filaQueSeDejaSeRepinta();
    void casillaTrasAgruparResponde();
    void columnasMuestranSusValores();
    void ventanaRestauradaMuestraElContenedor();
    void ventanaRestauradaDejaVerTodosLosControles();
    void botonExpandirMuestraLosDocumentos();
    void enterPulsaElBotonConFoco_data();
    void enterPulsaElBotonConFoco();
    void rejillasDeLaAgrupacionConElFoco();

private:
    // The shipment window over the list of client 1 (nullptr when the list is empty).
    std::unique_ptr<TFormExpediciones> listaDelCliente();
    // The dialog `dialogo` ("Datos", "Agrupar", "Desagrupar") over that list, shown and active.
    std::unique_ptr<QDialog> abrirDialogo(const QString& dialogo, TFormExpediciones& f);
    void cerrarDialogo(std::unique_ptr<QDialog>& d);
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
    // the entries whose list is built are enabled; "Listado para SEUR" never is
    const QStringList conListado{"Listados de Expediciones", "Listado Normal", "Manifiesto SEUR"};
    for (const QAction* a : f->pmListados->actions()) {
        entradas << (a->isSeparator() ? QStringLiteral("-") : a->text());
        QVERIFY(a->isSeparator() || a->isEnabled() == conListado.contains(a->text()));
    }
    QCOMPARE(entradas, (QStringList{"Listados de Expediciones", "-", "Listado Normal",
                                    "Manifiesto SEUR", "Listado para SEUR", "Hoja Excel"}));
    const QList<QPushButton*> mensajeria{f->BitBtnSEUR,          f->BitBtnModificarSeur,
                                         f->BitBtnCorreoExpress, f->BitBtnModificarCorreosExpress,
                                         f->BitBtnMrw,           f->BitBtnModificarMrw};
    // an MRW agency shows MRW's pair over a list; its send stays disabled while MRW has no
    // window
    f->LabelNombreAgencia->setText("MRW Valencia");
    f->AplicarSeleccion();
    QCOMPARE(f->Lista().vacio, 0);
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
    datos_->RxExpediciones.close();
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
    // the buttons under the list keep their places when some are hidden
    f->Paginas->setCurrentIndex(1);
    QApplication::processEvents();
    const auto x = [&](QWidget* b) { return b->mapTo(f.get(), QPoint(0, 0)).x(); };
    const int xConfirmar = x(f->BitBtnAceptar);
    const int xDesagrupar = x(f->BitBtnDesagruparExpediciones);
    f->Paginas->setCurrentIndex(0);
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
    f->Paginas->setCurrentIndex(1);
    QApplication::processEvents();
    QCOMPARE(x(f->BitBtnAceptar), xConfirmar);
    QCOMPARE(x(f->BitBtnDesagruparExpediciones), xDesagrupar);
    f->Paginas->setCurrentIndex(0);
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
    // the clerk is told, and the empty list has nothing left to confirm
    QCOMPARE(principal_->TextoEstado(), QString("Se han confirmado 4 expediciones."));
    QVERIFY(!f->BitBtnAceptar->isEnabled());
    QVERIFY(f->grab().save(QDir::temp().filePath("expediciones_confirmadas.png")));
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

// The hosted shipment window of the main window, the main window active.
TFormExpediciones* abrirAlojada(TFormPrincipalTransportes& principal) {
    principal.activateWindow();
    if (!QTest::qWaitForWindowActive(&principal)) return nullptr;
    AbrirExpediciones(0, QString(), false);
    return qobject_cast<TFormExpediciones*>(FormExpediciones.data());
}

void TestVentanaExpediciones::elFocoSigueEnLaVentana() {
    arrancar("", "0");
    TFormExpediciones* f = abrirAlojada(*principal_);
    QVERIFY(f);
    TvdDBDateTimePicker* trabajo = principal_->vdDBDateTimePickerFechaTrabajo;
    const QString fecha = trabajo->text();
    const auto enLaVentana = [f] {
        QWidget* w = QApplication::focusWidget();
        return w && f->isAncestorOf(w);
    };
    // "Aplicar" by the user: the list, and the keys typed next go there
    f->Paginas->setCurrentIndex(0);
    f->vdRadioGroupPeso->boton(0)->click();
    QVERIFY(f->SpeedButtonSeleccion->isEnabled());
    QTest::mouseClick(f->SpeedButtonSeleccion, Qt::LeftButton);
    QCOMPARE(f->Lista().vacio, 0);
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(f->vdDBGridExpediciones));
    // on a locked cell, so the keys open no editor of the list either
    QVERIFY(f->vdDBGridExpediciones->setSelectedField("NombreAgencia"));
    for (const Qt::Key k : {Qt::Key_5, Qt::Key_Space, Qt::Key_1})
        QTest::keyClick(QApplication::focusWidget(), k);
    QCOMPARE(trabajo->text(), fecha);
    // an apply with nothing found leaves the focus on the selection page
    f->vdRadioGroupPeso->boton(1)->click();
    f->RadioButtonClientes->click();
    f->IdCliente = 999;
    QTest::mouseClick(f->SpeedButtonSeleccion, Qt::LeftButton);
    QCOMPARE(f->Lista().vacio, 1);
    QVERIFY(enLaVentana());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_7);
    QCOMPARE(trabajo->text(), fecha);
    // a change of page keeps it in the page shown
    f->RadioButtonTodosCLientes->click();
    f->vdRadioGroupPeso->boton(2)->click();
    f->SpeedButtonSeleccion->click();
    for (int pagina : {0, 1, 0}) {
        f->Paginas->setCurrentIndex(pagina);
        QVERIFY(enLaVentana());
        QVERIFY(f->Paginas->currentWidget()->isAncestorOf(QApplication::focusWidget()));
    }
    // after the grouping dialog, the list
    mensajes_->addAnswers({"&Cerrar"});
    f->Paginas->setCurrentIndex(1);
    f->BitBtnAgruparExpediciones->setFocus();
    f->BitBtnAgruparExpediciones->click();
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(f->vdDBGridExpediciones));
    QCOMPARE(trabajo->text(), fecha);
    QCOMPARE(mensajes_->remainingAnswers(), QStringList());
}

void TestVentanaExpediciones::lasFechasSoloAceptanFechas() {
    arrancar("", "0");
    principal_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(principal_.get()));
    // the working date: what is no date is refused naming the entry, and the weekday follows
    TvdDBDateTimePicker* trabajo = principal_->vdDBDateTimePickerFechaTrabajo;
    auto* otro = new QLineEdit(principal_->FormContainer);
    otro->show();
    trabajo->setFocus();
    QTRY_VERIFY(trabajo->hasFocus());
    trabajo->selectAll();
    QTest::keyClicks(trabajo, "5");
    QCOMPARE(principal_->PanelFecha->Caption(), QString());
    otro->setFocus();
    QCOMPARE(mensajes_->recorded().size(), 1);
    QCOMPARE(mensajes_->recorded().last().text,
             QString("Fecha de Trabajo: \"5\" no es una fecha (dd/mm/aaaa)."));
    QTRY_VERIFY(trabajo->hasFocus());
    trabajo->selectAll();
    QTest::keyClicks(trabajo, "16/12/2026");
    QCOMPARE(principal_->PanelFecha->Caption(), QString("Miércoles"));
    otro->setFocus();
    QTRY_VERIFY(otro->hasFocus());
    QCOMPARE(mensajes_->recorded().size(), 1);
    delete otro;
    // a range of the shipment window: the entry that lacks its date is named
    std::unique_ptr<TFormExpediciones> f(new TFormExpediciones);
    f->show();
    f->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(f.get()));
    f->CheckBoxFecha->setChecked(false);
    TvdDBDateTimePicker* hasta = f->DateTimePickerFechaHasta;
    hasta->setFocus();
    QTRY_VERIFY(hasta->hasFocus());
    hasta->selectAll();
    QTest::keyClicks(hasta, "31/02");
    f->CheckBoxFecha->setFocus();
    QCOMPARE(mensajes_->recorded().last().text,
             QString("Fecha Envío hasta: \"31/02\" no es una fecha (dd/mm/aaaa)."));
    QTRY_VERIFY(hasta->hasFocus());
    hasta->clear();
    f->AplicarSeleccion();
    QCOMPARE(mensajes_->recorded().last().text,
             QString("Fecha Envío hasta: escriba las dos fechas del intervalo (dd/mm/aaaa)."));
    QCOMPARE(f->Lista().vacio, 1);
}

// The title of a field's column as the header shows it.
QString tituloDe(TvdDBGrid* g, const char* campo) {
    const int c = g->modeloRejilla()->columnaDeCampo(campo);
    return g->model()->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
}

void TestVentanaExpediciones::tituloConfirmadoEnLaRejilla() {
    arrancar("", "0");
    const auto ventana = [] {
        auto* f = new TFormExpediciones;
        f->resize(1200, 700);
        f->show();
        f->activateWindow();
        return f;
    };
    {
        std::unique_ptr<TFormExpediciones> f(ventana());
        QVERIFY(QTest::qWaitForWindowActive(f.get()));
        TvdDBGrid* g = f->vdDBGridExpediciones;
        f->SpeedButtonSeleccion->click();
        QCOMPARE(tituloDe(g, "Seleccionar"), QString("Seleccionar"));
        // unticking there un-confirms: the title says so
        f->RadioGroupModos->boton(1)->click();
        QCOMPARE(tituloDe(g, "Seleccionar"), QString("Confirmado"));
        f->CheckBoxFecha->setChecked(true);
        f->SpeedButtonSeleccion->click();
        QCOMPARE(f->Lista().vacio, 0);
        QCOMPARE(tituloDe(g, "Seleccionar"), QString("Confirmado"));
        // the layout saved on leaving the grid carries it
        g->setFocus();
        QTRY_VERIFY(g->hasFocus());
        f->vdBotonSeleccionarTodos->setFocus();
        QTRY_VERIFY(!g->hasFocus());
        const QString seccion = QStringLiteral("FormExpediciones") + g->objectName();
        QVERIFY(files::IniFile(QDir(carpeta_.path()).filePath("Rejillas.ini"))
                    .readString(seccion, "Seleccionar")
                    .contains("Confirmado"));
        f->RadioGroupModos->boton(2)->click();
        QCOMPARE(tituloDe(g, "Seleccionar"), QString("Seleccionar"));
    }
    // a new window loads that layout in the pending mode: the title is the mode's
    std::unique_ptr<TFormExpediciones> f(ventana());
    QVERIFY(QTest::qWaitForWindowActive(f.get()));
    TvdDBGrid* g = f->vdDBGridExpediciones;
    f->SpeedButtonSeleccion->click();
    QCOMPARE(f->Lista().vacio, 0);
    g->setFocus();
    QTRY_VERIFY(g->hasFocus());
    QCOMPARE(tituloDe(g, "Seleccionar"), QString("Seleccionar"));
}

void TestVentanaExpediciones::botonesDeEnvioConSuLogo() {
    arrancar("", "0");
    std::unique_ptr<TFormExpediciones> f(new TFormExpediciones);
    for (const auto& [boton, mensajeria] :
         {std::pair{f->BitBtnSEUR, Mensajeria::SEUR},
          std::pair{f->BitBtnCorreoExpress, Mensajeria::CorreosExpress},
          std::pair{f->BitBtnMrw, Mensajeria::MRW}}) {
        QCOMPARE(boton->text(), QString("Enviar a  "));
        QVERIFY(!boton->icon().isNull());
        const QImage logo = LogoMensajeria(mensajeria, boton->iconSize()).toImage();
        QCOMPARE(boton->icon().pixmap(boton->iconSize()).toImage().convertToFormat(logo.format()),
                 logo);
    }
    // the logos differ
    QVERIFY(LogoMensajeria(Mensajeria::MRW).toImage() !=
            LogoMensajeria(Mensajeria::SEUR).toImage());
    QVERIFY(LogoMensajeria(Mensajeria::CorreosExpress).toImage() !=
            LogoMensajeria(Mensajeria::SEUR).toImage());
    // the confirmation dialog has a fixed border
    TFormDatosExpedicion d;
    QVERIFY(!controles::TieneBotonesDeTamano(d));
    QVERIFY(d.windowFlags() & Qt::WindowCloseButtonHint);
}

void TestVentanaExpediciones::documentosYBotonesSiguenLaLista() {
    arrancar("", "0");
    std::unique_ptr<TFormExpediciones> f(new TFormExpediciones);
    f->resize(1200, 700);
    f->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.get()));
    QStringList llamadas;
    const FabricaVentanaMensajeria mrw =
        CambiarVentanaMensajeria(Mensajeria::MRW, [&] { return Registradora(llamadas); });
    f->LabelNombreAgencia->setText("MRW Valencia");
    f->SpeedButtonSeleccion->click();
    data::DataSet& l = datos_->RxExpediciones;
    QCOMPARE(f->Lista().vacio, 0);
    QVERIFY(f->BitBtnMrw->isVisible() && f->BitBtnMrw->isEnabled());
    l.first();
    const QString id = l.fieldByName("IdAlbaranesVenta_Aux").asString();
    QCOMPARE(f->BitBtnDesagruparExpediciones->text(), "Desagrupar Exp. " + id);
    f->MostrarDocumentos(true);
    QVERIFY(f->vdDBGridMasInfo->isVisible());
    // applied again with nothing found: nothing names or sends a shipment, no documents show
    f->IdCliente = 999;
    f->AplicarSeleccion();
    QCOMPARE(f->Lista().vacio, 1);
    QCOMPARE(l.recordCount(), 0);
    QVERIFY(f->vdDBGridMasInfo->isHidden());
    QVERIFY(!datos_->RxExpedionesAgrupacion.active());
    QCOMPARE(f->BitBtnDesagruparExpediciones->text(), QString("Desagrupar Exp. "));
    // pressed over the empty list it says so and opens no dialog without a shipment
    const qsizetype vistos = mensajes_->recorded().size();
    f->BitBtnDesagruparExpediciones->click();
    QCOMPARE(mensajes_->recorded().size(), vistos + 1);
    QCOMPARE(mensajes_->recorded().last().kind, ui::MessageKind::Notice);
    QCOMPARE(mensajes_->recorded().last().text,
             QString("No hay ninguna expedición que desagrupar."));
    QVERIFY(f->BitBtnMrw->isHidden());
    QVERIFY(f->BitBtnModificarMrw->isHidden());
    // a list again: the documents panel shows none of the earlier list's
    f->IdCliente = 0;
    f->MostrarDocumentos(true);
    f->AplicarSeleccion();
    QCOMPARE(f->Lista().vacio, 0);
    QVERIFY(f->vdDBGridMasInfo->isHidden());
    QVERIFY(f->BitBtnMrw->isVisible());
    CambiarVentanaMensajeria(Mensajeria::MRW, mrw);
}

// The areas painted on a widget, as its paint events ask.
class Pintado : public QObject {
public:
    explicit Pintado(QWidget* w) { w->installEventFilter(this); }
    QRegion region;

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) region += static_cast<QPaintEvent*>(e)->region();
        return false;
    }
};

// A key that moves the current row repaints every shown cell of the row left and of the row
// entered, not only the current cells.
void repintaFilas(TvdDBGrid* g) {
    g->setFocus();
    QTRY_VERIFY(g->hasFocus());
    g->setCurrentIndex(g->model()->index(0, g->modeloRejilla()->columnaDeCampo("Peso")));
    QCoreApplication::processEvents();
    Pintado p(g->viewport());
    QTest::keyClick(g, Qt::Key_Down);
    QTRY_VERIFY(!p.region.isEmpty());
    QCOMPARE(g->currentIndex().row(), 1);
    for (int fila : {0, 1}) {
        const QRect r(0, g->rowViewportPosition(fila), g->viewport()->width(), g->rowHeight(fila));
        QVERIFY2(p.region.contains(r), qPrintable(QString("fila %1").arg(fila)));
    }
}

void TestVentanaExpediciones::filaQueSeDejaSeRepinta() {
    arrancar("", "0");
    std::unique_ptr<TFormExpediciones> f(new TFormExpediciones);
    f->resize(1200, 700);
    f->show();
    f->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(f.get()));
    f->SpeedButtonSeleccion->click();
    QVERIFY(datos_->RxExpediciones.recordCount() > 2);
    repintaFilas(f->vdDBGridExpediciones);
    f->Lista().PrepararAgrupacion();
    TFormAgruparExpediciones d;
    d.show();
    d.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&d));
    QVERIFY(datos_->RxExpedicionesAgrupadas.recordCount() > 2);
    repintaFilas(d.vdDBGridAgrupadasInicial);
    d.close();
    datos_->RxExpedicionesAgrupadas.close();
    datos_->RxExpedicionesAgrupadas_Aux.close();
}

void TestVentanaExpediciones::casillaTrasAgruparResponde() {
    arrancar("", "0");
    std::unique_ptr<TFormExpediciones> f(new TFormExpediciones);
    f->IdCliente = 1;
    f->AplicarSeleccion();
    QCOMPARE(f->Lista().vacio, 0);
    f->Lista().PrepararAgrupacion();
    TFormAgruparExpediciones d;
    d.resize(1200, 640);
    d.show();
    d.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&d));
    data::DataSet& t = datos_->RxExpedicionesAgrupadas;
    TvdDBGrid* g = d.vdDBGridAgrupadasInicial;
    // notes 1 and 2 grouped, the current row one of them
    d.SeleccionarTodos(false);
    for (t.first(); !t.eof(); t.next()) {
        const int albaran = t.fieldByName("AlbaranVenta").asInteger();
        if (t.fieldByName("Es_RMA").asInteger() != 0 || (albaran != 1 && albaran != 2)) continue;
        t.edit();
        t.fieldByName("Seleccionar").setValue(1);
        t.post();
    }
    for (t.first(); t.fieldByName("Seleccionar").asInteger() != 1; t.next()) {
    }
    d.Agrupar();
    QCOMPARE(datos_->RxExpedicionesAgrupadas_Aux.recordCount(), 1);
    QCOMPARE(t.fieldByName("Agrupado").asInteger(), 1);
    QVERIFY(t.fieldByName("Seleccionar").readOnly());
    int otra = -1;
    const int agrupado = g->modeloRejilla()->columnaDeCampo("Agrupado");
    for (int r = 0; r < g->model()->rowCount() && otra < 0; ++r)
        if (g->model()->index(r, agrupado).data(Qt::EditRole).toInt() == 0) otra = r;
    QVERIFY(otra >= 0);
    // one click on another row's tick ticks it
    clic(g, otra, "Seleccionar");
    QCOMPARE(t.recNo() - 1, otra);
    QCOMPARE(t.fieldByName("Seleccionar").asInteger(), 1);
    clic(g, otra, "Seleccionar");
    QCOMPARE(t.fieldByName("Seleccionar").asInteger(), 0);
    d.close();
    t.close();
    datos_->RxExpedicionesAgrupadas_Aux.close();
}

// Every designed column of a grid shows whole the widest of its values that fit its designed
// characters (a foreign postal code is longer than a Spanish one) and its title, in the bold the
// current row is painted in.
void comprobarColumnas(TvdDBGrid* g, const QStringList& campos) {
    QVERIFY(g->dataSet() && g->dataSet()->active() && !g->dataSet()->isEmpty());
    QFont negrita = g->font();
    negrita.setBold(true);
    const QFontMetrics m(negrita);
    QAbstractItemModel* modelo = g->model();
    const int margen = TvdDBGrid::MargenCelda(*g);
    for (const QString& campo : campos) {
        const int c = g->modeloRejilla()->columnaDeCampo(campo);
        QVERIFY2(c >= 0 && !g->isColumnHidden(c), qPrintable(campo));
        const auto& entradas = g->modeloRejilla()->entradas();
        const auto e = std::find_if(entradas.begin(), entradas.end(),
                                    [&](const auto& x) { return x.campo == campo; });
        QVERIFY2(e != entradas.end(), qPrintable(campo));
        int ancho = 0;
        QString mayor;
        for (int r = 0; r < modelo->rowCount(); ++r) {
            const QString t = modelo->index(r, c).data(Qt::DisplayRole).toString();
            if (t.size() > e->ancho) continue;
            if (m.horizontalAdvance(t) > ancho) {
                ancho = m.horizontalAdvance(t);
                mayor = t;
            }
        }
        const int seccion = g->horizontalHeader()->sectionSize(c);
        QVERIFY2(ancho + margen <= seccion,
                 qPrintable(QString("%1: \"%2\" needs %3 px, the column has %4")
                                .arg(campo, mayor)
                                .arg(ancho + margen)
                                .arg(seccion)));
        const QString titulo = modelo->headerData(c, Qt::Horizontal).toString();
        QVERIFY2(g->PixelesDeTitulo(titulo) <= seccion, qPrintable(campo + ": " + titulo));
    }
}

void TestVentanaExpediciones::columnasMuestranSusValores() {
    arrancar("", "0");
    std::unique_ptr<TFormExpediciones> f(new TFormExpediciones);
    f->resize(1200, 700);
    f->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.get()));
    f->SpeedButtonSeleccion->click();
    QCOMPARE(f->Lista().vacio, 0);
    // codes, numbers, dates and postal codes of the shipment list
    comprobarColumnas(f->vdDBGridExpediciones,
                      {"IdAlbaranesVenta_Aux", "SerieAlbaran", "NumeroAlbaran", "FechaAlbaran",
                       "CPostal", "Bultos", "Peso", "FechaEnvio", "Seleccionar", "Es_RMA"});
    f->Lista().PrepararAgrupacion();
    {
        TFormAgruparExpediciones d;
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        comprobarColumnas(
            d.vdDBGridAgrupadasInicial,
            {"SerieAlbaran", "NumeroAlbaran", "IdAlbaranesVenta_Aux", "FechaAlbaran", "Localidad",
             "Provincia", "CPostal", "Bultos", "Peso", "CodigoAgencia", "CodigoAlmacen"});
        d.close();
    }
    datos_->RxExpedicionesAgrupadas.close();
    datos_->RxExpedicionesAgrupadas_Aux.close();
    // the ungrouping dialog: the dates with their year
    data::DataSet& l = datos_->RxExpediciones;
    l.first();
    f->Lista().PrepararDesagrupacion(l.fieldByName("IdAlbaranesVenta_Aux").asInteger());
    {
        TFormDesagruparExpediciones d;
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        comprobarColumnas(d.vdDBGridExpedicionesAgrupadas,
                          {"SerieAlbaran", "NumeroAlbaran", "FechaAlbaran", "IdAlbaranesVenta_Aux",
                           "CodigoAgencia", "Bultos"});
        d.close();
    }
    datos_->RxExpedicionesAgrupadas.close();
    datos_->RxExpedicionesDesagrupadas.close();
}

// Restored from maximised, the main window keeps a size that shows the container beside the
// button column.
void TestVentanaExpediciones::ventanaRestauradaMuestraElContenedor() {
    arrancar("", "0");
    QVERIFY(principal_->isMaximized());
    principal_->showNormal();
    QTRY_VERIFY(!principal_->isMaximized());
    const QSize pantalla = principal_->screen()->availableGeometry().size();
    QTRY_COMPARE(principal_->size(),
                 QSize(std::min(pantalla.width(), 1024), std::min(pantalla.height(), 720)));
    QVERIFY(principal_->FormContainer->width() > 400);
    QVERIFY(principal_->FormContainer->height() > 300);
}

// In the main window restored to 1024 x 720 every control of both pages can be reached: the
// window keeps the room it needs and the container scrolls, the bottom buttons included.
void TestVentanaExpediciones::ventanaRestauradaDejaVerTodosLosControles() {
    arrancar("", "0");
    testsupport::RestaurarVentanaPrincipal(*principal_);
    AbrirExpediciones(0, QString(), false);
    auto* f = qobject_cast<TFormExpediciones*>(FormExpediciones.data());
    QVERIFY(f);
    TvdFormContainer& c = *principal_->FormContainer;
    QCOMPARE(c.ActiveForm(), f);
    QStringList fuera = testsupport::ControlesFueraDeAlcance(c);
    QVERIFY2(fuera.isEmpty(), qPrintable(fuera.join(u'\n')));
    principal_->grab().save(QDir::temp().filePath("expediciones_1024x720_seleccion.png"));
    // Tab from the working date goes on into the window, to a control in view
    principal_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(principal_.get()));
    TvdDBDateTimePicker* fecha = principal_->vdDBDateTimePickerFechaTrabajo;
    fecha->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(fecha->hasFocus());
    QTest::keyClick(fecha, Qt::Key_Tab);
    QWidget* foco = QApplication::focusWidget();
    QVERIFY(foco);
    QVERIFY(f->isAncestorOf(foco));
    QVERIFY(c.VisibleArea().contains(QRect(foco->mapTo(&c, QPoint(0, 0)), foco->size())));
    // a list with the courier buttons of its agency
    f->LabelNombreAgencia->setText("MRW Valencia");
    f->SpeedButtonSeleccion->click();
    QCOMPARE(f->Lista().vacio, 0);
    QCOMPARE(f->Paginas->currentIndex(), 1);
    QVERIFY(f->BitBtnMrw->isVisible());
    fuera = testsupport::ControlesFueraDeAlcance(c);
    QVERIFY2(fuera.isEmpty(), qPrintable(fuera.join(u'\n')));
    principal_->grab().save(QDir::temp().filePath("expediciones_1024x720_detalle.png"));
    // the bottom row scrolled into view
    QScrollBar* v = c.VerticalScrollBar();
    QScrollBar* h = c.HorizontalScrollBar();
    if (!v->isHidden()) v->setValue(v->maximum());
    if (!h->isHidden()) h->setValue(h->maximum());
    const QRect boton(f->BitBtnModificarMrw->mapTo(&c, QPoint(0, 0)),
                      f->BitBtnModificarMrw->size());
    QVERIFY(c.VisibleArea().contains(boton));
    principal_->grab().save(QDir::temp().filePath("expediciones_1024x720_desplazada.png"));
}

// The button of "Nº Expedición" opens the shipment's documents under the list and closes them;
// the documents follow the row whose button was pressed.
void TestVentanaExpediciones::botonExpandirMuestraLosDocumentos() {
    arrancar("", "0");
    std::unique_ptr<TFormExpediciones> f(new TFormExpediciones);
    f->resize(1200, 700);
    f->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.get()));
    f->SpeedButtonSeleccion->click();
    QCOMPARE(f->Lista().vacio, 0);
    TvdDBGrid* g = f->vdDBGridExpediciones;
    QCOMPARE(g->CampoExpandir(), QString("IdAlbaranesVenta_Aux"));
    data::DataSet& l = datos_->RxExpediciones;
    QVERIFY(l.recordCount() >= 2);
    const auto boton = [&](int fila) {
        const QModelIndex i = g->model()->index(
            fila, g->modeloDatos()->columnOf(&l.fieldByName("IdAlbaranesVenta_Aux")));
        g->scrollTo(i);
        return g->BotonExpandir(g->visualRect(i)).center();
    };
    QVERIFY(f->vdDBGridMasInfo->isHidden());
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, boton(1));
    QCOMPARE(l.recNo(), 2);
    QVERIFY(f->vdDBGridMasInfo->isVisible());
    QVERIFY(g->Expandido());
    data::DataSet& docs = datos_->RxExpedionesAgrupacion;
    QVERIFY(docs.active());
    const int id = l.fieldByName("IdAlbaranesVenta_Aux").asInteger();
    // a shipment has one document at least: its own
    QVERIFY(docs.recordCount() >= 1);
    f->grab().save(QDir::temp().filePath("expediciones_boton_expandir.png"));
    // the same button closes them
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, boton(1));
    QVERIFY(f->vdDBGridMasInfo->isHidden());
    QVERIFY(!docs.active());
    QVERIFY(!g->Expandido());
    // the space bar on the id cell opens them; another row closes them
    g->setFocus();
    QTRY_VERIFY(g->hasFocus());
    QTest::keyClick(g, Qt::Key_Space);
    QVERIFY(f->vdDBGridMasInfo->isVisible());
    QCOMPARE(l.fieldByName("IdAlbaranesVenta_Aux").asInteger(), id);
    QTest::keyClick(g, Qt::Key_Up);
    QCOMPARE(l.recNo(), 1);
    QVERIFY(f->vdDBGridMasInfo->isHidden());
    QVERIFY(!docs.active());
}

std::unique_ptr<TFormExpediciones> TestVentanaExpediciones::listaDelCliente() {
    arrancar("", "0");
    auto f = std::make_unique<TFormExpediciones>();
    f->IdCliente = 1;
    f->AplicarSeleccion();
    if (f->Lista().vacio != 0) return nullptr;
    return f;
}

std::unique_ptr<QDialog> TestVentanaExpediciones::abrirDialogo(const QString& dialogo,
                                                               TFormExpediciones& f) {
    std::unique_ptr<QDialog> d;
    if (dialogo == "Datos") {
        d = std::make_unique<TFormDatosExpedicion>();
    } else if (dialogo == "Agrupar") {
        f.Lista().PrepararAgrupacion();
        d = std::make_unique<TFormAgruparExpediciones>();
    } else {
        data::DataSet& l = datos_->RxExpediciones;
        l.first();
        f.Lista().PrepararDesagrupacion(l.fieldByName("IdAlbaranesVenta_Aux").asInteger());
        d = std::make_unique<TFormDesagruparExpediciones>();
    }
    d->show();
    d->activateWindow();
    if (!QTest::qWaitForWindowActive(d.get())) return nullptr;
    return d;
}

void TestVentanaExpediciones::cerrarDialogo(std::unique_ptr<QDialog>& d) {
    d.reset();
    datos_->RxExpedicionesAgrupadas.close();
    datos_->RxExpedicionesAgrupadas_Aux.close();
    datos_->RxExpedicionesDesagrupadas.close();
}

void TestVentanaExpediciones::enterPulsaElBotonConFoco_data() {
    QTest::addColumn<QString>("dialogo");
    // each case: the button focused (empty: none) and the key, then the dialog's result
    QTest::addColumn<QStringList>("casos");
    QTest::newRow("Datos de la Expedición")
        << "Datos" << QStringList{"Aceptar", "Return", "1", "Cancelar", "Return", "0"};
    QTest::newRow("Agrupar") << "Agrupar"
                             << QStringList{"&Confirmar Agrupaciones", "Return", "1",
                                            "C&errar", "Enter", "2",
                                            "", "Alt+C", "1",
                                            "", "Alt+E", "2"};
    QTest::newRow("Desagrupar") << "Desagrupar"
                                << QStringList{"&Confirmar Cambios", "Return", "1",
                                               "C&errar", "Return", "2",
                                               "", "Alt+C", "1"};
}

// Return (or the keypad's Enter) on the button with the focus presses it, as Space does; the
// buttons' accelerators are one each, so Alt+C confirms and Alt+E closes.
void TestVentanaExpediciones::enterPulsaElBotonConFoco() {
    QFETCH(QString, dialogo);
    QFETCH(QStringList, casos);
    std::unique_ptr<TFormExpediciones> f = listaDelCliente();
    QVERIFY(f);
    for (qsizetype i = 0; i + 2 < casos.size(); i += 3) {
        const QString boton = casos[i];
        const QString tecla = casos[i + 1];
        const int resultado = casos[i + 2].toInt();
        std::unique_ptr<QDialog> d = abrirDialogo(dialogo, *f);
        QVERIFY(d);
        // no two buttons share an accelerator
        QStringList atajos;
        for (const QPushButton* b : d->findChildren<QPushButton*>()) {
            const QKeySequence atajo = QKeySequence::mnemonic(b->text());
            if (atajo.isEmpty()) continue;
            QVERIFY2(!atajos.contains(atajo.toString()), qPrintable(b->text()));
            atajos << atajo.toString();
        }
        if (tecla.startsWith("Alt+")) {
            QTest::keyClick(d.get(), tecla.back().toLower().toLatin1(), Qt::AltModifier);
        } else {
            QPushButton* b = nullptr;
            for (QPushButton* p : d->findChildren<QPushButton*>())
                if (p->text() == boton) b = p;
            QVERIFY2(b, qPrintable(boton));
            b->setFocus(Qt::TabFocusReason);
            QTRY_VERIFY(b->hasFocus());
            QTest::keyClick(b, tecla == "Enter" ? Qt::Key_Enter : Qt::Key_Return,
                            tecla == "Enter" ? Qt::KeypadModifier : Qt::NoModifier);
        }
        QTRY_VERIFY2(!d->isVisible(), qPrintable(boton + u' ' + tecla));
        QCOMPARE(d->result(), resultado);
        cerrarDialogo(d);
    }
}

void TestVentanaExpediciones::rejillasDeLaAgrupacionConElFoco() {
    std::unique_ptr<TFormExpediciones> f = listaDelCliente();
    QVERIFY(f);
    // As each dialog opens its grid has the keys on the first row: Space ticks or unticks it
    // and Down moves to the next one, with no click first.
    for (const auto& [dialogo, rejilla] :
         {std::pair{"Agrupar", "vdDBGridAgrupadasInicial"},
          std::pair{"Desagrupar", "vdDBGridExpedicionesAgrupadas"}}) {
        std::unique_ptr<QDialog> d = abrirDialogo(QString::fromLatin1(dialogo), *f);
        QVERIFY(d);
        auto* g = d->findChild<TvdDBGrid*>(QString::fromLatin1(rejilla));
        QVERIFY(g);
        QTRY_VERIFY2(g->hasFocus(), dialogo);
        QVERIFY(g->currentIndex().isValid());
        data::DataSet& t = datos_->RxExpedicionesAgrupadas;
        QVERIFY(t.recordCount() > 0);
        const int antes = t.fieldByName("Seleccionar").asInteger();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        QCOMPARE(t.fieldByName("Seleccionar").asInteger(), 1 - antes);
        if (t.recordCount() > 1) {
            const int fila = g->currentIndex().row();
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
            QCOMPARE(g->currentIndex().row(), fila + 1);
            QCOMPARE(t.recNo(), fila + 2);
        }
        d->close();
        cerrarDialogo(d);
    }
}

QTEST_MAIN(TestVentanaExpediciones)
#include "tst_ventanaexpediciones.moc"
