// The main window as the user works with it: the button column, the menu and its actions, the
// list of open windows, help for the window shown, the working date's weekday, and closing.
#include "components/boton/tvdboton.h"
#include "components/contenedor/tvdformcontainer.h"
#include "components/controles/tvddbdatetimepicker.h"
#include "couriers/correosexpress/TFormConfiguracionEnviosCorreosExpress.h"
#include "couriers/mrw/TFormConfiguracionMRW.h"
#include "couriers/seur/TFormConfiguracionEnviosSEUR.h"
#include "fixtures/hostdatabase.h"
#include "fixtures/seurdestinations.h"
#include "platform/files/inifile.h"
#include "platform/print/printing.h"
#include "platform/ui/messageservice.h"
#include "platform/ui/scriptedmessageservice.h"
#include "shell/TDatos.h"
#include "shell/TDatosComunes.h"
#include "shell/TFormPrincipalTransportes.h"
#include "shell/panelesmenu.h"
#include "shell/registromensajerias.h"
#include "shell/rutinassistema.h"
#include "shell/rutinasventanas.h"
#include "support/esquema.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// A hosted window; `botonesAyuda` help buttons named as the main window looks for them.
class VentanaPrueba : public QWidget, public VentanaAlojable {
public:
    // The help buttons share one name and one counter, so pulsaciones tells how many of them a
    // single help request pressed: two buttons give 2.
    VentanaPrueba(const QString& titulo, bool mantenimiento, int botonesAyuda = 0)
        : mantenimiento_(mantenimiento) {
        setWindowTitle(titulo);
        resize(160, 90);
        for (int n = 0; n < botonesAyuda; ++n) {
            // The buttons are children of the window and die with it, so their callbacks can hold
            // its pointer.
            auto* boton = new TvdBoton(this);
            boton->setObjectName(QStringLiteral("vdBotonAyudaFicha"));
            boton->onClick = [this](QWidget&) { ++pulsaciones; };
        }
    }
    bool EsVentanaMantenimiento() const override { return mantenimiento_; }

    int pulsaciones = 0;

private:
    bool mantenimiento_;
};

}  // namespace

// One host database and one main window serve all the tests: initTestCase() builds them, and
// init() and cleanup() only reset what a test may leave behind, namely the help opener, the hosted
// windows and the factory table. Whatever else a test changes in the main window, such as an
// action's enabled state or the status text, it has to put back itself. Qt Test runs the slots in
// the order of their declaration.
class TestVentanaPrincipal : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void columnaDeBotones_data();
    void columnaDeBotones();
    void accionesPendientesDeshabilitadas_data();
    void accionesPendientesDeshabilitadas();
    void accionDeshabilitadaNoAbreNada();
    void panelMRWAbreSuConfiguracion();
    void panelesSiguenLasConfiguracionesRegistradas_data();
    void panelesSiguenLasConfiguracionesRegistradas();
    void accionAbreSuVentana_data();
    void accionAbreSuVentana();
    void menuPrincipal();
    void entradaFacturacionEjecutaLaFacturacion();
    void menuPorTeclado_data();
    void menuPorTeclado();
    void letrasDelMenu();
    void tabDesdeLaFechaDeTrabajo();
    void divisorPliegaLaColumna();
    void indicacionDelControlEnfocado();
    void indicacionNoQuedaEnOtroControl();
    void indicacionNoQuedaTrasUnaAccion_data();
    void indicacionNoQuedaTrasUnaAccion();
    void versionYFechaAlMostrar();

    void diaDeLaSemana_data();
    void diaDeLaSemana();

    void listaSinVentanas();
    void listaConOnceVentanas();
    void listaNoMuestraDeNuevoLaActual();
    void listaMuestraConSuAlineacion();
    void cerrarVentanasAbiertas();
    void accionVentanasDespliegaLaLista();

    void ayudaSinVentana();
    void ayudaDeVentanaDeMantenimiento();
    void ayudaDeOtraVentana_data();
    void ayudaDeOtraVentana();

    void restaurarLaVentana();
    void contenedorOscuroSinFondo();

    // last: the window is closed afterwards
    void salirDesconectaLasTresBasesDeDatos();

private:
    VentanaPrueba* alojar(const QString& titulo, bool mantenimiento = false, int botones = 0);
    QStringList entradasLista();
    // F10, or Alt pressed and released alone, on the control that has the focus
    static void pulsarTeclaMenu(bool f10);

    std::unique_ptr<fixtures::HostDatabase> host_;
    QTemporaryDir carpetaAplicacion_;
    std::unique_ptr<ui::ScriptedMessageService> mensajes_;
    std::unique_ptr<TDatos> datos_;
    std::unique_ptr<TDatosComunes> comunes_;
    std::unique_ptr<TFormPrincipalTransportes> principal_;
    // Pages asked for during the current test, written by the opener that init() installs.
    QStringList paginasAyuda_;
};

// The order counts. The folder and its ini file come first, then the message service, so that
// whatever is reported from here on is recorded, then the courier registrations, and only then the
// data modules and the main window that work with them.
void TestVentanaPrincipal::initTestCase() {
    QVERIFY(carpetaAplicacion_.isValid());
    // Points the program at a temporary folder: the ini files it writes and the help paths it
    // builds are then found under carpetaAplicacion_.
    qputenv("RUVALO_DIR", carpetaAplicacion_.path().toUtf8());
    files::IniFile(QDir(carpetaAplicacion_.path()).filePath(QStringLiteral("Ruvalo.ini")))
        .writeString(QStringLiteral("SEUR"), QStringLiteral("ControladorODBC"),
                     fixtures::kSeurOdbcDriver);
    mensajes_ = std::make_unique<ui::ScriptedMessageService>();
    // Only a plain pointer is registered; mensajes_ keeps the ownership, so it has to live until
    // cleanupTestCase() unregisters it.
    ui::setMessages(mensajes_.get());
    // as at start-up: the MRW and SEUR settings windows are there, the other couriers' not yet
    RegistrarVentanaMRW();
    RegistrarVentanaSEUR();
    RegistrarVentanaCorreosExpress();

    fixtures::HostDatabaseOptions opciones = testsupport::OpcionesConEsquema(false);
    // The last test checks that the postal code database is attached before the exit and detached
    // after it.
    opciones.withPostalCodes = true;
    host_ = std::make_unique<fixtures::HostDatabase>(opciones);
    datos_ = std::make_unique<TDatos>();
    comunes_ = std::make_unique<TDatosComunes>();
    // The 7 and the 9 among these arguments come back as the two numbers that the zones opening
    // receives in accionAbreSuVentana, "zonas 7 9".
    principal_ = std::make_unique<TFormPrincipalTransportes>(
        QStringList{"1", "1", host_->path(), "1", fixtures::kUser, fixtures::kPassword, "0", "",
                    "0", "7", "9", "ALM"});
    // Clears any maximized state first, so that the fixed size holds for the tests that compare
    // positions and widths.
    principal_->setWindowState(Qt::WindowNoState);
    principal_->resize(1000, 700);
    principal_->show();
    QVERIFY(QTest::qWaitForWindowExposed(principal_.get()));
    // An empty status bar shows that the start-up left no text there; the status tests rely on
    // starting from empty.
    QCOMPARE(principal_->TextoEstado(), QString());
}

// Takes things down in the reverse order of their building: the window before the data modules it
// works with, and the host database last, when nothing built here uses it any more.
void TestVentanaPrincipal::cleanupTestCase() {
    principal_.reset();
    comunes_.reset();
    datos_.reset();
    host_.reset();
    ui::setMessages(nullptr);
    qunsetenv("RUVALO_DIR");
}

// Replaces the help opener with one that records the page and returns true, so a help request
// opens no viewer and can be compared by path.
void TestVentanaPrincipal::init() {
    paginasAyuda_.clear();
    EstablecerAbridorAyuda([this](const QString&, const QString& Pagina) {
        paginasAyuda_ << Pagina;
        return true;
    });
}

// Leaves the shared window without hosted windows and the factory table empty. The recorded
// messages are never cleared, so the comparison requires that no test has caused a message so far.
void TestVentanaPrincipal::cleanup() {
    EstablecerAbridorAyuda({});
    if (principal_) principal_->CerrarVentanasAbiertas();
    Fabricas() = FabricasVentanas();
    QCOMPARE(mensajes_->recorded(), QList<ui::Message>());
}

// Hosts a window without going through the factories. It becomes the active window, so with
// several calls the last one is current. The caller does not own the result: closing the hosted
// windows deletes it.
VentanaPrueba* TestVentanaPrincipal::alojar(const QString& titulo, bool mantenimiento,
                                            int botones) {
    auto* ventana = new VentanaPrueba(titulo, mantenimiento, botones);
    principal_->FormContainer->InsertForm(ventana);
    principal_->FormContainer->ShowFormEx(ventana, false, fcfaCenter);
    return ventana;
}

// Keys go to the control with the focus, where a real key press would arrive, so some control must
// have it on entry. For Alt the modifier is set on the press and gone on the release, as a
// keyboard reports it.
void TestVentanaPrincipal::pulsarTeclaMenu(bool f10) {
    QWidget* foco = QApplication::focusWidget();
    if (f10) {
        QTest::keyClick(foco, Qt::Key_F10);
    } else {
        QTest::keyPress(foco, Qt::Key_Alt, Qt::AltModifier);
        QTest::keyRelease(foco, Qt::Key_Alt, Qt::NoModifier);
    }
}

// Rebuilds the list of open windows and renders each entry as text|number, with "-" for a
// separator. The number is the entry's data: the window's index, or -1 for entries that stand for
// no window. An unset value would read as 0, so -1 is really stored.
QStringList TestVentanaPrincipal::entradasLista() {
    principal_->MostrarMenuVentanasAbiertas();
    QStringList entradas;
    for (const QAction* a : principal_->RxVentanas->actions())
        entradas << (a->isSeparator() ? QStringLiteral("-") : a->text()) + u'|' +
                        QString::number(a->data().toInt());
    return entradas;
}

void TestVentanaPrincipal::columnaDeBotones_data() {
    QTest::addColumn<QString>("panel");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<bool>("activo");
    // The leading blanks are part of the caption and are compared too: twelve in each panel but
    // "Salir", which has ten.
    const QString b12(12, u' ');
    QTest::newRow("zonas") << "PanelZonasTarifas" << b12 + "Zonas y Tarifas" << true;
    QTest::newRow("etiquetas") << "PanelEtiquetas" << b12 + "Mant. Expediciones" << false;
    QTest::newRow("expediciones") << "PanelExpediciones" << b12 + "Asignar Expediciones" << true;
    QTest::newRow("facturacion") << "PanelFacturacion" << b12 + "Facturación" << true;
    QTest::newRow("seur") << "PanelConfigEnvios" << b12 + "Config. Envíos" << true;
    QTest::newRow("correos express") << "PanelConfigEnvios1" << b12 + "Config. Envíos" << true;
    // Nothing was registered for this courier in initTestCase(), so its panel is disabled.
    QTest::newRow("tipsa") << "PanelConfigEnviosTIPSA" << b12 + "Config. Envíos" << false;
    QTest::newRow("mrw") << "PanelConfigEnviosMRW" << b12 + "Config. MRW" << true;
    QTest::newRow("ayuda") << "PanelAyuda" << b12 + "Ayuda" << true;
    QTest::newRow("ventanas") << "PanelVentanas" << b12 + "Ventanas" << true;
    QTest::newRow("salir") << "PanelSalir" << QString(10, u' ') + "Salir" << true;
}

void TestVentanaPrincipal::columnaDeBotones() {
    QFETCH(QString, panel);
    QFETCH(QString, caption);
    QFETCH(bool, activo);
    // Looks the panel up by object name; a renamed or missing one gives null, and the QVERIFY ends
    // the row before the pointer is used.
    auto* p = principal_->PanelLateral->findChild<TPanelMenu*>(panel);
    QVERIFY(p);
    QCOMPARE(p->Caption(), caption);
    QCOMPARE(p->isEnabled(), activo);
    QVERIFY(p->isVisible());
    QVERIFY(!p->Imagen().isNull());
    QCOMPARE(principal_->PanelMenuBotones->width(), 219);
}

// The captions include the & of the shortcut letter; letrasDelMenu checks the letters that result
// from them.
void TestVentanaPrincipal::accionesPendientesDeshabilitadas_data() {
    QTest::addColumn<QString>("accion");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<bool>("activa");
    QTest::newRow("zonas") << "ActionMtoZonas"
                           << "&Zonas y Tarifas" << true;
    QTest::newRow("etiquetas") << "ActionMtoEtiquetas"
                               << "&Etiquetas" << false;
    QTest::newRow("expediciones") << "ActionExpediciones"
                                  << "E&xpediciones" << true;
    QTest::newRow("facturacion") << "ActionFacturacion"
                                 << "&Facturación Portes" << true;
    QTest::newRow("seur") << "ActionConfigSEUR"
                          << "Config. Envíos a SEUR" << true;
    QTest::newRow("listados") << "ActionMantenimientoListados"
                              << "&Mantenimiento Listados" << true;
    QTest::newRow("aduanas") << "ActionFacturacionAduanas"
                             << "Facturación &Gastos Aduanas" << false;
    QTest::newRow("ventanas") << "ActionVerVentanas"
                              << "&Ventanas" << true;
    QTest::newRow("ayuda") << "ActionAyuda"
                           << "A&yuda" << true;
    QTest::newRow("salir") << "ActionSalir"
                           << "&Salir" << true;
}

void TestVentanaPrincipal::accionesPendientesDeshabilitadas() {
    QFETCH(QString, accion);
    QFETCH(QString, caption);
    QFETCH(bool, activa);
    // Found by object name below ActionListPrincipal, so this also checks that the action belongs
    // to that list.
    auto* a = principal_->ActionListPrincipal->findChild<QAction*>(accion);
    QVERIFY(a);
    QCOMPARE(a->text(), caption);
    QCOMPARE(a->isEnabled(), activa);
}

// Goes through the disabled and the enabled state with the same factory in place, counting
// creations. Action and panel must agree in both: nothing is created while disabled, one window
// after enabling, and the panel follows the action's state without a click.
void TestVentanaPrincipal::accionDeshabilitadaNoAbreNada() {
    int creadas = 0;
    // Kept to be put back at the end, since the lambda below refers to the local counter and must
    // not stay in the table.
    const auto antes = Fabricas().CrearMantenimientoZonas;
    Fabricas().CrearMantenimientoZonas = [&](TvdFormContainer&) -> QWidget* {
        ++creadas;
        return new VentanaPrueba(QStringLiteral("Zonas"), true);
    };
    // a window that is there still opens nothing while its action is disabled
    principal_->ActionMtoZonas->setEnabled(false);
    // QAction::trigger() does nothing on a disabled action; the click then tests the panel's own
    // way in.
    principal_->ActionMtoZonas->trigger();
    QTest::mouseClick(principal_->PanelZonasTarifas, Qt::LeftButton);
    QCOMPARE(creadas, 0);
    // once the window is there, the action and its panel open it
    principal_->ActionMtoZonas->setEnabled(true);
    QVERIFY(principal_->PanelZonasTarifas->isEnabled());
    QTest::mouseClick(principal_->PanelZonasTarifas, Qt::LeftButton);
    QCOMPARE(creadas, 1);
    QCOMPARE(principal_->FormContainer->ActiveForm()->windowTitle(), QStringLiteral("Zonas"));
    principal_->ActionMtoZonas->setEnabled(false);
    QVERIFY(!principal_->PanelZonasTarifas->isEnabled());
    // The action belongs to the shared main window, so it is left enabled for the tests that
    // follow.
    principal_->ActionMtoZonas->setEnabled(true);
    Fabricas().CrearMantenimientoZonas = antes;
}

// The MRW panel shows the company's MRW settings modally with the program's own pieces: the
// "04" row, the print service's printers, and the label printer written on close.
void TestVentanaPrincipal::panelMRWAbreSuConfiguracion() {
    // The starting values differ from what is expected, so if the timer below never meets the
    // dialog the comparisons fail.
    QString titulo;
    int impresoras = -1;
    bool fila = false;
    // Queued before the panel is pressed, because Pulsar() returns only once the modal dialog is
    // closed. The timer fires inside the dialog's own event loop, reads what is needed and closes
    // it.
    QTimer::singleShot(0, [&] {
        // Gives null when no modal window is up or when it is of another type; the lambda then
        // touches nothing.
        auto* v = qobject_cast<TFormConfiguracionMRW*>(QApplication::activeModalWidget());
        if (!v) return;
        titulo = v->windowTitle();
        impresoras = v->cmbPrinters->count();
        // The field is read only if the table is open; the && stops before fieldByName otherwise.
        fila = datos_->tAgenciasIntegracion.active() &&
               datos_->tAgenciasIntegracion.fieldByName("CLAVEINTEGRACION").asString() == "04";
        v->BotonCerrar->click();
    });
    principal_->PanelConfigEnviosMRW->Pulsar();
    QCOMPARE(titulo, QStringLiteral("Configuración de envíos a MRW"));
    QVERIFY(fila);
    QCOMPARE(impresoras, print::printers().size());
    // nothing chosen: the default printer, stored on close as -1
    const files::IniFile ini(
        QDir(carpetaAplicacion_.path()).filePath(QStringLiteral("Config_Envios_MRW.ini")));
    // The fallback is 7, so a missing section or key would give 7 and could not be mistaken for a
    // stored -1.
    QCOMPARE(ini.readInteger(QStringLiteral("MRW_B46000001"), QStringLiteral("IMPRESORAETIQUETAS"),
                             7),
             -1);
}

// The courier is stored as an int, a type the test table can hold without registering the
// enumeration as a metatype; the test converts it back.
void TestVentanaPrincipal::panelesSiguenLasConfiguracionesRegistradas_data() {
    QTest::addColumn<int>("mensajeria");
    QTest::addColumn<QString>("panel");
    QTest::newRow("seur") << int(Mensajeria::SEUR) << "PanelConfigEnvios";
    QTest::newRow("correos express") << int(Mensajeria::CorreosExpress) << "PanelConfigEnvios1";
    QTest::newRow("tipsa") << int(Mensajeria::TIPSA) << "PanelConfigEnviosTIPSA";
    QTest::newRow("mrw") << int(Mensajeria::MRW) << "PanelConfigEnviosMRW";
}

// A courier's settings panel opens what that courier put in the settings table, over the main
// window, and is enabled exactly while there is something there.
void TestVentanaPrincipal::panelesSiguenLasConfiguracionesRegistradas() {
    QFETCH(int, mensajeria);
    QFETCH(QString, panel);
    const Mensajeria m = Mensajeria(mensajeria);
    auto* p = principal_->PanelLateral->findChild<TPanelMenu*>(panel);
    QVERIFY(p);
    // The panels take up a change in the settings table when the main window is shown, so each
    // change is followed by hiding and showing it.
    const auto volverAMostrar = [this] {
        principal_->hide();
        principal_->show();
        QVERIFY(QTest::qWaitForWindowExposed(principal_.get()));
    };

    // Collects the parent passed to each opening, so its size is also the number of times the
    // settings were opened.
    QList<QWidget*> padres;
    // The call returns the entry it replaces. It is kept and put back at the end, because the new
    // one refers to the local list.
    const AbridorConfiguracionMensajeria antes =
        CambiarConfiguracionMensajeria(m, [&](QWidget* Padre) { padres << Padre; });
    volverAMostrar();
    QVERIFY(p->isEnabled());
    p->Pulsar();
    QCOMPARE(padres, QList<QWidget*>{principal_.get()});
    // the other couriers' panels follow their own entries: TIPSA has none
    if (p != principal_->PanelConfigEnviosTIPSA)
        QVERIFY(!principal_->PanelConfigEnviosTIPSA->isEnabled());

    // An empty function counts as no entry, so the panel must go back to disabled.
    CambiarConfiguracionMensajeria(m, {});
    volverAMostrar();
    QVERIFY(!p->isEnabled());
    p->Pulsar();
    // Still the one opening from before: pressing a disabled panel calls nothing.
    QCOMPARE(padres.size(), 1);

    CambiarConfiguracionMensajeria(m, antes);
    volverAMostrar();
    // With the earlier entries back, TIPSA is again the one courier of the four without settings.
    QCOMPARE(p->isEnabled(), m != Mensajeria::TIPSA);
}

// The second column is the exact line the callbacks below write, arguments included, so a row
// checks both which window opens and what is passed to it.
void TestVentanaPrincipal::accionAbreSuVentana_data() {
    QTest::addColumn<QString>("accion");
    QTest::addColumn<QString>("llamada");
    QTest::newRow("zonas") << "ActionMtoZonas"
                           << "zonas 7 9";
    QTest::newRow("etiquetas") << "ActionMtoEtiquetas"
                               << "etiquetas 0";
    QTest::newRow("expediciones") << "ActionExpediciones"
                                  << "expediciones 0 '' desde menú";
    QTest::newRow("facturacion") << "ActionFacturacion"
                                 << "facturación";
}

// Fills the factory table with callables that note their calls, triggers one action and compares
// the whole list. A second call, or one meant for another window, would fail.
void TestVentanaPrincipal::accionAbreSuVentana() {
    QFETCH(QString, accion);
    QFETCH(QString, llamada);
    QStringList llamadas;
    FabricasVentanas& f = Fabricas();
    // Returns a factory for a window with the given title. The inner lambda copies titulo, because
    // it is kept in the table after the parameter of crear is gone.
    auto crear = [&](const QString& titulo) {
        return
            [&, titulo](TvdFormContainer&) -> QWidget* { return new VentanaPrueba(titulo, true); };
    };
    f.CrearMantenimientoZonas = crear(QStringLiteral("Zonas"));
    f.CrearMantenimientoEtiquetas = crear(QStringLiteral("Etiquetas"));
    f.CrearExpediciones = crear(QStringLiteral("Expediciones"));
    // Facturación is noted as it is created, since no other callback is set for it here; the other
    // three are noted when they are prepared or assigned.
    f.CrearFacturacion = [&](TvdFormContainer&) -> QWidget* {
        llamadas << QStringLiteral("facturación");
        return new VentanaPrueba(QStringLiteral("Facturación"), true);
    };
    f.PrepararMantenimientoZonas = [&](int agencia, int almacen) {
        llamadas << QStringLiteral("zonas %1 %2").arg(agencia).arg(almacen);
    };
    f.PrepararMantenimientoEtiquetas = [&](int expedicion) {
        llamadas << QStringLiteral("etiquetas %1").arg(expedicion);
    };
    f.AsignarExpediciones = [&](QWidget&, int cliente, const QString& agencia, bool menu) {
        // The first arg() fills %1, and the two-argument form then fills %2 and %3 in one pass.
        // From the menu with no agency the result is "expediciones 0 '' desde menú".
        llamadas << QStringLiteral("expediciones %1 '%2'%3")
                        .arg(cliente)
                        .arg(agencia, menu ? QStringLiteral(" desde menú") : QString());
    };
    auto* a = principal_->ActionListPrincipal->findChild<QAction*>(accion);
    QVERIFY(a);
    // ActionMtoEtiquetas is disabled in this window, so the action is enabled for the trigger and
    // then returned to the state it had.
    const bool activa = a->isEnabled();
    a->setEnabled(true);
    a->trigger();
    a->setEnabled(activa);
    QCOMPARE(llamadas, QStringList{llamada});
    QVERIFY(principal_->FormContainer->ActiveForm());
}

// Turns the menu bar into text and compares it whole, so captions, order and nesting are checked
// at once. An entry that opens a menu is written caption(action,action), one that runs an action
// caption=action.
void TestVentanaPrincipal::menuPrincipal() {
    QMenuBar* menu = principal_->findChild<QMenuBar*>(QStringLiteral("MenuPrincipal"));
    QVERIFY(menu);
    QStringList entradas;
    for (const QAction* a : menu->actions()) {
        QString entrada = a->text();
        if (a->menu()) {
            QStringList dentro;
            for (const QAction* b : a->menu()->actions()) dentro << b->objectName();
            entrada += u'(' + dentro.join(u',') + u')';
        } else {
            entrada += u'=' + a->objectName();
        }
        entradas << entrada;
    }
    QCOMPARE(entradas,
             (QStringList{"&Zonas y Tarifas=ActionMtoZonas", "&Etiquetas=ActionMtoEtiquetas",
                          "E&xpediciones=ActionExpediciones",
                          "Factu&ración(ActionFacturacion,ActionFacturacionAduanas)",
                          "&Utilidades(ActionMantenimientoListados)", "&Ventanas=ActionVerVentanas",
                          "A&yuda=ActionAyuda", "&Salir=ActionSalir"}));
}

// The billing window opens when the entry's menu is about to show, not when an item in it is
// chosen. The signal is emitted by hand, which runs that path without a menu popping up.
void TestVentanaPrincipal::entradaFacturacionEjecutaLaFacturacion() {
    int creadas = 0;
    Fabricas().CrearFacturacion = [&](TvdFormContainer&) -> QWidget* {
        ++creadas;
        return new VentanaPrueba(QStringLiteral("Facturación"), true);
    };
    // the window is there: the entry starts enabled; disabled, it opens nothing
    QVERIFY(principal_->ActionFacturacion->isEnabled());
    principal_->ActionFacturacion->setEnabled(false);
    emit principal_->MenuFacturacion->aboutToShow();
    QCOMPARE(creadas, 0);
    principal_->ActionFacturacion->setEnabled(true);
    emit principal_->MenuFacturacion->aboutToShow();
    QCOMPARE(creadas, 1);
}

void TestVentanaPrincipal::menuPorTeclado_data() {
    QTest::addColumn<bool>("f10");
    QTest::newRow("F10") << true;
    QTest::newRow("Alt") << false;
}

// F10, as Alt pressed and released alone, takes the keyboard to the menu bar with its first
// entry current, drawn in the highlight colour that the arrows move with it (the bar shows where
// Return will go); Esc, or the same key again, gives the focus back to the control that had it.
void TestVentanaPrincipal::menuPorTeclado() {
    QFETCH(bool, f10);
    principal_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(principal_.get()));
    TvdDBDateTimePicker* fecha = principal_->vdDBDateTimePickerFechaTrabajo;
    // Gives the keyboard a known place to come back to; the checks after Esc and after the second
    // key press look for the focus here.
    fecha->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(fecha->hasFocus());
    QMenuBar* menu = principal_->menuBar();
    const auto pulsar = [f10] { pulsarTeclaMenu(f10); };
    // the colour at the left end of an entry, clear of its text
    const auto color = [menu](QAction* entrada) {
        const QImage imagen = menu->grab().toImage();
        const QRect r = menu->actionGeometry(entrada);
        return QColor(imagen.pixel(r.left() + 3, r.center().y()));
    };
    // The Active colour group is the one used for drawing while the window is active, which the
    // wait above has made sure of.
    const QColor resaltado = menu->palette().color(QPalette::Active, QPalette::Highlight);
    pulsar();
    QTRY_VERIFY(menu->hasFocus());
    // ActionMtoZonas is the first entry of the bar, as menuPrincipal lists it.
    QCOMPARE(menu->activeAction(), principal_->ActionMtoZonas);
    QCOMPARE(color(principal_->ActionMtoZonas), resaltado);
    QVERIFY(color(principal_->ActionExpediciones) != resaltado);
    QTest::keyClick(menu, Qt::Key_Right);
    // Taken from the bar rather than named: the entry after the first is disabled, and the test
    // holds whether the arrow stops on it or passes over it.
    QAction* segunda = menu->activeAction();
    QVERIFY(segunda && segunda != principal_->ActionMtoZonas);
    QCOMPARE(color(segunda), resaltado);
    QVERIFY(color(principal_->ActionMtoZonas) != resaltado);
    QTest::keyClick(menu, Qt::Key_Left);
    QCOMPARE(menu->activeAction(), principal_->ActionMtoZonas);
    QCOMPARE(color(principal_->ActionMtoZonas), resaltado);
    QVERIFY(color(segunda) != resaltado);
    QTest::keyClick(menu, Qt::Key_Escape);
    QTRY_VERIFY(fecha->hasFocus());
    QVERIFY(!menu->activeAction());
    // back from the bar no entry is drawn as current
    QVERIFY(color(principal_->ActionMtoZonas) != resaltado);
    // Second round: the bar is left with the key that entered it instead of Esc.
    pulsar();
    QTRY_VERIFY(menu->hasFocus());
    pulsar();
    QTRY_VERIFY(fecha->hasFocus());
    QVERIFY(!menu->activeAction());
    // Focusing the date wrote its hint in the status bar; it is cleared here so that the next test
    // starts from empty text.
    principal_->EstablecerTextoEstado(QString());
}

// Every entry of the menu has a letter of its own: Alt and the letter open a menu, with its
// first entry current, or run a command.
void TestVentanaPrincipal::letrasDelMenu() {
    QMenuBar* menu = principal_->menuBar();
    // Gives the letters in menu order. At the first entry with no letter, or with one already
    // taken, it returns just that entry's text, so the failed comparison names the entry to
    // correct.
    const auto letrasUnicas = [](const QList<QAction*>& acciones) {
        QStringList letras;
        for (const QAction* a : acciones) {
            // mnemonic() reads the letter after the &: "E&xpediciones" gives Alt+X, a caption
            // without & an empty sequence. toString() uses the portable form by default, so the
            // result does not depend on the language.
            const QString letra = QKeySequence::mnemonic(a->text()).toString();
            if (letra.isEmpty() || letras.contains(letra)) return QStringList{a->text()};
            letras << letra;
        }
        return letras;
    };
    QCOMPARE(letrasUnicas(menu->actions()),
             (QStringList{"Alt+Z", "Alt+E", "Alt+X", "Alt+R", "Alt+U", "Alt+V", "Alt+Y", "Alt+S"}));
    // Letters have to be unique only within their own menu, so each one is checked by itself.
    QCOMPARE(letrasUnicas(principal_->MenuFacturacion->actions()), (QStringList{"Alt+F", "Alt+G"}));
    QCOMPARE(letrasUnicas(principal_->MenuUtilidades->actions()), QStringList{"Alt+M"});

    principal_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(principal_.get()));
    TvdDBDateTimePicker* fecha = principal_->vdDBDateTimePickerFechaTrabajo;
    fecha->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(fecha->hasFocus());
    QTest::keyClick(fecha, Qt::Key_U, Qt::AltModifier);
    QTRY_VERIFY(principal_->MenuUtilidades->isVisible());
    QCOMPARE(principal_->MenuUtilidades->activeAction(), principal_->ActionMantenimientoListados);
    // The two pictures are written to the temporary folder to be looked at; nothing is compared
    // with them.
    principal_->grab().save(QDir::temp().filePath("principal_menu_teclado.png"));
    principal_->MenuUtilidades->grab().save(QDir::temp().filePath("principal_menu_utilidades.png"));
    // Two steps back: the first Esc closes the menu and leaves the keyboard on the bar, the second
    // returns the focus to the date.
    QTest::keyClick(principal_->MenuUtilidades, Qt::Key_Escape);
    QTRY_VERIFY(!principal_->MenuUtilidades->isVisible());
    QTest::keyClick(menu, Qt::Key_Escape);
    QTRY_VERIFY(fecha->hasFocus());

    int zonas = 0;
    // An empty preparation, so that opening the window does no work besides creating it.
    Fabricas().PrepararMantenimientoZonas = [](int, int) {};
    Fabricas().CrearMantenimientoZonas = [&](TvdFormContainer&) -> QWidget* {
        ++zonas;
        return new VentanaPrueba(QStringLiteral("Zonas"), true);
    };
    // Zonas y Tarifas has no menu below it, so Alt and its letter open the window at once; the
    // count is checked without waiting.
    QTest::keyClick(fecha, Qt::Key_Z, Qt::AltModifier);
    QCOMPARE(zonas, 1);
    QCOMPARE(principal_->FormContainer->ActiveForm()->windowTitle(), QStringLiteral("Zonas"));
    principal_->EstablecerTextoEstado(QString());
}

// Tab from the working date goes on to the first control of the window shown, and Shift+Tab
// comes back; with no window shown it stays on the date, the only control there is.
void TestVentanaPrincipal::tabDesdeLaFechaDeTrabajo() {
    principal_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(principal_.get()));
    TvdDBDateTimePicker* fecha = principal_->vdDBDateTimePickerFechaTrabajo;
    fecha->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(fecha->hasFocus());
    QTest::keyClick(fecha, Qt::Key_Tab);
    // On failure the message gives the class of the control that took the focus, or "nada" when
    // none has it.
    QTRY_VERIFY2(fecha->hasFocus(), QApplication::focusWidget()
                                        ? QApplication::focusWidget()->metaObject()->className()
                                        : "nada");

    // Built by hand instead of with alojar(), which shows the window at once: the edits must be
    // there beforehand to be shown along with it. They are reached by Tab in the order of their
    // creation.
    auto* ventana = new VentanaPrueba(QStringLiteral("Con controles"), false);
    auto* primero = new QLineEdit(ventana);
    auto* segundo = new QLineEdit(ventana);
    segundo->move(0, 30);
    principal_->FormContainer->InsertForm(ventana);
    principal_->FormContainer->ShowFormEx(ventana, false, fcfaCenter);
    fecha->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(fecha->hasFocus());
    QTest::keyClick(fecha, Qt::Key_Tab);
    QTRY_COMPARE(QApplication::focusWidget(), primero);
    QTest::keyClick(primero, Qt::Key_Tab);
    QTRY_COMPARE(QApplication::focusWidget(), segundo);
    // Back through the same controls: from the second edit to the first, and from there out of the
    // window to the date.
    QTest::keyClick(segundo, Qt::Key_Backtab);
    QTest::keyClick(primero, Qt::Key_Backtab);
    QTRY_VERIFY(fecha->hasFocus());
    principal_->EstablecerTextoEstado(QString());
}

// The same click folds and unfolds the button column, and the container takes up and gives back
// the space. Its width before the first click is the reference for the end.
void TestVentanaPrincipal::divisorPliegaLaColumna() {
    TDivisorPlegable* divisor = principal_->SplitterMenuBotones;
    QCOMPARE(divisor->toolTip(), QStringLiteral("Muestra / Oculta el Menú de  Botones"));
    const int anchoContenedor = principal_->FormContainer->width();
    QTest::mouseClick(divisor, Qt::LeftButton);
    QVERIFY(principal_->PanelMenuBotones->isHidden());
    // The container gets its new width when the layout is next processed, so the check is repeated
    // while events run.
    QTRY_VERIFY(principal_->FormContainer->width() > anchoContenedor);
    // dragging does not change the column's width
    QTest::mousePress(divisor, Qt::LeftButton, {}, QPoint(2, 20));
    // The drag goes on to x = 200 and starts with the column folded. If it counted as a click, or
    // pulled the column open, the check after it would fail.
    QTest::mouseMove(divisor, QPoint(60, 20));
    QTest::mouseRelease(divisor, Qt::LeftButton, {}, QPoint(200, 20));
    QVERIFY(principal_->PanelMenuBotones->isHidden());
    QTest::mouseClick(divisor, Qt::LeftButton);
    QVERIFY(principal_->PanelMenuBotones->isVisible());
    QTRY_COMPARE(principal_->FormContainer->width(), anchoContenedor);
    // Back to its width from before the fold, the same one columnaDeBotones expects.
    QCOMPARE(principal_->PanelMenuBotones->width(), 219);
}

// A text set through EstablecerTextoEstado, such as an error, outlives a move to a control without
// a hint, but gives way to the hint of a control that has one.
void TestVentanaPrincipal::indicacionDelControlEnfocado() {
    principal_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(principal_.get()));
    // a control without a hint leaves the text as it was
    auto* ventana = alojar(QStringLiteral("Con edición"));
    auto* edicion = new TvdDBDateTimePicker(ventana);
    // A child added to a window already visible stays hidden until it is shown, and a hidden
    // control cannot take the focus.
    edicion->show();
    principal_->EstablecerTextoEstado(QStringLiteral("No se pudo conectar"));
    edicion->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(edicion->hasFocus());
    QCOMPARE(principal_->TextoEstado(), QStringLiteral("No se pudo conectar"));
    principal_->vdDBDateTimePickerFechaTrabajo->setFocus(Qt::TabFocusReason);
    QVERIFY(principal_->vdDBDateTimePickerFechaTrabajo->hasFocus());
    QCOMPARE(principal_->TextoEstado(),
             QStringLiteral("Fecha de Trabajo por defecto para altas de documentos"));
    principal_->EstablecerTextoEstado(QString());
}

// Counterpart of indicacionDelControlEnfocado: here the text in the bar is itself a control's
// hint, and that does go when the focus moves to a control without one.
void TestVentanaPrincipal::indicacionNoQuedaEnOtroControl() {
    principal_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(principal_.get()));
    auto* ventana = alojar(QStringLiteral("Sin indicaciones"));
    auto* edicion = new TvdDBDateTimePicker(ventana);
    edicion->show();
    principal_->vdDBDateTimePickerFechaTrabajo->setFocus(Qt::TabFocusReason);
    QVERIFY(principal_->vdDBDateTimePickerFechaTrabajo->hasFocus());
    QCOMPARE(principal_->TextoEstado(),
             QStringLiteral("Fecha de Trabajo por defecto para altas de documentos"));
    // the hint of the control left does not stay under one without a hint
    edicion->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(edicion->hasFocus());
    QCOMPARE(principal_->TextoEstado(), QString());
}

// accion picks the window or help page and porMenu the keyboard instead of the mouse.
// textoDeLaAccion is written to the status bar while the window is created, and
// indicacionDeLaVentana becomes the hint of a control in it. Left empty, neither happens.
void TestVentanaPrincipal::indicacionNoQuedaTrasUnaAccion_data() {
    QTest::addColumn<QString>("accion");
    QTest::addColumn<bool>("porMenu");
    QTest::addColumn<QString>("textoDeLaAccion");
    QTest::addColumn<QString>("indicacionDeLaVentana");
    QTest::addColumn<QString>("esperado");
    QTest::newRow("Ayuda, panel") << "ayuda" << false << QString() << QString() << QString();
    QTest::newRow("Ayuda, F10 Left Left Return")
        << "ayuda" << true << QString() << QString() << QString();
    QTest::newRow("configuración MRW, panel")
        << "mrw" << false << QString() << QString() << QString();
    QTest::newRow("ventana con indicación, panel")
        << "zonas" << false << QString() << QStringLiteral("Nombre de la zona")
        << QStringLiteral("Nombre de la zona");
    QTest::newRow("texto de la acción, Alt+Z")
        << "zonas" << true << QStringLiteral("Bandas copiadas") << QString()
        << QStringLiteral("Bandas copiadas");
}

// After an action the hint of the control focused before it does not stay as if current: the
// status bar shows what the action wrote, or the hint of the control it left focused, or nothing.
void TestVentanaPrincipal::indicacionNoQuedaTrasUnaAccion() {
    QFETCH(QString, accion);
    QFETCH(bool, porMenu);
    QFETCH(QString, textoDeLaAccion);
    QFETCH(QString, indicacionDeLaVentana);
    QFETCH(QString, esperado);
    Fabricas().PrepararMantenimientoZonas = [](int, int) {};
    Fabricas().CrearMantenimientoZonas = [&](TvdFormContainer&) -> QWidget* {
        auto* ventana = new VentanaPrueba(QStringLiteral("Zonas"), true);
        if (!indicacionDeLaVentana.isEmpty()) {
            // The one control of the new window; the row expects its tooltip in the status bar, so
            // it has to receive the focus when the window opens.
            auto* edicion = new QLineEdit(ventana);
            edicion->setToolTip(indicacionDeLaVentana);
        }
        // Written from inside the factory, while the date's hint is still in the bar, so the row
        // shows that removing the old hint does not take the action's text with it.
        if (!textoDeLaAccion.isEmpty()) InformarEnEstado(textoDeLaAccion);
        return ventana;
    };
    principal_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(principal_.get()));
    TvdDBDateTimePicker* fecha = principal_->vdDBDateTimePickerFechaTrabajo;
    // A control that already has the focus gets no new focus event from setFocus(). Dropping the
    // focus first makes sure that the hint is written again, even when the previous row ended on
    // the date.
    fecha->clearFocus();
    fecha->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(fecha->hasFocus());
    // Confirms that there is a hint to remove; without it an empty result at the end would prove
    // nothing.
    QCOMPARE(principal_->TextoEstado(),
             QStringLiteral("Fecha de Trabajo por defecto para altas de documentos"));
    // Set by the timer, so the row fails if the settings dialog never appeared.
    bool dialogo = false;
    if (accion == QLatin1String("mrw")) {
        // the settings dialog is modal: closed as soon as it shows
        QTimer::singleShot(0, [&] {
            auto* v = qobject_cast<TFormConfiguracionMRW*>(QApplication::activeModalWidget());
            if (!v) return;
            dialogo = true;
            v->BotonCerrar->click();
        });
        QTest::mouseClick(principal_->PanelConfigEnviosMRW, Qt::LeftButton);
        QVERIFY(dialogo);
    } else if (porMenu && accion == QLatin1String("ayuda")) {
        // from the first entry, Left twice wraps round to "Ayuda"
        pulsarTeclaMenu(true);
        QTRY_VERIFY(principal_->menuBar()->hasFocus());
        QTest::keyClick(principal_->menuBar(), Qt::Key_Left);
        QTest::keyClick(principal_->menuBar(), Qt::Key_Left);
        QCOMPARE(principal_->menuBar()->activeAction(), principal_->ActionAyuda);
        QTest::keyClick(principal_->menuBar(), Qt::Key_Return);
        // The date has the focus again, yet the row expects an empty status bar: coming back from
        // the menu bar must not bring its hint back.
        QTRY_VERIFY(fecha->hasFocus());
    } else if (porMenu) {
        QTest::keyClick(fecha, Qt::Key_Z, Qt::AltModifier);
    } else {
        QTest::mouseClick(accion == QLatin1String("ayuda") ? principal_->PanelAyuda
                                                           : principal_->PanelZonasTarifas,
                          Qt::LeftButton);
    }
    if (accion == QLatin1String("ayuda"))
        QVERIFY(paginasAyuda_.size() == 1 &&
                paginasAyuda_[0].endsWith(QStringLiteral("/caractersticasgenerales.htm")));
    else if (accion == QLatin1String("zonas"))
        QTRY_COMPARE(principal_->FormContainer->ActiveForm()->windowTitle(),
                     QStringLiteral("Zonas"));
    // the window active again after a dialog, as the window system makes it
    principal_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(principal_.get()));
    QCOMPARE(principal_->TextoEstado(), esperado);
    principal_->EstablecerTextoEstado(QString());
}

// Checks what is filled in when the window is shown: the weekday of the working date, the version
// label and the start of the title.
void TestVentanaPrincipal::versionYFechaAlMostrar() {
    QVERIFY(principal_->vdDBDateTimePickerFechaTrabajo->date().isValid());
    QCOMPARE(principal_->PanelFecha->Caption(),
             NombreDiaSemana(principal_->vdDBDateTimePickerFechaTrabajo->date().dayOfWeek()));
    // The expected version is read from the running executable, so no number has to be kept up to
    // date here.
    QString version;
    LeerInfoVersion(QCoreApplication::applicationFilePath(), QStringLiteral("FileVersion"),
                    version);
    QCOMPARE(principal_->LabelVersion->text(),
             QStringLiteral("Versión : ") + version + QStringLiteral(" - Transportes"));
    QVERIFY(principal_->LabelVersion->isVisible());
    QVERIFY(principal_->LabelVersion->font().bold());
    // at the container's top right
    const QRect r = principal_->LabelVersion->geometry();
    // Within 20 pixels of the top and right edges; the exact margin is left open.
    QVERIFY(r.top() < 20);
    QVERIFY(r.right() < principal_->FormContainer->width());
    QVERIFY(r.right() > principal_->FormContainer->width() - 20);
    QVERIFY2(principal_->windowTitle().startsWith(QStringLiteral("Ruvalo        ")),
             qPrintable(principal_->windowTitle()));
}

// Seven days in a row, Monday to Sunday, so each name appears, and a 29 February. The names are
// compared letter by letter.
void TestVentanaPrincipal::diaDeLaSemana_data() {
    QTest::addColumn<QDate>("fecha");
    QTest::addColumn<QString>("nombre");
    QTest::newRow("lunes") << QDate(2026, 12, 14) << QStringLiteral("Lunes");
    QTest::newRow("martes") << QDate(2026, 12, 15) << QStringLiteral("Martes");
    QTest::newRow("miercoles") << QDate(2026, 12, 16) << QStringLiteral("Miércoles");
    QTest::newRow("jueves") << QDate(2026, 12, 17) << QStringLiteral("Jueves");
    QTest::newRow("viernes") << QDate(2026, 12, 18) << QStringLiteral("Viernes");
    QTest::newRow("sabado") << QDate(2026, 12, 19) << QStringLiteral("Sabado");
    QTest::newRow("domingo") << QDate(2026, 12, 20) << QStringLiteral("Domingo");
    QTest::newRow("bisiesto") << QDate(2024, 2, 29) << QStringLiteral("Jueves");
}

// Each date is entered twice, by setDate() and by keyboard, and the caption beside it has to
// follow both ways.
void TestVentanaPrincipal::diaDeLaSemana() {
    QFETCH(QDate, fecha);
    QFETCH(QString, nombre);
    principal_->vdDBDateTimePickerFechaTrabajo->setDate(fecha);
    QCOMPARE(principal_->PanelFecha->Caption(), nombre);
    // typing a date changes it too
    principal_->vdDBDateTimePickerFechaTrabajo->setDate(fecha.addDays(1));
    // The date was first moved one day on, which changes the caption, so the expected name can
    // come back only if the typed text is taken in.
    principal_->vdDBDateTimePickerFechaTrabajo->clear();
    QTest::keyClicks(principal_->vdDBDateTimePickerFechaTrabajo, fecha.toString("dd/MM/yyyy"));
    QCOMPARE(principal_->PanelFecha->Caption(), nombre);
}

// With no windows open the list still holds the separator and the closing entry, both with -1. It
// is built twice to show that old entries do not pile up.
void TestVentanaPrincipal::listaSinVentanas() {
    QCOMPARE(entradasLista(), (QStringList{"-|-1", "Cerrar Ventanas Abiertas|-1"}));
    // rebuilt, not added to
    QCOMPARE(entradasLista(), (QStringList{"-|-1", "Cerrar Ventanas Abiertas|-1"}));
    // Closing with nothing open must do no harm, and the count stays at 0.
    principal_->RxVentanas->actions().last()->trigger();
    QCOMPARE(principal_->FormContainer->FormCount(), 0);
}

// Eleven windows, so that the last index has two digits; the & then stands before the 1 of "&10"
// only.
void TestVentanaPrincipal::listaConOnceVentanas() {
    QStringList esperadas;
    for (int i = 0; i < 11; ++i) {
        alojar(QStringLiteral("Ventana %1").arg(i));
        // arg() replaces each %1 in the text, so i = 3 gives "&3 Ventana 3|3".
        esperadas << QStringLiteral("&%1 Ventana %1|%1").arg(i);
    }
    esperadas << "-|-1"
              << "Cerrar Ventanas Abiertas|-1";
    const QStringList entradas = entradasLista();
    QCOMPARE(entradas, esperadas);
    QCOMPARE(entradas.at(10), QStringLiteral("&10 Ventana 10|10"));
}

// The list follows the container's order, in which the window shown last comes last. Choosing
// index 0 from A, B, C therefore gives B, C, A, while choosing the current window changes nothing.
void TestVentanaPrincipal::listaNoMuestraDeNuevoLaActual() {
    QWidget* a = alojar(QStringLiteral("A"));
    QWidget* b = alojar(QStringLiteral("B"));
    QWidget* c = alojar(QStringLiteral("C"));
    QCOMPARE(entradasLista(),
             (QStringList{"&0 A|0", "&1 B|1", "&2 C|2", "-|-1", "Cerrar Ventanas Abiertas|-1"}));
    // the window shown now: the order stays
    principal_->RxVentanas->actions().at(2)->trigger();
    QCOMPARE(principal_->FormContainer->FormsOrder(), (QList<QWidget*>{a, b, c}));
    QCOMPARE(principal_->FormContainer->ActiveForm(), c);
    // another one comes to the front and goes last in the list
    principal_->RxVentanas->actions().at(0)->trigger();
    QCOMPARE(principal_->FormContainer->ActiveForm(), a);
    QVERIFY(a->isVisible());
    QVERIFY(!c->isVisible());
    QCOMPARE(entradasLista(),
             (QStringList{"&0 B|0", "&1 C|1", "&2 A|2", "-|-1", "Cerrar Ventanas Abiertas|-1"}));
}

void TestVentanaPrincipal::listaMuestraConSuAlineacion() {
    // a maintenance window keeps its own alignment; any other is centred
    VentanaPrueba* mantenimiento = alojar(QStringLiteral("Mantenimiento"), true);
    // Set after alojar() has already shown the window centred, so it takes effect only when the
    // window is shown again from the list.
    mantenimiento->AlineamientoFormulario = fcfaTopLeft;
    VentanaPrueba* otra = alojar(QStringLiteral("Otra"));
    otra->AlineamientoFormulario = fcfaTopLeft;
    alojar(QStringLiteral("Tercera"));
    // rect() is in the container's own coordinates, the same ones the geometry of a hosted window
    // uses, so the two centres can be compared directly.
    const QRect area = principal_->FormContainer->rect();

    // Builds the menu actions from the current windows; at(0) is then the oldest, Mantenimiento.
    // After it is shown it moves to the end, so the list has to be built again before the next
    // choice.
    entradasLista();
    principal_->RxVentanas->actions().at(0)->trigger();
    QCOMPARE(mantenimiento->pos(), QPoint(0, 0));

    entradasLista();  // Otra, Tercera, Mantenimiento
    principal_->RxVentanas->actions().at(0)->trigger();
    QCOMPARE(principal_->FormContainer->ActiveForm(), otra);
    // Up to 2 pixels in all are allowed, since halving odd sizes in whole numbers shifts a centre.
    QVERIFY((otra->geometry().center() - area.center()).manhattanLength() <= 2);
}

// Guarded pointers show that the windows are really deleted and not just taken out of the
// container. The deletion may come later through the event loop, hence the repeated check.
void TestVentanaPrincipal::cerrarVentanasAbiertas() {
    QPointer<QWidget> a = alojar(QStringLiteral("A"));
    QPointer<QWidget> b = alojar(QStringLiteral("B"), true);
    entradasLista();
    principal_->RxVentanas->actions().last()->trigger();
    QTRY_VERIFY(!a && !b);
    QCOMPARE(principal_->FormContainer->FormCount(), 0);
    QVERIFY(principal_->FormContainer->FormsOrder().isEmpty());
    QCOMPARE(entradasLista(), (QStringList{"-|-1", "Cerrar Ventanas Abiertas|-1"}));
}

// The action builds and pops up the list by itself, so entradasLista() is not called here.
void TestVentanaPrincipal::accionVentanasDespliegaLaLista() {
    alojar(QStringLiteral("Única"));
    principal_->ActionVerVentanas->trigger();
    QTRY_VERIFY(principal_->RxVentanas->isVisible());
    QStringList textos;
    for (const QAction* a : principal_->RxVentanas->actions()) textos << a->text();
    QCOMPARE(textos, (QStringList{"&0 Única", "-", "Cerrar Ventanas Abiertas"}));
    // Hidden first, so that the next visibility check can only be met by the panel.
    principal_->RxVentanas->hide();
    // the panel does the same
    QTest::mouseClick(principal_->PanelVentanas, Qt::LeftButton);
    QTRY_VERIFY(principal_->RxVentanas->isVisible());
    principal_->RxVentanas->hide();
}

// With no window shown, the general page is opened from the Ayuda folder below the program's own,
// from the action and from the panel alike.
void TestVentanaPrincipal::ayudaSinVentana() {
    principal_->ActionAyuda->trigger();
    QCOMPARE(paginasAyuda_, QStringList{carpetaAplicacion_.path() +
                                        QStringLiteral("/Ayuda/caractersticasgenerales.htm")});
    QTest::mouseClick(principal_->PanelAyuda, Qt::LeftButton);
    QCOMPARE(paginasAyuda_.size(), 2);
}

// Both windows have a help button, but only that of the window shown is pressed, and the general
// page is not opened as well.
void TestVentanaPrincipal::ayudaDeVentanaDeMantenimiento() {
    VentanaPrueba* oculta = alojar(QStringLiteral("Detrás"), true, 1);
    VentanaPrueba* mantenimiento = alojar(QStringLiteral("Zonas"), true, 1);
    principal_->ActionAyuda->trigger();
    QCOMPARE(mantenimiento->pulsaciones, 1);
    QCOMPARE(oculta->pulsaciones, 0);
    QVERIFY(paginasAyuda_.isEmpty());
}

void TestVentanaPrincipal::ayudaDeOtraVentana_data() {
    QTest::addColumn<int>("botones");
    QTest::newRow("sin botón de ayuda") << 0;
    QTest::newRow("un botón") << 1;
    QTest::newRow("dos botones") << 2;
}

// For a window that is not for maintenance each help button is pressed, so the number of presses
// equals the number of buttons. With 0 buttons nothing happens at all; there is no fallback to the
// general page.
void TestVentanaPrincipal::ayudaDeOtraVentana() {
    QFETCH(int, botones);
    VentanaPrueba* ventana = alojar(QStringLiteral("Otra"), false, botones);
    // a button of another name is not the help button
    auto* otro = new TvdBoton(ventana);
    otro->setObjectName(QStringLiteral("vdBotonAyudaLista"));
    int otras = 0;
    // Counts presses of the button that must be left alone; the object name decides, not the type.
    otro->onClick = [&](QWidget&) { ++otras; };
    principal_->ActionAyuda->trigger();
    QCOMPARE(ventana->pulsaciones, botones);
    QCOMPARE(otras, 0);
    QVERIFY(paginasAyuda_.isEmpty());
}

// Two starting points, minimized and hidden, and UMEnsureRestored() has to bring the window back
// from either.
void TestVentanaPrincipal::restaurarLaVentana() {
    principal_->showMinimized();
    QTRY_VERIFY(principal_->isMinimized());
    principal_->UMEnsureRestored();
    QTRY_VERIFY(!principal_->isMinimized());
    principal_->hide();
    principal_->UMEnsureRestored();
    QVERIFY(principal_->isVisible());
}

// Without the background picture the container is dark enough for the white version label.
void TestVentanaPrincipal::contenedorOscuroSinFondo() {
    TvdFormContainer* c = principal_->FormContainer;
    // States the precondition: with a picture loaded, the pixel below would say nothing about the
    // background colour.
    QVERIFY(c->Picture().isNull());
    const QImage imagen = c->grab().toImage();
    // Taken in the middle near the bottom edge, clear of the version label at the top right.
    const QColor fondo = imagen.pixelColor(imagen.width() / 2, imagen.height() - 4);
    // lightnessF() runs from 0 for black to 1 for white; on failure the message gives the colour
    // found.
    QVERIFY2(fondo.lightnessF() < 0.35, qPrintable(fondo.name()));
    const QColor texto = principal_->LabelVersion->palette().color(QPalette::WindowText);
    QVERIFY(texto.lightnessF() > 0.9);
}

// Leaving the program has to hide the window and drop its three connections, even with a hosted
// window still open. Each connection is checked as open beforehand, since the checks after the
// exit would otherwise pass without testing anything.
void TestVentanaPrincipal::salirDesconectaLasTresBasesDeDatos() {
    QVERIFY(principal_->BaseDatosKESTREL.attached());
    QVERIFY(datos_->BaseDatosCodigosPostales.attached());
    // as the first destinations lookup connects it
    comunes_->AbrirBDSeurPendiente();
    QVERIFY2(comunes_->ADOConnection.isOpen(), qPrintable(principal_->TextoEstado()));
    // Leaves a window open on purpose, as a user may when choosing Salir.
    alojar(QStringLiteral("Abierta"));
    principal_->ActionSalir->trigger();
    QVERIFY(!principal_->isVisible());
    QVERIFY(!principal_->BaseDatosKESTREL.attached());
    QVERIFY(!datos_->BaseDatosCodigosPostales.attached());
    QVERIFY(!comunes_->ADOConnection.isOpen());
    // nothing was asked
    QCOMPARE(mensajes_->recorded(), QList<ui::Message>());
}

// Starts a full QApplication, which the widgets, focus and palette used here need.
QTEST_MAIN(TestVentanaPrincipal)
#include "tst_ventanaprincipal.moc"
