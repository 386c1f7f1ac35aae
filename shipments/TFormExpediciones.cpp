/*
 * Builds the two-page window for assigning shipments to couriers and runs its whole cycle: choose
 * criteria, load the list, tick rows, then confirm, group, ungroup, print or send them. The
 * controls of the first page are gathered by criterios(), handed to lista_ in AplicarSeleccion,
 * and the loaded rows appear in the grid of the second page through the datasets of Datos. State
 * is shared in three places: Datos holds the datasets and the package total, lista_ holds the
 * criteria and the empty flag, and the form holds the ids of the chosen agency, warehouse and
 * client. Changing a criterion only marks the selection as pending; the list stays as it was until
 * it is applied. The entry values IdCliente, CodigoAgencia and VieneDesdeMenu have to be assigned
 * before the window is shown, because FormShow acts on them.
 */
#include "shipments/TFormExpediciones.h"

#include "components/boton/tvdboton.h"
#include "components/busqueda/tvddbeditlookup.h"
#include "components/controles/teclado.h"
#include "components/controles/tvddbdatetimepicker.h"
#include "components/controles/tvdradiogroup.h"
#include "components/rejilla/modelorejilla.h"
#include "components/rejilla/pierejilla.h"
#include "components/rejilla/tvddbgrid.h"
#include "couriers/TFormModificarExpediciones.h"
#include "couriers/comunmensajeria.h"
#include "couriers/seur/configuracionseur.h"
#include "couriers/seur/envioficheroseur.h"
#include "platform/data/datasetmodel.h"
#include "platform/data/memorydataset.h"
#include "platform/text/formats.h"
#include "platform/ui/guard.h"
#include "shell/TDatos.h"
#include "shell/TFormPrincipalTransportes.h"
#include "shell/filtros/rutinasfiltro.h"
#include "shell/mensajes.h"
#include "shell/rutinas.h"
#include "shell/rutinassistema.h"
#include "shipments/TFormAgruparExpediciones.h"
#include "shipments/TFormDatosExpedicion.h"
#include "shipments/enviomensajeria.h"
#include "shipments/listadosexpediciones.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QScrollBar>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>

namespace {

// A courier button hidden, and so disabled, whatever its rule for showing.
void ocultar(QPushButton* b) {
    b->setVisible(false);
    b->setEnabled(false);
}

// SEUR's send button and the modify buttons: enabled whenever shown.
void mostrarModificar(QPushButton* b, bool visible) {
    b->setVisible(visible);
    b->setEnabled(visible);
}

// A send button through the caller rule: enabled while shown, once its courier has a window
// (a button that would do nothing stays disabled).
void mostrarEnvio(QPushButton* b, bool visible, Mensajeria mensajeria) {
    b->setVisible(visible);
    b->setEnabled(visible && HayVentanaMensajeria(mensajeria));
}

// The field a cell of the grid shows (the model keeps every field; the view orders them).
QString campoDeColumna(const TvdDBGrid& Rejilla, const QModelIndex& Celda) {
    // A missing model, an invalid cell and a column without a field all end in an empty string, so
    // callers can compare the result with a field name without testing for each case themselves.
    const rejilla::ModeloRejilla* m = Rejilla.modeloRejilla();
    const data::Field* f = m && Celda.isValid() ? m->campo(Celda.column()) : nullptr;
    return f ? f->fieldName() : QString();
}

// The name is compared without regard to case. A click outside the cells gives an invalid index,
// hence an empty name, and the answer is false.
bool esColumnaTick(const TvdDBGrid& Rejilla, const QModelIndex& Celda) {
    return campoDeColumna(Rejilla, Celda)
               .compare(QStringLiteral("Seleccionar"), Qt::CaseInsensitive) == 0;
}

// Wraps a handler so that it runs inside ui::guard when its signal arrives. The callable is copied
// into the closure, because the temporary lambda passed in is gone long before the first click.
template <typename F>
auto protegido(F f) {
    return [f] { ui::guard(f); };
}

}  // namespace

// Datos must already point to the data module, since lista_ is bound to it before the body runs.
// The pages are built before configurarLookups and before the callbacks of lista_ are set, because
// these work on the edits, the grid and the buttons created there.
TFormExpediciones::TFormExpediciones(QWidget* parent) : QWidget(parent), lista_(*Datos) {
    setObjectName(QStringLiteral("FormExpediciones"));
    setWindowTitle(QStringLiteral("Expediciones"));
    AlineamientoFormulario = fcfaClient;
    auto* raiz = new QVBoxLayout(this);

    const CabeceraVentana cabecera =
        CrearCabeceraVentana(*this, *raiz, QStringLiteral("Asignar Expediciones"));
    SpeedButtonListado = cabecera.Listado;
    SpeedButtonListado->setToolTip(QStringLiteral("Imprimir Listado"));
    SpeedButtonCerrar = cabecera.Salir;
    vdBotonAyudaFicha = cabecera.Ayuda;

    // Each entry starts disabled and is enabled when an action is attached to it further down, so
    // an entry without an action cannot be chosen. The "-" in the list becomes a separator.
    pmListados = new QMenu(this);
    for (const char* t : {"Listados de Expediciones", "-", "Listado Normal", "Manifiesto SEUR",
                          "Listado para SEUR", "Hoja Excel"}) {
        if (QString::fromLatin1(t) == QLatin1String("-")) {
            pmListados->addSeparator();
            continue;
        }
        // each list arrives with its report; "Listado para SEUR" stays disabled for good
        pmListados->addAction(QString::fromUtf8(t))->setEnabled(false);
    }
    // Finds the entry by its exact text, so a label changed in the menu list has to be changed in
    // the matching call too; otherwise nothing matches and the entry stays disabled without any
    // message.
    const auto listado = [this](const QString& Texto, const std::function<void()>& Accion) {
        for (QAction* a : pmListados->actions()) {
            if (a->text() != Texto) continue;
            a->setEnabled(true);
            connect(a, &QAction::triggered, this, [Accion] { ui::guard(Accion); });
        }
    };
    listado(QStringLiteral("Listados de Expediciones"), [this] { ListadosDeExpediciones(); });
    listado(QStringLiteral("Listado Normal"), [this] { ImprimirListadoNormal(); });
    // The flag is read at the moment of the click, not when the menu is built, because
    // BuscarConfiguracionSEUR sets it again each time an agency is confirmed.
    listado(QStringLiteral("Manifiesto SEUR"), [this] {
        if (ImpresionEtiquetasSEUR_WS == 1)
            ImprimirManifiestoSEURWebService();
        else
            ImprimirManifiestoSEUR();
    });
    conectarHojaExcel();

    Paginas = new QTabWidget(this);
    auto* seleccion = new QWidget(Paginas);
    auto* detalle = new QWidget(Paginas);
    Paginas->addTab(seleccion, QStringLiteral("Selección "));
    Paginas->addTab(detalle, QStringLiteral("Detalle "));
    raiz->addWidget(Paginas, 1);
    crearSeleccion(seleccion);
    crearDetalle(detalle);
    configurarLookups();

    // TimerSeleccion repeats and makes the apply button blink while a selection is pending. Timer1
    // and Timer2 each fire once and form a chain started by FormShow: after 100 ms the grid takes
    // the focus, and 100 ms later the grouping dialog opens.
    TimerSeleccion.setInterval(500);
    Timer1.setInterval(100);
    Timer2.setInterval(100);
    Timer1.setSingleShot(true);
    Timer2.setSingleShot(true);
    connect(&TimerSeleccion, &QTimer::timeout, this, [this] { parpadeo(); });
    connect(&Timer1, &QTimer::timeout, this, [this] {
        vdDBGridExpediciones->setFocus();
        Timer2.start();
    });
    connect(&Timer2, &QTimer::timeout, this, protegido([this] { AbrirAgrupacion(); }));

    lista_.AlCambiarSeleccion = [this] { alCambiarSeleccion(); };
    // Record numbers start at 1 and model rows at 0, so record 5 is row 4. A record number below 1
    // means there is no current row to mark, and the callback leaves the marks alone. The Rows
    // flag widens the mark from the first cell to the whole row.
    lista_.AlMarcarFila = [this](bool marcada) {
        data::DataSet* ds = vdDBGridExpediciones->dataSet();
        QItemSelectionModel* s = vdDBGridExpediciones->selectionModel();
        if (!ds || !s || ds->recNo() < 1) return;
        const QModelIndex i = vdDBGridExpediciones->model()->index(ds->recNo() - 1, 0);
        s->select(i, (marcada ? QItemSelectionModel::Select : QItemSelectionModel::Deselect) |
                         QItemSelectionModel::Rows);
    };
    connect(SpeedButtonCerrar, &QPushButton::clicked, this, protegido([this] { cerrar(); }));
    connect(SpeedButtonListado, &QPushButton::clicked, this,
            protegido([this] { MostrarMenuEnRaton(pmListados); }));
    vdBotonAyudaFicha->onClick = [](QWidget&) {
        ui::guard([] { MostrarAyuda(QStringLiteral("asignacindeexpediciones.htm")); });
    };
}

TFormExpediciones::~TFormExpediciones() = default;

// Every default is set before the signals are connected, so building the page does not itself
// announce a changed selection. Keep that order when adding a control.
void TFormExpediciones::crearSeleccion(QWidget* pagina) {
    auto* g = new QGridLayout(pagina);
    // The order of these items matters: the index is compared elsewhere with ModoPendienteEnviar,
    // ModoConfirmadas and ModoTodo. The indexes of the other three groups go into the criteria as
    // plain numbers, so their items cannot be reordered freely either.
    RadioGroupModos = new TvdRadioGroup(pagina);
    RadioGroupModos->setItems({QStringLiteral("Pendiente Enviar"),
                               QStringLiteral("Expediciones Confirmadas"), QStringLiteral("Todo")});
    RadioGroupModos->setItemIndex(0);
    vdRGTipoAlbaran = new TvdRadioGroup(pagina);
    vdRGTipoAlbaran->setItems({QStringLiteral("Cerrados / Ptes. Confirmar"),
                               QStringLiteral("Facturados / Confirmados"),
                               QStringLiteral("Ambos")});
    vdRGTipoAlbaran->setItemIndex(2);
    vdRadioGroupAlbaranesORma = new TvdRadioGroup(pagina);
    vdRadioGroupAlbaranesORma->setItems(
        {QStringLiteral("Albaranes "), QStringLiteral("RMA "), QStringLiteral("Ambos")});
    vdRadioGroupAlbaranesORma->setItemIndex(2);
    vdRadioGroupPeso = new TvdRadioGroup(pagina);
    vdRadioGroupPeso->setItems({QStringLiteral("Peso Asignado > 0"),
                                QStringLiteral("Sin Peso asignado"), QStringLiteral("Todo")});
    vdRadioGroupPeso->setItemIndex(2);
    auto* grupos = new QHBoxLayout;
    for (TvdRadioGroup* r :
         {RadioGroupModos, vdRGTipoAlbaran, vdRadioGroupAlbaranesORma, vdRadioGroupPeso}) {
        // every item readable: the longest text, its button and the frame
        int ancho = 0;
        for (const QString& t : r->items())
            ancho = std::max(ancho, r->fontMetrics().horizontalAdvance(t));
        r->setMinimumWidth(ancho + 48);
        grupos->addWidget(r);
    }
    grupos->addStretch(1);
    g->addLayout(grupos, 0, 0, 1, 4);

    // Builds one date range and stores its widgets in the members passed by reference. Both edits
    // start disabled because "Todas" starts checked, which means that no range is wanted.
    const auto fechas = [&](QGroupBox*& grupo, const char* titulo, TvdDBDateTimePicker*& desde,
                            TvdDBDateTimePicker*& hasta, QCheckBox*& todas) {
        grupo = new QGroupBox(QString::fromUtf8(titulo), pagina);
        auto* l = new QHBoxLayout(grupo);
        desde = new TvdDBDateTimePicker(grupo);
        hasta = new TvdDBDateTimePicker(grupo);
        for (TvdDBDateTimePicker* d : {desde, hasta}) {
            d->setEtiqueta(true);
            d->setFixedWidth(d->fontMetrics().horizontalAdvance(QStringLiteral("00/00/00000")) +
                             36);
            d->setEnabled(false);
            l->addWidget(d);
        }
        todas = new QCheckBox(QStringLiteral("Todas"), grupo);
        todas->setChecked(true);
        l->addWidget(todas);
        l->addStretch(1);
        // Plain copies of the pointers, taken because the connected closure outlives this call: it
        // captures them by value instead of the parameters, which are references.
        QCheckBox* caja = todas;
        TvdDBDateTimePicker* a = desde;
        TvdDBDateTimePicker* b = hasta;
        // The dates can be edited exactly while "Todas" is unchecked. Either change also marks the
        // selection as pending. modoPulsado relies on this handler when it sets the box by
        // program.
        connect(caja, &QCheckBox::toggled, this, protegido([this, caja, a, b] {
                    a->setEnabled(!caja->isChecked());
                    b->setEnabled(!caja->isChecked());
                    ActivarSeleccion();
                }));
        // a typed date counts as a close-up
        for (TvdDBDateTimePicker* d : {desde, hasta})
            d->onChange = [this](QWidget&) { ActivarSeleccion(); };
    };
    fechas(GroupBoxFechas, " Fecha Envío", DateTimePickerFechaDesde, DateTimePickerFechaHasta,
           CheckBoxFecha);
    fechas(GroupBoxFechasAlbaran, " Fecha Documento", DateTimePickerFechaAlbaranDesde,
           DateTimePickerFechaAlbaranHasta, CheckBoxFechaAlbaran);
    // the names the date messages use
    DateTimePickerFechaDesde->setAccessibleName(QStringLiteral("Fecha Envío desde"));
    DateTimePickerFechaHasta->setAccessibleName(QStringLiteral("Fecha Envío hasta"));
    DateTimePickerFechaAlbaranDesde->setAccessibleName(QStringLiteral("Fecha Documento desde"));
    DateTimePickerFechaAlbaranHasta->setAccessibleName(QStringLiteral("Fecha Documento hasta"));
    g->addWidget(GroupBoxFechas, 1, 0, 1, 2);
    g->addWidget(GroupBoxFechasAlbaran, 1, 2, 1, 2);

    // Builds one "all or choose" box and fills in the four members passed by reference. "All"
    // starts checked and the name label hidden; pareja, below, connects the two radio buttons to
    // the edit and the label.
    const auto grupo = [&](const char* titulo, const char* todas, QRadioButton*& rTodas,
                           QRadioButton*& rSeleccionar, TvdDBEditLookup*& lookup,
                           QLabel*& etiqueta) {
        auto* caja = new QGroupBox(QString::fromUtf8(titulo), pagina);
        auto* l = new QHBoxLayout(caja);
        rTodas = new QRadioButton(QString::fromUtf8(todas), caja);
        rSeleccionar = new QRadioButton(QStringLiteral(" Seleccionar "), caja);
        rTodas->setChecked(true);
        lookup = new TvdDBEditLookup(caja);
        etiqueta = new QLabel(caja);
        etiqueta->setVisible(false);
        l->addWidget(rTodas);
        l->addWidget(rSeleccionar);
        // room for a code; the name takes the rest
        lookup->setFixedWidth(lookup->fontMetrics().horizontalAdvance(QStringLiteral("W")) * 8 +
                              30);
        l->addWidget(lookup);
        l->addWidget(etiqueta);
        l->addStretch(1);
        return caja;
    };
    g->addWidget(grupo(" Agencias ", " Todas", RadioButtonTodas, RadioButtonAgencia,
                       vdDBEditLookupAgencia, LabelNombreAgencia),
                 2, 0, 1, 4);
    g->addWidget(grupo(" Almacenes ", " Todas", RadioButtonTodasAlmacenes, RadioButtonAlmacen,
                       vdDBEditLookupAlmacen, LabelNombreAlmacenes),
                 3, 0, 1, 4);
    g->addWidget(grupo(" Clientes ", " Todos", RadioButtonTodosCLientes, RadioButtonClientes,
                       vdDBEditLookupCliente, LabelNombreClientes),
                 4, 0, 1, 4);
    vdDBEditLookupAgencia->setEnabled(false);
    vdDBEditLookupCliente->setEnabled(false);

    SpeedButtonSeleccion = new QPushButton(QStringLiteral("Selección"), pagina);
    SpeedButtonSeleccion->setToolTip(
        QStringLiteral("Aplicar Selección, Ordenación y Agrupamiento a la Consulta"));
    SpeedButtonSeleccion->setMinimumWidth(
        SpeedButtonSeleccion->fontMetrics().horizontalAdvance(SpeedButtonSeleccion->text()) * 2 +
        24);
    g->addWidget(SpeedButtonSeleccion, 5, 3, Qt::AlignRight);
    g->setRowStretch(6, 1);

    // every change counts, also one made by program, as the show handler expects
    for (TvdRadioGroup* r : {vdRGTipoAlbaran, vdRadioGroupAlbaranesORma, vdRadioGroupPeso})
        for (int i = 0; i < r->items().size(); ++i)
            connect(r->boton(i), &QRadioButton::toggled, this, [this](bool marcado) {
                // Moving from one item to another toggles two buttons, one off and one on. Acting
                // on the one that goes on gives a single notice for each change.
                if (marcado) ui::guard([this] { ActivarSeleccion(); });
            });
    // The mode has its own handler because, besides marking the selection as pending, it changes
    // the tick title, the send date range and the buttons on offer.
    for (int i = 0; i < RadioGroupModos->items().size(); ++i)
        connect(RadioGroupModos->boton(i), &QRadioButton::toggled, this, [this](bool marcado) {
            if (marcado) ui::guard([this] { modoPulsado(); });
        });
    // Connects the two radio buttons of a box. Choosing "all" empties and locks the edit and hides
    // the name; choosing "select" opens them again. The pointers are captured by value, as the
    // lambdas live on after this call.
    const auto pareja = [this](QRadioButton* todas, QRadioButton* seleccionar,
                               TvdDBEditLookup* lookup, QLabel* etiqueta, bool cliente) {
        connect(todas, &QRadioButton::toggled, this, [=, this](bool marcado) {
            if (!marcado) return;
            ui::guard([=, this] {
                lookup->clear();
                lookup->setEnabled(false);
                etiqueta->clear();
                etiqueta->setVisible(false);
                // The client has no flag of its own in criterios(), so 0 has to stand for "no
                // client". The agency and warehouse ids may keep their last value, because they
                // travel together with the state of their radio button.
                if (cliente) IdCliente = 0;
                ActivarSeleccion();
            });
        });
        connect(seleccionar, &QRadioButton::toggled, this, [=, this](bool marcado) {
            if (!marcado) return;
            ui::guard([=, this] {
                lookup->setEnabled(true);
                etiqueta->setVisible(true);
                ActivarSeleccion();
            });
        });
    };
    pareja(RadioButtonTodas, RadioButtonAgencia, vdDBEditLookupAgencia, LabelNombreAgencia, false);
    pareja(RadioButtonTodasAlmacenes, RadioButtonAlmacen, vdDBEditLookupAlmacen,
           LabelNombreAlmacenes, false);
    pareja(RadioButtonTodosCLientes, RadioButtonClientes, vdDBEditLookupCliente,
           LabelNombreClientes, true);
    // The package total goes back to 0 before the list is loaded again. The other callers of
    // AplicarSeleccion do the same, and its own body has no such reset, so a new caller should
    // follow them.
    connect(SpeedButtonSeleccion, &QPushButton::clicked, this, protegido([this] {
                Datos->TotalBultosExpedicion = 0;
                AplicarSeleccion();
            }));
    // Enter moves on like Tab from the choice controls too (the edits do it themselves)
    for (QAbstractButton* b : pagina->findChildren<QAbstractButton*>())
        if (!qobject_cast<QPushButton*>(b)) b->installEventFilter(this);
    // a double click opens the search window, as F2 does
    vdDBEditLookupAgencia->installEventFilter(this);
    vdDBEditLookupAlmacen->installEventFilter(this);
}

bool TFormExpediciones::eventFilter(QObject* watched, QEvent* event) {
    // The tick column counts as focused for the data module's after-post when the user's click
    // or key acts on a tick: a click on a cell of that column, or a key on the current cell
    // there. Moves of the current cell by program (a load, a sort, a model reset) leave it be.
    if (watched == vdDBGridExpediciones->viewport() && event->type() == QEvent::MouseButtonPress) {
        // The position is turned into a cell with indexAt instead of using the current cell,
        // because the filter sees the press before the grid does and the current cell is still the
        // old one.
        const auto* m = static_cast<QMouseEvent*>(event);
        lista_.TickEnfocado = esColumnaTick(*vdDBGridExpediciones,
                                            vdDBGridExpediciones->indexAt(m->position().toPoint()));
    } else if (watched == vdDBGridExpediciones && event->type() == QEvent::KeyPress) {
        lista_.TickEnfocado =
            esColumnaTick(*vdDBGridExpediciones, vdDBGridExpediciones->currentIndex());
    }
    if (event->type() == QEvent::MouseButtonDblClick &&
        (watched == vdDBEditLookupAgencia || watched == vdDBEditLookupAlmacen)) {
        // The key is posted, not sent, so the search opens once the double click has been dealt
        // with. The event queue takes ownership of the new event. Returning true keeps the double
        // click itself from reaching the edit.
        QCoreApplication::postEvent(watched,
                                    new QKeyEvent(QEvent::KeyPress, Qt::Key_F2, Qt::NoModifier));
        return true;
    }
    // Limited to buttons, since the grid and the lookup edits pass through this same filter and
    // must keep their own handling of Enter.
    if (qobject_cast<QAbstractButton*>(watched) && controles::enterComoTab(*event)) return true;
    return QWidget::eventFilter(watched, event);
}

// Builds the list page: the shipments grid, the documents grid under it, the footer and the row of
// buttons. The connections to the model and to the selection model come after setDataSource and
// the column setup, so they attach to the finished grid.
void TFormExpediciones::crearDetalle(QWidget* pagina) {
    auto* l = new QVBoxLayout(pagina);
    vdDBGridExpediciones = new TvdDBGrid(pagina);
    vdDBGridExpediciones->setObjectName(QStringLiteral("vdDBGridExpediciones"));
    vdDBGridExpediciones->setDataSource(&Datos->dsRxExpediciones);
    vdDBGridExpediciones->PermitirAltas = false;
    // several rows marked, the ticked ones: the marks follow the ticks, never a click
    vdDBGridExpediciones->setSelectionMode(QAbstractItemView::NoSelection);
    // Each entry holds the field name first and the title last, separated by tabs.
    // OrdenarPorColumnas cuts at the first tab to get the field to sort on, so the name has to
    // stay in front.
    vdDBGridExpediciones->setSelected(
        {QStringLiteral("NombreAgencia\t25\tAgencia"),
         QStringLiteral("Seleccionar\t11\tSeleccionar"),
         QStringLiteral("IdAlbaranesVenta_Aux\t4\tNº Expedición"),
         QStringLiteral("SerieAlbaran\t10\tSerie"),
         QStringLiteral("NumeroAlbaran\t6\tNº Alb"),
         QStringLiteral("FechaAlbaran\t18\tFecha Albarán"),
         QStringLiteral("Es_RMA\t10\tRMA"),
         QStringLiteral("CPostal\t5\tCPostal"),
         QStringLiteral("NombreCliente\t30\tCliente"),
         QStringLiteral("ReferenciaAlbaran\t20\tRef. Albarán"),
         QStringLiteral("Localidad\t30\tLocalidad"),
         QStringLiteral("Provincia\t20\tProvincia"),
         QStringLiteral("Direccion\t50\tDireccion"),
         QStringLiteral("Bultos\t5\tBultos"),
         QStringLiteral("Peso\t8\tPeso"),
         QStringLiteral("Tracking\t20\tTracking"),
         QStringLiteral("Agrupado\t10\tAgrupado"),
         QStringLiteral("NotasAlbaran\t30\tNotas Albaran"),
         QStringLiteral("FechaEnvio\t10\tFecha Envío"),
         QStringLiteral("Conductor\t10\tConductor"),
         QStringLiteral("Matricula\t8\tMatrícula"),
         QStringLiteral("CPAlmacenOrigen\t20\tCPAlmacenOrigen"),
         QStringLiteral("Telefono\t20\tTelefono"),
         QStringLiteral("Telefono2\t20\tMovil"),
         QStringLiteral("Notas\t15\tNotas"),
         QStringLiteral("NombreAlmacen\t35\tAlmacén"),
         QStringLiteral("Palets_SN\t10\tPalets SN"),
         QStringLiteral("Numero_Palets\t10\tNº Palets"),
         QStringLiteral("COSTE_PORTES\t10\tCoste Portes (Agrupado)"),
         QStringLiteral("Previsto\t10\tCoste Portes (Previsto)"),
         QStringLiteral("Portes\t6\tPortes Pagados"),
         QStringLiteral("PlataformaDestino_SEUR\t25\tINT - Plataforma Destino"),
         QStringLiteral("Servicio_Contratado_SEUR\t3\tINT - Servicio Contratado"),
         QStringLiteral("Delegacion_Destino\t10\tINT - Delegacion Destino"),
         QStringLiteral("Nombre_Producto_SEUR\t25\tINT - Nombre Producto"),
         QStringLiteral("Pais\t25\tPais")});
    for (const char* c :
         {"Seleccionar", "Agrupado", "Palets_SN", "Portes", "Es_RMA", "Entregar_Sabados_SEUR"})
        vdDBGridExpediciones->AsignarCasilla(QString::fromLatin1(c));
    // the shipment's documents open under the list from the button of its id
    vdDBGridExpediciones->AsignarBotonExpandir(QStringLiteral("IdAlbaranesVenta_Aux"));
    vdDBGridExpediciones->OnExpandir = [this](TvdDBGrid&, bool Expandir) {
        MostrarDocumentos(Expandir);
    };
    vdDBGridExpediciones->setTitleButtons(true);
    vdDBGridExpediciones->OnTitleButtonClick = [](TvdDBGrid& r, const QString& campo) {
        OrdenarRejillaPorCampo(r, campo);
    };
    TitulosEnDosLineas(*vdDBGridExpediciones);
    // Rows are made 30 per cent taller in whole numbers: a height of 24 gives 24 * 13 / 10 = 31.
    // The multiplication has to come first, because 13 / 10 alone would be 1 and change nothing.
    vdDBGridExpediciones->verticalHeader()->setDefaultSectionSize(
        vdDBGridExpediciones->verticalHeader()->defaultSectionSize() * 13 / 10);
    vdDBGridExpedicionesOrden = new QToolButton(vdDBGridExpediciones);
    vdDBGridExpedicionesOrden->setObjectName(QStringLiteral("vdDBGridExpedicionesOrden"));
    vdDBGridExpedicionesOrden->setToolTip(QStringLiteral("Selección de columnas a Ordenar"));
    vdDBGridExpedicionesOrden->setText(QStringLiteral("…"));
    vdDBGridExpediciones->setCornerWidget(vdDBGridExpedicionesOrden);
    connect(vdDBGridExpedicionesOrden, &QToolButton::clicked, this,
            protegido([this] { OrdenarPorColumnas(); }));
    PintarFilasExpediciones(*vdDBGridExpediciones, false);
    vdDBGridExpediciones->viewport()->installEventFilter(this);
    vdDBGridExpediciones->installEventFilter(this);
    // a reset of the grid's model (a field made writable or locked) drops the marks: the ticked
    // rows get theirs back
    connect(vdDBGridExpediciones->model(), &QAbstractItemModel::modelReset, &vivo_,
            [this] { marcarMarcadas(); });
    // a tick toggled in the grid changes the total at once
    connect(vdDBGridExpediciones->model(), &QAbstractItemModel::dataChanged, &vivo_,
            [this] { refrescarPie(); });
    l->addWidget(vdDBGridExpediciones, 1);
    // Shows the documents of a single shipment from a dataset of its own. It starts hidden;
    // MostrarDocumentos fills it and shows it, and closes the dataset again when it is hidden.
    vdDBGridMasInfo = new TvdDBGrid(pagina);
    vdDBGridMasInfo->setObjectName(QStringLiteral("vdDBGridMasInfo"));
    vdDBGridMasInfo->setDataSource(&Datos->dsRxExpedionesAgrupacion);
    vdDBGridMasInfo->setSelectionBehavior(QAbstractItemView::SelectRows);
    vdDBGridMasInfo->setReadOnly(true);
    vdDBGridMasInfo->setSelected(
        {QStringLiteral("SerieAlbaran\t7\tSerie"), QStringLiteral("NumeroAlbaran\t6\tNº Alb"),
         QStringLiteral("Es_RMA\t5\tRMA"), QStringLiteral("FECHAALBARAN\t10\tFecha"),
         QStringLiteral("REFERENCIAALBARAN\t20\tReferencia"),
         QStringLiteral("NOMBRECLIENTE\t30\tCliente"), QStringLiteral("FORMAENVIO\t25\tAgencia")});
    PintarFilasExpediciones(*vdDBGridMasInfo, false);
    TitulosEnDosLineas(*vdDBGridMasInfo);
    vdDBGridMasInfo->setVisible(false);
    l->addWidget(vdDBGridMasInfo);
    // These connections take vivo_ as context instead of the form, so they end when vivo_ is
    // destroyed. As a member object that happens before QWidget deletes the child grids, whose
    // last signals would otherwise run these lambdas on a form already being torn down.
    connect(vdDBGridExpediciones, &QAbstractItemView::doubleClicked, &vivo_,
            [this](const QModelIndex& i) {
                if (campoDeColumna(*vdDBGridExpediciones, i)
                        .compare(QStringLiteral("IdAlbaranesVenta_Aux"), Qt::CaseInsensitive) != 0)
                    return;
                ui::guard([this] { MostrarDocumentos(vdDBGridMasInfo->isHidden()); });
            });
    // the footer: the tick total under the packages column
    PieExpediciones = new PieRejilla(*vdDBGridExpediciones, pagina);
    LabelTotalBultos =
        PieExpediciones->Celda(QStringLiteral("Bultos"), QStringLiteral("LabelTotalBultos"));
    l->addWidget(PieExpediciones);

    auto* b = new QHBoxLayout;
    vdBotonSeleccionarTodos = new QPushButton(QStringLiteral("Seleccionar Todos"), pagina);
    vdBotonEliminarSeleccion = new QPushButton(QStringLiteral("Eliminar Selección"), pagina);
    BitBtnAceptar = new QPushButton(QStringLiteral("&Confirmar expedición"), pagina);
    BitBtnAceptar->setEnabled(false);
    BitBtnAgruparExpediciones = new QPushButton(QStringLiteral("Agrupar Exp."), pagina);
    BitBtnAgruparExpediciones->setToolTip(
        QStringLiteral("Permite agrupar expediciones del mismo cliente"));
    BitBtnDesagruparExpediciones = new QPushButton(QStringLiteral("Desagrupar Exp."), pagina);
    BitBtnDesagruparExpediciones->setToolTip(
        QStringLiteral("Seleccione UNA expedición para desagrupar sus albaranes"));
    BitBtnSEUR = new QPushButton(QStringLiteral("Enviar a  "), pagina);
    BitBtnSEUR->setToolTip(
        QStringLiteral("Genera el fichero CLIENTE.ASC con los datos de las "
                       "expediciones seleccionadas para enviarlo a SEUR."));
    BitBtnModificarSeur = new QPushButton(QStringLiteral("Modificar Exp. "), pagina);
    BitBtnCorreoExpress = new QPushButton(QStringLiteral("Enviar a  "), pagina);
    BitBtnModificarCorreosExpress = new QPushButton(QStringLiteral("Modificar Exp. "), pagina);
    BitBtnMrw = new QPushButton(QStringLiteral("Enviar a  "), pagina);
    BitBtnModificarMrw = new QPushButton(QStringLiteral("Modificar Exp. "), pagina);
    for (QPushButton* x :
         {vdBotonSeleccionarTodos, vdBotonEliminarSeleccion, BitBtnAceptar,
          BitBtnAgruparExpediciones, BitBtnDesagruparExpediciones, BitBtnSEUR, BitBtnModificarSeur,
          BitBtnCorreoExpress, BitBtnModificarCorreosExpress, BitBtnMrw, BitBtnModificarMrw})
        b->addWidget(x);
    // the buttons keep their places: the grouping ones leave their slot when hidden, and the
    // couriers' (shown alternately) come last
    b->addStretch(1);
    // A hidden widget normally gives up its place in a layout. The two grouping buttons keep
    // theirs, so the buttons to their right do not jump; the courier buttons give theirs up, so
    // the pair on show moves into the freed space.
    for (QPushButton* x :
         {vdBotonSeleccionarTodos, vdBotonEliminarSeleccion, BitBtnAceptar,
          BitBtnAgruparExpediciones, BitBtnDesagruparExpediciones, BitBtnSEUR, BitBtnModificarSeur,
          BitBtnCorreoExpress, BitBtnModificarCorreosExpress, BitBtnMrw, BitBtnModificarMrw}) {
        QSizePolicy p = x->sizePolicy();
        p.setHorizontalPolicy(QSizePolicy::Fixed);
        p.setRetainSizeWhenHidden(x == BitBtnAgruparExpediciones ||
                                  x == BitBtnDesagruparExpediciones);
        x->setSizePolicy(p);
    }
    // each send button carries its courier's logo after its text
    const QSize tamanoLogo(fontMetrics().height() * 3, fontMetrics().height() * 3 / 2);
    // The icon size follows the font: a text height of 16 gives a logo area of 48 by 24, and a
    // height of 15 gives 45 by 22 because the half is dropped.
    for (const auto& [boton, mensajeria] :
         {std::pair{BitBtnSEUR, Mensajeria::SEUR},
          std::pair{BitBtnCorreoExpress, Mensajeria::CorreosExpress},
          std::pair{BitBtnMrw, Mensajeria::MRW}}) {
        boton->setIcon(LogoMensajeria(mensajeria, tamanoLogo));
        boton->setIconSize(tamanoLogo);
        // A button draws its icon before the text in reading direction, so a right-to-left layout
        // is what puts the logo after it.
        boton->setLayoutDirection(Qt::RightToLeft);
    }
    for (QPushButton* x : {BitBtnSEUR, BitBtnModificarSeur, BitBtnCorreoExpress,
                           BitBtnModificarCorreosExpress, BitBtnMrw, BitBtnModificarMrw})
        ocultar(x);
    l->addLayout(b);

    connect(vdBotonSeleccionarTodos, &QPushButton::clicked, this, protegido([this] {
                lista_.SeleccionarTodos();
                marcarTodas();
                refrescarPie();
            }));
    connect(vdBotonEliminarSeleccion, &QPushButton::clicked, this, protegido([this] {
                lista_.EliminarSeleccion();
                refrescarPie();
            }));
    connect(BitBtnAceptar, &QPushButton::clicked, this,
            protegido([this] { ConfirmarExpedicion(); }));
    connect(BitBtnAgruparExpediciones, &QPushButton::clicked, this,
            protegido([this] { AbrirAgrupacion(); }));
    connect(BitBtnDesagruparExpediciones, &QPushButton::clicked, this,
            protegido([this] { AbrirDesagrupacion(); }));
    connect(BitBtnSEUR, &QPushButton::clicked, this, protegido([this] { BitBtnSEURClick(); }));
    connect(BitBtnModificarSeur, &QPushButton::clicked, this,
            protegido([this] { BitBtnModificarSeurClick(); }));
    connect(BitBtnCorreoExpress, &QPushButton::clicked, this,
            protegido([this] { BitBtnCorreoExpressClick(); }));
    connect(BitBtnModificarCorreosExpress, &QPushButton::clicked, this,
            protegido([this] { BitBtnModificarCorreosExpressClick(); }));
    connect(BitBtnMrw, &QPushButton::clicked, this, protegido([this] { BitBtnMrwClick(); }));
    connect(BitBtnModificarMrw, &QPushButton::clicked, this,
            protegido([this] { BitBtnModificarMrwClick(); }));
    // The selection model belongs to the model the grid has at this point. If the grid were given
    // another model, this connection would stay with the old selection model and would have to be
    // made again.
    connect(vdDBGridExpediciones->selectionModel(), &QItemSelectionModel::currentChanged, &vivo_,
            [this] {
                rotularBotones();
                refrescarPie();
            });
    // the buttons that name a shipment and the documents panel follow the list
    QAbstractItemModel* modelo = vdDBGridExpediciones->model();
    // Four signals are needed because the list can change by being reloaded, sorted, shortened or
    // extended. On a reset, the earlier connection marks the ticked rows first and seguirLista
    // runs after it, as slots are called in the order they were connected.
    connect(modelo, &QAbstractItemModel::modelReset, &vivo_, [this] { seguirLista(); });
    connect(modelo, &QAbstractItemModel::layoutChanged, &vivo_, [this] { seguirLista(); });
    connect(modelo, &QAbstractItemModel::rowsRemoved, &vivo_, [this] { seguirLista(); });
    connect(modelo, &QAbstractItemModel::rowsInserted, &vivo_, [this] { seguirLista(); });
    // the tick column's title follows the mode, also over a layout loaded from the file
    connect(modelo, &QAbstractItemModel::headerDataChanged, &vivo_, [this] { tituloTick(); });
    // a page hidden with the focus in it hands the focus to the main window's chain
    connect(Paginas, &QTabWidget::currentChanged, &vivo_, [this] { enfocarPagina(false); });
}

// The active test comes first, so a closed dataset counts as having no rows and is not asked
// whether it is empty.
bool TFormExpediciones::hayFilas() const {
    const data::DataSet& l = Datos->RxExpediciones;
    return l.active() && !l.isEmpty();
}

// Puts the id of the current shipment on the buttons that act on it: with id 1042 the first reads
// "Desagrupar Exp. 1042". Without rows the id is an empty string and just the fixed text remains.
void TFormExpediciones::rotularBotones() {
    const QString id =
        hayFilas()
            ? Datos->RxExpediciones.fieldByName(QStringLiteral("IdAlbaranesVenta_Aux")).asString()
            : QString();
    // This runs at each move of the current cell, so the text is set just when it differs; setting
    // it would make the layout and the button update again for nothing.
    const auto rotular = [](QPushButton* b, const QString& texto) {
        if (b->text() != texto) b->setText(texto);
    };
    rotular(BitBtnDesagruparExpediciones, QStringLiteral("Desagrupar Exp. ") + id);
    rotular(BitBtnModificarSeur, QStringLiteral("Modificar Exp.  ") + id);
    rotular(BitBtnModificarCorreosExpress, QStringLiteral("Modificar Exp.  ") + id);
}

// Brings the buttons and the documents panel into line with the list. With rows it just renews the
// captions; without rows it also hides all courier buttons. Code that shows those buttons by the
// courier rule therefore has to call this afterwards, or they would stay over an empty list.
void TFormExpediciones::seguirLista() {
    rotularBotones();
    if (hayFilas()) return;
    // nothing to send or to show the documents of
    for (QPushButton* x : {BitBtnSEUR, BitBtnModificarSeur, BitBtnCorreoExpress,
                           BitBtnModificarCorreosExpress, BitBtnMrw, BitBtnModificarMrw})
        ocultar(x);
    // isHidden tells whether the panel itself was hidden, whatever page is in front. isVisible
    // would be false whenever the other page is showing, and an open panel would then be left as
    // it is.
    if (!vdDBGridMasInfo->isHidden()) MostrarDocumentos(false);
}

void TFormExpediciones::tituloTick() {
    const QString titulo = RadioGroupModos->itemIndex() == ModoConfirmadas
                               ? QStringLiteral("Confirmado")
                               : QStringLiteral("Seleccionar");
    const rejilla::ModeloRejilla* m = vdDBGridExpediciones->modeloRejilla();
    const auto& entradas = m->entradas();
    const auto e = std::find_if(entradas.begin(), entradas.end(), [](const auto& x) {
        return x.campo == QLatin1String("Seleccionar");
    });
    // Nothing is done when the tick column is not in the layout or already has the right title.
    // The second test also ends the loop that could arise from this method being called on a
    // header change and changing the header itself.
    if (e == entradas.end() || e->titulo == titulo) return;
    // a title of the mode, not of the user's layout: it is not saved for itself
    const bool guardar = vdDBGridExpediciones->GuardarColumnas;
    vdDBGridExpediciones->GuardarColumnas = false;
    vdDBGridExpediciones->CambiarDisplayLabel(QStringLiteral("Seleccionar"), titulo);
    vdDBGridExpediciones->GuardarColumnas = guardar;
}

// With Lista set and the list page in front, the grid takes the focus in any case. Otherwise a
// focus that is already on a usable control of the current page is respected, and one that is
// elsewhere is brought in.
void TFormExpediciones::enfocarPagina(bool Lista) {
    QWidget* pagina = Paginas->currentWidget();
    QWidget* actual = QApplication::focusWidget();
    const bool dentro =
        actual && pagina->isAncestorOf(actual) && actual->isVisible() && actual->isEnabled();
    if (Lista && Paginas->currentIndex() == 1) {
        vdDBGridExpediciones->setFocus(Qt::OtherFocusReason);
        return;
    }
    // A control that has the focus but was disabled or hidden does not count as inside. After an
    // apply that finds no rows, for example, the apply button may just have been disabled, and the
    // focus then goes to the chosen mode.
    if (dentro) return;
    if (Paginas->currentIndex() == 1) {
        vdDBGridExpediciones->setFocus(Qt::OtherFocusReason);
        return;
    }
    // the selection page: the chosen mode, where the selection starts
    const int modo = std::max(0, RadioGroupModos->itemIndex());
    if (QWidget* b = RadioGroupModos->boton(modo)) b->setFocus(Qt::OtherFocusReason);
}

// Gives each lookup its query, its columns and the group of companies to filter by. Without a main
// window the database is null and the group is 0.
void TFormExpediciones::configurarLookups() {
    const int grupo = FormPrincipalTransportes ? FormPrincipalTransportes->IdGrupoEmpresas : 0;
    db::Database* base =
        FormPrincipalTransportes ? &FormPrincipalTransportes->BaseDatosKESTREL : nullptr;
    const auto preparar = [&](TvdDBEditLookup* l, const QStringList& sql,
                              const QStringList& formato) {
        l->setDataBase(base);
        l->setSQL(sql);
        l->FormatoCampos = formato;
        l->setOpcionesBusqueda(TOpcion::Filtrar_por_Grupo_de_Empresas);
        l->ValorGrupoEmpresas = grupo;
        l->setEtiqueta(true);
    };
    // The id field in each query is not among the displayed columns, but the confirm handlers read
    // it by name from the result. Dropping it from the select would break them.
    preparar(vdDBEditLookupAgencia,
             {QStringLiteral("select CODIGO,"), QStringLiteral(" NOMBRE,"),
              QStringLiteral(" IDAGENCIASTRANSPORTE"), QStringLiteral("from AGENCIASTRANSPORTE")},
             {QStringLiteral("CODIGO@4@Código"), QStringLiteral("NOMBRE@35@Nombre")});
    preparar(vdDBEditLookupAlmacen,
             {QStringLiteral("select CODIGO,"), QStringLiteral(" NOMBRE,"),
              QStringLiteral(" IDALMACENES"), QStringLiteral("from ALMACENES")},
             {QStringLiteral("CODIGO@4@Código"), QStringLiteral("NOMBRE@35@Nombre")});
    preparar(
        vdDBEditLookupCliente,
        {QStringLiteral("select CODIGO,"), QStringLiteral(" NOMBRE,"),
         QStringLiteral(" IDCLIENTES,"), QStringLiteral(" RAZONSOCIAL,"),
         QStringLiteral(" DIRECCION,"), QStringLiteral(" LOCALIDAD,"),
         QStringLiteral(" CODIGOPOSTAL,"), QStringLiteral(" PROVINCIA,"),
         QStringLiteral(" AGENCIATRANSPORTE"), QStringLiteral("from CLIENTES")},
        {QStringLiteral("CODIGO@7@Código"), QStringLiteral("NOMBRE@35@Nombre"),
         QStringLiteral("RAZONSOCIAL@35@Razón Social"), QStringLiteral("DIRECCION@35@Dirección")});
    vdDBEditLookupAgencia->OnConfirmarCambios = [this](QWidget&) { agenciaConfirmada(); };
    vdDBEditLookupAlmacen->OnConfirmarCambios = [this](QWidget&) {
        data::DataSet& r = vdDBEditLookupAlmacen->DataSetResultado();
        LabelNombreAlmacenes->setText(r.fieldByName(QStringLiteral("NOMBRE")).asString());
        idAlmacen = r.fieldByName(QStringLiteral("IDALMACENES")).asInteger();
        ActivarSeleccion();
    };
    vdDBEditLookupCliente->OnConfirmarCambios = [this](QWidget&) {
        data::DataSet& r = vdDBEditLookupCliente->DataSetResultado();
        IdCliente = r.fieldByName(QStringLiteral("IDCLIENTES")).asInteger();
        LabelNombreClientes->setText(r.fieldByName(QStringLiteral("NOMBRE")).asString());
    };
    // Emptying the edit and leaving it, or pressing Enter, has to drop the client as well: the
    // list filters by IdCliente and not by the text, so the old client would stay in force behind
    // an empty box.
    connect(vdDBEditLookupCliente, &QLineEdit::editingFinished, this, [this] {
        if (!vdDBEditLookupCliente->text().isEmpty()) return;
        IdCliente = 0;
        LabelNombreClientes->clear();
    });
}

// Takes over the agency found by the lookup. The name label and IdIntegracionAgencias must be set
// before the courier rule is asked, because the rule decides from these two values. The MRW pair
// is not touched here; aplicarReglaBotones deals with it once the list is loaded.
void TFormExpediciones::agenciaConfirmada() {
    mostrarModificar(BitBtnModificarSeur, false);
    mostrarModificar(BitBtnModificarCorreosExpress, false);
    data::DataSet& r = vdDBEditLookupAgencia->DataSetResultado();
    LabelNombreAgencia->setText(r.fieldByName(QStringLiteral("NOMBRE")).asString());
    idAgencia = r.fieldByName(QStringLiteral("IDAGENCIASTRANSPORTE")).asInteger();
    // Besides returning the id, this call sets ImpresionEtiquetasSEUR_WS for the new agency, which
    // later decides between the file send and the web service manifest.
    IdIntegracionAgencias = BuscarConfiguracionSEUR(idAgencia);
    EnvioAgencia = r.fieldByName(QStringLiteral("NOMBRE")).asString();
    BitBtnAgruparExpediciones->setVisible(false);
    const BotonesMensajeria b =
        ReglaBotonesMensajeria(LabelNombreAgencia->text(), IdIntegracionAgencias);
    mostrarModificar(BitBtnSEUR, b.Seur);
    mostrarModificar(BitBtnModificarSeur, b.Seur);
    mostrarEnvio(BitBtnCorreoExpress, b.CorreosExpress, Mensajeria::CorreosExpress);
    mostrarModificar(BitBtnModificarCorreosExpress, b.CorreosExpress);
    // Comes after the buttons have been shown, so that they are hidden again if there is no
    // shipment in the list.
    seguirLista();
    ActivarSeleccion();
}

// Looks up the integration record of the agency for the current company and returns its id, or 0
// when there is none. It also sets ImpresionEtiquetasSEUR_WS as a side effect. If several records
// match, the first one returned is used.
int TFormExpediciones::BuscarConfiguracionSEUR(int IdAgencia) {
    // This query object belongs to the data module, so it is closed before its text is changed and
    // again once both values have been copied out. No field of it may be read after that.
    TvdIBQuery& q = Datos->Consultas;
    q.close();
    q.setSelectSql(QStringLiteral(
        "Select ID_TRANS_AGENCIASINTEGRACION, SEUR_IMPRESION_WS  from trans_agenciasintegracion\n"
        "WHERE (ID_EMPRESA = :ParEmpresa) AND (CLAVEINTEGRACION = :ParClave)\n"
        "and (ID_AGENCIATRANSPORTE = :ParAgencia)"));
    q.setParam(QStringLiteral("ParEmpresa"),
               FormPrincipalTransportes ? FormPrincipalTransportes->IdEmpresa : 0);
    q.setParam(QStringLiteral("ParClave"), QStringLiteral("01"));
    q.setParam(QStringLiteral("ParAgencia"), IdAgencia);
    q.open();
    int Id = 0;
    // Cleared before the result is looked at, so an agency without a record does not inherit the
    // setting of the one chosen before.
    ImpresionEtiquetasSEUR_WS = 0;
    if (!q.isEmpty()) {
        Id = q.fieldByName(QStringLiteral("ID_TRANS_AGENCIASINTEGRACION")).asInteger();
        ImpresionEtiquetasSEUR_WS = q.fieldByName(QStringLiteral("SEUR_IMPRESION_WS")).asInteger();
    }
    q.close();
    return Id;
}

// Takes a snapshot of the selection page without changing anything. AplicarSeleccion checks this
// copy and passes the same copy on, so the dates that were tested are the ones the list is loaded
// with.
CriteriosSeleccion TFormExpediciones::criterios() const {
    CriteriosSeleccion c;
    c.Modo = RadioGroupModos->itemIndex();
    c.TipoAlbaran = vdRGTipoAlbaran->itemIndex();
    c.AlbaranesORma = vdRadioGroupAlbaranesORma->itemIndex();
    c.Peso = vdRadioGroupPeso->itemIndex();
    // The order is: "all dates" checked, group enabled, first date, last date. Whether the range
    // counts is not decided here but by Aplica(), from these values.
    c.FechaEnvio = {CheckBoxFecha->isChecked(), GroupBoxFechas->isEnabled(),
                    DateTimePickerFechaDesde->date(), DateTimePickerFechaHasta->date()};
    c.FechaDocumento = {CheckBoxFechaAlbaran->isChecked(), GroupBoxFechasAlbaran->isEnabled(),
                        DateTimePickerFechaAlbaranDesde->date(),
                        DateTimePickerFechaAlbaranHasta->date()};
    c.SeleccionarAgencia = RadioButtonAgencia->isChecked();
    c.IdAgencia = idAgencia;
    c.SeleccionarAlmacen = RadioButtonAlmacen->isChecked();
    c.IdAlmacen = idAlmacen;
    c.IdCliente = IdCliente;
    return c;
}

// Called by lista_ when the pending state changes. While criteria wait to be applied, confirming
// is blocked, because the rows on screen no longer answer to the criteria shown. Once they are
// applied, confirming opens again just for the mode of shipments still to be sent.
void TFormExpediciones::alCambiarSeleccion() {
    if (lista_.SeleccionPendiente()) {
        TimerSeleccion.start();
        SpeedButtonSeleccion->setEnabled(true);
        SpeedButtonSeleccion->setText(QStringLiteral("Aplicar"));
        SpeedButtonSeleccion->setStyleSheet(QStringLiteral("color: red"));
        // The colour flag has to match what was just set. The first blink, 500 ms later, then
        // turns it to false and shows black text, and the next one goes back to red.
        rojo_ = true;
        BitBtnAceptar->setEnabled(false);
    } else {
        TimerSeleccion.stop();
        SpeedButtonSeleccion->setEnabled(false);
        SpeedButtonSeleccion->setText(QStringLiteral("Selección"));
        SpeedButtonSeleccion->setStyleSheet(QString());
        rojo_ = false;
        BitBtnAceptar->setEnabled(RadioGroupModos->itemIndex() == ModoPendienteEnviar);
    }
}

void TFormExpediciones::parpadeo() {
    rojo_ = !rojo_;
    SpeedButtonSeleccion->setText(rojo_ ? QStringLiteral("Aplicar") : QStringLiteral("Seleccion"));
    SpeedButtonSeleccion->setStyleSheet(rojo_ ? QStringLiteral("color: red")
                                              : QStringLiteral("color: black"));
}

void TFormExpediciones::modoPulsado() {
    ActivarSeleccion();
    vdDBGridExpediciones->CargarListaInicial();
    lista_.Criterios.Modo = RadioGroupModos->itemIndex();
    const bool confirmadas = RadioGroupModos->itemIndex() == ModoConfirmadas;
    Datos->RxExpediciones.fieldByName(QStringLiteral("Seleccionar"))
        .setDisplayLabel(confirmadas ? QStringLiteral("Confirmado")
                                     : QStringLiteral("Seleccionar"));
    BitBtnAceptar->setEnabled(!confirmadas);
    BitBtnAgruparExpediciones->setVisible(!confirmadas);
    BitBtnDesagruparExpediciones->setVisible(!confirmadas);
    // Confirmed shipments are looked up by send date, so "Todas" is unchecked for them, which
    // enables the two date edits through the toggled handler. The other modes check it again. If
    // the box already has that state, no signal is sent and the handler does not run.
    CheckBoxFecha->setChecked(!confirmadas);
    const BotonesMensajeria b =
        ReglaBotonesMensajeria(LabelNombreAgencia->text(), IdIntegracionAgencias);
    mostrarModificar(BitBtnSEUR, b.Seur);
    mostrarEnvio(BitBtnCorreoExpress, b.CorreosExpress, Mensajeria::CorreosExpress);
    mostrarModificar(BitBtnModificarSeur, b.Seur || b.CorreosExpress);
    tituloTick();
    seguirLista();
}

// Sets the send and modify buttons of the three couriers from the agency name and its integration
// id. It does not look at the list, so seguirLista has to follow it.
void TFormExpediciones::aplicarReglaBotones() {
    const BotonesMensajeria b =
        ReglaBotonesMensajeria(LabelNombreAgencia->text(), IdIntegracionAgencias);
    mostrarModificar(BitBtnSEUR, b.Seur);
    mostrarModificar(BitBtnModificarSeur, b.Seur);
    mostrarEnvio(BitBtnCorreoExpress, b.CorreosExpress, Mensajeria::CorreosExpress);
    mostrarModificar(BitBtnModificarCorreosExpress, b.CorreosExpress);
    mostrarEnvio(BitBtnMrw, b.Mrw, Mensajeria::MRW);
    mostrarModificar(BitBtnModificarMrw, b.Mrw);
}

// Loads the list from the current criteria. The dates are checked first; if one is missing, the
// method returns with the old list and the old criteria untouched. With rows it moves to the list
// page, and without them it stays where it was.
void TFormExpediciones::AplicarSeleccion() {
    // a range that applies needs both its dates: the message names the entry that lacks one
    const CriteriosSeleccion c = criterios();
    // The entries refer to the ranges inside c rather than copying them, which holds because c
    // lives until the end of the method.
    const struct {
        const RangoFechas& rango;
        TvdDBDateTimePicker* desde;
        TvdDBDateTimePicker* hasta;
    } rangos[] = {
        {c.FechaEnvio, DateTimePickerFechaDesde, DateTimePickerFechaHasta},
        {c.FechaDocumento, DateTimePickerFechaAlbaranDesde, DateTimePickerFechaAlbaranHasta}};
    for (const auto& r : rangos) {
        if (!r.rango.Aplica()) continue;
        for (TvdDBDateTimePicker* d : {r.desde, r.hasta}) {
            if (d->date().isValid()) continue;
            // The page has to come to the front before the focus is set, since an edit on a hidden
            // page cannot take it. This matters when the call comes from a dialog opened over the
            // list page.
            Paginas->setCurrentIndex(0);
            d->setFocus(Qt::OtherFocusReason);
            Aviso(d->nombreEntrada() +
                  QStringLiteral(": escriba las dos fechas del intervalo (dd/mm/aaaa)."));
            return;
        }
    }
    {
        // The guard takes the wait cursor away at the end of the block, also when loading throws.
        // Override cursors are stacked, so each one set needs exactly one restore.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        const auto espera = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
        vdDBGridExpediciones->clearSelection();
        lista_.Criterios = c;
        lista_.AplicarSeleccion();
        // the courier buttons once the list is there: over no list none shows
        aplicarReglaBotones();
        // A value of 0 means that rows were found. They are all marked and the list is brought to
        // the front; otherwise the user stays on the current page and can change the criteria.
        if (lista_.vacio == 0) {
            marcarTodas();
            Paginas->setCurrentIndex(1);
        }
        // the documents shown belonged to the list that went
        if (!vdDBGridMasInfo->isHidden()) MostrarDocumentos(false);
        // Has to come after aplicarReglaBotones, which may have shown courier buttons: over an
        // empty list they are hidden again here. The footer comes last, when the total is settled.
        seguirLista();
        refrescarPie();
    }
    // the user goes on in the list, never in a control of the main window
    enfocarPagina(true);
}

void TFormExpediciones::marcarTodas() {
    QAbstractItemModel* m = vdDBGridExpediciones->model();
    // Without rows or columns the corner indexes would be invalid, and there is nothing to mark.
    if (m->rowCount() == 0 || m->columnCount() == 0) return;
    vdDBGridExpediciones->selectionModel()->select(
        QItemSelection(m->index(0, 0), m->index(m->rowCount() - 1, m->columnCount() - 1)),
        QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

// Rebuilds the marks from the tick values. It reads them through the model and not by moving
// through the dataset, so the current record stays where it is. With no row ticked the selection
// passed on is empty, and the old marks are simply cleared.
void TFormExpediciones::marcarMarcadas() {
    QAbstractItemModel* m = vdDBGridExpediciones->model();
    const data::DataSet* l = vdDBGridExpediciones->dataSet();
    const data::Field* tick =
        l && l->active() ? l->findField(QStringLiteral("Seleccionar")) : nullptr;
    if (!tick || m->columnCount() == 0) return;
    const int c = vdDBGridExpediciones->modeloDatos()->columnOf(tick);
    if (c < 0) return;
    QItemSelection marcas;
    int desde = -1;
    const int filas = m->rowCount();
    // Gathers neighbouring ticked rows into one range. The loop goes one step past the last row so
    // that a range reaching the end is closed too. With ticks 1, 1, 0, 1, 1 the ranges are rows 0
    // to 1 and 3 to 4, the second closed when r is 5. The test r < filas comes first, so that
    // extra step reads no cell.
    for (int r = 0; r <= filas; ++r) {
        const bool marcada = r < filas && m->data(m->index(r, c), Qt::EditRole).toInt() != 0;
        if (marcada && desde < 0) desde = r;
        if (!marcada && desde >= 0) {
            marcas.select(m->index(desde, 0), m->index(r - 1, m->columnCount() - 1));
            desde = -1;
        }
    }
    vdDBGridExpediciones->selectionModel()->select(
        marcas, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

// Shows the total kept in Datos and does not count anything. After rows have been unticked by
// other code, recontarMarcadas must run first or an old figure is shown.
void TFormExpediciones::refrescarPie() {
    LabelTotalBultos->setText(
        text::formatNumber(Datos->TotalBultosExpedicion, QStringLiteral("#,##0")));
    colocarPie();
}

void TFormExpediciones::colocarPie() {
    PieExpediciones->Colocar();
}

// Refuses in turn a mode that mixes both kinds, a missing agency or warehouse, and an empty list,
// each with its own message. After that the dialog does the confirming and returns how many
// shipments it confirmed.
void TFormExpediciones::ConfirmarExpedicion() {
    if (RadioGroupModos->itemIndex() == ModoTodo) {
        Aviso(QStringLiteral("Debe elegir los paquetes pendientes o los enviados."));
        return;
    }
    if (vdDBEditLookupAgencia->text().isEmpty() || vdDBEditLookupAlmacen->text().isEmpty()) {
        Aviso(QStringLiteral(
            "Para confirmar la expedición debe\r\n elegir una agencia y un almacén."));
        return;
    }
    if (lista_.vacio == 1) {
        Aviso(QStringLiteral("No hay ningún registro seleccionado"));
        return;
    }
    TFormDatosExpedicion Dialogo(this);
    Dialogo.LabelDBEnvios->setText(QString::number(lista_.MarcadasConBultos()));
    // Today's date and the agency name are proposed just for shipments still to be sent. In the
    // confirmed mode the dialog keeps whatever it starts with.
    if (RadioGroupModos->itemIndex() == ModoPendienteEnviar) {
        Dialogo.DateTimePickerFechaEnvio->setDate(QDate::currentDate());
        Dialogo.fcLabelAgencia->setText(LabelNombreAgencia->text());
    }
    const int Confirmadas = Dialogo.Ejecutar();
    refrescarPie();
    // Zero or less means that nothing was confirmed. The footer has been renewed by then, but no
    // message is given and the confirm button keeps its state.
    if (Confirmadas <= 0) return;
    // the list goes empty: the clerk is told what happened, and there is nothing left to confirm
    InformarEnEstado(Confirmadas == 1
                         ? QStringLiteral("Se ha confirmado 1 expedición.")
                         : QStringLiteral("Se han confirmado %1 expediciones.").arg(Confirmadas));
    const data::DataSet& L = Datos->RxExpediciones;
    if (!L.active() || L.isEmpty()) BitBtnAceptar->setEnabled(false);
}

// Opens or closes the panel with the documents of the current shipment. The dataset is closed
// first in either case, so documents of the previous shipment cannot remain. When hiding, or
// without a current shipment, it stays closed.
void TFormExpediciones::MostrarDocumentos(bool Mostrar) {
    data::DataSet& d = Datos->RxExpedionesAgrupacion;
    d.close();
    vdDBGridMasInfo->setVisible(Mostrar);
    // the button of the id shows which row is expanded
    vdDBGridExpediciones->EstablecerExpandido(Mostrar);
    const data::DataSet& l = Datos->RxExpediciones;
    if (!Mostrar || !l.active() || l.isEmpty()) return;
    const int Id = l.fieldByName(QStringLiteral("IdAlbaranesVenta_Aux")).asInteger();
    // Both kinds of document go into this one dataset, one after the other: first the delivery
    // notes, loaded with 0, then the RMA ones, loaded with 1. At the end the cursor goes back to
    // the first row.
    d.open();
    d.disableControls();
    Datos->AbrirdsAlbaranes_Expedicion(Id);
    Datos->CargarRxExpedicionesAgrupadas(Datos->qAlbaranes_Expedicion, 0);
    d.disableControls();
    Datos->AbrirdsRMA_Expedicion(Id);
    Datos->CargarRxExpedicionesAgrupadas(Datos->qRMA_Expedicion, 1);
    d.first();
}

// Reached from the button and, when the window opens for a given client, from Timer2. The outcome
// of the dialog is not looked at: the list is loaded again even when nothing was grouped.
void TFormExpediciones::AbrirAgrupacion() {
    TFormAgruparExpediciones Dialogo(this);
    lista_.PrepararAgrupacion();
    Dialogo.Ejecutar();
    Datos->TotalBultosExpedicion = 0;
    AplicarSeleccion();
}

void TFormExpediciones::AbrirDesagrupacion() {
    // an empty list has no shipment to take documents out of: no dialog without one
    if (!hayFilas()) {
        Aviso(QStringLiteral("No hay ninguna expedición que desagrupar."));
        return;
    }
    TFormDesagruparExpediciones Dialogo(this);
    const data::DataSet& l = Datos->RxExpediciones;
    const int Id = l.active() && !l.isEmpty()
                       ? l.fieldByName(QStringLiteral("IdAlbaranesVenta_Aux")).asInteger()
                       : 0;
    // Ungrouping works on the current row and not on the ticked ones, so its id is what is passed
    // on. As with grouping, the list is loaded again whatever the dialog did.
    lista_.PrepararDesagrupacion(Id);
    Dialogo.Ejecutar();
    Datos->TotalBultosExpedicion = 0;
    AplicarSeleccion();
}

// Lets the user pick the columns to sort by, starting from the grid's present column list.
// Choosing none leaves the order as it is.
void TFormExpediciones::OrdenarPorColumnas() {
    vdDBGridExpediciones->CargarListaInicial();
    QStringList Elegidas;
    SeleccionarOrdenColumnas(vdDBGridExpediciones->ListaInicialColumnas(), Elegidas,
                             vdDBGridExpediciones);
    if (Elegidas.isEmpty()) return;
    // Keeps the part before the first tab, the field name: "SerieAlbaran\t10\tSerie" becomes
    // "SerieAlbaran". With NumeroAlbaran as second choice, the sort receives "SerieAlbaran;
    // NumeroAlbaran".
    for (QString& e : Elegidas) e = e.section(u'\t', 0, 0);
    // Sorting belongs to the in-memory dataset. With any other kind the cast gives null, and the
    // method ends without sorting.
    auto* Tabla = dynamic_cast<data::MemoryDataSet*>(&Datos->RxExpediciones);
    if (!Tabla || !Tabla->active()) return;
    Tabla->sortOnFields(Elegidas.join(QStringLiteral("; ")), true);
    Tabla->first();
}

// Tests and warns in one step: true means the message has been shown and the caller must stop.
bool TFormExpediciones::listaVacia() {
    if (lista_.vacio != 1) return false;
    Aviso(QStringLiteral("No hay ningún registro seleccionado"));
    return true;
}

// Prepares the send and then takes one of two ways. The old error list is emptied, the rows are
// put in order of shipment id and the notes are asked for. With web services just the manifest is
// printed; otherwise enviarFicheroSEUR writes the file and prints its manifest.
void TFormExpediciones::BitBtnSEURClick() {
    if (listaVacia()) return;
    ListaErroresSEUR.clear();
    FicheroErroresSEUR = QStringLiteral("EXPEDICIONES_ERRONEAS.TXT");
    auto* Tabla = dynamic_cast<data::MemoryDataSet*>(&Datos->RxExpediciones);
    if (Tabla && Tabla->active()) Tabla->sortOnFields(QStringLiteral("IdAlbaranesVenta_Aux"), true);
    // The notes are edited in the member itself, so the last text comes up again as the proposal.
    // No result is tested: the send goes on whether or not something was written.
    PedirDato(QStringLiteral("Observaciones"),
              QStringLiteral("Puede escribir unas observaciones para el envío si lo desea."),
              ObservacionesEnvioSEUR);
    // Switched off before the cursor is moved, as FormShow also does at the start; from here the
    // footer total is corrected by a fresh count instead.
    lista_.SumarBultosActivo = false;
    if (Datos->RxExpediciones.active()) Datos->RxExpediciones.first();
    if (ImpresionEtiquetasSEUR_WS == 1) {
        // with SEUR's web services every shipment was recorded with its label: only the
        // manifest is left
        ImprimirManifiestoSEURWebService();
        return;
    }
    enviarFicheroSEUR();
}

// The file branch of the SEUR send: the send file, then the load manifest.
void TFormExpediciones::enviarFicheroSEUR() {
    // Runs when the method ends, so after the manifest, and also if the send or the printing
    // throws. Inside it the count comes before the footer, because refrescarPie shows just the
    // stored total.
    const auto fin = qScopeGuard([this] {
        // the send unticks rejected rows: the total and the marks follow the list
        recontarMarcadas();
        marcarMarcadas();
        refrescarPie();
    });
    GenerarEnvioSEUR(Datos->RxExpediciones);
    // the load manifest of the send
    ImprimirManifiestoSEUR();
}

// Adds up the packages of the ticked rows and stores the result in Datos. With 3 ticked, 2
// unticked and 4 ticked the total is 7. An empty list gives 0, while a closed one leaves the old
// total as it was.
void TFormExpediciones::recontarMarcadas() {
    data::DataSet& L = Datos->RxExpediciones;
    if (!L.active()) return;
    int Total = 0;
    // Counting moves the cursor through the whole list, so the place is remembered and restored,
    // provided the bookmark still stands for a row.
    const data::Bookmark Marca = L.bookmark();
    for (L.first(); !L.eof(); L.next())
        if (L.fieldByName(QStringLiteral("Seleccionar")).asInteger() == 1)
            Total += int(L.fieldByName(QStringLiteral("Bultos")).asFloat());
    if (L.bookmarkValid(Marca)) L.gotoBookmark(Marca);
    Datos->TotalBultosExpedicion = Total;
}

// Passes on the text of the query behind the list, so the reports start from the same selection.
// Without a main window the context keeps its default values. The leading :: is needed because the
// method has the same name as the function it calls.
void TFormExpediciones::ListadosDeExpediciones() {
    ContextoListadoExpediciones C;
    if (FormPrincipalTransportes) {
        const TFormPrincipalTransportes& P = *FormPrincipalTransportes;
        // The values are assigned by position, so their order has to follow the order of the
        // fields in ContextoListadoExpediciones.
        C = {P.IdEmpresa, P.IdGrupoEmpresas, P.NombreBaseDatos, P.IdUsuario, P.Usuario, P.Password};
    }
    ::ListadosDeExpediciones(Datos->qExpediciones.selectSql(), C);
}

void TFormExpediciones::ImprimirListadoNormal() {
    ::ImprimirListadoNormal(*Datos, {vdDBEditLookupAgencia->text(), LabelNombreAgencia->text(),
                                     vdDBEditLookupAlmacen->text(), LabelNombreAlmacenes->text()});
}

void TFormExpediciones::ImprimirManifiestoSEUR() {
    ::ImprimirManifiestoSEUR(*Datos);
}

// Joins the first send date with the time noted when the window was shown: 10 March and 09:15 give
// 10 March at 09:15. If that time is not valid, midnight is used.
void TFormExpediciones::ImprimirManifiestoSEURWebService() {
    ::ImprimirManifiestoSEURWebService(QDateTime(
        DateTimePickerFechaDesde->date(), horaFechas_.isValid() ? horaFechas_ : QTime(0, 0)));
}

void TFormExpediciones::BitBtnModificarSeurClick() {
    modificar(Mensajeria::SEUR);
}

void TFormExpediciones::BitBtnCorreoExpressClick() {
    enviarMarcadas(Mensajeria::CorreosExpress);
}

void TFormExpediciones::BitBtnModificarCorreosExpressClick() {
    modificar(Mensajeria::CorreosExpress);
}

void TFormExpediciones::BitBtnMrwClick() {
    enviarMarcadas(Mensajeria::MRW);
}

// The common path for the couriers that take the ticked rows directly, Correos Express and MRW. An
// empty list stops it with a message; after the send the footer shows the stored total again.
void TFormExpediciones::enviarMarcadas(Mensajeria mensajeria) {
    if (listaVacia()) return;
    EnviarExpedicionesMarcadas(*Datos, mensajeria);
    refrescarPie();
}

void TFormExpediciones::BitBtnModificarMrwClick() {
    modificar(Mensajeria::MRW);
}

void TFormExpediciones::modificar(Mensajeria mensajeria) {
    // the lock resets the grid's model: the ticked rows are marked again, also after an error
    const auto marcas = qScopeGuard([this] { marcarMarcadas(); });
    // Works on the current shipment, not on the ticked ones. EnvioAgencia is the name taken at the
    // last confirmed agency; FormShow leaves it empty.
    ModificarExpedicionActual(mensajeria, EnvioAgencia, this);
}

// Qt sends this event each time the window is shown, not just the first time, so whatever FormShow
// does has to bear being repeated.
void TFormExpediciones::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    ui::guard([this] { FormShow(); });
}

// Starts the window from the values assigned before it is shown. With a client it selects that
// client, applies the selection and has the grouping dialog open by itself; when it comes from the
// menu it opens the agency search instead.
void TFormExpediciones::FormShow() {
    lista_.SumarBultosActivo = false;
    const QDate hoy = QDate::currentDate();
    // Kept because the date edits supply just a day; the web service manifest needs a time as well
    // and takes this one.
    horaFechas_ = QTime::currentTime();
    for (TvdDBDateTimePicker* d :
         {DateTimePickerFechaDesde, DateTimePickerFechaHasta, DateTimePickerFechaAlbaranDesde,
          DateTimePickerFechaAlbaranHasta})
        d->setDate(hoy);
    LabelNombreClientes->clear();
    vdDBEditLookupAlmacen->CargarDataSetResultadoSinVentana(CodigoAlmacenParametro, true, false,
                                                            false);
    if (IdCliente != 0) {
        const QString Codigo = Datos->BuscarCodigoCliente(IdCliente);
        if (!Codigo.isEmpty()) {
            // The radio button goes first: its handler enables the edit and shows the name label,
            // and the code is then loaded into an edit ready for use.
            RadioButtonClientes->setChecked(true);
            vdDBEditLookupCliente->CargarDataSetResultadoSinVentana(Codigo, true, false, false);
        } else {
            // No code was found for the id, so the client is dropped and the list is not filtered
            // by it. The steps below still run: the agency is set if there is one, and the
            // selection is applied.
            IdCliente = 0;
        }
        if (!CodigoAgencia.isEmpty()) {
            RadioButtonAgencia->setChecked(true);
            vdDBEditLookupAgencia->CargarDataSetResultadoSinVentana(CodigoAgencia, true, false,
                                                                    false);
        }
        Datos->TotalBultosExpedicion = 0;
        AplicarSeleccion();
        // The dialog is left to the timers, so this show event can finish and the window can be
        // drawn before a modal dialog takes over.
        Timer1.start();
    }
    if (VieneDesdeMenu) {
        RadioButtonAgencia->setChecked(true);
        // The focus is set first and the key is posted, so the search window opens from the event
        // loop, after the show has ended, with the edit already active.
        vdDBEditLookupAgencia->setFocus();
        // F2 opens the agency search window
        QCoreApplication::postEvent(vdDBEditLookupAgencia,
                                    new QKeyEvent(QEvent::KeyPress, Qt::Key_F2, Qt::NoModifier));
    }
    EnvioAgencia.clear();
}

// Leaves the shared datasets ready for the next use, as they belong to Datos and outlive the
// window. The list is emptied and its fields unlocked just when rows had been loaded; the query is
// closed in any case if it is open.
void TFormExpediciones::cerrar() {
    if (lista_.vacio == 0) {
        data::DataSet* Otros = Datos->dsExpedicionesOtros.dataSet();
        if (RadioGroupModos->itemIndex() == ModoPendienteEnviar && Otros && Otros->active()) {
            // An edit in progress is cancelled before the dataset is closed, so a half-made change
            // is dropped and not written.
            if (Otros->state() != data::State::Browse) Otros->cancel();
            Otros->close();
        }
        if (Datos->RxExpediciones.active()) Datos->RxExpediciones.emptyTable();
        DesbloquearCampos(&Datos->RxExpediciones);
    }
    if (Datos->qExpediciones.active()) Datos->qExpediciones.close();
    // Comes last, since nothing of the form may be relied on once its container has been told to
    // close it.
    CerrarFormularioAlojado(this);
}

// Hands the shell two functions, so it can create and set up this window without knowing its
// class. It must have run before the shell asks for the window.
void RegistrarVentanaExpediciones() {
    FabricasVentanas& F = Fabricas();
    F.CrearExpediciones = [](TvdFormContainer& Contenedor) -> QWidget* {
        // The container is the Qt parent and so owns the form: it is deleted together with it
        // unless it is closed earlier.
        return new TFormExpediciones(&Contenedor);
    };
    // To be called between creation and show, because FormShow reads these three values. The cast
    // gives null for a widget of another class, which is then left untouched.
    F.AsignarExpediciones = [](QWidget& Form, int IdCliente, const QString& CodigoAgencia,
                               bool VieneDesdeMenu) {
        if (auto* f = qobject_cast<TFormExpediciones*>(&Form)) {
            f->IdCliente = IdCliente;
            f->CodigoAgencia = CodigoAgencia;
            f->VieneDesdeMenu = VieneDesdeMenu;
        }
    };
}
