/*
 * Two modal dialogs over the data module's shipment tables: one merges ticked shipments into
 * groups, the other takes documents out of a group. Each has the rows to tick in an upper grid and
 * the outcome in a lower, read-only one. F10, F8, F9 and their buttons act on the shared tables at
 * once; Ejecutar runs the dialog, confirms through Datos only when the confirm button was chosen,
 * and closes the tables. The rows to tick have to be loaded before that. What a constructor
 * changes on the shared tables' hooks and date formats, its destructor puts back.
 */
#include "shipments/TFormAgruparExpediciones.h"

#include "components/rejilla/tvddbgrid.h"
#include "platform/data/datasetmodel.h"
#include "platform/data/memorydataset.h"
#include "platform/ui/guard.h"
#include "platform/ui/messageservice.h"
#include "shell/mensajes.h"
#include "shell/rutinasdatos.h"

#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QVBoxLayout>

#include <map>

namespace {

// Each entry is one grid column: field name, width and caption separated by tabs, some with a
// fourth part. The texts are read as UTF-8 because captions have accented letters.
QStringList columnas(std::initializer_list<const char*> lista) {
    QStringList r;
    for (const char* c : lista) r << QString::fromUtf8(c);
    return r;
}

void atajo(QDialog* d, Qt::Key tecla, const std::function<void()>& accion) {
    auto* a = new QAction(d);
    a->setShortcut(QKeySequence(tecla));
    a->setShortcutContext(Qt::WindowShortcut);
    QObject::connect(a, &QAction::triggered, d, [accion] { ui::guard(accion); });
    d->addAction(a);
}

// The dialog sees its F keys first, whichever of its controls has the focus (a grid cell's
// editor too), as its actions would when the window is active.
class TeclasFormulario : public QObject {
public:
    // The dialog is the parent and so deletes the filter; Qt drops a deleted filter object by
    // itself. It is installed on the application because a filter on the dialog alone would miss a
    // key that a child control accepts.
    TeclasFormulario(QDialog& Dialogo, std::map<int, std::function<void()>> Teclas)
        : QObject(&Dialogo), dialogo_(Dialogo), teclas_(std::move(Teclas)) {
        qApp->installEventFilter(this);
    }

    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() != QEvent::KeyPress || !o->isWidgetType()) return false;
        // Keys typed in another top-level window, for instance a message box opened by one of
        // these actions, go through untouched.
        if (static_cast<QWidget*>(o)->window() != &dialogo_) return false;
        const auto* k = static_cast<QKeyEvent*>(e);
        // A key with Shift, Ctrl, Alt or Meta held is left alone; the keypad flag does not count
        // as one.
        if (k->modifiers() & ~Qt::KeypadModifier) return false;
        const auto t = teclas_.find(k->key());
        if (t == teclas_.end()) return false;
        ui::guard(t->second);
        // Consumes the key, so the focused control does not act on it as well.
        return true;
    }

private:
    QDialog& dialogo_;
    std::map<int, std::function<void()>> teclas_;
};

void teclas(QDialog* d, const std::function<void()>& f10, const std::function<void()>& f8,
            const std::function<void()>& f9) {
    atajo(d, Qt::Key_F10, f10);
    atajo(d, Qt::Key_F8, f8);
    atajo(d, Qt::Key_F9, f9);
    // Not stored anywhere: the dialog owns it through the QObject parent. It runs the same three
    // functions as the shortcuts above.
    new TeclasFormulario(*d, {{Qt::Key_F10, f10}, {Qt::Key_F8, f8}, {Qt::Key_F9, f9}});
}

// "&Confirmar …" keeps Alt+C: closing without confirming takes Alt+E.
const QString kCerrar = QStringLiteral("C&errar");

// Return presses the button that has the focus, as Space does; none is the default one, so
// Return elsewhere (a grid cell) presses nothing.
void botonDeDialogo(QPushButton* b) {
    b->setAutoDefault(true);
    b->setDefault(false);
}

// The list to work on has the keys as the dialog opens: Space ticks its current row and the
// arrows move in it without a click first.
void focoEnLaRejilla(TvdDBGrid* g) {
    g->setFocus(Qt::OtherFocusReason);
    if (g->currentIndex().isValid() || g->model()->rowCount() == 0) return;
    g->setSelectedIndex(0);
}

// The help button shows or hides the explanation.
QPushButton* botonAyuda(QDialog* d, QPlainTextEdit* memo) {
    auto* b = new QPushButton(QStringLiteral("?"), d);
    b->setObjectName(QStringLiteral("vdBotonAyudaFicha"));
    b->setToolTip(QStringLiteral("Ayuda"));
    botonDeDialogo(b);
    b->setFixedWidth(b->sizeHint().height() + 8);
    QObject::connect(b, &QPushButton::clicked, memo,
                     [memo] { memo->setVisible(memo->isHidden()); });
    return b;
}

// A title line: the dialog's title in large bold type and the help button at its right.
void cabecera(QVBoxLayout* raiz, QLabel* titulo, QPushButton* ayuda) {
    QFont f = titulo->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 1.3);
    titulo->setFont(f);
    auto* l = new QHBoxLayout;
    l->addWidget(titulo, 1);
    l->addWidget(ayuda);
    raiz->addLayout(l);
}

// A row already taken into a group keeps its tick.
void soloLecturaAgrupados(data::DataSet& t) {
    // Sets the tick field read-only when the row reached has Agrupado 1, and writable again
    // otherwise. The hook belongs to the shared table and is a single slot: assigning it replaces
    // the previous one, and the destructor of either dialog clears it. So the two dialogs must not
    // be alive together, or one would lose its hook when the other goes. It captures nothing of
    // the dialog.
    t.afterScroll = [](data::DataSet& ds) {
        if (data::Field* s = ds.findField(QStringLiteral("Seleccionar")))
            s->setReadOnly(ds.fieldByName(QStringLiteral("Agrupado")).asInteger() == 1);
    };
}

void titulosOrdenan(TvdDBGrid* g) {
    g->setTitleButtons(true);
    g->OnTitleButtonClick = [](TvdDBGrid& r, const QString& campo) {
        OrdenarRejillaPorCampo(r, campo);
    };
    TitulosEnDosLineas(*g);
}

// Reads the value through the model for the row being painted, because the table itself would give
// the current record's, and moving it while painting would disturb the user's position. Without a
// table, an Agrupado field or a column for it, the row counts as not grouped.
bool filaAgrupada(const TvdDBGrid& Grid, int Fila) {
    const data::DataSetModel* m = Grid.modeloDatos();
    const data::DataSet* ds = Grid.dataSet();
    const data::Field* f = ds ? ds->findField(QStringLiteral("Agrupado")) : nullptr;
    const int c = m && f ? m->columnOf(f) : -1;
    return c >= 0 && m->data(m->index(Fila, c), Qt::EditRole).toInt() == 1;
}

}  // namespace

// Installs a cell painter that acts only on highlighted rows; for tick columns and ordinary rows
// it returns without drawing. The flag is captured by value because the handler lives on in the
// grid after this call.
void PintarFilasExpediciones(TvdDBGrid& Rejilla, bool GrisAgrupadas) {
    Rejilla.OnDrawColumnCell = [GrisAgrupadas](TvdDBGrid& Grid, QPainter& Canvas, const QRect& Rect,
                                               int, data::Field* Campo, QStyle::State) {
        if (Campo && Grid.EsCasilla(Campo->fieldName())) return;
        const QModelIndex celda = Grid.indexAt(Rect.center());
        if (!celda.isValid()) return;
        QColor fondo;
        QColor tinta;
        bool negrita = false;
        // Tested first, so a grouped row that is current shows blue and bold while the grid has
        // the focus, and grey once the focus leaves it.
        if (Grid.hasFocus() && celda.row() == Grid.currentIndex().row()) {
            fondo = QColor(0xA6, 0xCA, 0xF0);
            tinta = QColor(0, 0, 0x80);
            negrita = true;
        } else if (GrisAgrupadas && filaAgrupada(Grid, celda.row())) {
            fondo = QColor(0xC0, 0xC0, 0xC0);
            tinta = Qt::black;
        } else {
            return;
        }
        Canvas.setClipRect(Rect);
        // The fill covers the whole cell, so the text has to be drawn after it, with its own font
        // and pen.
        Canvas.fillRect(Rect, fondo);
        QFont letra = Grid.font();
        letra.setBold(negrita);
        Canvas.setFont(letra);
        Canvas.setPen(tinta);
        const QVariant alineacion = celda.data(Qt::TextAlignmentRole);
        Canvas.drawText(
            Rect.adjusted(3, 0, -3, 0),
            alineacion.isValid() ? alineacion.toInt() : int(Qt::AlignLeft | Qt::AlignVCenter),
            celda.data(Qt::DisplayRole).toString());
    };
}

void TitulosEnDosLineas(TvdDBGrid& Rejilla) {
    QHeaderView* h = Rejilla.horizontalHeader();
    h->setDefaultAlignment(Qt::Alignment::fromInt(int(Qt::AlignCenter) | int(Qt::TextWordWrap)));
    // Room for two lines plus 8 pixels: a line spacing of 15 gives 38.
    h->setMinimumHeight(Rejilla.fontMetrics().lineSpacing() * 2 + 8);
}

void OrdenarRejillaPorCampo(TvdDBGrid& Rejilla, const QString& Campo, bool PorOrigen) {
    // A grid over another kind of table gives null here, which leaves Clave empty just as an
    // unknown field or a blank origin does; all of them end in the one notice.
    auto* Tabla = dynamic_cast<data::MemoryDataSet*>(Rejilla.dataSet());
    const data::Field* f = Tabla ? Tabla->findField(Campo) : nullptr;
    const QString Clave = !f ? QString() : PorOrigen ? f->origin() : Campo;
    if (Clave.trimmed().isEmpty()) {
        AvisoError(QStringLiteral("No se puede ordenar por este Campo."), QString());
        return;
    }
    if (!ConfirmarProceso(QStringLiteral("Confirmar Ordenación"),
                          QStringLiteral("\n\r¿ Desea Ordenar por el campo: ") + f->displayLabel() +
                              QStringLiteral(" Ascendentemente ?")))
        return;
    Tabla->sortOnFields(Clave, true);
    Tabla->first();
}

// Datos is used without a check, so it has to exist before the dialog is built. The controls have
// the dialog as their parent, and Qt deletes them with it.
TFormAgruparExpediciones::TFormAgruparExpediciones(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Agrupación de Expediciones"));
    auto* raiz = new QVBoxLayout(this);
    auto* titulo = new QLabel(QStringLiteral("Agrupación de Expediciones"), this);
    MemoAyuda = new QPlainTextEdit(this);
    vdBotonAyudaFicha = botonAyuda(this, MemoAyuda);
    cabecera(raiz, titulo, vdBotonAyudaFicha);
    MemoAyuda->setReadOnly(true);
    MemoAyuda->setPlainText(QStringLiteral(
        "Esta opción agrupa varios envíos de un mismo cliente en un único envío.\n"
        "Marque los envios que desea agrupar (por cliente y dirección de envío) y pulse F10.\n"
        "\n"
        "Si está conforme con las agrupaciones, pulse el botón \"Confirmar agrupaciones\",\n"
        "si no está conforme, pulse \"Cerrar\" y se cancelarán las agrupaciones realizadas."));
    MemoAyuda->setMaximumHeight(90);
    raiz->addWidget(MemoAyuda);
    vdDBGridAgrupadasInicial = new TvdDBGrid(this);
    vdDBGridAgrupadasInicial->setObjectName(QStringLiteral("vdDBGridAgrupadasInicial"));
    vdDBGridAgrupadasInicial->setDataSource(&Datos->dsRxExpediciones_Agrupadas);
    vdDBGridAgrupadasInicial->PermitirAltas = false;
    vdDBGridAgrupadasInicial->setSelected(columnas({"Seleccionar\t11\tSeleccionar",
                                                    "SerieAlbaran\t10\tSerie",
                                                    "NumeroAlbaran\t6\tNº Doc.",
                                                    "IdAlbaranesVenta_Aux\t4\tNº Expedición",
                                                    "FechaAlbaran\t18\tFecha",
                                                    "Es_RMA\t10\tRMA\tT",
                                                    "NombreCliente\t20\tCliente",
                                                    "Provincia\t10\tProvincia",
                                                    "Localidad\t10\tLocalidad",
                                                    "CPostal\t5\tCPostal",
                                                    "Bultos\t5\tBultos",
                                                    "Palets_SN\t10\tPalets_SN\tT",
                                                    "Peso\t8\tPeso",
                                                    "Numero_Palets\t10\tNumero_Palets",
                                                    "CodigoAgencia\t4\tCód. Agencia",
                                                    "NombreAgencia\t35\tAgencia",
                                                    "Tracking\t10\tTracking",
                                                    "FechaEnvio\t10\tFecha Envío",
                                                    "Conductor\t10\tConductor",
                                                    "Matricula\t8\tMatrícula",
                                                    "Notas\t25\tNotas",
                                                    "ReferenciaAlbaran\t20\tReferencia",
                                                    "CodigoAlmacen\t4\tCód. Almacén",
                                                    "NombreAlmacen\t35\tAlmacén"}));
    // The painter skips these columns through EsCasilla, so neither highlight covers their boxes.
    for (const char* c : {"Seleccionar", "Es_RMA", "Palets_SN"})
        vdDBGridAgrupadasInicial->AsignarCasilla(QString::fromLatin1(c));
    titulosOrdenan(vdDBGridAgrupadasInicial);
    PintarFilasExpediciones(*vdDBGridAgrupadasInicial, true);
    raiz->addWidget(vdDBGridAgrupadasInicial, 3);
    vdDBGridAgrupadasFinal = new TvdDBGrid(this);
    vdDBGridAgrupadasFinal->setObjectName(QStringLiteral("vdDBGridAgrupadasFinal"));
    vdDBGridAgrupadasFinal->setDataSource(&Datos->dsRxExpediciones_Agrupadas_Aux);
    vdDBGridAgrupadasFinal->setSelected(columnas(
        {"NombreCliente\t35\tCliente", "Tracking\t20\tTracking", "Bultos\t10\tBultos",
         "Peso\t10\tPeso", "Numero_Palets\t10\tNumero_Palets", "Palets_SN\t10\tPalets_SN"}));
    vdDBGridAgrupadasFinal->setReadOnly(true);
    titulosOrdenan(vdDBGridAgrupadasFinal);
    PintarFilasExpediciones(*vdDBGridAgrupadasFinal, false);
    raiz->addWidget(vdDBGridAgrupadasFinal, 2);

    auto* botones = new QHBoxLayout;
    vdBotonAgrupar = new QPushButton(QStringLiteral(" Agrupar los seleccionados (F10)"), this);
    vdBotonSeleccionarTodos = new QPushButton(QStringLiteral("(F8) Seleccionar Todos"), this);
    vdBotonEliminarSeleccion = new QPushButton(QStringLiteral("(F9) Eliminar Selección"), this);
    BitBtnAceptar = new QPushButton(QStringLiteral("&Confirmar Agrupaciones"), this);
    BitBtnAceptar->setToolTip(
        QStringLiteral("Cierra esta ventana y confirma la agrupación de envíos."));
    BitBtnCerrar = new QPushButton(kCerrar, this);
    BitBtnCerrar->setToolTip(QStringLiteral("Cierra esta ventana cancelando los cambios."));
    for (QPushButton* b : {vdBotonAgrupar, vdBotonSeleccionarTodos, vdBotonEliminarSeleccion,
                           BitBtnAceptar, BitBtnCerrar}) {
        botonDeDialogo(b);
        botones->addWidget(b);
    }
    raiz->addLayout(botones);
    // Clicks go through ui::guard as the F keys do, so both ways of starting an action treat a
    // failure alike.
    connect(vdBotonAgrupar, &QPushButton::clicked, this,
            [this] { ui::guard([this] { Agrupar(); }); });
    connect(vdBotonSeleccionarTodos, &QPushButton::clicked, this,
            [this] { ui::guard([this] { SeleccionarTodos(true); }); });
    connect(vdBotonEliminarSeleccion, &QPushButton::clicked, this,
            [this] { ui::guard([this] { SeleccionarTodos(false); }); });
    // Closes with 1, and the other button with 2. Ejecutar does not test these numbers but the
    // value runDialog returns, where 0 means confirm.
    connect(BitBtnAceptar, &QPushButton::clicked, this, [this] { done(1); });
    connect(BitBtnCerrar, &QPushButton::clicked, this, [this] { done(2); });
    teclas(
        this, [this] { Agrupar(); }, [this] { SeleccionarTodos(true); },
        [this] { SeleccionarTodos(false); });
    soloLecturaAgrupados(Datos->RxExpedicionesAgrupadas);
    // Opened only when it is not open yet, so an open table is left as it is; Ejecutar closes it
    // at the end.
    if (!Datos->RxExpedicionesAgrupadas_Aux.active()) Datos->RxExpedicionesAgrupadas_Aux.open();
    resize(1000, 640);
}

// The focus is set at each show, not in the constructor, so the first row is picked from the rows
// present when the dialog appears.
void TFormAgruparExpediciones::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    focoEnLaRejilla(vdDBGridAgrupadasInicial);
}

TFormAgruparExpediciones::~TFormAgruparExpediciones() {
    // The table belongs to the data module, not to the dialog; left in place, the hook would go on
    // switching the tick field for whatever uses the table next. The test covers a data module
    // that is already gone.
    if (Datos) Datos->RxExpedicionesAgrupadas.afterScroll = nullptr;
}

void TFormAgruparExpediciones::Agrupar() {
    data::DataSet& t = Datos->RxExpedicionesAgrupadas;
    if (!t.active() || t.isEmpty()) {
        Aviso(QStringLiteral("No se han seleccionado envíos para agrupar"));
        return;
    }
    // Taken before the grouping, which can move the current row; the search afterwards puts the
    // user back on the same shipment if it is still listed.
    const int Actual = t.fieldByName(QStringLiteral("IdAlbaranesVenta_Aux")).asInteger();
    // Pares is a member because it has to last from here to Ejecutar, which hands it to
    // ConfirmarAgrupaciones; F10 can be pressed several times before that.
    Datos->Agrupar_Expediciones_Seleccionadas(Pares);
    LocalizarRegistro(&t, QStringLiteral("IdAlbaranesVenta_Aux"), Actual);
}

void TFormAgruparExpediciones::SeleccionarTodos(bool Marcar) {
    Datos->MarcarTodasAgrupadas(Marcar);
}

void TFormAgruparExpediciones::Ejecutar() {
    // Closes both tables on every way out, an exception included. The guard runs at the end of the
    // scope, so ConfirmarAgrupaciones comes before the tables are closed.
    const auto cerrar = qScopeGuard([] {
        Datos->RxExpedicionesAgrupadas.close();
        Datos->RxExpedicionesAgrupadas_Aux.close();
    });
    const int r = ui::messages().runDialog(*this, windowTitle(), QString(),
                                           {BitBtnAceptar->text(), BitBtnCerrar->text()});
    // 0 is the position of the confirm button in the list above; any other result leaves the
    // groupings unconfirmed.
    if (r == 0) Datos->ConfirmarAgrupaciones(Pares);
}

// Shows the documents of one grouped shipment above and those taken out of it below. The upper
// grid uses the same table as the grouping dialog, RxExpedicionesAgrupadas, and Datos has to exist
// here too. The title label stays empty until Ejecutar fills it.
TFormDesagruparExpediciones::TFormDesagruparExpediciones(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Agrupación de Expediciones"));
    auto* raiz = new QVBoxLayout(this);
    LabelTitulo = new QLabel(this);
    auto* ayuda = new QPlainTextEdit(this);
    MemoAyuda = ayuda;
    vdBotonAyudaFicha = botonAyuda(this, ayuda);
    cabecera(raiz, LabelTitulo, vdBotonAyudaFicha);
    ayuda->setReadOnly(true);
    ayuda->setPlainText(QStringLiteral(
        "Esta opción quita uno o varios albaranes de una expedición agrupada.\n"
        "Marque los Albaranes que desea quitar de la expedición agrupada y pulse F10.\n"
        "\n"
        "Si está conforme, pulse el botón \"Confirmar cambios\",\n"
        "si no está conforme, pulse \"Cerrar\" y se cancelarán los cambios realizados."));
    ayuda->setMaximumHeight(90);
    raiz->addWidget(ayuda);
    vdDBGridExpedicionesAgrupadas = new TvdDBGrid(this);
    vdDBGridExpedicionesAgrupadas->setObjectName(QStringLiteral("vdDBGridExpedicionesAgrupadas"));
    vdDBGridExpedicionesAgrupadas->setDataSource(&Datos->dsRxExpediciones_Agrupadas);
    vdDBGridExpedicionesAgrupadas->PermitirAltas = false;
    // Both grids are built from these twelve columns, and the position of the date among them,
    // index 3, is relied on further down.
    const QStringList comunes = columnas(
        {"SerieAlbaran\t7\tSerie", "NumeroAlbaran\t6\tNº Alb", "Es_RMA\t5\tRMA\tT",
         "FechaAlbaran\t10\tFecha", "NombreCliente\t20\tCliente", "Bultos\t5\tBultos",
         "Palets_SN\t10\tUsa Palets\tT", "Peso\t8\tPeso", "Numero_Palets\t10\tPalets",
         "CodigoAgencia\t4\tCód. Agencia", "NombreAgencia\t35\tAgencia", "Tracking\t10\tTracking"});
    QStringList agrupadas =
        columnas({"Seleccionar\t11\tSeleccionar", "IdAlbaranesVenta_Aux\t4\tNº Expedición"});
    // The upper grid ends up with 2 + 12 + 1 = 15 columns: tick and shipment number in front, the
    // grouped flag last.
    agrupadas << comunes << QStringLiteral("Agrupado\t10\tAgrupado\tT");
    vdDBGridExpedicionesAgrupadas->setSelected(agrupadas);
    for (const char* c : {"Seleccionar", "Es_RMA", "Palets_SN", "Agrupado"})
        vdDBGridExpedicionesAgrupadas->AsignarCasilla(QString::fromLatin1(c));
    titulosOrdenan(vdDBGridExpedicionesAgrupadas);
    PintarFilasExpediciones(*vdDBGridExpedicionesAgrupadas, true);
    raiz->addWidget(vdDBGridExpedicionesAgrupadas, 3);
    vdDBGridExpedicionesDesagrupadas = new TvdDBGrid(this);
    vdDBGridExpedicionesDesagrupadas->setObjectName(
        QStringLiteral("vdDBGridExpedicionesDesagrupadas"));
    vdDBGridExpedicionesDesagrupadas->setDataSource(&Datos->dsRxExpediciones_Desagrupadas);
    QStringList desagrupadas = comunes;
    // Replaces the date column by its position, so inserting a column before it in comunes means
    // changing this index.
    desagrupadas[3] = QStringLiteral("FechaAlbaran\t12\tFecha ");
    vdDBGridExpedicionesDesagrupadas->setSelected(desagrupadas);
    vdDBGridExpedicionesDesagrupadas->setReadOnly(true);
    titulosOrdenan(vdDBGridExpedicionesDesagrupadas);
    PintarFilasExpediciones(*vdDBGridExpedicionesDesagrupadas, false);
    raiz->addWidget(vdDBGridExpedicionesDesagrupadas, 2);
    auto* botones = new QHBoxLayout;
    vdBotonAgrupar =
        new QPushButton(QStringLiteral("Desagrupar los albaranes seleccionados (F10)"), this);
    auto* todos = vdBotonSeleccionarTodos =
        new QPushButton(QStringLiteral("(F8) Seleccionar Todos"), this);
    auto* ninguno = vdBotonEliminarSeleccion =
        new QPushButton(QStringLiteral("(F9) Eliminar Selección"), this);
    BitBtnAceptar = new QPushButton(QStringLiteral("&Confirmar Cambios"), this);
    BitBtnCerrar = new QPushButton(kCerrar, this);
    for (QPushButton* b : {vdBotonAgrupar, todos, ninguno, BitBtnAceptar, BitBtnCerrar}) {
        botonDeDialogo(b);
        botones->addWidget(b);
    }
    raiz->addLayout(botones);
    connect(vdBotonAgrupar, &QPushButton::clicked, this,
            [this] { ui::guard([this] { Desagrupar(); }); });
    connect(todos, &QPushButton::clicked, this,
            [this] { ui::guard([this] { SeleccionarTodos(true); }); });
    connect(ninguno, &QPushButton::clicked, this,
            [this] { ui::guard([this] { SeleccionarTodos(false); }); });
    connect(BitBtnAceptar, &QPushButton::clicked, this, [this] { done(1); });
    connect(BitBtnCerrar, &QPushButton::clicked, this, [this] { done(2); });
    teclas(
        this, [this] { Desagrupar(); }, [this] { SeleccionarTodos(true); },
        [this] { SeleccionarTodos(false); });
    soloLecturaAgrupados(Datos->RxExpedicionesAgrupadas);
    // the documents' dates in their designed width: the day, without the time
    for (data::DataSet* t : {static_cast<data::DataSet*>(&Datos->RxExpedicionesAgrupadas),
                             static_cast<data::DataSet*>(&Datos->RxExpedicionesDesagrupadas)})
        if (data::Field* f = t->findField(QStringLiteral("FechaAlbaran"))) {
            // The old format has to be saved before the next line overwrites it. The fields belong
            // to the data module, so without the restore in the destructor the short date would
            // stay for other users of the tables. The pointer kept here is a plain one: the fields
            // must outlive the dialog.
            formatosFecha_.emplace_back(f, f->displayFormat());
            f->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
        }
    resize(1000, 640);
}

void TFormDesagruparExpediciones::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    focoEnLaRejilla(vdDBGridExpedicionesAgrupadas);
}

TFormDesagruparExpediciones::~TFormDesagruparExpediciones() {
    for (const auto& [campo, formato] : formatosFecha_) campo->setDisplayFormat(formato);
    if (Datos) Datos->RxExpedicionesAgrupadas.afterScroll = nullptr;
}

void TFormDesagruparExpediciones::Desagrupar() {
    data::DataSet& t = Datos->RxExpedicionesAgrupadas;
    if (!t.active() || t.isEmpty()) {
        Aviso(QStringLiteral("No se han seleccionado envíos para agrupar"));
        return;
    }
    // A bookmark, where the grouping dialog uses the shipment number: the rows here belong to one
    // shipment, so its number would not tell them apart.
    const data::Bookmark Actual = t.bookmark();
    Datos->Desagrupar_Expediciones_Seleccionadas();
    // The remembered row may have left the table with the ungrouping; then the position is not
    // restored.
    if (t.bookmarkValid(Actual)) t.gotoBookmark(Actual);
}

void TFormDesagruparExpediciones::SeleccionarTodos(bool Marcar) {
    Datos->MarcarTodasAgrupadas(Marcar);
}

void TFormDesagruparExpediciones::Ejecutar() {
    const auto cerrar = qScopeGuard([] {
        Datos->RxExpedicionesAgrupadas.close();
        Datos->RxExpedicionesDesagrupadas.close();
    });
    data::DataSet& t = Datos->RxExpedicionesAgrupadas;
    if (t.active() && !t.isEmpty()) {
        // The title takes the shipment number from the first row; with no rows it stays blank.
        t.first();
        LabelTitulo->setText(QStringLiteral("Desagrupación de Albaranes de la Expedición : ") +
                             t.fieldByName(QStringLiteral("IdAlbaranesVenta_Aux")).asString());
    }
    const int r = ui::messages().runDialog(*this, windowTitle(), LabelTitulo->text(),
                                           {BitBtnAceptar->text(), BitBtnCerrar->text()});
    // As in the grouping dialog, only 0 confirms, and the guard closes the tables after this call.
    if (r == 0) Datos->ConfirmarDesagrupacion();
}
