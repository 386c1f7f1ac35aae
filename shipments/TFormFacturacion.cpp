/*
 * Runs the window that selects carrier shipments, ticks those to bill and records the carrier's
 * invoice, together with its modal invoice dialog. A changed control goes through
 * ActivarSeleccionFacturacion, which marks the list as out of date and blocks confirmation;
 * AplicarSeleccion then copies the controls into lista_.Criterios and has the list load. The list
 * object holds the rows, ticks and sums, and calls back through AlCalcularPie to have the footer
 * rewritten. ConfirmarFactura must run in order: PrepararFactura, the dialog, then
 * TerminarFactura. The dialog's fields are bound to a data source in Datos, so Datos has to exist
 * before either window is built.
 */
#include "shipments/TFormFacturacion.h"

#include "components/boton/tvdboton.h"
#include "components/busqueda/tvddbeditlookup.h"
#include "components/controles/bordefijo.h"
#include "components/controles/teclado.h"
#include "components/controles/tvddbdatetimepicker.h"
#include "components/controles/tvddbedit.h"
#include "components/controles/tvdgroupbox.h"
#include "components/controles/tvdradiogroup.h"
#include "components/controlesficha.h"
#include "components/rejilla/modelorejilla.h"
#include "components/rejilla/pierejilla.h"
#include "components/rejilla/tvddbgrid.h"
#include "platform/data/datasetmodel.h"
#include "platform/text/formats.h"
#include "platform/ui/guard.h"
#include "platform/ui/messageservice.h"
#include "shell/TDatos.h"
#include "shell/TFormPrincipalTransportes.h"
#include "shell/filtros/rutinasfiltro.h"
#include "shell/mensajes.h"
#include "shell/rutinasdatos.h"
#include "shell/rutinassistema.h"
#include "shipments/TFormAgruparExpediciones.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Shared by the three footer sums: two decimals, and the 0 before the point keeps a digit there
// when the sum is below one.
const QString kMascaraPie = QStringLiteral("#,##0.00");

// Wraps a handler so that its body runs inside ui::guard. The callable is captured by value
// because the connection outlives the call that made it. The result takes no arguments, so Qt
// drops the bool that clicked and toggled carry.
template <typename F>
auto protegido(F f) {
    return [f] { ui::guard(f); };
}

// The grid's rows: ticked on a pale cyan, unticked on the tooltip yellow, the current row of
// the focused grid sky blue with a bold navy font. Check-box cells keep their own look.
void pintarFilas(TvdDBGrid& Rejilla) {
    Rejilla.OnDrawColumnCell = [](TvdDBGrid& Grid, QPainter& Canvas, const QRect& Rect, int,
                                  data::Field* Campo, QStyle::State) {
        // Columns registered with AsignarCasilla, here Facturar and Es_RMA, leave before anything
        // is painted over them.
        if (Campo && Grid.EsCasilla(Campo->fieldName())) return;
        // The callback gets a rectangle but no row number that it uses, so the row is found from
        // the cell under the rectangle's centre. That row then serves as the record index in the
        // dataset.
        const QModelIndex celda = Grid.indexAt(Rect.center());
        const data::DataSet* ds = Grid.dataSet();
        const data::Field* tick = ds ? ds->findField(QStringLiteral("Facturar")) : nullptr;
        // A repaint can come while there is no dataset, no Facturar field or fewer records than
        // grid rows; valueAt must not be asked for a row past the end.
        if (!celda.isValid() || !tick || celda.row() >= ds->recordCount()) return;
        QColor fondo = ds->valueAt(celda.row(), *tick).toInt() == 1 ? QColor(0xE1, 0xFA, 0xFF)
                                                                    : QColor(0xFF, 0xFF, 0xE1);
        QColor tinta = Qt::black;
        bool negrita = false;
        // This comes after the tick colour and replaces it, so the current row looks the same
        // ticked or not. Without focus in the grid the row falls back to its tick colour.
        if (Grid.hasFocus() && celda.row() == Grid.currentIndex().row()) {
            fondo = QColor(0xA6, 0xCA, 0xF0);
            tinta = QColor(0, 0, 0x80);
            negrita = true;
        }
        // The painter is shared with the cells drawn afterwards; save and restore keep this clip,
        // font and pen from reaching them.
        Canvas.save();
        Canvas.setClipRect(Rect);
        Canvas.fillRect(Rect, fondo);
        QFont letra = Grid.font();
        letra.setBold(negrita);
        Canvas.setFont(letra);
        Canvas.setPen(tinta);
        // The model's own alignment wins; a cell that gives none is drawn left and vertically
        // centred. Text is inset 3 pixels on each side, so a 100-pixel column leaves 94 for it.
        const QVariant alineacion = celda.data(Qt::TextAlignmentRole);
        Canvas.drawText(
            Rect.adjusted(3, 0, -3, 0),
            alineacion.isValid() ? alineacion.toInt() : int(Qt::AlignLeft | Qt::AlignVCenter),
            celda.data(Qt::DisplayRole).toString());
        Canvas.restore();
    };
}

// Builds a sunken, bold, right-aligned label for a figure that is shown but can't be edited. The
// parent widget owns it.
QLabel* valor(QWidget* padre) {
    auto* l = new QLabel(padre);
    l->setFrameShape(QFrame::Panel);
    l->setFrameShadow(QFrame::Sunken);
    l->setMinimumWidth(100);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    return l;
}

}  // namespace

// --- the invoice dialog

TFormDatosFactura::TFormDatosFactura(TListaFacturacion& Lista, QWidget* parent)
    : QDialog(parent), lista_(Lista) {
    setObjectName(QStringLiteral("FormDatosFactura"));
    setWindowTitle(QStringLiteral("Factura de la Agencia de Transporte"));
    controles::BordeDialogoFijo(*this);
    auto* raiz = new QVBoxLayout(this);
    // The layout holds the dialog at its size hint, so it refits itself when ConfirmarFactura
    // later sets a longer carrier name.
    raiz->setSizeConstraint(QLayout::SetFixedSize);
    LabelNombreAgencia = new QLabel(this);
    LabelNombreAgencia->setObjectName(QStringLiteral("LabelNombreAgencia"));
    QFont grande = LabelNombreAgencia->font();
    grande.setBold(true);
    grande.setPointSizeF(grande.pointSizeF() * 1.3);
    LabelNombreAgencia->setFont(grande);
    raiz->addWidget(LabelNombreAgencia);

    // Series, number, date, reference and total all bind to this one source. What the clerk types
    // therefore goes to the dataset's current row, and nothing is copied out of the controls in
    // this class.
    data::DataSource* fuente = &Datos->dsFacturacionOtros;
    auto* factura = new QGroupBox(QStringLiteral(" Datos Factura "), this);
    auto* gf = new QGridLayout(factura);
    // Places a caption in row 0 and its bound edit in row 1 of the given column. The object name
    // is "Edit" plus the field name, such as EditSERIE, and the minimum width is ancho times a
    // capital W: 4 letters of 10 pixels give 40.
    const auto entrada = [&](int columna, const QString& titulo, const QString& campo, int ancho) {
        auto* etiqueta = new QLabel(titulo, factura);
        TvdDBEdit* e =
            controles::CrearEdit(factura, QStringLiteral("Edit") + campo, fuente, campo, etiqueta);
        e->setMinimumWidth(e->fontMetrics().horizontalAdvance(u'W') * ancho);
        gf->addWidget(etiqueta, 0, columna);
        gf->addWidget(e, 1, columna);
        return e;
    };
    EditSerie = entrada(0, QStringLiteral("Serie factura"), QStringLiteral("SERIE"), 4);
    EditNumero = entrada(1, QStringLiteral("Número"), QStringLiteral("NUMERO"), 6);
    auto* etiquetaFecha = new QLabel(QStringLiteral("Fecha"), factura);
    DateTimePickerFecha = new TvdDBDateTimePicker(factura);
    DateTimePickerFecha->setObjectName(QStringLiteral("DateTimePickerFecha"));
    DateTimePickerFecha->setDataSource(fuente);
    DateTimePickerFecha->setDataField(QStringLiteral("FECHA"));
    DateTimePickerFecha->setEtiqueta1(etiquetaFecha);
    DateTimePickerFecha->setEtiqueta(true);
    gf->addWidget(etiquetaFecha, 0, 2);
    gf->addWidget(DateTimePickerFecha, 1, 2);
    EditReferencia = entrada(3, QStringLiteral("Referencia"), QStringLiteral("REFERENCIA"), 12);
    raiz->addWidget(factura);

    auto* envio = new QGroupBox(QStringLiteral(" Datos Envío "), this);
    auto* ge = new QGridLayout(envio);
    ge->addWidget(new QLabel(QStringLiteral("nº Envíos"), envio), 0, 0);
    ge->addWidget(new QLabel(QStringLiteral("Total Previsto"), envio), 0, 1);
    auto* etiquetaTotal = new QLabel(QStringLiteral("Total Factura"), envio);
    ge->addWidget(etiquetaTotal, 0, 2);
    LabelEnvios = valor(envio);
    LabelEnvios->setObjectName(QStringLiteral("LabelEnvios"));
    LabelTotalPrevisto = valor(envio);
    LabelTotalPrevisto->setObjectName(QStringLiteral("LabelTotalPrevisto"));
    // Built by hand because entrada always places its edit in the invoice group, while this one
    // sits beside the expected total for comparison. It keeps the same naming pattern and the same
    // data source.
    EditTotal = new TvdDBEdit(envio);
    EditTotal->setObjectName(QStringLiteral("EditTOTAL"));
    EditTotal->setDataSource(fuente);
    EditTotal->setDataField(QStringLiteral("TOTAL"));
    EditTotal->setEtiqueta1(etiquetaTotal);
    EditTotal->setEtiqueta(true);
    ge->addWidget(LabelEnvios, 1, 0);
    ge->addWidget(LabelTotalPrevisto, 1, 1);
    ge->addWidget(EditTotal, 1, 2);
    raiz->addWidget(envio);

    auto* botones = new QHBoxLayout;
    BitBtnAceptar = new QPushButton(QStringLiteral("Aceptar"), this);
    BitBtnCancelar = new QPushButton(QStringLiteral("Cancelar"), this);
    BitBtnAceptar->setDefault(true);
    for (QPushButton* b : {BitBtnAceptar, BitBtnCancelar}) b->setMinimumWidth(100);
    botones->addStretch(1);
    botones->addWidget(BitBtnAceptar);
    botones->addWidget(BitBtnCancelar);
    raiz->addLayout(botones);
    connect(BitBtnAceptar, &QPushButton::clicked, this, [this] { done(1); });
    connect(BitBtnCancelar, &QPushButton::clicked, this, [this] { reject(); });
}

TFormDatosFactura::~TFormDatosFactura() = default;

// Shows the same dialog object again for as long as the list turns the invoice down, so the
// controls stay bound to the same row between rounds. It returns nothing; ConfirmarFactura learns
// the outcome from lista_.ExpedicionesFacturadas.
void TFormDatosFactura::Ejecutar() {
    for (;;) {
        // The hook runs before every round, not just the first, so a hook that fills in fields
        // must cope with being called again after a refusal.
        if (TFormFacturacion::AlAbrirDatosFactura()) TFormFacturacion::AlAbrirDatosFactura()(*this);
        // An answer of 0 stands for "Aceptar", the first of the two captions passed here, so their
        // order matters to the test below.
        const int r = ui::messages().runDialog(*this, windowTitle(), LabelNombreAgencia->text(),
                                               {BitBtnAceptar->text(), BitBtnCancelar->text()});
        // "Cancelar", Esc or the close box: the caller drops the invoice row
        if (r != 0) return;
        // False means the invoice was not accepted: the loop goes round and the dialog is shown
        // again.
        if (lista_.AceptarFactura()) return;
    }
}

// --- the window

std::function<void(TFormDatosFactura&)>& TFormFacturacion::AlAbrirDatosFactura() {
    // One hook for the whole program, created on first use and handed out by reference so that a
    // caller can assign it. Left empty it tests as false and Ejecutar skips it.
    static std::function<void(TFormDatosFactura&)> gancho;
    return gancho;
}

// The list is built on the shared data module, which is dereferenced here, so Datos can't be null
// at this point.
TFormFacturacion::TFormFacturacion(QWidget* parent) : QWidget(parent), lista_(*Datos) {
    setObjectName(QStringLiteral("FormFacturacion"));
    setWindowTitle(QStringLiteral("Facturacion de Portes"));
    AlineamientoFormulario = fcfaClient;
    auto* raiz = new QVBoxLayout(this);

    const CabeceraVentana cabecera =
        CrearCabeceraVentana(*this, *raiz, QStringLiteral("Facturacion de Portes"));
    SpeedButtonListado = cabecera.Listado;
    SpeedButtonSalir = cabecera.Salir;
    vdBotonAyudaFicha = cabecera.Ayuda;

    auto* seleccion = new QWidget(this);
    // BitBtnAceptar is still null until crearLista has run, and ActivarSeleccionFacturacion uses
    // it. For that reason crearSeleccion gives its controls their starting values before it
    // attaches their handlers; keep that order when adding one.
    crearSeleccion(seleccion);
    raiz->addWidget(seleccion);
    auto* lista = new QWidget(this);
    crearLista(lista);
    raiz->addWidget(lista, 1);

    // Only the interval is set here; ActivarSeleccionFacturacion starts the timer. At 500 ms a
    // tick, red and black together take one second.
    TimerSeleccion.setInterval(500);
    connect(&TimerSeleccion, &QTimer::timeout, this, [this] { parpadeo(); });
    // Attached after crearLista, because escribirPie writes into PieFacturacion, which is created
    // there.
    lista_.AlCalcularPie = [this] { escribirPie(); };
    connect(SpeedButtonSalir, &QPushButton::clicked, this, protegido([this] { salir(); }));
    connect(SpeedButtonListado, &QPushButton::clicked, this, protegido([this] { Listado(); }));
    vdBotonAyudaFicha->onClick = [](QWidget&) {
        ui::guard([] { MostrarAyuda(QStringLiteral("facturacindeportes.htm")); });
    };
}

TFormFacturacion::~TFormFacturacion() {
    // The callback holds this window's pointer, and lista_ is destroyed only after this body ends.
    // Clearing it first keeps the list from writing to the footer of a half-destroyed window.
    lista_.AlCalcularPie = nullptr;
}

// Builds the selection bar: mode, date range, carrier and the apply button. Starting values come
// first, handlers last.
void TFormFacturacion::crearSeleccion(QWidget* pagina) {
    auto* l = new QHBoxLayout(pagina);
    l->setContentsMargins(0, 0, 0, 0);
    RadioGroupModos = new TvdRadioGroup(pagina);
    RadioGroupModos->setTitle(QStringLiteral(" Seleccionar "));
    RadioGroupModos->setItems(
        {QStringLiteral("Pendiente"), QStringLiteral("Facturado"), QStringLiteral("Todo")});
    RadioGroupModos->setItemIndex(ModoFacturacionPendiente);
    l->addWidget(RadioGroupModos);

    // framed groups filled with the window's colour: their captions read on it, whatever the
    // container paints behind the window
    GroupBoxFechas = new TvdGroupBox(QStringLiteral(" Fecha Envío "), pagina);
    auto* gf = new QGridLayout(GroupBoxFechas);
    auto* etiquetaDesde = new QLabel(QStringLiteral("Desde"), GroupBoxFechas);
    auto* etiquetaHasta = new QLabel(QStringLiteral("Hasta"), GroupBoxFechas);
    DateTimePickerDesde = new TvdDBDateTimePicker(GroupBoxFechas);
    DateTimePickerHasta = new TvdDBDateTimePicker(GroupBoxFechas);
    DateTimePickerDesde->setObjectName(QStringLiteral("DateTimePickerDesde"));
    DateTimePickerHasta->setObjectName(QStringLiteral("DateTimePickerHasta"));
    DateTimePickerDesde->setEtiqueta1(etiquetaDesde);
    DateTimePickerHasta->setEtiqueta1(etiquetaHasta);
    const QDate hoy = QDate::currentDate();
    // The range starts as the last 30 days: on 31 March it runs from 1 March to 31 March. It has
    // no effect until "Todas" is unticked.
    const QDate mes = hoy.addDays(-30);
    DateTimePickerDesde->setDate(mes.isValid() ? mes : hoy);
    DateTimePickerHasta->setDate(hoy);
    for (TvdDBDateTimePicker* d : {DateTimePickerDesde, DateTimePickerHasta}) {
        d->setEtiqueta(true);
        // The sample text has one zero more than a dd/mm/yyyy date, which leaves some slack
        // besides the 36 extra pixels.
        d->setFixedWidth(d->fontMetrics().horizontalAdvance(QStringLiteral("00/00/00000")) + 36);
        // Matches CheckBoxTodas, which starts ticked; its toggled handler switches both pickers
        // from then on.
        d->setEnabled(false);
        // Set after setDate, so the default dates don't mark the selection as changed.
        d->onChange = [this](QWidget&) { ActivarSeleccionFacturacion(); };
    }
    CheckBoxTodas = new QCheckBox(QStringLiteral("Todas  "), GroupBoxFechas);
    CheckBoxTodas->setChecked(true);
    gf->addWidget(etiquetaDesde, 0, 0);
    gf->addWidget(etiquetaHasta, 0, 1);
    gf->addWidget(DateTimePickerDesde, 1, 0);
    gf->addWidget(DateTimePickerHasta, 1, 1);
    gf->addWidget(CheckBoxTodas, 1, 2);
    l->addWidget(GroupBoxFechas);

    auto* agencias = new TvdGroupBox(QStringLiteral(" Agencias "), pagina);
    auto* ga = new QHBoxLayout(agencias);
    RadioButtonTodas = new QRadioButton(QStringLiteral(" Todas "), agencias);
    RadioButtonAgencia = new QRadioButton(QStringLiteral(" Seleccionar"), agencias);
    RadioButtonTodas->setChecked(true);
    vdDBEditLookupAgencia = new TvdDBEditLookup(agencias);
    vdDBEditLookupAgencia->setObjectName(QStringLiteral("vdDBEditLookupAgencia"));
    vdDBEditLookupAgencia->setFixedWidth(
        vdDBEditLookupAgencia->fontMetrics().horizontalAdvance(QStringLiteral("W")) * 8 + 30);
    // Matches the "Todas" radio button, which starts checked; choosing "Seleccionar" enables the
    // lookup.
    vdDBEditLookupAgencia->setEnabled(false);
    LabelNombreAgencia = new QLabel(agencias);
    LabelNombreAgencia->setObjectName(QStringLiteral("LabelNombreAgencia"));
    LabelNombreAgencia->setMinimumWidth(LabelNombreAgencia->fontMetrics().averageCharWidth() * 30);
    // hidden, it keeps its room: the lookup stays where the pointer found it
    QSizePolicy Hueco = LabelNombreAgencia->sizePolicy();
    Hueco.setRetainSizeWhenHidden(true);
    LabelNombreAgencia->setSizePolicy(Hueco);
    LabelNombreAgencia->setVisible(false);
    ga->addWidget(RadioButtonTodas);
    ga->addWidget(RadioButtonAgencia);
    ga->addWidget(vdDBEditLookupAgencia);
    ga->addWidget(LabelNombreAgencia, 1);
    l->addWidget(agencias, 1);

    SpeedButtonSeleccion = new QPushButton(QStringLiteral("Selección"), pagina);
    SpeedButtonSeleccion->setToolTip(QStringLiteral("Aplicar Selección"));
    // Twice the caption's width plus 24, so 60 pixels of text give 144. The button thus has room
    // for each caption the blinking puts on it and doesn't change size at every tick.
    SpeedButtonSeleccion->setMinimumWidth(
        SpeedButtonSeleccion->fontMetrics().horizontalAdvance(SpeedButtonSeleccion->text()) * 2 +
        24);
    l->addWidget(SpeedButtonSeleccion, 0, Qt::AlignBottom);

    // Without a main form the window can still be built: the group is 0 and the lookup has no
    // database.
    const int grupo = FormPrincipalTransportes ? FormPrincipalTransportes->IdGrupoEmpresas : 0;
    vdDBEditLookupAgencia->setDataBase(
        FormPrincipalTransportes ? &FormPrincipalTransportes->BaseDatosKESTREL : nullptr);
    // IDAGENCIASTRANSPORTE isn't among the displayed columns below, but OnConfirmarCambios reads
    // it from the result, so it must stay in the select.
    vdDBEditLookupAgencia->setSQL({QStringLiteral("select CODIGO,"), QStringLiteral(" NOMBRE,"),
                                   QStringLiteral(" IDAGENCIASTRANSPORTE"),
                                   QStringLiteral("from AGENCIASTRANSPORTE")});
    vdDBEditLookupAgencia->FormatoCampos = {QStringLiteral("CODIGO@4@Código"),
                                            QStringLiteral("NOMBRE@35@Nombre")};
    vdDBEditLookupAgencia->setOpcionesBusqueda(TOpcion::Filtrar_por_Grupo_de_Empresas);
    vdDBEditLookupAgencia->ValorGrupoEmpresas = grupo;
    vdDBEditLookupAgencia->setEtiqueta(true);
    // Confirming a carrier stores its key in idAgencia, which both criterios and ConfirmarFactura
    // read, and shows its name. The list isn't reloaded yet; the change is just marked as pending.
    vdDBEditLookupAgencia->OnConfirmarCambios = [this](QWidget&) {
        data::DataSet& r = vdDBEditLookupAgencia->DataSetResultado();
        idAgencia = r.fieldByName(QStringLiteral("IDAGENCIASTRANSPORTE")).asInteger();
        LabelNombreAgencia->setText(r.fieldByName(QStringLiteral("NOMBRE")).asString());
        ActivarSeleccionFacturacion();
    };

    // A change of mode turns one button off and another on, and both emit toggled; testing marcado
    // makes the work run once. Unlike the dates and the carrier, the mode is applied at once.
    // ActivarSeleccionFacturacion goes first so that, if AplicarSeleccion stops at an invalid
    // date, the button keeps blinking and confirmation stays blocked.
    for (int i = 0; i < RadioGroupModos->items().size(); ++i)
        connect(RadioGroupModos->boton(i), &QRadioButton::toggled, this, [this](bool marcado) {
            if (!marcado) return;
            ui::guard([this] {
                ActivarSeleccionFacturacion();
                AplicarSeleccion();
            });
        });
    connect(CheckBoxTodas, &QCheckBox::toggled, this, protegido([this] {
                DateTimePickerDesde->setEnabled(!CheckBoxTodas->isChecked());
                DateTimePickerHasta->setEnabled(!CheckBoxTodas->isChecked());
                ActivarSeleccionFacturacion();
            }));
    connect(RadioButtonTodas, &QRadioButton::toggled, this, [this](bool marcado) {
        if (!marcado) return;
        ui::guard([this] {
            // The text has to be cleared along with idAgencia: ConfirmarFactura decides from the
            // lookup's text, not from the radio button, whether a carrier was given.
            vdDBEditLookupAgencia->clear();
            vdDBEditLookupAgencia->setEnabled(false);
            LabelNombreAgencia->clear();
            LabelNombreAgencia->setVisible(false);
            idAgencia = 0;
            ActivarSeleccionFacturacion();
        });
    });
    connect(RadioButtonAgencia, &QRadioButton::toggled, this, [this](bool marcado) {
        if (!marcado) return;
        ui::guard([this] {
            // idAgencia isn't touched here: after "Todas" it is 0, and it stays so until the clerk
            // confirms a carrier in the lookup.
            vdDBEditLookupAgencia->setEnabled(true);
            LabelNombreAgencia->setVisible(true);
            ActivarSeleccionFacturacion();
        });
    });
    connect(SpeedButtonSeleccion, &QPushButton::clicked, this,
            protegido([this] { AplicarSeleccion(); }));
    // Enter moves on like Tab from the choice controls too; a double click opens the search
    for (QAbstractButton* b : pagina->findChildren<QAbstractButton*>())
        if (!qobject_cast<QPushButton*>(b)) b->installEventFilter(this);
    // The lookup is filtered for its double click alone; it isn't an abstract button, so the Enter
    // handling in eventFilter passes it by.
    vdDBEditLookupAgencia->installEventFilter(this);
}

// Builds the grid, its footer and the row of action buttons. The constructor calls it after
// crearSeleccion and before it attaches AlCalcularPie.
void TFormFacturacion::crearLista(QWidget* pagina) {
    auto* l = new QVBoxLayout(pagina);
    l->setContentsMargins(0, 0, 0, 0);
    vdDBGridFacturacion = new TvdDBGrid(pagina);
    vdDBGridFacturacion->setObjectName(QStringLiteral("vdDBGridFacturacion"));
    vdDBGridFacturacion->setDataSource(&lista_.dsRxFacturacion);
    vdDBGridFacturacion->PermitirAltas = false;
    vdDBGridFacturacion->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Each entry is field name, width and title, separated by tabs, in display order.
    // "Fecha\t16\tFecha" shows the field Fecha at width 16. The names must match fields of the
    // list's table.
    vdDBGridFacturacion->setSelected({QStringLiteral("IdAlbaranesVenta_Aux\t6\tNº Expedición"),
                                      QStringLiteral("Fecha\t16\tFecha"),
                                      QStringLiteral("NombreCliente\t30\tCliente"),
                                      QStringLiteral("Previsto\t10\tPrevisto"),
                                      QStringLiteral("Facturar\t8\tFacturar"),
                                      QStringLiteral("Facturado\t10\tFacturado"),
                                      QStringLiteral("CostePortes\t10\tCoste Agrup. Portes"),
                                      QStringLiteral("Es_RMA\t5\tRMA"),
                                      QStringLiteral("PortesAlbaran\t8\tPortes"),
                                      QStringLiteral("Bultos\t5\tBultos"),
                                      QStringLiteral("Peso\t8\tPeso"),
                                      QStringLiteral("Localidad\t20\tLocalidad"),
                                      QStringLiteral("Tracking\t20\tTracking"),
                                      QStringLiteral("Provincia\t15\tProvincia"),
                                      QStringLiteral("CPostal\t6\tC. Postal"),
                                      QStringLiteral("CPostalAlmacen\t6\tC.P Almacen"),
                                      QStringLiteral("NombreAgencia\t20\tAgencia"),
                                      QStringLiteral("Factura\t6\tFactura"),
                                      QStringLiteral("NFactura\t8\tNº Factura"),
                                      QStringLiteral("FechaFactura\t10\tFecha Factura"),
                                      QStringLiteral("SerieFactura\t6\tSerie "),
                                      QStringLiteral("NumeroAlbaran\t8\tNº Documento"),
                                      QStringLiteral("ReferenciaAlbaran\t15\tRef. Documento"),
                                      QStringLiteral("Direccion\t30\tDirección"),
                                      QStringLiteral("Telefono\t12\tTeléfono")});
    // This registration is also what makes pintarFilas leave the two columns alone, through
    // EsCasilla.
    vdDBGridFacturacion->AsignarCasilla(QStringLiteral("Facturar"));
    vdDBGridFacturacion->AsignarCasilla(QStringLiteral("Es_RMA"));
    vdDBGridFacturacion->setToolTip(
        QStringLiteral("Para modificar el campo Facturado es necesario que el registro\n"
                       "no esté seleccionado. Si lo modifica estando seleccionado,\n"
                       "pulse el botón Calcular Total Factura para recalcular los totales."));
    vdDBGridFacturacion->setTitleButtons(true);
    vdDBGridFacturacion->OnTitleButtonClick = [](TvdDBGrid& r, const QString& campo) {
        OrdenarRejillaPorCampo(r, campo, true);
    };
    TitulosEnDosLineas(*vdDBGridFacturacion);
    pintarFilas(*vdDBGridFacturacion);
    vdDBGridFacturacionOrden = new QToolButton(vdDBGridFacturacion);
    vdDBGridFacturacionOrden->setObjectName(QStringLiteral("vdDBGridFacturacionOrden"));
    vdDBGridFacturacionOrden->setToolTip(QStringLiteral("Selección de columnas a Ordenar"));
    vdDBGridFacturacionOrden->setText(QStringLiteral("…"));
    vdDBGridFacturacion->setCornerWidget(vdDBGridFacturacionOrden);
    connect(vdDBGridFacturacionOrden, &QToolButton::clicked, this,
            protegido([this] { OrdenarPorColumnas(); }));
    l->addWidget(vdDBGridFacturacion, 1);

    // the footer: the three sums of the ticked rows under their columns
    PieFacturacion = new PieRejilla(*vdDBGridFacturacion, pagina);
    // The first argument is the grid column the sum stands under, and escribirPie addresses the
    // cell by that same name. A renamed column has to change in both places.
    PieFacturacion->Celda(QStringLiteral("Previsto"), QStringLiteral("LabelSumaPrevisto"));
    PieFacturacion->Celda(QStringLiteral("Facturado"), QStringLiteral("LabelSumaFacturado"));
    PieFacturacion->Celda(QStringLiteral("PortesAlbaran"),
                          QStringLiteral("LabelSumaPortesAlbaran"));
    l->addWidget(PieFacturacion);
    // AlCalcularPie isn't attached yet, so the first figures are written directly; otherwise the
    // footer would have no text until the first calculation.
    escribirPie();

    auto* b = new QHBoxLayout;
    vdBotonSeleccionarTodos = new QPushButton(QStringLiteral("Seleccionar Todos"), pagina);
    vdBotonEliminarSeleccion = new QPushButton(QStringLiteral("Eliminar Selección"), pagina);
    vdBotonCalcularTotal = new QPushButton(QStringLiteral("Calcular Total Factura"), pagina);
    BitBtnAceptar = new QPushButton(QStringLiteral("&Confirmar factura"), pagina);
    // Nothing has been selected yet. AplicarSeleccion enables the button in pending mode, and any
    // later change of criteria turns it off again.
    BitBtnAceptar->setEnabled(false);
    for (QPushButton* x :
         {vdBotonSeleccionarTodos, vdBotonEliminarSeleccion, vdBotonCalcularTotal, BitBtnAceptar})
        b->addWidget(x);
    b->addStretch(1);
    l->addLayout(b);
    connect(vdBotonSeleccionarTodos, &QPushButton::clicked, this,
            protegido([this] { lista_.MarcarTodos(true); }));
    connect(vdBotonEliminarSeleccion, &QPushButton::clicked, this,
            protegido([this] { lista_.MarcarTodos(false); }));
    // Needed when Facturado is edited on a row that is already ticked, as the grid's tooltip tells
    // the clerk.
    connect(vdBotonCalcularTotal, &QPushButton::clicked, this,
            protegido([this] { lista_.CalcularPie(); }));
    connect(BitBtnAceptar, &QPushButton::clicked, this, protegido([this] { ConfirmarFactura(); }));
}

bool TFormFacturacion::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonDblClick && watched == vdDBEditLookupAgencia) {
        // The double click is turned into an F2 key press for the lookup and then swallowed. The
        // event is allocated with new because postEvent takes ownership of it.
        QCoreApplication::postEvent(watched,
                                    new QKeyEvent(QEvent::KeyPress, Qt::Key_F2, Qt::NoModifier));
        return true;
    }
    // The cast keeps Enter in the lookup out of this branch, so the lookup handles that key
    // itself.
    if (qobject_cast<QAbstractButton*>(watched) && controles::enterComoTab(*event)) return true;
    return QWidget::eventFilter(watched, event);
}

// Marks the loaded list as no longer matching the controls. Confirmation is blocked so that an
// invoice can't be made from rows chosen under other criteria.
void TFormFacturacion::ActivarSeleccionFacturacion() {
    // Starting a running timer begins its interval again, so each change shows the red caption for
    // a full half second before the first flip.
    TimerSeleccion.start();
    SpeedButtonSeleccion->setEnabled(true);
    SpeedButtonSeleccion->setText(QStringLiteral("Aplicar"));
    SpeedButtonSeleccion->setStyleSheet(QStringLiteral("color: red"));
    rojo_ = true;
    BitBtnAceptar->setEnabled(false);
}

// rojo_ holds the phase on show; it is flipped first, then caption and colour follow it.
void TFormFacturacion::parpadeo() {
    rojo_ = !rojo_;
    SpeedButtonSeleccion->setText(rojo_ ? QStringLiteral("Aplicar") : QStringLiteral("Seleccion"));
    SpeedButtonSeleccion->setStyleSheet(rojo_ ? QStringLiteral("color: red")
                                              : QStringLiteral("color: black"));
}

// Takes a copy of the controls as they stand. Dates and carrier key are copied even when "Todas"
// is chosen; TodasFechas and UnaAgencia tell whether they apply.
CriteriosFacturacion TFormFacturacion::criterios() const {
    CriteriosFacturacion c;
    c.Modo = RadioGroupModos->itemIndex();
    c.UnaAgencia = RadioButtonAgencia->isChecked();
    c.IdAgencia = idAgencia;
    c.TodasFechas = CheckBoxTodas->isChecked();
    c.Desde = DateTimePickerDesde->date();
    c.Hasta = DateTimePickerHasta->date();
    return c;
}

// Checks the dates, resets the button, then hands the criteria to the list and loads it.
void TFormFacturacion::AplicarSeleccion() {
    const CriteriosFacturacion c = criterios();
    // An invalid date matters only when the range is in use. The first bad picker gets the focus
    // and a message naming it, and the return comes before anything changes: the old list, the
    // criteria and the blinking all stay.
    if (!c.TodasFechas)
        for (TvdDBDateTimePicker* d : {DateTimePickerDesde, DateTimePickerHasta}) {
            if (d->date().isValid()) continue;
            d->setFocus(Qt::OtherFocusReason);
            Aviso(d->nombreEntrada() +
                  QStringLiteral(": escriba las dos fechas del intervalo (dd/mm/aaaa)."));
            return;
        }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Override cursors stack, so each one set needs one restore; the guard does it however the
    // function is left, an exception included.
    const auto espera = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
    vdDBGridFacturacion->clearSelection();
    // Stopped before the caption is reset, since a later tick would put "Aplicar" back on a
    // disabled button.
    TimerSeleccion.stop();
    rojo_ = false;
    SpeedButtonSeleccion->setEnabled(false);
    SpeedButtonSeleccion->setText(QStringLiteral("Selección"));
    SpeedButtonSeleccion->setStyleSheet(QStringLiteral("color: black"));
    BitBtnAceptar->setEnabled(c.Modo == ModoFacturacionPendiente);
    // The list's AplicarSeleccion takes no arguments, so the criteria must be in place before the
    // call.
    lista_.Criterios = c;
    lista_.AplicarSeleccion();
    // Focus goes to the grid only when there are rows, which also gives the current row its
    // highlight in pintarFilas.
    if (!lista_.vacio) vdDBGridFacturacion->setFocus(Qt::OtherFocusReason);
}

// Copies the list's three sums into the footer without adding anything up itself, so it is right
// only after the list has recalculated.
void TFormFacturacion::escribirPie() {
    PieFacturacion->PonerTexto(QStringLiteral("Previsto"),
                               text::formatNumber(lista_.SumaPrevisto, kMascaraPie));
    PieFacturacion->PonerTexto(QStringLiteral("Facturado"),
                               text::formatNumber(lista_.SumaFacturado, kMascaraPie));
    PieFacturacion->PonerTexto(QStringLiteral("PortesAlbaran"),
                               text::formatNumber(lista_.SumaPortesAlbaran, kMascaraPie));
}

void TFormFacturacion::ConfirmarFactura() {
    // The first argument says whether the lookup holds any text besides blanks. When the list
    // refuses, neither the dialog nor TerminarFactura runs.
    if (!lista_.PrepararFactura(!vdDBEditLookupAgencia->text().trimmed().isEmpty(), idAgencia,
                                QDate::currentDate()))
        return;
    // Created only once the preparation has succeeded, so each successful PrepararFactura gets its
    // TerminarFactura, on cancel or exception too. Dialogo is declared later and so destroyed
    // earlier: its bound controls are gone before the list finishes.
    const auto fin = qScopeGuard([this] { lista_.TerminarFactura(); });
    TFormDatosFactura Dialogo(lista_, this);
    const data::DataSet& L = lista_.RxFacturacion;
    // The carrier name comes from the list's current row; with an empty or closed list the heading
    // stays blank.
    if (L.active() && !L.isEmpty())
        Dialogo.LabelNombreAgencia->setText(
            L.fieldByName(QStringLiteral("NombreAgencia")).asString());
    Dialogo.LabelEnvios->setText(QString::number(lista_.Marcadas()));
    // with a digit before the comma: nothing expected reads "0,000", not ",000"
    Dialogo.LabelTotalPrevisto->setText(
        text::formatNumber(lista_.SumaPrevisto, QStringLiteral("#,##0.000")));
    Dialogo.Ejecutar();
    // the list goes empty: the clerk is told what was recorded
    const int n = lista_.ExpedicionesFacturadas;
    // A negative count means no invoice was recorded, so nothing is announced. Zero is a real
    // result, an invoice without shipments; 1 takes the singular and 3 reads "con 3 expediciones".
    // The count is read before the guard runs TerminarFactura.
    if (n < 0) return;
    InformarEnEstado(
        n == 0   ? QStringLiteral("Se ha confirmado la factura sin expediciones.")
        : n == 1 ? QStringLiteral("Se ha confirmado la factura con 1 expedición.")
                 : QStringLiteral("Se ha confirmado la factura con %1 expediciones.").arg(n));
}

// Passes the range as formatted text, read from the pickers at the moment of the click.
void TFormFacturacion::Listado() {
    lista_.Listado(text::formatDate(DateTimePickerDesde->date()),
                   text::formatDate(DateTimePickerHasta->date()));
}

void TFormFacturacion::OrdenarPorColumnas() {
    // The column list is loaded first because the chooser below is given it as the set of columns
    // to offer.
    vdDBGridFacturacion->CargarListaInicial();
    QStringList Elegidas;
    SeleccionarOrdenColumnas(vdDBGridFacturacion->ListaInicialColumnas(), Elegidas,
                             vdDBGridFacturacion);
    QStringList origenes;
    for (const QString& e : Elegidas) {
        // Each chosen entry starts with the field name up to the first tab, so "Fecha\t16\tFecha"
        // yields "Fecha". Names the table doesn't know and fields with no origin are dropped.
        const data::Field* f = lista_.RxFacturacion.findField(e.section(u'\t', 0, 0));
        if (f && !f->origin().isEmpty()) origenes << f->origin();
    }
    // Nothing chosen, or nothing sortable among it, leaves the present order and the current row
    // as they are.
    if (origenes.isEmpty()) return;
    // The listing's table is sorted with the same keys as the grid's, so both follow one order. A
    // table that isn't open is skipped.
    for (TvdRxMemoryData* t : {&lista_.RxFacturacion, &lista_.RxFacturacionListado}) {
        if (!t->active()) continue;
        // Two chosen columns with origins A and B give "A; B", with A as the first key. The cursor
        // then goes to the first row of the new order.
        t->sortOnFields(origenes.join(QStringLiteral("; ")), true);
        t->first();
    }
}

// Empties and releases the list's table when it holds rows, then closes the query. Closing the
// hosted window comes last, so nothing here touches the window after that call.
void TFormFacturacion::salir() {
    if (!lista_.vacio) {
        if (lista_.RxFacturacion.active()) lista_.RxFacturacion.emptyTable();
        DesbloquearCampos(&lista_.RxFacturacion);
    }
    Datos->qFacturacion.close();
    CerrarFormularioAlojado(this);
}

// Installs the function that builds this window on request. It captures nothing, so it can be
// stored for the whole run, and each call makes a new window whose Qt parent, the container, owns
// it.
void RegistrarVentanaFacturacion() {
    Fabricas().CrearFacturacion = [](TvdFormContainer& Contenedor) -> QWidget* {
        return new TFormFacturacion(&Contenedor);
    };
}
