/*
 * Runs a modal dialog that edits the rows of one shared dataset, Datos->tAgenciasProductos, for
 * one key and one kind. AbrirServiciosAgencia puts both in Datos before the dialog exists, and
 * FormShow reads them back to choose the tab and, for some keys, to open the rows. Both grids sit
 * on the same data source, so the tabs are two views of the same rows. Closing goes through
 * done(), which has FormClose post a pending edit first and stays open if that fails. A data link
 * keeps Confirmar and Cancelar in step with the dataset's state.
 */
#include "couriers/TFormVentana_ServiciosAgencias.h"

#include "components/controles/bordefijo.h"
#include "components/controles/teclasventana.h"
#include "components/rejilla/filaactiva.h"
#include "components/rejilla/tvddbgrid.h"
#include "platform/data/datasetmodel.h"
#include "platform/data/datasource.h"
#include "platform/ui/guard.h"
#include "platform/ui/messageservice.h"
#include "shell/TDatos.h"

#include <QAbstractItemDelegate>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QShowEvent>
#include <QTabWidget>
#include <QVBoxLayout>

#include <functional>

namespace {

const QString kTitulo = QStringLiteral("Mantenimiento de Servicios Agencias");

// Each entry is field, width and caption, parted by tabs: with anchoCodigo 10 the first reads
// CODIGOPRODUCTO, 10, Código.
QStringList columnas(int anchoCodigo) {
    return {QStringLiteral("CODIGOPRODUCTO\t%1\tCódigo").arg(anchoCodigo),
            QStringLiteral("NOMBREPRODUCTO\t35\tNombre "),
            QStringLiteral("OBSERVACIONES\t60\tObservaciones")};
}

// The catalogue rows of one key and kind, read again.
void ReabrirCatalogo(const QString& Clave, const QString& Tipo) {
    // The dataset is shared and may still be open on another key, so it is closed before the
    // parameters change and opened after both are set.
    TvdIBDataSet& tabla = Datos->tAgenciasProductos;
    tabla.close();
    tabla.setParam(QStringLiteral("PARCLAVE"), Clave);
    tabla.setParam(QStringLiteral("PARTIPO"), Tipo);
    tabla.open();
}

// Tells the window when the catalogue enters or leaves editing.
class EnlaceEstado : public data::DataLink {
public:
    explicit EnlaceEstado(std::function<void()> alCambiar) : alCambiar_(std::move(alCambiar)) {}

protected:
    // Both notifications run the same callback without telling it what happened, so the receiver
    // has to read the state itself.
    void activeChanged() override { alCambiar_(); }
    void editingChanged() override { alCambiar_(); }

private:
    std::function<void()> alCambiar_;
};

// The keys whose window reads its rows when shown; for the others the opener reads them.
bool SeReabreAlMostrar(const QString& Clave) {
    // FormShow opens the catalogue when this is true and AbrirServiciosAgencia when it is false.
    // Both must keep asking here, or a key's rows would be read twice or not at all.
    return Clave == QLatin1String("01") || Clave == QLatin1String("02") ||
           Clave == QLatin1String("04");
}

}  // namespace

// Defined here because enlace_ points to a type the header only declares, and unique_ptr needs the
// full type to delete it. The link goes before the child widgets its callback touches.
TFormVentana_ServiciosAgencias::~TFormVentana_ServiciosAgencias() = default;

// Datos is used without a check, so the data module must exist before the window is built. The
// buttons come before the link, whose callback enables and disables two of them.
TFormVentana_ServiciosAgencias::TFormVentana_ServiciosAgencias(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FormVentana_ServiciosAgencias"));
    setWindowTitle(kTitulo);
    controles::BordeDialogoFijo(*this);
    setFixedSize(889, 539);

    PanelTitulo = new QLabel(kTitulo, this);
    PanelTitulo->setObjectName(QStringLiteral("PanelTitulo"));
    PanelTitulo->setAlignment(Qt::AlignCenter);
    QFont negrita = PanelTitulo->font();
    negrita.setBold(true);
    PanelTitulo->setFont(negrita);
    PanelTitulo->setFixedHeight(33);

    Navegador = new QWidget(this);
    Navegador->setObjectName(QStringLiteral("Navegador"));
    auto* navegacion = new QVBoxLayout(Navegador);
    // Adds each button under the last one, so the order of the calls below is the order on screen.
    const auto boton = [&](const char* nombre, const QString& texto, const QString& ayuda) {
        auto* b = new QPushButton(texto, Navegador);
        b->setObjectName(QString::fromLatin1(nombre));
        b->setToolTip(ayuda);
        // Push buttons in a QDialog are auto-default unless told otherwise; with that off, Enter
        // pressed in a grid does not click one of them.
        b->setAutoDefault(false);
        navegacion->addWidget(b);
        return b;
    };
    BotonAnadir = boton("BotonAnadir", QStringLiteral("Añadir"),
                        QStringLiteral("Insertar un registro nuevo"));
    BotonBorrar = boton("BotonBorrar", QStringLiteral("Borrar"),
                        QStringLiteral("Borra el registro actual"));
    BotonEditar = boton("BotonEditar", QStringLiteral("Editar"),
                        QStringLiteral("Modifica el registro actual"));
    BotonConfirmar = boton("BotonConfirmar", QStringLiteral("Confirmar"),
                           QStringLiteral("Confirma los cambios producidos en el registro actual"));
    BotonCancelar = boton("BotonCancelar", QStringLiteral("Cancelar"),
                          QStringLiteral("Cancela los cambios producidos en el registro actual"));
    BotonActualizar = boton("BotonActualizar", QStringLiteral("Actualizar"),
                            QStringLiteral("Actualiza el registro actual"));
    navegacion->addStretch();
    // "Confirmar" and "Cancelar" act on an edit only
    enlace_ = std::make_unique<EnlaceEstado>([this] { seguirEstado(); });
    enlace_->setDataSource(&Datos->dsAgenciasProductos);
    // Sets both buttons for the state the dataset is in now, whether or not attaching the link has
    // notified anyone.
    seguirEstado();

    // The handlers below capture this reference to the data module's own dataset, not a local
    // copy, so they still work once the constructor has returned.
    data::DataSet& tabla = Datos->tAgenciasProductos;
    ui::connectGuarded(BotonAnadir, &QPushButton::clicked, this, [this, &tabla] {
        tabla.append();
        editarPrimeraCelda();
    });
    ui::connectGuarded(BotonBorrar, &QPushButton::clicked, this, [this] { Borrar(); });
    ui::connectGuarded(BotonEditar, &QPushButton::clicked, this, [&tabla] { tabla.edit(); });
    ui::connectGuarded(BotonConfirmar, &QPushButton::clicked, this, [&tabla] {
        if (tabla.editing()) tabla.post();
    });
    ui::connectGuarded(BotonCancelar, &QPushButton::clicked, this, [&tabla] {
        if (tabla.editing()) tabla.cancel();
    });
    ui::connectGuarded(BotonActualizar, &QPushButton::clicked, this, [&tabla] {
        if (tabla.active()) tabla.refresh();
    });

    PageControl = new QTabWidget(this);
    PageControl->setObjectName(QStringLiteral("PageControl"));
    PageControl->setStyleSheet(QStringLiteral("QTabBar::tab { height: 25px; width: 100px; }"));
    // `grid` is the member pointer itself, passed by reference and filled in here; the handler for
    // the current cell keeps a copy of the pointer, because the reference ends with this call.
    const auto pagina = [&](const char* nombre, const char* rejilla, int anchoCodigo,
                            const QString& titulo, TvdDBGrid*& grid) {
        auto* hoja = new QWidget(PageControl);
        hoja->setObjectName(QString::fromLatin1(nombre));
        grid = new TvdDBGrid(hoja);
        grid->setObjectName(QString::fromLatin1(rejilla));
        grid->setDataSource(&Datos->dsAgenciasProductos);
        grid->setSelected(columnas(anchoCodigo));
        // Row height is the font height plus 6, enlarged by three tenths in whole numbers: a font
        // 14 high gives 20 * 13 / 10 = 26.
        grid->verticalHeader()->setDefaultSectionSize((grid->fontMetrics().height() + 6) * 13 / 10);
        // a move into the wide last column keeps the row's first columns in view
        connect(grid->selectionModel(), &QItemSelectionModel::currentChanged, this,
                [this, grid] { mostrarPrincipioDeFila(*grid); });
        grid->OnDrawColumnCell = [this](TvdDBGrid& Sender, QPainter& Canvas, const QRect& Rect,
                                        int DataCol, data::Field*, QStyle::State State) {
            pintarCelda(Sender, Canvas, Rect, DataCol, State);
        };
        auto* disposicion = new QVBoxLayout(hoja);
        disposicion->addWidget(grid);
        PageControl->addTab(hoja, titulo);
        return hoja;
    };
    TabSheetProductos = pagina("TabSheetProductos", "vdDBGridProductos", 10,
                               QStringLiteral("  Productos  "), vdDBGridProductos);
    TabSheetServicios = pagina("TabSheetServicios", "vdDBGrid1", 4,
                               QStringLiteral("  Servicios  "), vdDBGrid1);

    BotonAceptar = new QPushButton(QStringLiteral("Aceptar"), this);
    BotonAceptar->setObjectName(QStringLiteral("BotonAceptar"));
    BotonCerrar = new QPushButton(QStringLiteral("&Cerrar"), this);
    BotonCerrar->setObjectName(QStringLiteral("BotonCerrar"));
    for (QPushButton* b : {BotonAceptar, BotonCerrar}) b->setAutoDefault(false);
    // accept() and reject() both end in done(), so Cerrar posts a pending edit just as Aceptar
    // does; only the dialog's result differs.
    connect(BotonAceptar, &QPushButton::clicked, this, &QDialog::accept);
    connect(BotonCerrar, &QPushButton::clicked, this, &QDialog::reject);

    // the window sees the keys first: Esc closes whatever has the focus, a cell editor included
    controles::VerTeclasAntes(*this, [this](int& Key, Qt::KeyboardModifiers) {
        if (Key != Qt::Key_Escape) return;
        Key = 0;
        // Takes the same way out as Cerrar, so a pending edit is posted and a failed post keeps
        // the window open.
        reject();
    });

    auto* centro = new QHBoxLayout;
    centro->addWidget(Navegador);
    centro->addWidget(PageControl, 1);
    auto* pie = new QHBoxLayout;
    pie->addStretch();
    pie->addWidget(BotonAceptar);
    pie->addWidget(BotonCerrar);
    auto* principal = new QVBoxLayout(this);
    principal->addWidget(PanelTitulo);
    principal->addLayout(centro, 1);
    principal->addLayout(pie);

    // Centres the window on the area free of taskbars. On a free area of 1920 x 1040 at the origin
    // the centre is (959, 519), and the 889 x 539 window lands at (515, 250). Without a screen the
    // position is left alone.
    if (QScreen* pantalla = QGuiApplication::primaryScreen()) {
        QRect marco = rect();
        marco.moveCenter(pantalla->availableGeometry().center());
        move(marco.topLeft());
    }
}

// Both flags must be true for the highlight: (true, false) gives an invalid background with plain
// black text.
TFormVentana_ServiciosAgencias::ColoresCelda TFormVentana_ServiciosAgencias::ColoresDeCelda(
    bool RejillaConFoco, bool FilaActiva) {
    if (RejillaConFoco && FilaActiva) return {QColor(166, 202, 240), QColor(0, 0, 128), true};
    return {QColor(), QColor(Qt::black), false};
}

void TFormVentana_ServiciosAgencias::pintarCelda(TvdDBGrid& Rejilla, QPainter& Canvas,
                                                 const QRect& Rect, int, QStyle::State) {
    // The highlight colours are asked for whatever the cell; focus and row are not tested here, so
    // any such choice rests with PintarFilaActiva.
    const ColoresCelda c = ColoresDeCelda(true, true);
    PintarFilaActiva(Rejilla, Canvas, Rect, c.Fondo, c.Texto);
}

void TFormVentana_ServiciosAgencias::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, as when a minimised window is restored;
    // they are skipped so that the rows are not reopened in the middle of the user's work.
    if (!event->spontaneous()) ui::guard([this] { FormShow(); });
}

void TFormVentana_ServiciosAgencias::FormShow() {
    const QString clave = Datos->ClaveIntegracionAgencias;
    const bool productos = Datos->TipoProductoServicio == QLatin1String("P");
    const bool soloServicios = clave == QLatin1String("04");
    // Key "04" shows Servicios whatever the kind. With key "01", kind "P" shows Productos and any
    // other kind Servicios.
    const bool verProductos = !soloServicios && productos;
    PageControl->setTabVisible(PageControl->indexOf(TabSheetProductos), verProductos);
    PageControl->setTabVisible(PageControl->indexOf(TabSheetServicios), !verProductos);
    // rejillaVisible goes by the current page, so it is set outright instead of leaving the choice
    // to the tab widget when a tab is hidden.
    PageControl->setCurrentWidget(verProductos ? TabSheetProductos : TabSheetServicios);
    // "03" and any other key: the opener has opened the catalogue
    if (SeReabreAlMostrar(clave)) AbrirCatalogo();
}

void TFormVentana_ServiciosAgencias::AbrirCatalogo() {
    // Takes key and kind from Datos, so they must be set before the window is shown.
    ReabrirCatalogo(Datos->ClaveIntegracionAgencias, Datos->TipoProductoServicio);
}

// The answer is the position of the chosen button: only 0, "Sí", deletes the row. A closed or
// empty catalogue returns before the question is asked.
void TFormVentana_ServiciosAgencias::Borrar() {
    data::DataSet& tabla = Datos->tAgenciasProductos;
    if (!tabla.active() || tabla.isEmpty()) return;
    // "No" is the default answer: an Enter too many deletes nothing
    if (ui::messages().choose(kTitulo, QStringLiteral("¿Borrar el registro?"),
                              {QStringLiteral("Sí"), QStringLiteral("No")}, 1, 1) == 0)
        tabla.remove();
}

TvdDBGrid* TFormVentana_ServiciosAgencias::rejillaVisible() const {
    return PageControl->currentWidget() == TabSheetProductos ? vdDBGridProductos : vdDBGrid1;
}

void TFormVentana_ServiciosAgencias::editarPrimeraCelda() {
    TvdDBGrid* g = rejillaVisible();
    g->setFocus(Qt::OtherFocusReason);
    const data::DataSet* tabla = g->dataSet();
    // recNo counts from 1 and model rows from 0, so record 3 is row 2; below 1 there is no current
    // record to edit.
    if (!tabla || tabla->recNo() < 1) return;
    // the row being added, in its first shown column (moving to another row would post it)
    const QHeaderView* h = g->horizontalHeader();
    // Walks the columns in the order shown, which can differ from the model's. If the first is
    // hidden and the second is model column 2, the result is 2; with all hidden it stays -1 and
    // the index below is invalid.
    int columna = -1;
    for (int v = 0; v < h->count() && columna < 0; ++v)
        if (!h->isSectionHidden(h->logicalIndex(v))) columna = h->logicalIndex(v);
    const QModelIndex celda = g->model()->index(tabla->recNo() - 1, columna);
    if (!celda.isValid()) return;
    g->setCurrentIndex(celda);
    g->scrollTo(celda);
    // Comes after scrollTo, which may have moved the view sideways.
    g->horizontalScrollBar()->setValue(0);
    g->edit(celda);
}

void TFormVentana_ServiciosAgencias::mostrarPrincipioDeFila(TvdDBGrid& Rejilla) {
    const QModelIndex celda = Rejilla.currentIndex();
    if (!celda.isValid()) return;
    // the view scrolls a cell wider than itself to its left edge; from the row's start the
    // cell still shows, and so do the code and name
    const int inicio = Rejilla.horizontalHeader()->sectionPosition(celda.column());
    // The position is measured from the row's start, whatever the present scroll. If
    // PixelesDeAncho(4) is 40 and the viewport 700 wide, a column starting at 300 scrolls back,
    // while one starting at 690 needs 730 and is left where it is.
    if (inicio + Rejilla.PixelesDeAncho(4) > Rejilla.viewport()->width()) return;
    // Queued so that it runs after the view's own scrolling to the new current cell, which would
    // otherwise undo it. With the grid as context, the call is dropped if the grid is destroyed
    // first.
    QMetaObject::invokeMethod(
        &Rejilla, [&Rejilla] { Rejilla.horizontalScrollBar()->setValue(0); }, Qt::QueuedConnection);
}

void TFormVentana_ServiciosAgencias::seguirEstado() {
    // Without a link yet, the state counts as not editing.
    const bool editando = enlace_ && enlace_->editing();
    BotonConfirmar->setEnabled(editando);
    BotonCancelar->setEnabled(editando);
}

void TFormVentana_ServiciosAgencias::FormClose() {
    // what is typed in a cell goes into its field before the post
    for (TvdDBGrid* g : {vdDBGridProductos, vdDBGrid1}) {
        // indexWidget returns the open editor of the current cell, or null when there is none.
        QWidget* editor = g->indexWidget(g->currentIndex());
        if (!editor) continue;
        // Commit comes before close, since closing drops the editor and its text. NoHint keeps the
        // view from opening another cell's editor.
        emit g->itemDelegate()->commitData(editor);
        emit g->itemDelegate()->closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
    data::DataSet& tabla = Datos->tAgenciasProductos;
    // An exception from the post is not caught here: it has to reach the guard in done(), which
    // then keeps the window open.
    if (tabla.active() && tabla.editing()) tabla.post();
}

// Aceptar, Cerrar, Esc and the title bar's close button all meet here, so this is the one place
// that has to settle a pending edit.
void TFormVentana_ServiciosAgencias::done(int r) {
    // a row that cannot be posted keeps the window open, so no edit is lost unseen
    if (!ui::guard([this] { FormClose(); })) return;
    QDialog::done(r);
}

int AbrirServiciosAgencia(const QString& Clave, const QString& Tipo, int IdAgencia,
                          QWidget* Padre) {
    // Set before the window is built, because FormShow and AbrirCatalogo read them from Datos.
    // They keep their values after the window has closed.
    Datos->ClaveIntegracionAgencias = Clave;
    Datos->TipoProductoServicio = Tipo;
    Datos->AgenciaTrasporteProductoServicio = IdAgencia;
    if (!SeReabreAlMostrar(Clave)) {
        ReabrirCatalogo(Clave, Tipo);
        // For keys such as "03" the rows are read before any window exists, so a catalogue that
        // did not open returns without showing one.
        if (!Datos->tAgenciasProductos.active()) return QDialog::Rejected;
    }
    TFormVentana_ServiciosAgencias Ventana(Padre);
    return Ventana.exec();
}
