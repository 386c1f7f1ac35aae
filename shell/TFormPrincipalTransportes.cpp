/*
 * Builds the main window of the transport program, reads the command line that says what it was
 * started for, opens the databases and runs that mode. The constructor fills the Despacho hooks,
 * creates the widgets and calls FormCreate, which takes the arguments and connects; the first
 * showEvent then calls FormShow, which sets the title and dispatches the mode. Menu entries and
 * most button panels share the same QAction objects, whose windows open inside FormContainer. An
 * application-wide event filter copies the focused control's hint to the status bar, and
 * AntesDeAccion and TrasAccion decide whether that hint goes once an action is done. Closing the
 * window and destroying it both end in Desconectar, which commits and detaches whatever is still
 * attached.
 */
#include "shell/TFormPrincipalTransportes.h"

#include "components/TvdIBQuery.h"
#include "components/boton/tvdboton.h"
#include "components/contenedor/tvdformcontainer.h"
#include "components/controles/distintivo.h"
#include "components/controles/tvddbdatetimepicker.h"
#include "platform/db/error.h"
#include "platform/db/statement.h"
#include "platform/files/appfolder.h"
#include "platform/ui/guard.h"
#include "platform/ui/headless.h"
#include "platform/ui/messageservice.h"
#include "platform/ui/picturecache.h"
#include "platform/ui/quit.h"
#include "shell/TDatos.h"
#include "shell/TDatosComunes.h"
#include "shell/actualizacionesquema.h"
#include "shell/argumentos.h"
#include "shell/mantenimiento/TFormMantenimiento.h"
#include "shell/panelesmenu.h"
#include "shell/registromensajerias.h"
#include "shell/rutinas.h"
#include "shell/rutinasventanas.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDate>
#include <QFocusEvent>
#include <QFontInfo>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QProxyStyle>
#include <QScreen>
#include <QShortcut>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOptionMenuItem>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

// Set at the start of the constructor and cleared by the destructor of the same window, so it is
// null before and after the window's life.
TFormPrincipalTransportes* FormPrincipalTransportes = nullptr;

namespace {

const QString kTituloAplicacion = QStringLiteral("Transportes");

// The button column's colours.
const QColor kAzulColumna(16, 52, 120);
const QColor kAzulPanel(33, 84, 163);
const QColor kAzulPanelEncima(64, 116, 196);

// The size of the window once restored from maximised (the screen permitting).
constexpr int kAnchoNormal = 1024;
constexpr int kAltoNormal = 720;

// The courier panels carry a badge with the courier's short name.
using controles::Distintivo;

// Two overlapping windows: the list of open windows.
QPixmap DibujoVentanas() {
    // The back frame is painted first so that the second one covers its corner. With a one-pixel
    // pen the second frame reaches x = 10 + 19 = 29 and y = 12 + 15 = 27, inside the 32 by 32
    // picture.
    QPixmap Imagen(32, 32);
    Imagen.fill(Qt::transparent);
    QPainter Pintor(&Imagen);
    for (const QPoint Origen : {QPoint(2, 4), QPoint(10, 12)}) {
        const QRect Marco(Origen, QSize(19, 15));
        Pintor.fillRect(Marco, Qt::white);
        Pintor.fillRect(QRect(Origen, QSize(19, 4)), QColor(240, 180, 40));
        Pintor.setPen(QColor(20, 30, 60));
        Pintor.drawRect(Marco);
    }
    return Imagen;
}

// The style may hold no picture this large; QIcon then gives a smaller pixmap rather than
// enlarging one, so callers must not count on exactly 32 by 32.
QPixmap Icono(const QWidget& Ventana, QStyle::StandardPixmap Cual) {
    return Ventana.style()->standardIcon(Cual).pixmap(32, 32);
}

// The button column's pictures, in the order of its panels.
enum ImagenColumna {
    ImagenZonas,
    ImagenEtiquetas,
    ImagenExpediciones,
    ImagenFacturacion,
    ImagenSEUR,
    ImagenCorreosExpress,
    ImagenTIPSA,
    ImagenMRW,
    ImagenAyuda,
    ImagenVentanas,
    ImagenSalir,
    // Counts the entries before it, 11 at present, and is the number of pictures asked of the
    // cache. A new picture goes before this entry and at the same position in
    // DibujarImagenesColumna.
    NumeroImagenesColumna
};

// The list follows the order of ImagenColumna one by one, because CrearColumnaBotones picks
// pictures by those numbers. Swapping two entries here alone would put the wrong picture on two
// panels without any error.
std::vector<QPixmap> DibujarImagenesColumna(const QWidget& Ventana) {
    return {Icono(Ventana, QStyle::SP_FileDialogListView),
            Icono(Ventana, QStyle::SP_FileDialogDetailedView),
            Icono(Ventana, QStyle::SP_ArrowForward),
            Icono(Ventana, QStyle::SP_FileIcon),
            Distintivo(QStringLiteral("SEUR"), QColor(0, 120, 200)),
            Distintivo(QStringLiteral("CEX"), QColor(200, 40, 40)),
            Distintivo(QStringLiteral("TIPSA"), QColor(0, 140, 90)),
            Distintivo(QStringLiteral("MRW"), QColor(220, 0, 30)),
            Icono(Ventana, QStyle::SP_DialogHelpButton),
            DibujoVentanas(),
            Icono(Ventana, QStyle::SP_DialogCloseButton)};
}

// Drawn once and kept: the style's icons and the badges' type cost a good part of every start,
// and every mode shows this window.
std::vector<QPixmap> ImagenesColumna(const QWidget& Ventana) {
    // The key joins what the drawing depends on outside this code: style, icon theme, platform,
    // font and pixel ratio. The font goes in twice, as requested (key) and as really resolved on
    // this machine (QFontInfo), since the same request can end in different families. Badge texts
    // and colours are not part of the key.
    const QFont Letra = QApplication::font();
    const QString Clave = QStringList{Ventana.style()->name(), QIcon::themeName(),
                                      QGuiApplication::platformName(), Letra.key(),
                                      QFontInfo(Letra).family(),
                                      QString::number(Ventana.devicePixelRatioF())}
                              .join(u'|');
    return ui::cachedPictures(QStringLiteral("columna"), Clave, NumeroImagenesColumna,
                              [&] { return DibujarImagenesColumna(Ventana); });
}

// Gives a panel its blue colours, white text and bold type. The dimmed text colour must be set
// after the general WindowText, because setColor without a group writes all the groups and would
// overwrite the disabled one.
void PintarPanel(TPanelMenu& Panel) {
    QPalette Paleta = Panel.palette();
    Paleta.setColor(QPalette::Window, kAzulPanel);
    Paleta.setColor(QPalette::Light, kAzulPanelEncima);
    Paleta.setColor(QPalette::WindowText, Qt::white);
    Paleta.setColor(QPalette::Disabled, QPalette::WindowText, QColor(150, 170, 205));
    Panel.setPalette(Paleta);
    QFont Letra = Panel.font();
    Letra.setBold(true);
    Panel.setFont(Letra);
}

// Clicks a window's help button, whichever kind of button it is.
void PulsarBoton(QWidget& Boton) {
    // The two button classes are tried in turn, and a widget that is neither is left alone without
    // an error.
    if (auto* Propio = qobject_cast<TvdBoton*>(&Boton))
        Propio->click();
    else if (auto* Estandar = qobject_cast<QAbstractButton*>(&Boton))
        Estandar->click();
}

// Object name under which ActionAyudaExecute looks for the help button inside the hosted windows,
// so a window that wants to answer the Ayuda action must name its button like this.
const QString kBotonAyuda = QStringLiteral("vdBotonAyudaFicha");

// An event of the Alt key whose modifiers read `Estado`: Qt gives a modifier key's event the
// state its own key leaves, whatever it was made with.
std::unique_ptr<QKeyEvent> EventoAlt(QEvent::Type Tipo, Qt::KeyboardModifiers Estado) {
    // The event is made, read back and, if Alt came out toggled, made again with the opposite Alt
    // bit. Asked for AltModifier, a first event that reads as no modifier is replaced by one made
    // with no modifier, which then reads as Alt.
    auto Evento = std::make_unique<QKeyEvent>(Tipo, Qt::Key_Alt, Estado);
    if (Evento->modifiers() != Estado)
        Evento = std::make_unique<QKeyEvent>(Tipo, Qt::Key_Alt, Estado ^ Qt::AltModifier);
    return Evento;
}

// The menu bar's look: the entry the keyboard is on (F10, Alt) is drawn as the open one.
// Fusion highlights a bar entry only while its menu is open, so after F10 and the arrows no
// entry showed where Return would go.
class EstiloMenuPrincipal : public QProxyStyle {
public:
    // A selected entry counts as current only while the bar itself has the focus, so mere hovering
    // keeps the normal look. The option arrives const, so State_Sunken, the state of an open
    // entry, is added to a copy and the base style does the drawing.
    void drawControl(ControlElement Elemento, const QStyleOption* Opcion, QPainter* Pintor,
                     const QWidget* Control) const override {
        const auto* Entrada = qstyleoption_cast<const QStyleOptionMenuItem*>(Opcion);
        if (Elemento == CE_MenuBarItem && Entrada && Control && Control->hasFocus() &&
            (Entrada->state & State_Selected)) {
            QStyleOptionMenuItem Actual = *Entrada;
            Actual.state |= State_Sunken;
            QProxyStyle::drawControl(Elemento, &Actual, Pintor, Control);
            return;
        }
        QProxyStyle::drawControl(Elemento, Opcion, Pintor, Control);
    }
};

}  // namespace

// Days count from 1 for Monday to 7 for Sunday, as QDate::dayOfWeek gives them, so 3 yields
// "Miércoles". Anything outside that range, including the 0 of an invalid date, yields an empty
// text instead of reading past the table.
QString NombreDiaSemana(int Dia) {
    static const char16_t* const Nombres[] = {u"Lunes",   u"Martes", u"Miércoles", u"Jueves",
                                              u"Viernes", u"Sabado", u"Domingo"};
    if (Dia < 1 || Dia > 7) return QString();
    return QString::fromUtf16(Nombres[Dia - 1]);
}

// Last barrier for the start-up steps FormCreate and FormShow. A ui::Abort ends the work in
// silence, while a conversion error or another standard exception is shown in a box. Nothing is
// thrown again, so the caller carries on and the window stays alive with the rest of that step
// undone.
void MostrarExcepcionNoTratada(const std::function<void()>& Trabajo) {
    try {
        Trabajo();
    } catch (const ui::Abort&) {
    } catch (const EConvertError& E) {
        ui::messages().error(kTituloAplicacion, E.Mensaje());
    } catch (const std::exception& E) {
        ui::messages().error(kTituloAplicacion, MensajeExcepcion(E));
    }
}

// The order matters: the hooks are filled before ConectarVentanasDespacho receives Despacho, and
// the widgets exist before FormCreate, which writes to the status bar and loads the container's
// background. An error in FormCreate is shown in a box and construction still completes.
TFormPrincipalTransportes::TFormPrincipalTransportes(const QStringList& Argumentos, QWidget* parent)
    : QMainWindow(parent),
      IBTTransportes(BaseDatosKESTREL, db::TransactionOptions::sharedHost()),
      argumentos_(Argumentos) {
    setObjectName(QStringLiteral("FormPrincipalTransportes"));
    // Assigned before anything is built, so code reached from the following steps already finds
    // the window through the global.
    FormPrincipalTransportes = this;
    // the maintenance windows' navigator lists the open windows through the main window
    MostrarVentanasAbiertas = [this] { MostrarPopupVentanasCoordenadasRaton(); };
    IBTTransportes.setAutoStop(db::AutoStop::CommitRetaining);
    // Datos is tested at each call rather than here, so the hook can be set whether or not the
    // data module exists; without it the caller gets a default EstadoEtiqueta.
    Despacho.LeerEstadoEtiqueta = [](Mensajeria mensajeria, int IdDocumento) {
        return Datos ? Datos->LeerEstadoEtiqueta(mensajeria, IdDocumento) : EstadoEtiqueta{};
    };
    // The document type arrives as text: "AV" is passed on as true and any other text as false.
    // The result is 0 when there is no data module.
    Despacho.ExpedicionTIPSA = [](const QString& TipoEnvio, int IdDocumento) {
        return Datos ? Datos->ExpedicionDeDocumento(TipoEnvio == QLatin1String("AV"), IdDocumento)
                     : 0;
    };
    Despacho.PreguntarYaGrabada = &PreguntarYaGrabadaMensajeria;
    Despacho.CrearVentanaEtiqueta = &CrearVentanaMensajeria;
    Despacho.HayVentanaEtiqueta = &HayVentanaMensajeria;
    CrearInterfaz();
    ConectarVentanasDespacho(Despacho);
    MostrarExcepcionNoTratada([this] { FormCreate(); });
}

// The steps build on each other: the splitter needs the column it folds, and the menu and the
// button column are handed the actions, so CrearAcciones must run before both.
void TFormPrincipalTransportes::CrearInterfaz() {
    statusBar()->setObjectName(QStringLiteral("StatusBar"));
    statusBar()->setSizeGripEnabled(true);

    auto* Central = new QWidget(this);
    Central->setObjectName(QStringLiteral("PanelCentral"));
    auto* Fila = new QHBoxLayout(Central);
    Fila->setContentsMargins(0, 0, 0, 0);
    Fila->setSpacing(0);

    PanelMenuBotones = new QWidget(Central);
    PanelMenuBotones->setObjectName(QStringLiteral("PanelMenuBotones"));
    PanelMenuBotones->setFixedWidth(219);
    PanelMenuBotones->setAutoFillBackground(true);
    QPalette PaletaColumna = PanelMenuBotones->palette();
    PaletaColumna.setColor(QPalette::Window, kAzulColumna);
    PanelMenuBotones->setPalette(PaletaColumna);

    SplitterMenuBotones = new TDivisorPlegable(Central);
    SplitterMenuBotones->setObjectName(QStringLiteral("SplitterMenuBotones"));
    SplitterMenuBotones->setToolTip(QStringLiteral("Muestra / Oculta el Menú de  Botones"));
    SplitterMenuBotones->EstablecerObjetivo(PanelMenuBotones);

    FormContainer = new TvdFormContainer(Central);
    FormContainer->setObjectName(QStringLiteral("FormContainer"));
    // Lets eventFilter put the version label back at the right edge each time the container
    // changes size.
    FormContainer->installEventFilter(this);
    LabelVersion = new QLabel(FormContainer);
    LabelVersion->setObjectName(QStringLiteral("LabelVersion"));
    LabelVersion->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QPalette PaletaVersion = LabelVersion->palette();
    PaletaVersion.setColor(QPalette::WindowText, Qt::white);
    LabelVersion->setPalette(PaletaVersion);
    QFont LetraVersion = LabelVersion->font();
    LetraVersion.setBold(true);
    LabelVersion->setFont(LetraVersion);
    // the hosted windows cover it
    LabelVersion->lower();

    Fila->addWidget(PanelMenuBotones);
    Fila->addWidget(SplitterMenuBotones);
    // The stretch of 1 gives the container all the width left over by the fixed column and the
    // splitter, so folding the column widens the hosted windows' space.
    Fila->addWidget(FormContainer, 1);
    setCentralWidget(Central);

    CrearAcciones();
    CrearMenu();
    CrearColumnaBotones();

    // the hint of the control that takes the focus goes to the status bar (eventFilter)
    qApp->installEventFilter(this);
}

// Qt runs the slots of a signal in the order they were connected, and three layers here rely on
// it: AntesDeAccion from the helper, then the action's own handler, then TrasAccion from the loop
// further down. A new action has to be made with the helper and given its handler before that
// loop.
void TFormPrincipalTransportes::CrearAcciones() {
    ActionListPrincipal = new QObject(this);
    ActionListPrincipal->setObjectName(QStringLiteral("ActionListPrincipal"));
    auto Accion = [this](const char* Nombre, const QString& Caption) {
        // The parent is what makes the action visible to the loop that connects TrasAccion, since
        // that loop walks the children of ActionListPrincipal.
        auto* A = new QAction(Caption, ActionListPrincipal);
        A->setObjectName(QString::fromLatin1(Nombre));
        // before the action's own handler, connected below; TrasAccion after it
        connect(A, &QAction::triggered, this, [this] { AntesDeAccion(); });
        return A;
    };
    // The "&" letters open and choose the menu's entries with Alt. Those of the menu bar (Z, E,
    // X, R, U, V, Y, S) leave alone the letters the hosted windows' buttons and tabs take (A, B,
    // C, D, F, I, L, T), which share the main window's keys.
    ActionMtoZonas = Accion("ActionMtoZonas", QStringLiteral("&Zonas y Tarifas"));
    ActionMtoEtiquetas = Accion("ActionMtoEtiquetas", QStringLiteral("&Etiquetas"));
    ActionExpediciones = Accion("ActionExpediciones", QStringLiteral("E&xpediciones"));
    ActionFacturacion = Accion("ActionFacturacion", QStringLiteral("&Facturación Portes"));
    ActionConfigSEUR = Accion("ActionConfigSEUR", QStringLiteral("Config. Envíos a SEUR"));
    ActionMantenimientoListados =
        Accion("ActionMantenimientoListados", QStringLiteral("&Mantenimiento Listados"));
    ActionVerVentanas = Accion("ActionVerVentanas", QStringLiteral("&Ventanas"));
    ActionAyuda = Accion("ActionAyuda", QStringLiteral("A&yuda"));
    ActionSalir = Accion("ActionSalir", QStringLiteral("&Salir"));
    ActionFacturacionAduanas =
        Accion("ActionFacturacionAduanas", QStringLiteral("Facturación &Gastos Aduanas"));

    // The agency and warehouse ids are read through this when the action fires, not when it is
    // connected. At this point FormCreate has not yet read them from the command line.
    ui::connectGuarded(ActionMtoZonas, &QAction::triggered, this,
                       [this] { AbrirMantenimientoZonas(IdAgenciaParametro, IdAlmacenParametro); });
    ui::connectGuarded(ActionMtoEtiquetas, &QAction::triggered, this,
                       [] { AbrirMantenimientoEtiquetas(0); });
    // Opened by hand there is no expedition id and the last parameter is true; the start-up mode
    // passes the id from the command line and false.
    ui::connectGuarded(ActionExpediciones, &QAction::triggered, this,
                       [] { AbrirExpediciones(0, QString(), true); });
    ui::connectGuarded(ActionFacturacion, &QAction::triggered, this, [] { AbrirFacturacion(); });
    // Whether this action is enabled is decided in SeguirConfiguracionesMensajeria, and its panel
    // follows it.
    ui::connectGuarded(ActionConfigSEUR, &QAction::triggered, this,
                       [this] { AbrirConfiguracionMensajeria(Mensajeria::SEUR, this); });
    ui::connectGuarded(ActionMantenimientoListados, &QAction::triggered, this, [] {
        // The factory is looked up at each click, and while none is registered the entry does
        // nothing.
        if (Fabricas().AbrirMantenimientoListados) Fabricas().AbrirMantenimientoListados();
    });
    ui::connectGuarded(ActionVerVentanas, &QAction::triggered, this,
                       [this] { MostrarPopupVentanasCoordenadasRaton(); });
    ui::connectGuarded(ActionAyuda, &QAction::triggered, this, [this] { ActionAyudaExecute(); });
    ui::connectGuarded(ActionSalir, &QAction::triggered, this, [this] { close(); });

    // Windows still to come: their actions stay disabled until the window is there. The
    // customs-charges invoicing has no window at all.
    for (QAction* Pendiente : {ActionMtoEtiquetas, ActionFacturacionAduanas})
        Pendiente->setEnabled(false);
    // the label window is live once output/ has put it in the factories
    ActionMtoEtiquetas->setEnabled(bool(Fabricas().CrearMantenimientoEtiquetas));

    // Connected after the handlers above, so TrasAccion runs once the action's work is done. An
    // action created after this loop would push a count in AntesDeAccion that nothing takes off
    // again, and later pairs would be compared with the wrong value.
    for (QAction* A : ActionListPrincipal->findChildren<QAction*>(Qt::FindDirectChildrenOnly))
        connect(A, &QAction::triggered, this, [this] { TrasAccion(); });

    // The menu keeps no lasting content: it is rebuilt from the container's windows each time it
    // is about to show, so no one has to update it when a window opens or closes.
    RxVentanas = new QMenu(this);
    RxVentanas->setObjectName(QStringLiteral("RxVentanas"));
    ui::connectGuarded(RxVentanas, &QMenu::aboutToShow, this,
                       [this] { MostrarMenuVentanasAbiertas(); });
}

void TFormPrincipalTransportes::CrearMenu() {
    QMenuBar* Menu = menuBar();
    Menu->setObjectName(QStringLiteral("MenuPrincipal"));
    // made after the bar, so it is freed after it
    auto* Estilo = new EstiloMenuPrincipal;
    // QWidget::setStyle does not take ownership of the style, so the window becomes its parent and
    // frees it.
    Estilo->setParent(this);
    Menu->setStyle(Estilo);
    Menu->addAction(ActionMtoZonas);
    Menu->addAction(ActionMtoEtiquetas);
    Menu->addAction(ActionExpediciones);
    MenuFacturacion = Menu->addMenu(QStringLiteral("Factu&ración"));
    MenuFacturacion->setObjectName(QStringLiteral("MenuFacturacion"));
    MenuFacturacion->addAction(ActionFacturacion);
    MenuFacturacion->addAction(ActionFacturacionAduanas);
    // opening the entry itself runs the invoicing too
    connect(MenuFacturacion, &QMenu::aboutToShow, ActionFacturacion, &QAction::trigger);
    MenuUtilidades = Menu->addMenu(QStringLiteral("&Utilidades"));
    MenuUtilidades->setObjectName(QStringLiteral("MenuUtilidades"));
    MenuUtilidades->addAction(ActionMantenimientoListados);
    Menu->addAction(ActionVerVentanas);
    Menu->addAction(ActionAyuda);
    Menu->addAction(ActionSalir);
    // F10 takes the keyboard to the menu bar, as Alt does; again, or Esc, brings it back
    auto* F10 = new QShortcut(QKeySequence(Qt::Key_F10), this);
    F10->setObjectName(QStringLiteral("AtajoMenuPrincipal"));
    connect(F10, &QShortcut::activated, this, [this] { ActivarMenuPorTeclado(); });
}

// QMenuBar watches the events of its window: the ShortcutOverride of Alt arms it and the release
// of Alt then takes the focus to the bar or gives it back. Both must be sent, in this order.
// sendEvent returns only after delivery, so the temporary events live long enough.
void TFormPrincipalTransportes::ActivarMenuPorTeclado() {
    // the menu bar's own handling of Alt pressed and released alone
    QCoreApplication::sendEvent(this, EventoAlt(QEvent::ShortcutOverride, Qt::AltModifier).get());
    QCoreApplication::sendEvent(this, EventoAlt(QEvent::KeyRelease, Qt::NoModifier).get());
}

// Panels appear from top to bottom in the order they are created, because each one is added to the
// layout as it is made.
void TFormPrincipalTransportes::CrearColumnaBotones() {
    auto* Columna = new QVBoxLayout(PanelMenuBotones);
    Columna->setContentsMargins(6, 6, 6, 6);
    PanelLateral = new QWidget(PanelMenuBotones);
    PanelLateral->setObjectName(QStringLiteral("PanelLateral"));
    Columna->addWidget(PanelLateral);
    auto* Lateral = new QVBoxLayout(PanelLateral);
    Lateral->setContentsMargins(0, 0, 0, 0);
    Lateral->setSpacing(4);

    PanelFecha = new TPanelMenu(PanelLateral);
    PanelFecha->setObjectName(QStringLiteral("PanelFecha"));
    PintarPanel(*PanelFecha);
    PanelFecha->setCursor(Qt::ArrowCursor);
    PanelFecha->EstablecerAlineacion(Qt::AlignHCenter | Qt::AlignTop);
    PanelFecha->setFixedHeight(68);
    auto* DentroFecha = new QVBoxLayout(PanelFecha);
    // The picker gets what the margins leave of the panel's 68 pixels: 68 - 26 - 8 = 34. The 26 at
    // the top are kept free for the weekday, which is the panel's caption and is aligned to the
    // top.
    DentroFecha->setContentsMargins(24, 26, 24, 8);
    vdDBDateTimePickerFechaTrabajo = new TvdDBDateTimePicker(PanelFecha);
    vdDBDateTimePickerFechaTrabajo->setObjectName(QStringLiteral("vdDBDateTimePickerFechaTrabajo"));
    const QString IndicacionFecha =
        QStringLiteral("Fecha de Trabajo por defecto para altas de documentos");
    PanelFecha->setToolTip(IndicacionFecha);
    vdDBDateTimePickerFechaTrabajo->setToolTip(IndicacionFecha);
    vdDBDateTimePickerFechaTrabajo->setAccessibleName(QStringLiteral("Fecha de Trabajo"));
    vdDBDateTimePickerFechaTrabajo->setAlignment(Qt::AlignCenter);
    // Ties the picker to the caption above it, so a change of date rewrites the weekday.
    vdDBDateTimePickerFechaTrabajo->onChange = [this](QWidget&) {
        vdDBDateTimePickerFechaTrabajoChange();
    };
    DentroFecha->addWidget(vdDBDateTimePickerFechaTrabajo);
    Lateral->addWidget(PanelFecha);
    Lateral->addSpacing(6);

    // The blanks are part of the caption itself and move its visible text to the right; PanelSalir
    // uses ten instead of twelve.
    const QString Blancos12(12, u' ');
    // A null action is allowed: such a panel does nothing by itself until AlPulsar is set, as
    // happens below for three couriers.
    auto Panel = [&](const char* Nombre, const QString& Caption, const QPixmap& Imagen,
                     QAction* Accion) {
        auto* P = new TPanelMenu(PanelLateral);
        P->setObjectName(QString::fromLatin1(Nombre));
        PintarPanel(*P);
        P->EstablecerCaption(Caption);
        P->EstablecerImagen(Imagen);
        P->EstablecerAccion(Accion);
        Lateral->addWidget(P);
        return P;
    };
    // Fetched once for the whole column and indexed with the ImagenColumna values. The index is
    // not checked, so the vector must hold all NumeroImagenesColumna pictures.
    const std::vector<QPixmap> Imagenes = ImagenesColumna(*this);
    PanelZonasTarifas = Panel("PanelZonasTarifas", Blancos12 + QStringLiteral("Zonas y Tarifas"),
                              Imagenes[ImagenZonas], ActionMtoZonas);
    PanelEtiquetas = Panel("PanelEtiquetas", Blancos12 + QStringLiteral("Mant. Expediciones"),
                           Imagenes[ImagenEtiquetas], ActionMtoEtiquetas);
    PanelExpediciones =
        Panel("PanelExpediciones", Blancos12 + QStringLiteral("Asignar Expediciones"),
              Imagenes[ImagenExpediciones], ActionExpediciones);
    PanelFacturacion = Panel("PanelFacturacion", Blancos12 + QStringLiteral("Facturación"),
                             Imagenes[ImagenFacturacion], ActionFacturacion);
    PanelConfigEnvios =
        Panel("PanelConfigEnvios", Blancos12 + QStringLiteral("Config. Envíos"),
              Imagenes[ImagenSEUR], ActionConfigSEUR);
    // The other couriers' settings windows have no action of their own: a panel opens its
    // window itself.
    PanelConfigEnvios1 = Panel("PanelConfigEnvios1", Blancos12 + QStringLiteral("Config. Envíos"),
                               Imagenes[ImagenCorreosExpress], nullptr);
    PanelConfigEnviosTIPSA =
        Panel("PanelConfigEnviosTIPSA", Blancos12 + QStringLiteral("Config. Envíos"),
              Imagenes[ImagenTIPSA], nullptr);
    PanelConfigEnviosMRW = Panel("PanelConfigEnviosMRW", Blancos12 + QStringLiteral("Config. MRW"),
                                 Imagenes[ImagenMRW], nullptr);
    const std::pair<TPanelMenu*, Mensajeria> PanelesMensajeria[] = {
        {PanelConfigEnvios1, Mensajeria::CorreosExpress},
        {PanelConfigEnviosTIPSA, Mensajeria::TIPSA},
        {PanelConfigEnviosMRW, Mensajeria::MRW}};
    // These panels have no QAction whose signal would call AntesDeAccion and TrasAccion, so the
    // pair is called here around the work, to treat the status hint as the actions do. The courier
    // is copied into the lambda under its own name because the loop's variable is gone when the
    // click comes.
    for (const auto& [P, M] : PanelesMensajeria)
        P->AlPulsar = [this, M = M] {
            AntesDeAccion();
            ui::guard([this, M] { AbrirConfiguracionMensajeria(M, this); });
            TrasAccion();
        };
    SeguirConfiguracionesMensajeria();

    // The stretch takes the spare height, which keeps help, windows and exit at the bottom of the
    // column.
    Lateral->addStretch(1);
    PanelAyuda = Panel("PanelAyuda", Blancos12 + QStringLiteral("Ayuda"),
                       Imagenes[ImagenAyuda], ActionAyuda);
    PanelVentanas = Panel("PanelVentanas", Blancos12 + QStringLiteral("Ventanas"),
                          Imagenes[ImagenVentanas], ActionVerVentanas);
    PanelSalir = Panel("PanelSalir", QString(10, u' ') + QStringLiteral("Salir"),
                       Imagenes[ImagenSalir], ActionSalir);
}

// Called when the column is built and again at every show, so a settings window registered in
// between enables its panel. A courier without a settings window keeps its panel visible but
// disabled.
void TFormPrincipalTransportes::SeguirConfiguracionesMensajeria() {
    // SEUR's panel follows its action
    ActionConfigSEUR->setEnabled(HayConfiguracionMensajeria(Mensajeria::SEUR));
    PanelConfigEnvios1->setEnabled(HayConfiguracionMensajeria(Mensajeria::CorreosExpress));
    PanelConfigEnviosTIPSA->setEnabled(HayConfiguracionMensajeria(Mensajeria::TIPSA));
    PanelConfigEnviosMRW->setEnabled(HayConfiguracionMensajeria(Mensajeria::MRW));
}

// The size is adjusted first because the position depends on the label's width: in a container 800
// wide, a label of 100 goes to x = 800 - 100 - 8 = 692. It has to be called after each change of
// text or of container width.
void TFormPrincipalTransportes::ColocarLabelVersion() {
    LabelVersion->adjustSize();
    LabelVersion->move(FormContainer->width() - LabelVersion->width() - 8, 6);
}

// Installed on the application, so it sees the events of every widget, those of other windows
// included; MostrarIndicacion discards the latter. It only observes: the event goes on to the base
// class and is not consumed here. The isWidgetType test is what allows the static_cast to QWidget.
bool TFormPrincipalTransportes::eventFilter(QObject* watched, QEvent* event) {
    if (watched == FormContainer && event->type() == QEvent::Resize) ColocarLabelVersion();
    if (event->type() == QEvent::FocusIn && watched->isWidgetType()) {
        // Not when the window itself becomes active, nor as a popup or the menu bar (F10, Alt)
        // takes the keyboard and gives it back: no choice of a control of the user's, and the
        // status text (a connection failure, what a menu entry's action wrote) stays.
        const Qt::FocusReason Razon = static_cast<QFocusEvent*>(event)->reason();
        if (Razon != Qt::ActiveWindowFocusReason && Razon != Qt::PopupFocusReason &&
            Razon != Qt::MenuBarFocusReason)
            MostrarIndicacion(static_cast<QWidget*>(watched));
    }
    return QMainWindow::eventFilter(watched, event);
}

void TFormPrincipalTransportes::MostrarIndicacion(QWidget* Control) {
    // Controls of dialogs and other top-level windows are left out, so they neither write nor
    // clear this status bar.
    if (!Control || Control->window() != this) return;
    // Climbs from the control towards the window and takes the first hint found, so the innermost
    // one wins and a child without a hint shows that of the panel holding it. The window's own
    // tooltip is not used.
    for (QWidget* W = Control; W && W != this; W = W->parentWidget()) {
        if (!W->toolTip().isEmpty()) {
            statusBar()->showMessage(W->toolTip());
            // The text is remembered to recognise it later: the status bar is cleared only while
            // it still shows exactly this text, which keeps connection errors and other messages
            // in place. The counter also moves when the same hint is shown again, something a
            // comparison of texts could not tell.
            ultimaIndicacion_ = W->toolTip();
            ++indicacionesMostradas_;
            return;
        }
    }
    // a control without a hint: another control's hint goes, any other text stays
    if (!ultimaIndicacion_.isEmpty() && statusBar()->currentMessage() == ultimaIndicacion_)
        statusBar()->clearMessage();
    ultimaIndicacion_.clear();
}

// The counts are kept as a stack because one action can start while another is still running; each
// TrasAccion then takes the count of its own start, the last one pushed.
void TFormPrincipalTransportes::AntesDeAccion() {
    indicacionesAntesDeAccion_.append(indicacionesMostradas_);
}

void TFormPrincipalTransportes::TrasAccion() {
    // takeLast needs a non-empty list, hence this test. The count is taken off first in the
    // condition below, whatever the other checks say, so the stack stays paired. If 7 was stored
    // and the action gave focus to a control with a hint, the counter is now 8 and the new hint
    // stays; if it is still 7, the old hint is cleared.
    if (indicacionesAntesDeAccion_.isEmpty()) return;
    // the hint told what the action would do: once done, it is no longer current
    if (indicacionesAntesDeAccion_.takeLast() == indicacionesMostradas_ &&
        !ultimaIndicacion_.isEmpty() && statusBar()->currentMessage() == ultimaIndicacion_) {
        statusBar()->clearMessage();
        ultimaIndicacion_.clear();
    }
}

void TFormPrincipalTransportes::vdDBDateTimePickerFechaTrabajoChange() {
    // the weekday of the date written, none while it is no date
    const QDate Fecha = vdDBDateTimePickerFechaTrabajo->date();
    PanelFecha->EstablecerCaption(Fecha.isValid() ? NombreDiaSemana(Fecha.dayOfWeek()) : QString());
}

// The menu is not filled here; showing it emits aboutToShow, and MostrarMenuVentanasAbiertas does
// that work.
void TFormPrincipalTransportes::MostrarPopupVentanasCoordenadasRaton() {
    MostrarMenuEnRaton(RxVentanas);
}

void TFormPrincipalTransportes::MostrarMenuVentanasAbiertas() {
    // This is a copy of the list, so entries can be removed while it is walked. removeAction only
    // takes the action out of the menu, so each one is also deleted; otherwise they would pile up
    // with every opening.
    const QList<QAction*> Entradas = RxVentanas->actions();
    for (qsizetype n = Entradas.size() - 1; n >= 0; --n) {
        RxVentanas->removeAction(Entradas[n]);
        delete Entradas[n];
    }
    const QIcon IconoVentana = style()->standardIcon(QStyle::SP_TitleBarNormalButton);
    const QList<QWidget*> Orden = FormContainer->FormsOrder();
    // The tag tells MiManejadorPopup what to do: zero or more is a position in FormsOrder, -1
    // closes all the windows.
    auto Entrada = [this](const QString& Caption, int Tag) {
        auto* A = new QAction(Caption, RxVentanas);
        A->setData(Tag);
        connect(A, &QAction::triggered, this, [this, A] { MiManejadorPopup(A); });
        RxVentanas->addAction(A);
        return A;
    };
    // The position doubles as the keyboard letter: the third window, titled "Zonas", gives "&2
    // Zonas" and is chosen with 2. From position 10 on the marked key is only the first digit.
    for (qsizetype i = 0; i < Orden.size(); ++i)
        Entrada(u'&' + QString::number(i) + u' ' + Orden[i]->windowTitle(), int(i))
            ->setIcon(IconoVentana);
    QAction* Separador = RxVentanas->addSeparator();
    Separador->setText(QStringLiteral("-"));
    Separador->setData(-1);
    Entrada(QStringLiteral("Cerrar Ventanas Abiertas"), -1)
        ->setIcon(style()->standardIcon(QStyle::SP_DialogCloseButton));
}

// Runs the chosen entry of the window list. Errors are shown here with their own text, and a
// ui::Abort simply leaves the windows as they are.
void TFormPrincipalTransportes::MiManejadorPopup(QAction* Sender) {
    try {
        if (!Sender) return;
        const int Tag = Sender->data().toInt();
        if (Tag >= 0) {
            // The order is read again at the click, so the tag is checked against the present
            // count in case windows have closed since the menu was filled.
            const QList<QWidget*> Orden = FormContainer->FormsOrder();
            if (Tag >= Orden.size()) return;
            QWidget* Form = Orden[Tag];
            if (Form == FormContainer->ActiveForm()) return;
            // The active window has a say before another one comes to the front; if it may not be
            // left, nothing changes.
            if (!PuedeDejarseVentanaActiva(FormContainer, Form)) return;
            // VentanaAlojable is reached by a dynamic_cast because the container hands out plain
            // QWidget pointers. A window without that interface gives null and is centred, as is
            // one that is not a maintenance window.
            const auto* Alojable = dynamic_cast<const VentanaAlojable*>(Form);
            const TFormContainerFormAlign Alineacion =
                Alojable && Alojable->EsVentanaMantenimiento() ? Alojable->AlineamientoFormulario
                                                               : fcfaCenter;
            FormContainer->ShowFormEx(Form, false, Alineacion);
        } else if (FormContainer->FormCount() > 0) {
            CerrarVentanasAbiertas();
        }
    } catch (const ui::Abort&) {
    } catch (const std::exception& E) {
        Aviso(QStringLiteral("Error con los formularios:\r\n") + MensajeExcepcion(E));
    }
}

// Works on a copy of the list, because destroying a window changes the container. Each one is
// looked up again first, since destroying one window may have taken another with it and its
// pointer would no longer be valid.
void TFormPrincipalTransportes::CerrarVentanasAbiertas() {
    const QList<QWidget*> Ventanas = FormContainer->Forms();
    for (QWidget* Ventana : Ventanas)
        if (FormContainer->ContainsForm(Ventana)) FormContainer->DestroyForm(Ventana);
}

// With no window open the general help page is shown. Otherwise help is left to the active window
// by clicking its own button: a maintenance window gets one click on the first widget with that
// name, any other window a click on each TvdBoton so named. Without an active window or a button
// nothing happens.
void TFormPrincipalTransportes::ActionAyudaExecute() {
    if (FormContainer->FormCount() == 0) {
        MostrarAyuda(QStringLiteral("caractersticasgenerales.htm"));
        return;
    }
    QWidget* Actual = FormContainer->ActiveForm();
    if (!Actual) return;
    const auto* Alojable = dynamic_cast<const VentanaAlojable*>(Actual);
    if (Alojable && Alojable->EsVentanaMantenimiento()) {
        if (auto* Boton = Actual->findChild<QWidget*>(kBotonAyuda)) PulsarBoton(*Boton);
        return;
    }
    for (TvdBoton* Boton : Actual->findChildren<TvdBoton*>(kBotonAyuda)) Boton->click();
}

void TFormPrincipalTransportes::UMEnsureRestored() {
    // Only the minimised flag is removed, so a window that was maximised before being minimised
    // comes back maximised.
    if (isMinimized()) setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    if (isHidden()) show();
    raise();
    activateWindow();
}

// The connections are closed with errors swallowed, since an exception leaving a destructor would
// end the program. The globals are cleared only if they still belong to this window;
// MostrarVentanasAbiertas captures this and would otherwise call into a destroyed object.
TFormPrincipalTransportes::~TFormPrincipalTransportes() {
    // nothing is shown while the window goes away
    Desconectar(false);
    if (FormPrincipalTransportes == this) {
        FormPrincipalTransportes = nullptr;
        MostrarVentanasAbiertas = nullptr;
    }
}

// Arguments are read by position: 1 company, 2 company group, 4 user id, 8 mode, 9 document or
// expedition, 10 agency, 11 and 12 warehouse id and code. They must all be stored before the
// connection steps, which use them. An exception from those steps skips the ones after it and is
// shown by the constructor.
void TFormPrincipalTransportes::FormCreate() {
    // restored from maximised it keeps a size that shows the container beside the buttons
    if (const QScreen* Pantalla = screen()) {
        const QSize Disponible = Pantalla->availableGeometry().size();
        // The smaller of screen and normal size is taken in each direction: with 1366 by 700
        // available the window becomes 1024 by 700. It comes before maximising, so that this is
        // the size to which the window is restored.
        resize(std::min(Disponible.width(), kAnchoNormal),
               std::min(Disponible.height(), kAltoNormal));
    }
    setWindowState(Qt::WindowMaximized);
    if (argumentos_.isEmpty()) {
        ui::messages().notice(
            kTituloAplicacion,
            QStringLiteral("Esta aplicación sólo puede ejecutarse desde Kestrel SQL."));
        // Leaves before any argument is read or any database opened; the flag records that the end
        // was already requested from inside the constructor.
        terminacionSolicitada_ = true;
        ui::quitApplication();
        return;
    }
    CargarFondo(files::applicationFolder() + QStringLiteral("/FondoPrincipalTransporte.jpg"));

    IdEmpresa = ConvertirEntero(Argumento(argumentos_, 1));
    IdGrupoEmpresas = ConvertirEntero(Argumento(argumentos_, 2));
    // AnticiparConexion takes database, user and password from the same function, so both use the
    // same three values.
    const ConexionArgumentos Conexion = ConexionDeArgumentos(argumentos_);
    NombreBaseDatos = Conexion.NombreBaseDatos;
    IdUsuario = ConvertirEntero(Argumento(argumentos_, 4));
    Usuario = Conexion.Usuario;
    Password = Conexion.Password;

    Funcion = FuncionDeModo(Argumento(argumentos_, 8));
    // Only this mode stores argument 9 here; the label modes that need it read it themselves in
    // DespacharModoSinTratar.
    if (Funcion == FuncionExpediciones)
        IdExpedicionParametro = ConvertirEntero(Argumento(argumentos_, 9));

    IdAgenciaParametro = ConvertirEntero(Argumento(argumentos_, 10));
    IdAlmacenParametro = ConvertirEntero(Argumento(argumentos_, 11));
    CodigoAlmacenParametro = Argumento(argumentos_, 12);

    // The main database comes first, as the schema update works on it. A failed attach only writes
    // to the status bar, so the stop comes from EsquemaActualizacion, whose exception also skips
    // the two secondary connections.
    ConectarBaseDatosKestrel();
    EsquemaActualizacion();
    ConectarBaseDatosCodigosPostales();
    ConectarBaseDatosSEUR();
    // Comes after ConectarBaseDatosSEUR, which links DatosComunes to the connection and
    // transaction the table needs. A table already open is not opened again.
    if (DatosComunes && !DatosComunes->tEmpresas.active()) DatosComunes->AbrirtEmpresas();
}

void TFormPrincipalTransportes::ConectarBaseDatosKestrel() {
    try {
        BaseDatosKESTREL.attach(NombreBaseDatos, Usuario, Password);
    } catch (const std::exception& E) {
        EstablecerTextoEstado(QStringLiteral("No se pudo conectar a la BD. de Kestrel SQL: ") +
                              MensajeExcepcion(E));
    }
}

// Static preparation of the connection from the same arguments FormCreate will read. The caller
// owns the returned object, and a null result means there is nothing to open.
std::unique_ptr<db::AttachAhead> TFormPrincipalTransportes::AnticiparConexion(
    const QStringList& Argumentos) {
    // without arguments nothing is opened: the window only says where it can run
    if (Argumentos.isEmpty()) return nullptr;
    const ConexionArgumentos Conexion = ConexionDeArgumentos(Argumentos);
    return std::make_unique<db::AttachAhead>(Conexion.NombreBaseDatos, Conexion.Usuario,
                                             Conexion.Password);
}

// A new object is made for each call, so it takes the database name, user and password as they
// stand at that moment; before FormCreate has read them they are not yet filled.
TActualizacionEsquema TFormPrincipalTransportes::Actualizacion() {
    TActualizacionEsquema Actualizacion(BaseDatosKESTREL, IBTTransportes);
    Actualizacion.EstablecerConexion(NombreBaseDatos, Usuario, Password);
    return Actualizacion;
}

void TFormPrincipalTransportes::EsquemaActualizacion() {
    // Without a connection the first version check fails here, and the rest of the creation
    // is skipped.
    Actualizacion().EsquemaActualizacion();
}

bool TFormPrincipalTransportes::VersionPendiente(const QString& Version) {
    return Actualizacion().VersionPendiente(Version);
}

void TFormPrincipalTransportes::EjecutarSentenciaActualizacion(const QString& Sentencia,
                                                               QString& Error) {
    Actualizacion().EjecutarSentenciaActualizacion(Sentencia, Error);
}

// Can be called again while connected: the open transaction is committed before detaching, and a
// new one is started after attaching. The file name is derived from that of the main database and
// the user is the same. A failure only changes the status text, so the program goes on without
// postal codes.
void TFormPrincipalTransportes::ConectarBaseDatosCodigosPostales() {
    if (!Datos) return;
    try {
        if (Datos->BaseDatosCodigosPostales.attached()) {
            Datos->IBTransaccionCodigosPostales.commit();
            Datos->BaseDatosCodigosPostales.detach();
        }
        Datos->BaseDatosCodigosPostales.attach(NombreBaseDatosCodigosPostales(NombreBaseDatos),
                                               Usuario, Password);
        Datos->IBTransaccionCodigosPostales.start();
    } catch (const std::exception& E) {
        EstablecerTextoEstado(QStringLiteral("No se pudo conectar a la BD. de Códigos Postales: ") +
                              MensajeExcepcion(E));
    }
}

// Needs both data modules. They are linked to the main connection before the path is asked for,
// and outside the try, so an error while linking goes to the caller and is not reported as a SEUR
// failure.
void TFormPrincipalTransportes::ConectarBaseDatosSEUR() {
    if (!Datos || !DatosComunes) return;
    Datos->Enlazar(BaseDatosKESTREL, IBTTransportes);
    DatosComunes->Enlazar(BaseDatosKESTREL, IBTTransportes);
    try {
        const QString Ruta =
            Datos->RutaFicheroEnvioSEUR(IdEmpresa).value_or(QStringLiteral("C:\\KestrelSQL\\seur"));
        // connected at the first destinations lookup; a missing file is told now
        DatosComunes->PrepararBDSeur(Ruta);
    } catch (const ui::Abort&) {
        // Passed on so that the general handler below does not report a deliberate stop as a
        // connection failure; the constructor then ends it in silence.
        throw;
    } catch (const std::exception& E) {
        EstablecerTextoEstado(QStringLiteral("No se pudo conectar a la BD. de SEUR: ") +
                              MensajeExcepcion(E));
    }
}

void TFormPrincipalTransportes::CargarFondo(const QString& Fichero) {
    // a picture that cannot be read leaves the background plain, without a word: dark enough
    // for the white version label
    FormContainer->LoadPicture(Fichero);
    FormContainer->setEmptyColor(kAzulColumna);
}

// Qt sends this at every show, but the start-up part must run once. The flag is set before
// FormShow because a mode may open windows and let events run, and a second show must not start it
// again.
void TFormPrincipalTransportes::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    SeguirConfiguracionesMensajeria();
    if (mostrado_) return;
    mostrado_ = true;
    MostrarExcepcionNoTratada([this] { FormShow(); });
    // The zero timer puts the closing off until the event loop is reached, so the window is not
    // closed in the middle of its own show event.
    if (qEnvironmentVariable("RUVALO_SALIR_TRAS_INICIO") == QLatin1String("1"))
        QTimer::singleShot(0, this, &QWidget::close);
}

// Runs once, at the first show: date, version, title and then the mode, which comes last because
// it may open other windows or end the program.
void TFormPrincipalTransportes::FormShow() {
    vdDBDateTimePickerFechaTrabajo->setDate(QDate::currentDate());
    LabelVersion->setText(TextoVersion());
    ColocarLabelVersion();

    QString NombreEmpresa, NombreGrupoEmpresas;
    {
        // created for this look-up and freed in every case
        TvdIBQuery Consulta(&BaseDatosKESTREL, &IBTTransportes);
        Consulta.setName(QStringLiteral("ConsultaTitulo"));
        // The two tables are not joined with each other; each is fixed by its own id, so the
        // result is one row when both exist and none when either is missing. Company 3 and group 1
        // give "E.IDEMPRESAS = 3 AND G.IDGRUPOSEMPRESAS = 1". Both ids are integers, so they need
        // no quoting.
        Consulta.setSelectSql(
            QStringLiteral("SELECT E.NOMBRE AS NombreEmpresa, G.NOMBRE AS NombreGrupoEmpresas "
                           "FROM EMPRESAS E, GRUPOSEMPRESAS G "
                           "WHERE E.IDEMPRESAS = %1 AND G.IDGRUPOSEMPRESAS = %2")
                .arg(IdEmpresa)
                .arg(IdGrupoEmpresas));
        try {
            Consulta.open();
            NombreEmpresa = Consulta.fieldByName(QStringLiteral("NombreEmpresa")).asString();
            NombreGrupoEmpresas =
                Consulta.fieldByName(QStringLiteral("NombreGrupoEmpresas")).asString();
            Consulta.close();
        } catch (const db::Error& E) {
            // When this returns, the names stay as they are, the title is still set and the mode
            // runs. An Abort thrown from here is not caught by the handlers beside it, so it
            // leaves FormShow before the title and the mode.
            TratarErrorBD(E);
        } catch (const ui::Abort&) {
            throw;
        } catch (const std::exception& E) {
            TratarExcepcion(E);
        }
    }
    const QString Titulo = QStringLiteral("Ruvalo        ") + NombreEmpresa +
                           QStringLiteral("        ") + NombreGrupoEmpresas;
    // The change of title reaches changeEvent, which writes the TITULO line, so that line comes
    // before anything the mode writes.
    setWindowTitle(Titulo);
    DespacharModo();
}

void TFormPrincipalTransportes::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::WindowTitleChange)
        ui::headlessLine(QStringLiteral("TITULO"), windowTitle());
}

// Only database errors are dealt with here; any other exception of the mode goes on to the handler
// around FormShow.
void TFormPrincipalTransportes::DespacharModo() {
    // a mode's database error (a lock conflict above all) gets the shared routine's box, not
    // the start-up's plain notice; the program stays open with it shown
    try {
        DespacharModoSinTratar();
    } catch (const db::Error& E) {
        // TratarErrorBD may end with an Abort of its own, which has nothing left to stop at this
        // point, so it is dropped.
        try {
            TratarErrorBD(E);
        } catch (const ui::Abort&) {
        }
    }
}

// Runs the mode chosen by argument 8. A hook that is not set makes its mode do nothing, and an
// unrecognised mode leaves the window open for normal use. The document comes in argument 9 for
// the older window and SEUR modes and in argument 13 for the courier label and shipment modes.
void TFormPrincipalTransportes::DespacharModoSinTratar() {
    const DespachoModos& d = Despacho;
    switch (Funcion) {
        case FuncionZonas:
            if (d.AbrirMantenimientoZonas)
                d.AbrirMantenimientoZonas(IdAgenciaParametro, IdAlmacenParametro);
            break;
        case FuncionEtiquetas: {
            const int IdAlbaranAux = ConvertirEntero(Argumento(argumentos_, 9));
            if (d.AbrirMantenimientoEtiquetas) d.AbrirMantenimientoEtiquetas(IdAlbaranAux);
            break;
        }
        case FuncionExpediciones:
            if (d.AbrirExpediciones) d.AbrirExpediciones(IdExpedicionParametro, QString(), false);
            break;
        case FuncionSEUR:
            // This mode uses both places: the document in argument 9 and the total weight, as a
            // decimal, in argument 13.
            ImprimirEtiquetasSEUR(ConvertirEntero(Argumento(argumentos_, 9)),
                                  ConvertirDecimal(Argumento(argumentos_, 13)));
            break;
        case FuncionEnvioTIPSAAlbaran:
            EnviarAlbaranTIPSA(ConvertirEntero(Argumento(argumentos_, 13)));
            break;
        case FuncionEtiquetaTIPSA:
            // The code is passed on as text without conversion, unlike the modes that take a
            // numeric document id.
            EtiquetaTIPSA(Argumento(argumentos_, 13));
            break;
        case FuncionBorrarEnvioTIPSA:
            BorrarEnvioTIPSA(Argumento(argumentos_, 13));
            break;
        case FuncionEnvioTIPSARMA:
            EnviarRMATIPSA(ConvertirEntero(Argumento(argumentos_, 13)));
            break;
        case FuncionEtiquetaCorreosExpress:
            EtiquetaCORREOSEXPRESS(ConvertirEntero(Argumento(argumentos_, 13)));
            break;
        case FuncionEtiquetaMRW:
            EtiquetaMRW(ConvertirEntero(Argumento(argumentos_, 13)));
            break;
        case FuncionEtiquetaSEURWS:
            EtiquetaSEUR_WS(ConvertirEntero(Argumento(argumentos_, 13)));
            break;
        default:
            break;
    }
}

// Without a printing hook the program stays open. Otherwise it prints and ends: close() runs
// closeEvent, which disconnects, before the quit is requested. An exception while printing skips
// both and leaves the window open.
void TFormPrincipalTransportes::ImprimirEtiquetasSEUR(int IdAlbaran_Aux,
                                                      double PesoTotalExpedicion) {
    if (!Despacho.ImprimirEtiquetasSEUR) return;
    Despacho.ImprimirEtiquetasSEUR(IdAlbaran_Aux, PesoTotalExpedicion);
    close();
    // asked while the window is being shown: the queued quit still ends the program
    ui::quitApplication();
}

// The leading :: reaches the free function of the same name; without it the name would resolve to
// this member, whose parameters differ.
void TFormPrincipalTransportes::EnviarAlbaranTIPSA(int IdAlbaran) {
    ::EnviarAlbaranTIPSA(Despacho, IdAlbaran);
}
void TFormPrincipalTransportes::EnviarRMATIPSA(int IdRMA) {
    ::EnviarRMATIPSA(Despacho, IdRMA);
}
void TFormPrincipalTransportes::EtiquetaTIPSA(const QString& CodAlbaran) {
    ::EtiquetaTIPSA(Despacho, CodAlbaran);
}
void TFormPrincipalTransportes::BorrarEnvioTIPSA(const QString& CodAlbaran) {
    ::BorrarEnvioTIPSA(Despacho, CodAlbaran);
}
// The three label modes share EjecutarModoEtiqueta and differ only in the courier they pass.
void TFormPrincipalTransportes::EtiquetaCORREOSEXPRESS(int IdDocumento) {
    EjecutarModoEtiqueta(Despacho, Mensajeria::CorreosExpress, IdDocumento);
}
void TFormPrincipalTransportes::EtiquetaMRW(int IdDocumento) {
    EjecutarModoEtiqueta(Despacho, Mensajeria::MRW, IdDocumento);
}
void TFormPrincipalTransportes::EtiquetaSEUR_WS(int IdDocumento) {
    EjecutarModoEtiqueta(Despacho, Mensajeria::SEUR, IdDocumento);
}

// Does not touch ultimaIndicacion_, which is how this text is told apart from a hint: moving the
// focus to a control without a hint, or finishing an action, leaves it on show. A control with a
// hint still replaces it.
void TFormPrincipalTransportes::EstablecerTextoEstado(const QString& Texto) {
    statusBar()->showMessage(Texto);
    ui::headlessLine(QStringLiteral("ESTADO"), Texto);
}

QString TFormPrincipalTransportes::TextoEstado() const {
    return statusBar()->currentMessage();
}

void TFormPrincipalTransportes::closeEvent(QCloseEvent* event) {
    // closing is never refused
    event->accept();
    // The destructor disconnects again later; the tests inside Desconectar make that second call
    // do nothing for what is already closed.
    Desconectar();
    QMainWindow::closeEvent(event);
}

// Each database is a step of its own, so a failure in one does not keep the other from being
// closed. In each step the commit comes before the detach, so pending work is saved. With
// MostrarErrores false every exception is swallowed, as the destructor needs.
void TFormPrincipalTransportes::Desconectar(bool MostrarErrores) {
    auto Paso = [MostrarErrores](const std::function<void()>& Trabajo) {
        if (MostrarErrores) {
            ui::guard(Trabajo);
            return;
        }
        try {
            Trabajo();
        } catch (...) {
        }
    };
    if (DatosComunes && DatosComunes->ADOConnection.isOpen()) DatosComunes->ADOConnection.close();
    Paso([this] {
        // Covers a start that never connected as well as a repeated call: committing without a
        // connection would fail.
        if (!BaseDatosKESTREL.attached()) return;
        IBTTransportes.commit();
        BaseDatosKESTREL.detach();
    });
    Paso([] {
        if (!Datos || !Datos->BaseDatosCodigosPostales.attached()) return;
        Datos->IBTransaccionCodigosPostales.commit();
        Datos->BaseDatosCodigosPostales.detach();
    });
}
