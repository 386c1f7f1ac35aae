/*
 * Builds a maintenance window with a list tab and a record tab over separate data sets, and keeps
 * both on the same row by the key field IdPrincipal. A tab change goes through CambioPestana,
 * which points the navigator at the data set of that tab and then calls IrALista or IrAFicha.
 * IrALista posts pending edits, applies a stored filter or opens the plain list, and looks for the
 * edited row again. IrAFicha moves the record data set to the row chosen in the list. The active
 * filter id and the ordering fields are globals, so windows share them and FormCreate resets them.
 * The data sources may be null, and the handlers check them before use.
 */
#include "shell/mantenimiento/TFormMantenimiento.h"

#include "components/TvdIBDataSet.h"
#include "components/boton/tvdboton.h"
#include "components/rejilla/tvddbgrid.h"
#include "platform/data/memorydataset.h"
#include "platform/db/error.h"
#include "platform/ui/guard.h"
#include "platform/ui/messageservice.h"
#include "shell/TFormPrincipalTransportes.h"
#include "shell/dialogos/marcodialogo.h"
#include "shell/filtros/constructorfiltro.h"
#include "shell/filtros/rutinasfiltro.h"
#include "shell/mensajes.h"
#include "shell/rutinassistema.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHideEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

// Holds an IDFILTROSBUSQUEDAS value, with 0 for no filter. It is shared between windows, so an id
// found here may belong to another list; ProcedureAplicarFiltro copes with that by looking it up
// among its own filters.
int IdFiltroActivo = 0;
// Field names as the grid knows them. OrigenesDeCampos turns them into the text in
// CampoOrdenacion, which is what OrdenarLista passes on, so a change here has no effect on the
// order until that conversion runs again.
QStringList ListaCamposOrdenacion;
QString CampoOrdenacion;
std::function<void()> MostrarVentanasAbiertas;

namespace {

// Gives 0 while the main window does not exist. The result is used both as the parameter for
// private filters and to recognise the user's own default filter.
int UsuarioEjecucion() {
    return FormPrincipalTransportes ? FormPrincipalTransportes->IdUsuario : 0;
}

// Shows an exception as the exception routines do, without their abort going further.
void Mostrar(const std::exception& E) {
    // A database error goes to TratarErrorBD first and, if that returns, to TratarExcepcion as
    // well. An Abort thrown by either one ends here, so callers such as ConfirmarCambios carry on
    // with their next step.
    try {
        if (const auto* ErrorBD = dynamic_cast<const db::Error*>(&E))
            TratarErrorBD(*ErrorBD);
        TratarExcepcion(E);
    } catch (const ui::Abort&) {
    }
}

QToolButton* BotonNavegador(QWidget* padre, QHBoxLayout* capa, const char* nombre,
                            const QString& texto, const QString& pista) {
    auto* b = new QToolButton(padre);
    b->setObjectName(QString::fromLatin1(nombre));
    b->setText(texto);
    b->setToolTip(pista);
    b->setAutoRaise(true);
    capa->addWidget(b);
    return b;
}

}  // namespace

// --- navigator

TNavegadorMantenimiento::TNavegadorMantenimiento(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("wwDBNavegador"));
    auto* capa = new QHBoxLayout(this);
    capa->setContentsMargins(0, 0, 0, 0);
    capa->setSpacing(1);
    // One row per standard button. The order of the rows sets the order on screen, while the Boton
    // value sets the slot in botones_, so rows can be moved without breaking BotonEstandar
    // lookups.
    struct Estandar {
        Boton boton;
        const char* nombre;
        const char* texto;
        const char* pista;
    };
    static const Estandar estandar[] = {
        {Primero, "wwDBNavegadorPrimero", "|<", "Primer Registro"},
        {Anterior, "wwDBNavegadorAnterior", "<", "Registro Anterior"},
        {Siguiente, "wwDBNavegadorSiguiente", ">", "Registro Siguiente"},
        {Ultimo, "wwDBNavegadorUltimo", ">|", "Ultimo Registro"},
        {Anadir, "wwDBNavegadorAnadir", "+", "Añadir Registro"},
        {Modificar, "wwDBNavegadorModificar", "✎", "Modificar registro"},
        {Eliminar, "wwDBNavegadorEliminar", "−", "Eliminar Registro"},
        {Confirmar, "wwDBNavegadorConfirmar", "✓", "Confirmar Cambios"},
        {Cancelar, "wwDBNavegadorCancelar", "✗", "Cancelar Cambios"},
        {Refrescar, "wwDBNavegadorRefrescar", "↻", "Refrescar Datos"},
    };
    for (const Estandar& e : estandar) {
        // The captions hold characters outside ASCII, such as the pencil and the tick, so they are
        // decoded as UTF-8. The object names are plain ASCII and go through fromLatin1 in the
        // helper.
        QToolButton* b = BotonNavegador(this, capa, e.nombre, QString::fromUtf8(e.texto),
                                        QString::fromUtf8(e.pista));
        botones_[e.boton] = b;
        const Boton cual = e.boton;
        ui::connectGuarded(b, &QToolButton::clicked, this, [this, cual] { Pulsar(cual); });
    }
    wwDBNavegadorImprimir = BotonNavegador(this, capa, "wwDBNavegadorImprimir",
                                           QStringLiteral("Imp."),
                                           QStringLiteral("Imprimir Listados/Documentos"));
    wwDBNavegadorAyuda =
        BotonNavegador(this, capa, "wwDBNavegadorAyuda", QStringLiteral("?"), QStringLiteral("Ayuda"));
    wwDBNavegadorVentanas = BotonNavegador(this, capa, "wwDBNavegadorVentanas",
                                           QStringLiteral("Vent."), QStringLiteral("Menú de Ventanas"));
    wwDBNavegadorCerrarFormulario =
        BotonNavegador(this, capa, "wwDBNavegadorCerrarFormulario", QStringLiteral("Cerrar"),
                       QStringLiteral("Cerrar Formulario"));
    capa->addStretch();
}

void TNavegadorMantenimiento::Pulsar(Boton b) {
    // The replacement is asked before the data set is looked at, so it can take over a button even
    // when there is no data set or it is closed. Returning true ends the click here; false lets
    // the standard action run.
    if (Sustituir && Sustituir(b)) return;
    data::DataSet* ds = fuente_ ? fuente_->dataSet() : nullptr;
    if (!ds || !ds->active()) return;
    switch (b) {
    case Primero: ds->first(); break;
    case Anterior: ds->prior(); break;
    case Siguiente: ds->next(); break;
    case Ultimo: ds->last(); break;
    case Anadir:
        ds->insert();
        // Called after insert(), so the new row already exists when the window moves the focus to
        // its first control.
        if (OnInsertar) OnInsertar();
        break;
    case Modificar: ds->edit(); break;
    case Eliminar: ds->remove(); break;
    // Confirm and cancel do nothing unless a row is being edited or inserted, so pressing them
    // while browsing is harmless.
    case Confirmar: if (ds->editing()) ds->post(); break;
    case Cancelar: if (ds->editing()) ds->cancel(); break;
    case Refrescar: ds->refresh(); break;
    }
}

// --- window

TFormMantenimiento::TFormMantenimiento(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("FormMantenimiento"));
    auto* todo = new QVBoxLayout(this);
    wwDBNavegador = new TNavegadorMantenimiento(this);
    todo->addWidget(wwDBNavegador);

    PageControl = new QTabWidget(this);
    PageControl->setObjectName(QStringLiteral("PageControl"));
    PageControl->setStyleSheet(QStringLiteral("QTabBar::tab { width: 125px; }"));
    todo->addWidget(PageControl, 1);

    // list tab
    TabSheetLista = new QWidget;
    TabSheetLista->setObjectName(QStringLiteral("TabSheetLista"));
    auto* lista = new QGridLayout(TabSheetLista);
    LabelTituloLista = new QLabel(TabSheetLista);
    LabelTituloLista->setObjectName(QStringLiteral("LabelTituloLista"));
    vdBotonAyudaLista = new TvdBoton(TabSheetLista);
    vdBotonAyudaLista->setObjectName(QStringLiteral("vdBotonAyudaLista"));
    vdBotonAyudaLista->setCaption(QStringLiteral("?"));
    vdBotonAyudaLista->setFixedSize(24, 24);
    auto* cabecera = new QHBoxLayout;
    cabecera->addWidget(LabelTituloLista, 1);
    cabecera->addWidget(vdBotonAyudaLista);
    lista->addLayout(cabecera, 0, 0, 1, 2);

    vdDBGridLista = new TvdDBGrid(TabSheetLista);
    vdDBGridLista->setObjectName(QStringLiteral("vdDBGridLista"));
    vdDBGridLista->setTitleButtons(true);
    vdDBGridLista->setSelectionMode(QAbstractItemView::ExtendedSelection);
    vdDBGridLista->EnterToTab = true;
    vdDBGridLista->setReadOnly(true);
    // Rows are three tenths taller than the default. Multiplying before dividing keeps the integer
    // result close: 30 gives 390 / 10 = 39, and 25 gives 325 / 10 = 32, rounded down.
    vdDBGridLista->verticalHeader()->setDefaultSectionSize(
        vdDBGridLista->verticalHeader()->defaultSectionSize() * 13 / 10);
    vdDBGridListaSeleccionColumnas = new QToolButton(vdDBGridLista);
    vdDBGridListaSeleccionColumnas->setObjectName(QStringLiteral("vdDBGridListaSeleccionColumnas"));
    vdDBGridListaSeleccionColumnas->setToolTip(QStringLiteral("Selección de columnas a Ordenar"));
    vdDBGridListaSeleccionColumnas->setText(QStringLiteral("…"));
    vdDBGridLista->setCornerWidget(vdDBGridListaSeleccionColumnas);
    lista->addWidget(vdDBGridLista, 1, 0);

    auto* botones = new QVBoxLayout;
    // The buttons belong to the list tab, and the order of the calls below is their order from top
    // to bottom.
    auto boton = [this, botones](const char* nombre, const QString& texto) {
        auto* b = new QPushButton(texto, TabSheetLista);
        b->setObjectName(QString::fromLatin1(nombre));
        botones->addWidget(b);
        return b;
    };
    BitBtnOrdenAscendente = boton("BitBtnOrdenAscendente", QStringLiteral("&Asc."));
    BitBtnOrdenDescendente = boton("BitBtnOrdenDescendente", QStringLiteral("&Desc."));
    BitBtnBusqueda = boton("BitBtnBusqueda", QStringLiteral("&Buscar"));
    BitBtnDetalles = boton("BitBtnDetalles", QStringLiteral("&Ficha"));
    BitBtnIniciales = boton("BitBtnIniciales", QStringLiteral("&Inicial"));
    BitBtnSeleccionColumnas = boton("BitBtnSeleccionColumnas", QStringLiteral("&Colum."));
    botones->addStretch();
    lista->addLayout(botones, 1, 1);

    auto* pie = new QHBoxLayout;
    pie->addWidget(new QLabel(QStringLiteral("Ordenado Por:"), TabSheetLista));
    LabelCampodeOrdenacion = new QLabel(TabSheetLista);
    LabelCampodeOrdenacion->setObjectName(QStringLiteral("LabelCampodeOrdenacion"));
    pie->addWidget(LabelCampodeOrdenacion, 1);
    auto* etiquetaFiltro = new QLabel(QStringLiteral("Fil&trado Por:"), TabSheetLista);
    pie->addWidget(etiquetaFiltro);
    vdDBLookupComboFiltro = new QComboBox(TabSheetLista);
    vdDBLookupComboFiltro->setObjectName(QStringLiteral("vdDBLookupComboFiltro"));
    vdDBLookupComboFiltro->setMaxVisibleItems(5);
    vdDBLookupComboFiltro->setMinimumContentsLength(35);
    vdDBLookupComboFiltro->setToolTip(QStringLiteral("Nombre del Filtro"));
    vdDBLookupComboFiltro->setStyleSheet(
        QStringLiteral("QComboBox QAbstractItemView { background-color: #FFFFE1; }"));
    // Editable so that a filter name can be typed, with NoInsert so that Enter does not add the
    // typed text as a new item. Unknown names are turned down in ComprobarTextoFiltro.
    vdDBLookupComboFiltro->setEditable(true);
    vdDBLookupComboFiltro->setInsertPolicy(QComboBox::NoInsert);
    // The text area of an editable combo is a child widget that gets its own mouse events, so both
    // objects need the filter for a double click to open the list.
    vdDBLookupComboFiltro->installEventFilter(this);
    vdDBLookupComboFiltro->lineEdit()->installEventFilter(this);
    etiquetaFiltro->setBuddy(vdDBLookupComboFiltro);
    pie->addWidget(vdDBLookupComboFiltro);
    lista->addLayout(pie, 2, 0, 1, 2);
    // Adding the first tab makes it current and emits currentChanged. The handler is connected
    // further down, so building the window does not run CambioPestana and its queries.
    PageControl->addTab(TabSheetLista, QStringLiteral("   &Lista"));

    // record tab
    TabSheetFicha = new QWidget;
    TabSheetFicha->setObjectName(QStringLiteral("TabSheetFicha"));
    auto* ficha = new QVBoxLayout(TabSheetFicha);
    auto* cabeceraFicha = new QHBoxLayout;
    LabelTituloFicha = new QLabel(TabSheetFicha);
    LabelTituloFicha->setObjectName(QStringLiteral("LabelTituloFicha"));
    vdBotonAyudaFicha = new TvdBoton(TabSheetFicha);
    vdBotonAyudaFicha->setObjectName(QStringLiteral("vdBotonAyudaFicha"));
    vdBotonAyudaFicha->setCaption(QStringLiteral("?"));
    vdBotonAyudaFicha->setFixedSize(24, 24);
    cabeceraFicha->addWidget(LabelTituloFicha, 1);
    cabeceraFicha->addWidget(vdBotonAyudaFicha);
    ficha->addLayout(cabeceraFicha);
    PanelDatos = new QWidget(TabSheetFicha);
    PanelDatos->setObjectName(QStringLiteral("PanelDatos"));
    auto* panel = new QVBoxLayout(PanelDatos);
    ScrollBox = new QScrollArea(PanelDatos);
    ScrollBox->setObjectName(QStringLiteral("ScrollBox"));
    ScrollBox->setWidgetResizable(true);
    panel->addWidget(ScrollBox);
    ficha->addWidget(PanelDatos, 1);
    PageControl->addTab(TabSheetFicha, QStringLiteral(" &Ficha"));

    // edit menu of the record panel
    MenuEdicion = new QMenu(PanelDatos);
    MenuEdicion->setObjectName(QStringLiteral("MenuEdicion"));
    // Left empty here; FormCreate fills it with the window title.
    PopUpMenuItemCabecera = MenuEdicion->addAction(QString());
    PopUpMenuItemCabecera->setObjectName(QStringLiteral("PopUpMenuItemCabecera"));
    MenuEdicion->addSeparator();
    MenuAnadir = MenuEdicion->addAction(QStringLiteral("Añadir registro"));
    MenuAnadir->setShortcut(QKeySequence(QStringLiteral("Ctrl+A")));
    MenuModificar = MenuEdicion->addAction(QStringLiteral("Modificar registro"));
    MenuModificar->setShortcut(QKeySequence(QStringLiteral("Ctrl+M")));
    MenuEliminar = MenuEdicion->addAction(QStringLiteral("Eliminar registro"));
    MenuEliminar->setShortcut(QKeySequence(QStringLiteral("Ctrl+E")));
    MenuImprimir = MenuEdicion->addAction(QStringLiteral("Imprimir"));
    PanelDatos->setContextMenuPolicy(Qt::CustomContextMenu);
    ui::connectGuarded(PanelDatos, &QWidget::customContextMenuRequested, this,
                       [this](const QPoint& p) { MenuEdicion->popup(PanelDatos->mapToGlobal(p)); });
    // Menu entries press the navigator button instead of touching the data set, so they pass
    // through Pulsar and the same replacement hook. A disabled button ignores click(), which
    // disables the menu entry in effect too.
    auto pulsar = [this](QAction* accion, QToolButton* b) {
        ui::connectGuarded(accion, &QAction::triggered, this, [b] { b->click(); });
    };
    pulsar(MenuAnadir, wwDBNavegador->BotonEstandar(TNavegadorMantenimiento::Anadir));
    pulsar(MenuModificar, wwDBNavegador->BotonEstandar(TNavegadorMantenimiento::Modificar));
    pulsar(MenuEliminar, wwDBNavegador->BotonEstandar(TNavegadorMantenimiento::Eliminar));
    pulsar(MenuImprimir, wwDBNavegador->wwDBNavegadorImprimir);

    qFiltros.setName(QStringLiteral("qFiltros"));
    // Selects the filters stored under one query name: public ones for everybody, private ones
    // only for the user who created them. With user 7, a row with Privado = 1 and UsuarioAlta = 9
    // is left out. Both parameters must be set before opening, which AbrirqFiltros does.
    qFiltros.setSelectSql(QStringList{
        QStringLiteral("SELECT *"), QStringLiteral("FROM FILTROSBUSQUEDAS"),
        QStringLiteral("WHERE ( ( NombreQuery = :ParNombreQuery ) And ( (Privado = 0) Or ( "
                       "(Privado = 1) And (UsuarioAlta = :ParUsuarioAlta) ) ) )"),
        QStringLiteral("ORDER BY NOMBREFILTRO;")}.join(u'\n'));
    dsFiltros.setDataSet(&qFiltros);

    // base handlers
    ui::connectGuarded(PageControl, &QTabWidget::currentChanged, this,
                       [this](int i) { CambioPestana(i); });
    ui::connectGuarded(BitBtnOrdenAscendente, &QPushButton::clicked, this,
                       [this] { BitBtnOrdenAscendenteClick(); });
    ui::connectGuarded(BitBtnOrdenDescendente, &QPushButton::clicked, this,
                       [this] { BitBtnOrdenDescendenteClick(); });
    ui::connectGuarded(BitBtnBusqueda, &QPushButton::clicked, this, [this] { BitBtnBusquedaClick(); });
    ui::connectGuarded(BitBtnDetalles, &QPushButton::clicked, this, [this] { BitBtnDetallesClick(); });
    ui::connectGuarded(BitBtnIniciales, &QPushButton::clicked, this, [this] { BitBtnInicialesClick(); });
    ui::connectGuarded(BitBtnSeleccionColumnas, &QPushButton::clicked, this,
                       [this] { BitBtnSeleccionColumnasClick(); });
    ui::connectGuarded(vdDBGridListaSeleccionColumnas, &QToolButton::clicked, this,
                       [this] { SeleccionColumnasOrdenClick(); });
    ui::connectGuarded(vdDBGridLista, &QAbstractItemView::doubleClicked, this,
                       [this] { BitBtnDetallesClick(); });
    // while the grid has the focus its current row shows light blue with white bold text
    vdDBGridLista->OnDrawColumnCell = [](TvdDBGrid& Grid, QPainter& Canvas, const QRect& Rect,
                                         int, data::Field* Campo, QStyle::State) {
        // Check box columns are skipped because the code below paints plain text over the whole
        // cell. Without the focus the handler does nothing, so the highlight follows the keyboard.
        if (!Grid.hasFocus() || (Campo && Grid.EsCasilla(Campo->fieldName()))) return;
        // The callback gives a rectangle but no row, so the cell is found from the centre of that
        // rectangle and its row compared with the current one.
        const QModelIndex celda = Grid.indexAt(Rect.center());
        if (!celda.isValid() || celda.row() != Grid.currentIndex().row()) return;
        // Bold text can be wider than the column; the clip keeps it from running into the next
        // cell.
        Canvas.setClipRect(Rect);
        Canvas.fillRect(Rect, ColorWindows(15445565));
        QFont letra = Grid.font();
        letra.setBold(true);
        Canvas.setFont(letra);
        Canvas.setPen(Qt::white);
        const QVariant alineacion = celda.data(Qt::TextAlignmentRole);
        Canvas.drawText(Rect.adjusted(3, 0, -3, 0),
                        alineacion.isValid() ? alineacion.toInt() : int(Qt::AlignLeft | Qt::AlignVCenter),
                        celda.data(Qt::DisplayRole).toString());
    };
    vdDBGridLista->OnTitleButtonClick = [this](TvdDBGrid&, const QString& Campo) {
        // This is a plain callback and not a signal made through connectGuarded, so the guard is
        // applied by hand. Campo is captured by value.
        ui::guard([this, Campo] { TituloClick(Campo); });
    };
    // activated comes only from a choice by the user. Indexes set from code, as in
    // MostrarFiltroEnCombo, therefore do not apply the filter a second time.
    ui::connectGuarded(vdDBLookupComboFiltro, &QComboBox::activated, this,
                       [this](int i) { FiltroElegido(i); });
    ui::connectGuarded(vdDBLookupComboFiltro->lineEdit(), &QLineEdit::editingFinished, this,
                       [this] { ComprobarTextoFiltro(); });
    vdBotonAyudaLista->onClick = [this](QWidget&) { MostrarAyuda(FicheroAyuda); };
    vdBotonAyudaFicha->onClick = [this](QWidget&) { MostrarAyuda(FicheroAyuda); };
    ui::connectGuarded(wwDBNavegador->wwDBNavegadorAyuda, &QToolButton::clicked, this,
                       [] { MostrarAyuda(QStringLiteral("default.htm")); });
    ui::connectGuarded(wwDBNavegador->wwDBNavegadorVentanas, &QToolButton::clicked, this, [] {
        // The function is empty until somebody assigns it, and calling an empty std::function
        // throws.
        if (MostrarVentanasAbiertas) MostrarVentanasAbiertas();
    });
    ui::connectGuarded(wwDBNavegador->wwDBNavegadorCerrarFormulario, &QToolButton::clicked, this,
                       [this] { CerrarFormularioClick(); });
    wwDBNavegador->OnInsertar = [this] { wwDBNavigator1InsertClick(); };
    wwDBNavegador->Sustituir = [this](TNavegadorMantenimiento::Boton b) {
        return AccionNavegador(b);
    };
}

// False tells Pulsar that the button was not handled here, so its standard action goes ahead.
bool TFormMantenimiento::AccionNavegador(TNavegadorMantenimiento::Boton) {
    return false;
}

void TFormMantenimiento::FormDeactivate() {}

void TFormMantenimiento::hideEvent(QHideEvent* Evento) {
    QWidget::hideEvent(Evento);
    // only a hide of this window itself: the main window's own hide is no deactivation
    if (isHidden() && !Evento->spontaneous()) ui::guard([this] { FormDeactivate(); });
}

// With false an edit still open is not posted, but Commit is still called on a TvdIBDataSet.
// DataSourcevdTable must be null or point to a live object at this moment.
TFormMantenimiento::~TFormMantenimiento() {
    ConfirmarCambios(false);
}

void TFormMantenimiento::FormCreate() {
    try {
        PopUpMenuItemCabecera->setText(windowTitle());
        // The globals may still hold the filter and ordering of a window opened earlier. Clearing
        // them makes the first IrALista look for the user's default filter instead.
        IdFiltroActivo = 0;
        ListaCamposOrdenacion = QStringList();
        // While this is false, BitBtnInicialesClick restores the initial columns without saving
        // them.
        vdDBGridLista->GuardarColumnas = false;
    } catch (const std::exception& E) {
        MostrarAviso(QStringLiteral("Error en Create"), MensajeExcepcion(E));
    }
}

void TFormMantenimiento::FormShow() {
    try {
        {
            // Signals are blocked so that choosing the starting tab does not run CambioPestana,
            // which would post, filter and open queries. Mode 2 starts on the record tab; any
            // other value starts on the list.
            const QSignalBlocker bloqueo(PageControl);
            PageControl->setCurrentWidget(ModoMantenimiento == 2 ? TabSheetFicha : TabSheetLista);
        }
        vdDBGridLista->CargarListaInicial();
        vdDBGridLista->setDataSource(DataSourcevdQuery);
        wwDBNavegador->setDataSource(DataSourcevdTable);
    } catch (const std::exception& E) {
        MostrarAviso(QStringLiteral("Error en Show"), MensajeExcepcion(E));
    }
}

// Only the filters and the list are closed. The record data set stays as it is, and the destructor
// calls ConfirmarCambios on it later.
void TFormMantenimiento::FormClose() {
    qFiltros.close();
    if (DataSourcevdQuery && DataSourcevdQuery->dataSet()) DataSourcevdQuery->dataSet()->close();
}

void TFormMantenimiento::closeEvent(QCloseEvent* Evento) {
    FormClose();
    QWidget::closeEvent(Evento);
}

// Null means either no data source or a data set of another kind. Callers take it as a list
// without filters: AplicarFilaFiltro reports success and AbrirqFiltros leaves the query name
// unset.
TvdIBQuery* TFormMantenimiento::ConsultaLista() const {
    return DataSourcevdQuery ? dynamic_cast<TvdIBQuery*>(DataSourcevdQuery->dataSet()) : nullptr;
}

// Returns nothing about a failed post: the error is shown and Commit is still tried. A caller that
// needs the outcome must check editing() afterwards, as CerrarFormularioClick does.
void TFormMantenimiento::ConfirmarCambios(bool HacerPost) {
    data::DataSet* ds = DataSourcevdTable ? DataSourcevdTable->dataSet() : nullptr;
    if (!ds || !ds->active()) return;
    try {
        if (ds->editing() && HacerPost) ds->post();
    } catch (const std::exception& E) {
        Mostrar(E);
    }
    if (auto* Editable = dynamic_cast<TvdIBDataSet*>(ds)) Editable->Commit(false);
}

// Works like ConfirmarCambios but on DataSourcevdModificar, and reports the outcome. A missing or
// closed data set counts as success, since there is nothing to save. A post that throws or a
// Commit that returns false gives false, and Commit is tried even after a failed post.
bool TFormMantenimiento::ConfirmarCambiosDataSet(bool HacerPost) {
    data::DataSet* ds = DataSourcevdModificar ? DataSourcevdModificar->dataSet() : nullptr;
    if (!ds || !ds->active()) return true;
    bool bien = true;
    try {
        if (ds->editing() && HacerPost) ds->post();
    } catch (const std::exception& E) {
        // the typed data stays on screen for the user to mend or cancel
        Mostrar(E);
        bien = false;
    }
    if (auto* Editable = dynamic_cast<TvdIBDataSet*>(ds))
        if (!Editable->Commit(false)) bien = false;
    return bien;
}

// An invalid QVariant stands for every case without a key: no source, a closed or empty data set,
// or no field called IdPrincipal. Callers test isValid() before they locate.
QVariant TFormMantenimiento::ClaveActual(data::DataSource* Fuente) const {
    data::DataSet* ds = Fuente ? Fuente->dataSet() : nullptr;
    if (!ds || !ds->active() || ds->isEmpty()) return {};
    const data::Field* f = ds->findField(IdPrincipal);
    return f ? f->value() : QVariant();
}

// The navigator is switched before the data moves, and the focus is set last so that loading
// cannot take it away. Any page other than the list counts as the record tab, and so does index
// -1, for which widget() returns null.
void TFormMantenimiento::CambioPestana(int Indice) {
    if (PageControl->widget(Indice) == TabSheetLista) {
        TabSheetListaShow();
        IrALista();
        // Set again here because IrALista can end in one of its handlers before it reaches its own
        // assignment.
        ModoMantenimiento = 1;
        if (ControlFocoLista) ControlFocoLista->setFocus();
    } else {
        TabSheetFichaShow();
        IrAFicha();
        ModoMantenimiento = 2;
        if (ControlFocoFicha) ControlFocoFicha->setFocus();
    }
}

void TFormMantenimiento::TabSheetListaShow() {
    wwDBNavegador->setDataSource(DataSourcevdQuery);
}

void TFormMantenimiento::TabSheetFichaShow() {
    wwDBNavegador->setDataSource(DataSourcevdTable);
}

void TFormMantenimiento::AbrirqFiltros() {
    // Closed first so that the reopened query uses the new parameter values and picks up filters
    // saved since the last time.
    qFiltros.close();
    if (TvdIBQuery* lista = ConsultaLista()) {
        // The connection is taken from the list only once, while qFiltros has none, and the
        // filters then share the transaction assigned to the list.
        if (!qFiltros.database()) {
            qFiltros.setDatabase(lista->database());
            qFiltros.setTransaction(lista->assignedTransaction());
        }
        qFiltros.setParam(QStringLiteral("ParNombreQuery"), lista->name());
    }
    qFiltros.setParam(QStringLiteral("ParUsuarioAlta"), UsuarioEjecucion());
    qFiltros.open();
    // Refilling leaves no item selected. A caller that wants a filter shown must place the cursor
    // and select it afterwards.
    LlenarComboFiltros();
}

void TFormMantenimiento::LlenarComboFiltros() {
    const QSignalBlocker bloqueo(vdDBLookupComboFiltro);
    vdDBLookupComboFiltro->clear();
    if (!qFiltros.active()) return;
    // The walk below moves the cursor of qFiltros, and callers rely on its position, so the place
    // is saved here and restored if the bookmark still holds.
    const data::Bookmark marca = qFiltros.bookmark();
    qFiltros.disableControls();
    qFiltros.first();
    while (!qFiltros.eof()) {
        // Each item carries the filter id as its data. FiltroElegido goes from item to row with
        // it, and MostrarFiltroEnCombo from row to item.
        vdDBLookupComboFiltro->addItem(
            qFiltros.fieldByName(QStringLiteral("NOMBREFILTRO")).asString(),
            qFiltros.fieldByName(QStringLiteral("IDFILTROSBUSQUEDAS")).asInteger());
        qFiltros.next();
    }
    if (!marca.isNull() && qFiltros.bookmarkValid(marca)) qFiltros.gotoBookmark(marca);
    qFiltros.enableControls();
    // Adding to an empty combo makes the first item current, which would look like a chosen
    // filter. indiceCombo_ has to follow, because FiltroElegido compares against it.
    vdDBLookupComboFiltro->setCurrentIndex(-1);
    indiceCombo_ = -1;
}

// Takes the current row of qFiltros as the active filter, so the cursor must be on the right row
// before the call. With no rows the active id becomes 0 and the combo shows nothing; an id missing
// from the combo gives index -1.
void TFormMantenimiento::MostrarFiltroEnCombo() {
    const QSignalBlocker bloqueo(vdDBLookupComboFiltro);
    if (!qFiltros.active() || qFiltros.isEmpty()) {
        IdFiltroActivo = 0;
        vdDBLookupComboFiltro->setCurrentIndex(-1);
    } else {
        IdFiltroActivo = qFiltros.fieldByName(QStringLiteral("IDFILTROSBUSQUEDAS")).asInteger();
        vdDBLookupComboFiltro->setCurrentIndex(vdDBLookupComboFiltro->findData(IdFiltroActivo));
    }
    indiceCombo_ = vdDBLookupComboFiltro->currentIndex();
}

void TFormMantenimiento::IrALista() {
    try {
        ListaCamposOrdenacion.clear();
        // Edits are posted before the list is loaded, so that the list can show the new values.
        ConfirmarCambios(true);
        bool aplicado = false;
        if (IdFiltroActivo != 0) aplicado = ProcedureAplicarFiltro();
        if (!aplicado) {
            AbrirqFiltros();
            bool hay = false;
            // The default must be the user's own: for user 7 a row needs USUARIOALTA = 7 and
            // FILTRODEFECTO = 1, so a public default of another user is passed over. Breaking out
            // leaves the cursor on that row, where MostrarFiltroEnCombo reads the id that
            // ProcedureAplicarFiltro then needs.
            for (qFiltros.first(); !qFiltros.eof(); qFiltros.next()) {
                if (qFiltros.fieldByName(QStringLiteral("USUARIOALTA")).asInteger() ==
                        UsuarioEjecucion() &&
                    qFiltros.fieldByName(QStringLiteral("FILTRODEFECTO")).asInteger() == 1) {
                    hay = true;
                    break;
                }
            }
            if (hay) {
                MostrarFiltroEnCombo();
                ProcedureAplicarFiltro();
            } else if (ProcedureAbrirvdQuery) {
                ProcedureAbrirvdQuery();
            }
        }
        // Loading the list loses its position, so it is placed again on the row held by
        // DataSourcevdModificar. Without a key the list stays where opening left it.
        const QVariant clave = ClaveActual(DataSourcevdModificar);
        data::DataSet* ds = DataSourcevdQuery ? DataSourcevdQuery->dataSet() : nullptr;
        if (ds && ds->active() && clave.isValid()) ds->locate(IdPrincipal, clave);
        ModoMantenimiento = 1;
        MostrarOrdenacion();
    } catch (const ui::Abort&) {
    } catch (const std::exception& E) {
        MostrarAviso(QStringLiteral("Error en Ir a Lista"), MensajeExcepcion(E));
    }
}

void TFormMantenimiento::IrAFicha() {
    try {
        data::DataSet* lista = DataSourcevdQuery ? DataSourcevdQuery->dataSet() : nullptr;
        data::DataSet* ficha = DataSourcevdTable ? DataSourcevdTable->dataSet() : nullptr;
        const QVariant clave = ClaveActual(DataSourcevdQuery);
        // The record data set moves only when the keys differ. With the list on 15 and the record
        // on 12 it looks for 15; with both on 15 nothing is touched.
        if (lista && lista->active() && ficha && clave.isValid() &&
            ClaveActual(DataSourcevdTable) != clave && ficha->active()) {
            // The earlier setting is kept and put back on both the normal and the failing path,
            // since it may already have been off. Calculated fields and controls stay quiet while
            // the cursor moves.
            const bool calculados = ficha->autoCalcFields();
            ficha->setAutoCalcFields(false);
            ficha->disableControls();
            try {
                // A memory data set may not hold the row yet, so one with only the key is added
                // and posted. For other kinds a failed locate adds nothing.
                if (!ficha->locate(IdPrincipal, clave) &&
                    dynamic_cast<data::MemoryDataSet*>(ficha)) {
                    ficha->append();
                    ficha->fieldByName(IdPrincipal).setValue(clave);
                    ficha->post();
                }
            } catch (...) {
                ficha->enableControls();
                ficha->setAutoCalcFields(calculados);
                throw;
            }
            ficha->enableControls();
            ficha->setAutoCalcFields(calculados);
        }
    } catch (...) {
    }
    // Reached after a failure as well, since the handler above ends it, so the mode agrees with
    // the visible tab.
    ModoMantenimiento = 2;
}

// Applies the current row of qFiltros to the list. Paso1 turns false only when the filter belongs
// to another query; the result says whether the list can be ordered. A list that is no TvdIBQuery
// gives true and true, a foreign filter false and false, and a failed clause or opening leaves
// Paso1 true and returns false.
bool TFormMantenimiento::AplicarFilaFiltro(bool& Paso1) {
    Paso1 = true;
    TvdIBQuery* lista = ConsultaLista();
    if (!lista) return true;
    if (qFiltros.fieldByName(QStringLiteral("NOMBREQUERY")).asString() != lista->name()) {
        ui::messages().notice(QStringLiteral("Transportes"), QStringLiteral("El formato no era el esperado"));
        Paso1 = false;
        return false;
    }
    ListaCamposOrdenacion = PartirLineas(qFiltros.fieldByName(QStringLiteral("CAMPOSORDENACION")).asString());
    lista->disableControls();
    lista->close();
    // The previous filter is taken out before the new clause goes in; otherwise the two would pile
    // up in the same query.
    QuitarFiltroConsulta(*lista, FiltroPrincipal, ValorFiltroPrincipal);
    try {
        if (!InsertarFiltroConsulta(
                *lista, PartirLineas(qFiltros.fieldByName(QStringLiteral("CLAUSULAWHERE")).asString())))
            throw std::runtime_error("La cláusula Where no es válida.");
        const QStringList columnas =
            PartirLineas(qFiltros.fieldByName(QStringLiteral("COLUMNASGRIDVISUALIZAR")).asString());
        // Set only if the query has this parameter, after the clause has changed the SQL and
        // before the query is prepared.
        if (!FiltroPrincipal.isEmpty() && lista->params().contains(FiltroPrincipal))
            lista->setParam(FiltroPrincipal, ValorFiltroPrincipal);
        lista->PrepararQuery();
        lista->open();
        // Opening may return without throwing and still leave the list closed. Throwing here sends
        // that case through the same clean-up as the other failures.
        if (!lista->active()) throw std::runtime_error("La lista no se abrió.");
        // A filter saved without columns shows the initial columns of the grid.
        vdDBGridLista->setSelected(columnas.isEmpty() ? vdDBGridLista->ListaInicialColumnas()
                                                      : columnas);
        lista->enableControls();
        return true;
    } catch (...) {
        ui::messages().notice(QStringLiteral("Transportes"), QStringLiteral("ERROR al hacer el FILTRO"));
        // The clause that failed is removed so that the next opening does not meet it again, and
        // the controls are enabled to match disableControls above.
        QuitarFiltroConsulta(*lista, FiltroPrincipal, ValorFiltroPrincipal);
        lista->enableControls();
        return false;
    }
}

void TFormMantenimiento::OrdenarPorListaCampos() {
    // With no fields the present order and CampoOrdenacion stay untouched. Otherwise the order is
    // ascending.
    if (ListaCamposOrdenacion.isEmpty()) return;
    CampoOrdenacion = OrigenesDeCampos(DataSourcevdQuery ? DataSourcevdQuery->dataSet() : nullptr,
                                       ListaCamposOrdenacion);
    OrdenarLista(true);
}

// True means that the filter was found, not that the list opened. IrALista therefore looks for a
// default filter only when this id is unknown, and not after a filter that failed with a message.
bool TFormMantenimiento::ProcedureAplicarFiltro() {
    if (!qFiltros.active()) AbrirqFiltros();
    // an id set by another list is not among these filters: nothing of it applies
    if (IdFiltroActivo == 0 ||
        !qFiltros.locate(QStringLiteral("IDFILTROSBUSQUEDAS"), IdFiltroActivo))
        return false;
    bool paso1 = true;
    const bool abierta = AplicarFilaFiltro(paso1);
    if (paso1 && abierta) OrdenarPorListaCampos();
    MostrarFiltroEnCombo();
    return true;
}

void TFormMantenimiento::FiltroElegido(int Indice) {
    // Choosing the item already shown does not run the filter again but still orders by its
    // fields. With indiceCombo_ at 2, picking 2 only reorders, while picking 3 locates that filter
    // and applies it. If it fails, abierta is false and the ordering is skipped.
    const bool cambio = Indice != indiceCombo_;
    bool abierta = true;
    if (cambio && Indice >= 0 && qFiltros.active() &&
        qFiltros.locate(QStringLiteral("IDFILTROSBUSQUEDAS"),
                        vdDBLookupComboFiltro->itemData(Indice))) {
        bool paso1 = true;
        abierta = AplicarFilaFiltro(paso1);
    }
    if (abierta) OrdenarPorListaCampos();
    MostrarFiltroEnCombo();
    vdDBGridLista->GuardarListaColumnas();
}

void TFormMantenimiento::ComprobarTextoFiltro() {
    const QString texto = vdDBLookupComboFiltro->currentText();
    // An empty text is allowed. MatchFixedString compares whole names without regard to case, so
    // "pendientes" finds "Pendientes".
    if (texto.isEmpty() || vdDBLookupComboFiltro->findText(texto, Qt::MatchFixedString) >= 0)
        return;
    ui::messages().notice(QStringLiteral("Transportes"),
                          QStringLiteral("Filtro: ") + texto + QStringLiteral("\n     ¡No Existe!"));
    // the text is refused: the combo shows the filter it showed before
    const QSignalBlocker bloqueo(vdDBLookupComboFiltro);
    vdDBLookupComboFiltro->setCurrentIndex(indiceCombo_);
    if (indiceCombo_ < 0) vdDBLookupComboFiltro->setEditText(QString());
}

bool TFormMantenimiento::eventFilter(QObject* Objeto, QEvent* Evento) {
    if (Evento->type() == QEvent::MouseButtonDblClick &&
        (Objeto == vdDBLookupComboFiltro || Objeto == vdDBLookupComboFiltro->lineEdit())) {
        vdDBLookupComboFiltro->showPopup();
        // Consuming the event keeps the line edit from selecting a word under the opened list.
        return true;
    }
    return QWidget::eventFilter(Objeto, Evento);
}

void TFormMantenimiento::OrdenarLista(bool Ascendente) {
    data::DataSet* lista = DataSourcevdQuery ? DataSourcevdQuery->dataSet() : nullptr;
    if (!lista) return;
    // The key is read before ordering, which can lose the current row, and is used afterwards to
    // return to it. CampoOrdenacion must be set by the caller beforehand.
    const QVariant clave = ClaveActual(DataSourcevdQuery);
    OrdenarConsulta(Ascendente, CampoOrdenacion, lista, ValorFiltroPrincipal, FiltroPrincipal);
    if (clave.isValid() && lista->active()) lista->locate(IdPrincipal, clave);
    // The grid takes the focus back from the pressed button, which also brings back the highlight
    // of the current row.
    vdDBGridLista->setFocus();
}

void TFormMantenimiento::MostrarOrdenacion() {
    // The text comes from the data set and not from CampoOrdenacion, so the label describes the
    // list itself.
    LabelCampodeOrdenacion->setText(
        TextoOrdenacion(DataSourcevdQuery ? DataSourcevdQuery->dataSet() : nullptr));
}

void TFormMantenimiento::BitBtnOrdenAscendenteClick() {
    data::Field* f = vdDBGridLista->SelectedField();
    // With no column selected the ordering text becomes empty, and OrdenarLista passes it on as
    // such.
    CampoOrdenacion = f ? OrigenDeCampo(f->dataSet(), f->fieldName()) : QString();
    OrdenarLista(true);
    MostrarOrdenacion();
}

void TFormMantenimiento::BitBtnOrdenDescendenteClick() {
    data::Field* f = vdDBGridLista->SelectedField();
    CampoOrdenacion = f ? OrigenDeCampo(f->dataSet(), f->fieldName()) : QString();
    OrdenarLista(false);
    MostrarOrdenacion();
}

void TFormMantenimiento::TituloClick(const QString& Campo) {
    data::DataSet* lista = DataSourcevdQuery ? DataSourcevdQuery->dataSet() : nullptr;
    data::Field* f = lista ? lista->findField(Campo) : nullptr;
    if (!f) return;
    if (!ConfirmarProceso(QStringLiteral("Confirmar Ordenación"),
                          QStringLiteral("\n\r¿ Desea Ordenar por el campo: ") + f->displayLabel() +
                              QStringLiteral(" Ascendentemente ?")))
        return;
    // Assigned only after the user agrees, so a refusal leaves the shared ordering as it was.
    CampoOrdenacion = OrigenDeCampo(lista, Campo);
    OrdenarLista(true);
    MostrarOrdenacion();
}

void TFormMantenimiento::SeleccionColumnasOrdenClick() {
    QStringList elegidas;
    SeleccionarOrdenColumnas(vdDBGridLista->ListaInicialColumnas(), elegidas, vdDBGridLista);
    // Nothing chosen means that the present order stays.
    if (elegidas.isEmpty()) return;
    // The names are kept as well as the converted text, so that choosing the same filter again in
    // the combo repeats this order.
    ListaCamposOrdenacion = elegidas;
    CampoOrdenacion = OrigenesDeCampos(DataSourcevdQuery ? DataSourcevdQuery->dataSet() : nullptr,
                                       ListaCamposOrdenacion);
    OrdenarLista(true);
}

void TFormMantenimiento::BitBtnInicialesClick() {
    data::DataSet* lista = DataSourcevdQuery ? DataSourcevdQuery->dataSet() : nullptr;
    if (!lista) return;
    // Controls stay disabled while columns, filter and data change, and are enabled on both ways
    // out; the error itself goes on to the caller.
    lista->disableControls();
    try {
        vdDBGridLista->CargarListaInicial();
        vdDBGridLista->setSelected(vdDBGridLista->ListaInicialColumnas());
        if (vdDBGridLista->GuardarColumnas) vdDBGridLista->GuardarListaColumnas();
        QuitarFiltroConsulta(vdDBGridLista, FiltroPrincipal, ValorFiltroPrincipal);
        vdDBLookupComboFiltro->setCurrentIndex(-1);
        AbrirqFiltros();
        // The list is opened only if it is closed at this point. ProcedureAbrirvdQuery takes
        // precedence, as it does in IrALista, and a plain open() is used when no such function is
        // set.
        if (!lista->active()) {
            if (ProcedureAbrirvdQuery)
                ProcedureAbrirvdQuery();
            else
                lista->open();
        }
    } catch (...) {
        lista->enableControls();
        throw;
    }
    lista->enableControls();
}

void TFormMantenimiento::BitBtnBusquedaClick() {
    // The search starts from the unfiltered list with its initial columns, so its conditions do
    // not add to those of an earlier filter.
    BitBtnInicialesClick();
    QString where, lineas;
    FiltrarRejilla(vdDBGridLista, FiltroPrincipal, ValorFiltroPrincipal, where, lineas);
    AbrirqFiltros();
    if (where.isEmpty()) return;
    for (qFiltros.first(); !qFiltros.eof(); qFiltros.next()) {
        // The search is matched to a stored filter by the exact text of its clause. The first
        // match is only shown in the combo; it is not applied again.
        if (qFiltros.fieldByName(QStringLiteral("CLAUSULAWHERE")).asString() != where) continue;
        const QSignalBlocker bloqueo(vdDBLookupComboFiltro);
        vdDBLookupComboFiltro->setCurrentIndex(vdDBLookupComboFiltro->findData(
            qFiltros.fieldByName(QStringLiteral("IDFILTROSBUSQUEDAS")).asInteger()));
        // Kept in step with the combo so that picking this item later counts as no change.
        indiceCombo_ = vdDBLookupComboFiltro->currentIndex();
        break;
    }
}

void TFormMantenimiento::BitBtnSeleccionColumnasClick() {
    SeleccionarColumnasVisibles(vdDBGridLista->ListaInicialColumnas(), vdDBGridLista);
}

void TFormMantenimiento::BitBtnDetallesClick() {
    vdDBGridLista->setFocus();
    if (ControlFocoLista) ControlFocoLista->setFocus();
    // Changing the page emits currentChanged, and CambioPestana then moves the record to the
    // selected row. If the record tab is already current, nothing is emitted.
    PageControl->setCurrentWidget(TabSheetFicha);
}

void TFormMantenimiento::wwDBNavigator1InsertClick() {
    // On the list tab the control is on a hidden page, so the focus is left where it is.
    if (ControlFocoFicha && PageControl->currentWidget() == TabSheetFicha)
        ControlFocoFicha->setFocus();
}

void TFormMantenimiento::CerrarFormularioClick() {
    {
        // The record tab is shown without running CambioPestana, so the record does not move
        // before it is saved. If closing is refused, the user already has the pending data in
        // view.
        const QSignalBlocker bloqueo(PageControl);
        PageControl->setCurrentWidget(TabSheetFicha);
    }
    ConfirmarCambios(true);
    data::DataSet* ds = DataSourcevdTable ? DataSourcevdTable->dataSet() : nullptr;
    // Still editing after ConfirmarCambios means that the post did not go through, so the window
    // stays open for the user to correct or cancel.
    if (ds && ds->editing()) {
        MostrarAviso(QStringLiteral("Aviso"),
                     QStringLiteral("El formulario no puede cerrarse sin confirmar o rechazar los "
                                    "cambios ..."));
        return;
    }
    BitBtnCerrarClick();
}

void TFormMantenimiento::BitBtnCerrarClick() {
    CerrarFormularioAlojado(this);
}
