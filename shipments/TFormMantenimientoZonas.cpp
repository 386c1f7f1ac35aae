/*
 * Builds and runs the window where zones, their destinations and their price bands are maintained
 * for one origin, meaning one agency and postal code. The rows live in datasets of the shared data
 * module: moving the origin row reopens its zones, and moving the zone row reopens its
 * destinations and bands. Two field followers drive that chain by calling back when a key value
 * really changes, while other code silences them when it repositions several datasets itself. The
 * kind of band shown, 0 to 2, is shared by the radio group, the tabs and the band query.
 * Construction goes from controls to lookups to connections, and the followers come last because
 * their callbacks use all three.
 */
#include "shipments/TFormMantenimientoZonas.h"

#include "components/busqueda/tvddbeditlookup.h"
#include "components/contenedor/tvdformcontainer.h"
#include "components/controles/tvddbedit.h"
#include "components/controles/tvddbimage.h"
#include "components/controles/tvdradiogroup.h"
#include "components/rejilla/modelorejilla.h"
#include "components/rejilla/tvddbgrid.h"
#include "platform/data/datasource.h"
#include "platform/data/error.h"
#include "platform/db/error.h"
#include "platform/host/hostwindow.h"
#include "platform/ui/guard.h"
#include "platform/ui/messageservice.h"
#include "shell/TDatos.h"
#include "shell/TFormPrincipalTransportes.h"
#include "shell/mensajes.h"
#include "shell/rutinasdatos.h"
#include "shell/rutinassistema.h"
#include "shipments/TFormAltaNuevaZona.h"
#include "shipments/TFormDuplicarTarifas.h"
#include "shipments/TFormVentanaOtrosSuplementos.h"
#include "shipments/zonas.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <utility>
#include <vector>

namespace {

const QString kTitulo = QStringLiteral("Transporte:  Zonas y Tarifas");

// The pointer is used without a test, so the data module has to exist before this window is built
// and for as long as its methods run.
TDatos& D() {
    return *Datos;
}

// The active test comes first, so isEmpty() is asked only of an open dataset.
bool hayFila(const data::DataSet& ds) {
    return ds.active() && !ds.isEmpty();
}

// Gives an invalid QVariant when there is no row or no such field. Callers lean on how that
// converts: toInt() gives 0 and toString() gives an empty text, so neither case needs its own
// branch.
QVariant valor(const data::DataSet& ds, const char* Campo) {
    if (!hayFila(ds)) return {};
    const data::Field* f = ds.findField(QString::fromLatin1(Campo));
    return f ? f->value() : QVariant();
}

// Returns 0 when no zone is current, and the callers pass that 0 on to the detail queries as it
// is.
int idZona() {
    return valor(D().tZonas, "IDZONAS").toInt();
}

// Calls back when a field of the linked dataset's current row takes another value.
class SeguidorCampo : public data::DataLink {
public:
    SeguidorCampo(const QString& Campo, std::function<void()> Cambio)
        : campo_(Campo), cambio_(std::move(Cambio)) {}
    // Reads the field afresh on each notification and compares it with the last value seen, so
    // repeated notifications for the same row cost one comparison and call nothing back.
    void comprobar() {
        data::DataSet* ds = dataSet();
        QVariant v;
        // With no open dataset or no row, v stays invalid, which makes losing the last row a
        // change like any other.
        if (ds && ds->active() && !ds->isEmpty())
            if (const data::Field* f = ds->findField(campo_)) v = f->value();
        // Validity is compared as well as value, so going from an invalid to a valid value counts
        // as a change even if the two variants compare equal.
        if (v == ultimo_ && v.isValid() == ultimo_.isValid()) return;
        // The value is stored even when no callback follows. If the field goes from 5 to 9 while
        // activo is false, setting activo again does not replay the move, and the next
        // notification with 9 returns early.
        ultimo_ = v;
        if (activo && !dentro_) {
            // The callback may reopen or move datasets and so cause new notifications. Those still
            // update ultimo_, but they cannot start the callback a second time inside itself.
            dentro_ = true;
            ui::guard(cambio_);
            dentro_ = false;
        }
    }
    // Starts false so that attaching the data source merely records the opening value. The
    // constructor switches it on once both followers are linked.
    bool activo = false;

protected:
    void activeChanged() override { comprobar(); }
    void dataSetChanged() override { comprobar(); }
    void dataSetScrolled(int) override { comprobar(); }
    // A null field does not say which one changed, so it leads to a check as well. The name is
    // compared without regard to case.
    void recordChanged(data::Field* f) override {
        if (!f || f->fieldName().compare(campo_, Qt::CaseInsensitive) == 0) comprobar();
    }

private:
    QString campo_;
    std::function<void()> cambio_;
    QVariant ultimo_;
    bool dentro_ = false;
};

// The active row of the focused grid: sky blue, navy bold text.
void PintarFilaActiva(TvdDBGrid& Grid, QPainter& Canvas, const QRect& Rect, int, data::Field* Campo,
                      QStyle::State) {
    // Checkbox columns are left to the grid's own drawing, since painting text over them would
    // hide the box.
    if (!Grid.hasFocus() || (Campo && Grid.EsCasilla(Campo->fieldName()))) return;
    // The callback receives a rectangle, not a cell, so its centre is used to find the cell and
    // then its row.
    const QModelIndex celda = Grid.indexAt(Rect.center());
    if (!celda.isValid() || celda.row() != Grid.currentIndex().row()) return;
    Canvas.save();
    Canvas.setClipRect(Rect);
    Canvas.fillRect(Rect, QColor(0x87, 0xCE, 0xEB));
    QFont letra = Grid.font();
    letra.setBold(true);
    Canvas.setFont(letra);
    Canvas.setPen(QColor(0, 0, 0x80));
    const QVariant alineacion = celda.data(Qt::TextAlignmentRole);
    // The text keeps 3 pixels free on each side, so a 100 pixel column leaves 94 for it. The
    // model's alignment is used where there is one, otherwise left and vertically centred.
    Canvas.drawText(
        Rect.adjusted(3, 0, -3, 0),
        alineacion.isValid() ? alineacion.toInt() : int(Qt::AlignLeft | Qt::AlignVCenter),
        celda.data(Qt::DisplayRole).toString());
    Canvas.restore();
}

// Upper case lets callers compare with plain literals whatever case the database reports. The text
// is empty when no column is selected.
QString campoActual(const TvdDBGrid& Grid) {
    const data::Field* f = Grid.SelectedField();
    return f ? f->fieldName().toUpper() : QString();
}

bool esTeclaBusqueda(int Key) {
    return Key == Qt::Key_F2 || Key == Qt::Key_F4 || Key == Qt::Key_F5;
}

// sendEvent delivers at once and does not take ownership, which is why the event can live on the
// stack. When this returns, the target has finished handling the key.
void pasarTecla(QWidget* Destino, int Key) {
    QKeyEvent Pulsada(QEvent::KeyPress, Key, Qt::NoModifier);
    QCoreApplication::sendEvent(Destino, &Pulsada);
}

}  // namespace

// Pairs the follower of the origin's ID with the follower of the zone's IDZONAS. Both callbacks
// keep a raw pointer to the window, so this object must be destroyed before the window's members
// and controls are.
struct TFormMantenimientoZonas::Seguidores {
    SeguidorCampo Origen;
    SeguidorCampo Zona;
    Seguidores(TFormMantenimientoZonas* w)
        : Origen(QStringLiteral("ID"), [w] { w->OrigenSeleccionado(); }),
          Zona(QStringLiteral("IDZONAS"), [w] { w->ZonaSeleccionada(); }) {}
};

TFormMantenimientoZonas::TFormMantenimientoZonas(QWidget* parent) : TFormMantenimiento(parent) {
    setObjectName(QStringLiteral("FormMantenimientoZonas"));
    setWindowTitle(kTitulo);
    FormCreate();
    IdPrincipal = QStringLiteral("IDZONAS");
    DataSourcevdQuery = &D().dsZonasQuery;
    DataSourcevdTable = &D().dsRxZonas;
    DataSourcevdModificar = &D().dsZonas;
    ProcedureAbrirvdQuery = [] { D().AbrirdsZonasQuery(); };
    FiltroPrincipal = QStringLiteral("ParGrupoEmpresas");
    // Without a main form the filter value is 0.
    ValorFiltroPrincipal = FormPrincipalTransportes ? FormPrincipalTransportes->IdGrupoEmpresas : 0;
    AlineamientoFormulario = fcfaClient;
    FicheroAyuda = QStringLiteral("mantenimientodezonastarifas.htm");
    LabelTituloFicha->setText(kTitulo);
    LabelTituloLista->setText(kTitulo);
    MenuAnadir->setText(QStringLiteral("Añadir zona"));
    MenuModificar->setText(QStringLiteral("Modificar zona"));
    MenuEliminar->setText(QStringLiteral("Eliminar zona"));
    // Each entry holds field name, width and title separated by tabs: "CPOSTAL\t8\tC.P." is field
    // CPOSTAL, width 8, title "C.P.".
    vdDBGridLista->setSelected(
        {QStringLiteral("NOMBREALMACEN\t25\tAlmacén"), QStringLiteral("NOMBREAGENCIA\t25\tAgencia"),
         QStringLiteral("NOMBREZONA\t25\tZona"), QStringLiteral("CPOSTAL\t8\tC.P."),
         QStringLiteral("LOCALIDAD\t20\tLocalidad"), QStringLiteral("PROVINCIA\t15\tProvincia"),
         QStringLiteral("CODIGOALMACEN\t6\tCód. Almacén"),
         QStringLiteral("CODIGOAGENCIA\t6\tCód. Agencia"),
         QStringLiteral("CODIGOZONA\t6\tCód. Zona")});
    // Acts as the context object of the connections made in conectar(). Destroying it cuts them
    // together, without having to wait for the window itself to go.
    contexto_ = std::make_unique<QObject>();
    seguidores_ = std::make_unique<Seguidores>(this);
    // The lookups and connections set up below dereference the controls made here, so this call
    // has to stay ahead of them.
    crearControles();
    configurarLookups();
    ControlFocoFicha = vdDBGridZonas;
    ControlFocoLista = vdDBGridLista;
    conectar();
    // Linking comes before activation: any notification sent on linking only records the current
    // keys, and no query is reopened from inside the constructor.
    seguidores_->Origen.setDataSource(&D().dsRxZonas);
    seguidores_->Zona.setDataSource(&D().dsZonas);
    seguidores_->Origen.activo = true;
    seguidores_->Zona.activo = true;
    // while the window is open a refused destination shows the server's message as "ERROR"
    // a conflict with another user is shown as every conflict is
    D().tDestinos.onPostError = [](data::DataSet&, const std::exception& E) {
        // The pointer form of dynamic_cast gives null for another exception type instead of
        // throwing, so the two kinds of conflict can be tested one after the other.
        const auto* ErrorBD = dynamic_cast<const db::Error*>(&E);
        if ((ErrorBD && ErrorBD->isLockConflict()) ||
            dynamic_cast<const data::ConflictError*>(&E))
            TratarExcepcion(E);
        ui::messages().error(QStringLiteral("ERROR"), MensajeExcepcion(E));
        return data::ErrorAction::Abort;
    };
    ModoMantenimiento = 2;
}

// Undoes the links in order: the hook on the shared dataset, the followers, the connections and
// finally the grids. The child widgets are still alive here, as Qt deletes them later in the base
// destructor.
TFormMantenimientoZonas::~TFormMantenimientoZonas() {
    // The hook sits on a dataset that can outlive this window, so it is taken off here. Datos is
    // tested because at shutdown the data module may already be gone.
    if (Datos) D().tDestinos.onPostError = nullptr;
    // Goes before the grids are unlinked, so no late notification can call back into a window that
    // is being taken apart.
    seguidores_.reset();
    contexto_.reset();
    for (TvdDBGrid* g : {vdDBGridZonas, vdDBGridDestinos, vdDBGridTarifasPeso,
                         vdDBGridTarifasPalets, vdDBGridTarifasToneladas, vdDBGridReexpediciones})
        g->setDataSource(nullptr);
}

void TFormMantenimientoZonas::crearControles() {
    auto* Contenido = new QWidget;
    Contenido->setObjectName(QStringLiteral("PanelZonas"));
    ScrollBox->setWidget(Contenido);
    auto* Todo = new QVBoxLayout(Contenido);

    const auto edit = [](QWidget* Padre, const char* Nombre, data::DataSource* Fuente,
                         const char* Campo, QLabel* Titulo, bool SoloLectura) {
        return EditZona(Padre, Nombre, Fuente, Campo, Titulo, SoloLectura);
    };
    // Gives the detail grids one common setup, including the painter that highlights the focused
    // row. The parent may be null when a container adopts the grid afterwards.
    const auto grid = [&](QWidget* Padre, const char* Nombre, data::DataSource* Fuente,
                          const QStringList& Columnas) {
        auto* g = new TvdDBGrid(Padre);
        g->setObjectName(QString::fromLatin1(Nombre));
        g->GuardarColumnas = false;
        g->setSelected(Columnas);
        g->setDataSource(Fuente);
        g->OnDrawColumnCell = PintarFilaActiva;
        return g;
    };

    // --- the origin
    auto* Origen = new QGroupBox(QStringLiteral("Origen"), Contenido);
    auto* lo = new QGridLayout(Origen);
    auto* lAgencia = new QLabel(QStringLiteral("Agencia"), Origen);
    auto* lAlmacen = new QLabel(QStringLiteral("Almacén"), Origen);
    auto* lCPostal = new QLabel(QStringLiteral("C.P. Origen"), Origen);
    vdDBEditLookupAgencia =
        LookupZona(Origen, "vdDBEditLookupAgencia", &D().dsRxZonas, "CODIGOAGENCIA", lAgencia);
    vdDBEditNombreAgencia =
        edit(Origen, "vdDBEditNombreAgencia", &D().dsRxZonas, "NOMBREAGENCIA", nullptr, true);
    vdDBImageAgencia = new TvdDBImage(Origen);
    vdDBImageAgencia->setObjectName(QStringLiteral("vdDBImageAgencia"));
    // The picture is read from the zone rows, unlike the neighbouring edits, which read the origin
    // rows.
    vdDBImageAgencia->setDataSource(&D().dsZonas);
    vdDBImageAgencia->setDataField(QStringLiteral("AGENCIA_FOTO"));
    vdDBImageAgencia->setReadOnly(true);
    vdDBImageAgencia->setFixedSize(96, 48);
    vdDBEditLookupAlmacen =
        LookupZona(Origen, "vdDBEditLookupAlmacen", &D().dsRxZonas, "CODIGOALMACEN", lAlmacen);
    vdDBEditNombreAlmacen =
        edit(Origen, "vdDBEditNombreAlmacen", &D().dsRxZonas, "NOMBREALMACEN", nullptr, true);
    vdDBEditLocalidadAlmacen =
        edit(Origen, "vdDBEditLocalidadAlmacen", &D().dsRxZonas, "LOCALIDAD", nullptr, true);
    vdDBEditCPostal = edit(Origen, "vdDBEditCPostal", &D().dsRxZonas, "CPOSTAL", lCPostal, true);
    vdDBEditCPostal->setFixedWidth(80);
    auto* lSeguroPorcentaje = new QLabel(QStringLiteral("% Seguro"), Origen);
    auto* lSeguroMinimo = new QLabel(QStringLiteral("Seguro Mínimo"), Origen);
    vdDBEditSeguroPorcentaje = edit(Origen, "vdDBEditSeguroPorcentaje", &D().dsRxZonas,
                                    "SEGURO_PORCENTAJEPORDEFECTO", lSeguroPorcentaje, true);
    vdDBEditSeguroMinimo =
        edit(Origen, "vdDBEditSeguroMinimo", &D().dsRxZonas, "SEGURO_MINIMO", lSeguroMinimo, true);
    vdDBEditSeguroPorcentaje->setFixedWidth(80);
    vdDBEditSeguroMinimo->setFixedWidth(80);
    lo->addWidget(lAgencia, 0, 0);
    lo->addWidget(vdDBEditLookupAgencia, 0, 1);
    lo->addWidget(vdDBEditNombreAgencia, 0, 2);
    // The picture takes rows 0 and 1 of column 3, which is why the insurance fields begin at
    // column 4.
    lo->addWidget(vdDBImageAgencia, 0, 3, 2, 1);
    lo->addWidget(lSeguroPorcentaje, 0, 4);
    lo->addWidget(vdDBEditSeguroPorcentaje, 0, 5);
    lo->addWidget(lAlmacen, 1, 0);
    lo->addWidget(vdDBEditLookupAlmacen, 1, 1);
    lo->addWidget(vdDBEditNombreAlmacen, 1, 2);
    lo->addWidget(lSeguroMinimo, 1, 4);
    lo->addWidget(vdDBEditSeguroMinimo, 1, 5);
    lo->addWidget(lCPostal, 2, 0);
    lo->addWidget(vdDBEditCPostal, 2, 1);
    lo->addWidget(vdDBEditLocalidadAlmacen, 2, 2);
    lo->setColumnStretch(2, 1);
    Todo->addWidget(Origen);

    // --- zones and destinations
    auto* Medio = new QHBoxLayout;
    auto* Zonas = new QVBoxLayout;
    auto* CabeceraZonas = new QHBoxLayout;
    wwDBNavegadorZonas = new QWidget(Contenido);
    wwDBNavegadorZonas->setObjectName(QStringLiteral("wwDBNavegadorZonas"));
    auto* ln = new QHBoxLayout(wwDBNavegadorZonas);
    ln->setContentsMargins(0, 0, 0, 0);
    ln->setSpacing(1);
    // Appends each button to the navigator's layout as it is made, so the order of the calls below
    // is the order on screen.
    const auto boton = [&](const char* Nombre, const QString& Texto, const QString& Pista) {
        auto* b = new QToolButton(wwDBNavegadorZonas);
        b->setObjectName(QString::fromLatin1(Nombre));
        b->setText(Texto);
        b->setToolTip(Pista);
        b->setAutoRaise(true);
        ln->addWidget(b);
        return b;
    };
    BotonZonasAnadir =
        boton("BotonZonasAnadir", QStringLiteral("+"), QStringLiteral("Añadir Registro"));
    BotonZonasEliminar =
        boton("BotonZonasEliminar", QStringLiteral("−"), QStringLiteral("Eliminar Registro"));
    BotonZonasModificar =
        boton("BotonZonasModificar", QStringLiteral("✎"), QStringLiteral("Modificar registro"));
    BotonZonasConfirmar =
        boton("BotonZonasConfirmar", QStringLiteral("✓"), QStringLiteral("Confirmar Cambios"));
    BotonZonasCancelar =
        boton("BotonZonasCancelar", QStringLiteral("✗"), QStringLiteral("Cancelar Cambios"));
    BotonZonasRefrescar =
        boton("BotonZonasRefrescar", QStringLiteral("↻"), QStringLiteral("Refrescar Datos"));
    CabeceraZonas->addWidget(new QLabel(QStringLiteral("Zonas"), Contenido));
    CabeceraZonas->addWidget(wwDBNavegadorZonas);
    CabeceraZonas->addStretch();
    // The "#" target leads nowhere. It is there because a QLabel emits linkActivated only for an
    // anchor, and conectar() turns that signal into a press of the add button.
    LabelAnadirZona = new QLabel(QStringLiteral("<a href=\"#\">Añadir Zona</a>"), Contenido);
    LabelAnadirZona->setObjectName(QStringLiteral("LabelAnadirZona"));
    CabeceraZonas->addWidget(LabelAnadirZona);
    Zonas->addLayout(CabeceraZonas);
    vdDBGridZonas = grid(Contenido, "vdDBGridZonas", &D().dsZonas,
                         {QStringLiteral("CODIGOZONA\t6\tZona"),
                          QStringLiteral("NOMBREZONA\t30\tNombre Zona Destino")});
    Zonas->addWidget(vdDBGridZonas, 1);
    Medio->addLayout(Zonas, 2);

    auto* Destinos = new QVBoxLayout;
    LabelDestinos = new QLabel(Contenido);
    LabelDestinos->setObjectName(QStringLiteral("LabelDestinos"));
    QFont negrita = LabelDestinos->font();
    negrita.setBold(true);
    LabelDestinos->setFont(negrita);
    Destinos->addWidget(LabelDestinos);
    vdDBGridDestinos =
        grid(Contenido, "vdDBGridDestinos", &D().dsDestinos,
             {QStringLiteral("CPOSTAL\t7\tC.P."), QStringLiteral("LOCALIDAD\t25\tLocalidad"),
              QStringLiteral("PROVINCIA\t15\tProvincia"), QStringLiteral("REEXPEDICION\t4\tReexp."),
              QStringLiteral("CODIGOPAIS\t4\tPaís")});
    // Shows the column as a checkbox. PintarFilaActiva asks for this same setting and leaves such
    // cells alone.
    vdDBGridDestinos->AsignarCasilla(QStringLiteral("REEXPEDICION"));
    Destinos->addWidget(vdDBGridDestinos, 1);
    Medio->addLayout(Destinos, 3);
    Todo->addLayout(Medio, 1);

    // --- bands
    auto* Bandas = new QHBoxLayout;
    auto* Tarifas = new QVBoxLayout;
    vdDBRadioGroupPaletsBultos = new TvdRadioGroup(QStringLiteral(" Tarifa de ... "), Contenido);
    vdDBRadioGroupPaletsBultos->setObjectName(QStringLiteral("vdDBRadioGroupPaletsBultos"));
    vdDBRadioGroupPaletsBultos->setColumns(3);
    // The position is the stored kind: 0 weight, 1 pallets, 2 tonnes. The tabs below are added in
    // the same order, and TipoTarifaElegido uses one number for both, so neither list can be
    // reordered alone.
    vdDBRadioGroupPaletsBultos->setItems(
        {QStringLiteral(" Peso"), QStringLiteral(" Palets"), QStringLiteral(" Toneladas")});
    vdDBRadioGroupPaletsBultos->setItemIndex(0);
    vdDBRadioGroupPaletsBultos->setFixedHeight(vdDBRadioGroupPaletsBultos->sizeHint().height());
    Tarifas->addWidget(vdDBRadioGroupPaletsBultos);
    PageControlTarifas = new QTabWidget(Contenido);
    PageControlTarifas->setObjectName(QStringLiteral("PageControlTarifas"));
    const QStringList ColumnasTarifa = {QStringLiteral("PESO\t10\tPeso"),
                                        QStringLiteral("PRECIO\t10\tPrecio"),
                                        QStringLiteral("FIJOPORTRAMO\t10\t+ Fijo")};
    // Made without a parent because addTab takes the page over. The three band grids share one
    // data source, so switching tabs changes what is seen only because TipoTarifaElegido reopens
    // the query for the new kind.
    vdDBGridTarifasPeso =
        grid(nullptr, "vdDBGridTarifasPeso", &D().dstTarifasPrecios, ColumnasTarifa);
    vdDBGridTarifasPalets =
        grid(nullptr, "vdDBGridTarifasPalets", &D().dstTarifasPrecios, ColumnasTarifa);
    vdDBGridTarifasToneladas =
        grid(nullptr, "vdDBGridTarifasToneladas", &D().dstTarifasPrecios, ColumnasTarifa);
    PageControlTarifas->addTab(vdDBGridTarifasPeso, QStringLiteral("  Peso    "));
    PageControlTarifas->addTab(vdDBGridTarifasPalets, QStringLiteral("  Palets    "));
    PageControlTarifas->addTab(vdDBGridTarifasToneladas, QStringLiteral("  Toneladas    "));
    Tarifas->addWidget(PageControlTarifas, 1);
    auto* Pie = new QGridLayout;
    auto* lPrecioKg = new QLabel(QStringLiteral("Precio Kg superados"), Contenido);
    auto* lCambio = new QLabel(QStringLiteral("Cambiar a partir de"), Contenido);
    vdDBEditPrecioKg =
        edit(Contenido, "vdDBEditPrecioKg", &D().dsZonas, "PRECIOKG", lPrecioKg, false);
    vdDBEditCambioTonelada = edit(Contenido, "vdDBEditCambioTonelada", &D().dsZonas,
                                  "CAMBIO_A_TONELADA_DESDE_KG", lCambio, false);
    vdDBEditPrecioKg->setFixedWidth(90);
    vdDBEditCambioTonelada->setFixedWidth(90);
    Pie->addWidget(lPrecioKg, 0, 0);
    Pie->addWidget(vdDBEditPrecioKg, 0, 1);
    Pie->addWidget(lCambio, 1, 0);
    Pie->addWidget(vdDBEditCambioTonelada, 1, 1);
    LabelTarifaPorKilo = new QLabel(Contenido);
    LabelTarifaPorKilo->setObjectName(QStringLiteral("LabelTarifaPorKilo"));
    LabelTarifaPorKilo->setFont(negrita);
    LabelAgenciaKgSuperados = new QLabel(Contenido);
    LabelAgenciaKgSuperados->setObjectName(QStringLiteral("LabelAgenciaKgSuperados"));
    Pie->addWidget(LabelTarifaPorKilo, 0, 2);
    Pie->addWidget(LabelAgenciaKgSuperados, 1, 2);
    Pie->setColumnStretch(2, 1);
    Tarifas->addLayout(Pie);
    Bandas->addLayout(Tarifas, 1);

    auto* Reexpedicion = new QVBoxLayout;
    Reexpedicion->addWidget(new QLabel(QStringLiteral("Tarifas de Reexpedición"), Contenido));
    vdDBGridReexpediciones =
        grid(Contenido, "vdDBGridReexpediciones", &D().dsReexpediciones, ColumnasTarifa);
    Reexpedicion->addWidget(vdDBGridReexpediciones, 1);
    auto* lPrecioKgR = new QLabel(QStringLiteral("Precio Kg superados"), Contenido);
    // This price belongs to the agency row, not to the zone, so a value typed here is not tied to
    // the zone that happens to be selected.
    vdDBEditPrecioKgR =
        edit(Contenido, "vdDBEditPrecioKgR", &D().dsAgencias, "PRECIOKGR", lPrecioKgR, false);
    vdDBEditPrecioKgR->setFixedWidth(90);
    auto* PieR = new QHBoxLayout;
    PieR->addWidget(lPrecioKgR);
    PieR->addWidget(vdDBEditPrecioKgR);
    PieR->addStretch();
    Reexpedicion->addLayout(PieR);
    auto* Botones = new QHBoxLayout;
    BotonDuplicar = new QPushButton(QStringLiteral("Duplicar"), Contenido);
    BotonDuplicar->setObjectName(QStringLiteral("BotonDuplicar"));
    BotonOtrosSuplementos = new QPushButton(QStringLiteral("Otros Suplementos"), Contenido);
    BotonOtrosSuplementos->setObjectName(QStringLiteral("BotonOtrosSuplementos"));
    BotonFicha = new QPushButton(QStringLiteral("Ficha "), Contenido);
    BotonFicha->setObjectName(QStringLiteral("BotonFicha"));
    Botones->addWidget(BotonDuplicar);
    Botones->addWidget(BotonOtrosSuplementos);
    Botones->addWidget(BotonFicha);
    Reexpedicion->addLayout(Botones);
    Bandas->addLayout(Reexpedicion, 1);
    Todo->addLayout(Bandas, 1);

    // the lookups the destinations grid drives: never shown
    const auto oculto = [this](const char* Nombre) {
        // These lookups act as search engines for the grid. TeclaDestinos fills in their text and
        // hands them the key, and their confirm callbacks write the chosen row into the
        // destination.
        auto* l = new TvdDBEditLookup(this);
        l->setObjectName(QString::fromLatin1(Nombre));
        l->Control_En_Rejilla = true;
        l->hide();
        return l;
    };
    vdDBEditLookupCPDestino = oculto("vdDBEditLookupCPDestino");
    vdDBEditLookupLocalidadDestino = oculto("vdDBEditLookupLocalidadDestino");
    vdDBEditLookupPais = oculto("vdDBEditLookupPais");

    PopupDestinos = new QMenu(this);
    MenuEliminarDestino = PopupDestinos->addAction(QStringLiteral("Eliminar Destino"));
    PopupTarifas = new QMenu(this);
    MenuEliminarTarifa = PopupTarifas->addAction(QStringLiteral("Eliminar Tarifa"));
    PopupReexpediciones = new QMenu(this);
    MenuEliminarTarifaReexpedicion =
        PopupReexpediciones->addAction(QStringLiteral("Eliminar Tarifa de Reexpedición"));

    // Single shot, started by InsertarZona. The delay lets the click handler that inserted the row
    // return before the dialog for the new zone opens from the event loop.
    TimerAltaZona = new QTimer(this);
    TimerAltaZona->setObjectName(QStringLiteral("TimerAltaZona"));
    TimerAltaZona->setSingleShot(true);
    TimerAltaZona->setInterval(100);
}

// Gives each lookup its query, its visible columns and the callback that copies the chosen row. It
// needs the controls made by crearControles().
void TFormMantenimientoZonas::configurarLookups() {
    PrepararLookupAgenciaZona(*vdDBEditLookupAgencia);
    PrepararLookupAlmacenZona(*vdDBEditLookupAlmacen);
    vdDBEditLookupAgencia->OnConfirmarCambios = [this](QWidget&) { AgenciaElegida(); };
    vdDBEditLookupAlmacen->OnConfirmarCambios = [this](QWidget&) { AlmacenElegido(); };

    const QStringList Lineas = {QStringLiteral("select CODIGOPOSTAL,"),
                                QStringLiteral("  LOCALIDAD,"), QStringLiteral("  PROVINCIA"),
                                QStringLiteral("from CODIGOS_POSTALES"),
                                QStringLiteral("where CODIGOPAIS = :PAIS")};
    // Both lookups run the same query and differ in the order of their columns. Each has its own
    // PAIS parameter, starting at ES, so a change of country has to be written to both.
    for (TvdDBEditLookup* l : {vdDBEditLookupCPDestino, vdDBEditLookupLocalidadDestino}) {
        l->setDataBase(&D().BaseDatosCodigosPostales);
        l->setSQL(Lineas + QStringList{QStringLiteral("order by CODIGOPOSTAL, LOCALIDAD")});
        l->ParamByName(QStringLiteral("PAIS")).setValue(QStringLiteral("ES"));
        l->Caption_Ventana = QStringLiteral("Códigos Postales");
    }
    // Here the parts are separated by "@" instead of tabs: field, width and title.
    vdDBEditLookupCPDestino->FormatoCampos = {QStringLiteral("CODIGOPOSTAL@7@Código Postal"),
                                              QStringLiteral("LOCALIDAD@25@Localidad"),
                                              QStringLiteral("PROVINCIA@12@Provincia")};
    vdDBEditLookupLocalidadDestino->FormatoCampos = {QStringLiteral("LOCALIDAD@25@Localidad"),
                                                     QStringLiteral("CODIGOPOSTAL@7@Código Postal"),
                                                     QStringLiteral("PROVINCIA@12@Provincia")};
    // Copies postal code, town and province from the chosen row into the destination. It writes
    // nothing unless the destination is already being edited, so callers must begin the edit
    // before they confirm a result.
    const auto elegido = [this](TvdDBEditLookup* l) {
        data::DataSet& Destinos = D().tDestinos;
        if (!Destinos.active() || !Destinos.editing()) return;
        data::DataSet& r = l->DataSetResultado();
        for (const char* Campo : {"CPOSTAL", "LOCALIDAD", "PROVINCIA"}) {
            // Only the postal code is named differently in the two tables: CPOSTAL is filled from
            // CODIGOPOSTAL, while LOCALIDAD and PROVINCIA keep their names.
            const char* Columna = qstrcmp(Campo, "CPOSTAL") == 0 ? "CODIGOPOSTAL" : Campo;
            Destinos.fieldByName(QString::fromLatin1(Campo))
                .setValue(r.fieldByName(QString::fromLatin1(Columna)).value());
        }
    };
    // The helper is captured by value because it is a local of this method, and the callback runs
    // long after the method has returned.
    vdDBEditLookupCPDestino->OnConfirmarCambios = [this, elegido](QWidget&) {
        elegido(vdDBEditLookupCPDestino);
    };
    vdDBEditLookupLocalidadDestino->OnConfirmarCambios = [this, elegido](QWidget&) {
        elegido(vdDBEditLookupLocalidadDestino);
    };

    // The countries come from another database, owned by the main form. Without that form the
    // lookup is given a null database.
    vdDBEditLookupPais->setDataBase(
        FormPrincipalTransportes ? &FormPrincipalTransportes->BaseDatosKESTREL : nullptr);
    // COMUNITARIOS and IDPAISES are fetched but not listed among the visible columns, and CODIGO
    // alone is copied into the destination.
    vdDBEditLookupPais->setSQL({QStringLiteral("select CODIGO,"), QStringLiteral("  NOMBRE,"),
                                QStringLiteral("  COMUNITARIOS,"), QStringLiteral("  IDPAISES"),
                                QStringLiteral("from PAISES")});
    vdDBEditLookupPais->FormatoCampos = {QStringLiteral("CODIGO@7@ISO Pais"),
                                         QStringLiteral("NOMBRE@55@Pais")};
    vdDBEditLookupPais->Caption_Ventana = QStringLiteral("Países");
    vdDBEditLookupPais->OnConfirmarCambios = [this](QWidget&) {
        data::DataSet& Destinos = D().tDestinos;
        if (!Destinos.active() || !Destinos.editing()) return;
        Destinos.fieldByName(QStringLiteral("CODIGOPAIS"))
            .setValue(vdDBEditLookupPais->DataSetResultado()
                          .fieldByName(QStringLiteral("CODIGO"))
                          .value());
    };
}

// Connects the controls to the methods that do the work. Most handlers hang from contexto_, so the
// destructor can drop them in one step.
void TFormMantenimientoZonas::conectar() {
    QObject* c = contexto_.get();
    ui::connectGuarded(BotonZonasAnadir, &QToolButton::clicked, c, [this] { InsertarZona(); });
    ui::connectGuarded(BotonZonasEliminar, &QToolButton::clicked, c, [this] { BorrarZona(); });
    ui::connectGuarded(BotonZonasModificar, &QToolButton::clicked, c, [this] { ModificarZona(); });
    ui::connectGuarded(BotonZonasConfirmar, &QToolButton::clicked, c, [this] { ConfirmarZona(); });
    ui::connectGuarded(BotonZonasCancelar, &QToolButton::clicked, c, [this] { CancelarZona(); });
    ui::connectGuarded(BotonZonasRefrescar, &QToolButton::clicked, c, [this] { RefrescarZonas(); });
    ui::connectGuarded(LabelAnadirZona, &QLabel::linkActivated, c,
                       [this] { BotonZonasAnadir->click(); });
    // the edit menu presses the zones navigator's buttons
    for (QAction* a : {MenuAnadir, MenuModificar, MenuEliminar})
        QObject::disconnect(a, &QAction::triggered, nullptr, nullptr);
    // The base handlers of these three actions have just been disconnected, or a menu choice would
    // run both. Going through click() also means a disabled button disables its menu action, as
    // click() does nothing then.
    ui::connectGuarded(MenuAnadir, &QAction::triggered, c, [this] { BotonZonasAnadir->click(); });
    ui::connectGuarded(MenuModificar, &QAction::triggered, c,
                       [this] { BotonZonasModificar->click(); });
    ui::connectGuarded(MenuEliminar, &QAction::triggered, c,
                       [this] { BotonZonasEliminar->click(); });
    ui::connectGuarded(TimerAltaZona, &QTimer::timeout, c, [this] { AbrirAltaNuevaZona(); });
    ui::connectGuarded(BotonDuplicar, &QPushButton::clicked, c, [this] { DuplicarClick(); });
    ui::connectGuarded(BotonOtrosSuplementos, &QPushButton::clicked, c,
                       [this] { OtrosSuplementosClick(); });
    ui::connectGuarded(BotonFicha, &QPushButton::clicked, c, [this] { FichaClick(); });
    vdDBRadioGroupPaletsBultos->onClick = [this](QWidget&) {
        TipoTarifaElegido(vdDBRadioGroupPaletsBultos->itemIndex());
    };
    // The signal also fires when TipoTarifaElegido changes the tab itself. The cambiandoTipo_ flag
    // makes that echo harmless.
    ui::connectGuarded(PageControlTarifas, &QTabWidget::currentChanged, c,
                       [this](int i) { PestanaTarifaElegida(i); });
    ui::connectGuarded(MenuEliminarDestino, &QAction::triggered, c, [this] { BorrarDestino(); });
    ui::connectGuarded(MenuEliminarTarifa, &QAction::triggered, c, [this] { BorrarTarifa(); });
    ui::connectGuarded(MenuEliminarTarifaReexpedicion, &QAction::triggered, c,
                       [this] { BorrarTarifaReexpedicion(); });
    const auto menu = [this, c](TvdDBGrid* g, QMenu* m) {
        g->setContextMenuPolicy(Qt::CustomContextMenu);
        // For scroll areas Qt gives this point in viewport coordinates, so the viewport does the
        // mapping. Mapping from the grid would shift the menu by the size of its headers.
        ui::connectGuarded(g, &QWidget::customContextMenuRequested, c,
                           [g, m](const QPoint& p) { m->popup(g->viewport()->mapToGlobal(p)); });
    };
    menu(vdDBGridDestinos, PopupDestinos);
    for (TvdDBGrid* g : {vdDBGridTarifasPeso, vdDBGridTarifasPalets, vdDBGridTarifasToneladas})
        menu(g, PopupTarifas);
    menu(vdDBGridReexpediciones, PopupReexpediciones);

    // leaving a column of a band row being edited posts it
    const auto salidaColumna = [this, c](TvdDBGrid* g, data::DataSet* ds) {
        // The connection belongs to the selection model in use now. An item view gets a new one
        // when its model is replaced, so swapping a grid's model later would mean connecting
        // again.
        ui::connectGuarded(g->selectionModel(), &QItemSelectionModel::currentChanged, c,
                           [this, ds](const QModelIndex& Actual, const QModelIndex& Anterior) {
                               // An invalid previous cell means the grid had no current cell yet,
                               // so nothing has been left. Moving up or down within one column
                               // does not count as leaving it.
                               if (Anterior.isValid() && Actual.column() != Anterior.column())
                                   SalirColumnaTarifa(*ds);
                           });
    };
    for (TvdDBGrid* g : {vdDBGridTarifasPeso, vdDBGridTarifasPalets, vdDBGridTarifasToneladas})
        salidaColumna(g, &D().tTarifasPrecios);
    salidaColumna(vdDBGridReexpediciones, &D().tReexpediciones);
    // leaving the postal code of a destination being edited writes its province
    ui::connectGuarded(
        vdDBGridDestinos->selectionModel(), &QItemSelectionModel::currentChanged, c,
        [this](const QModelIndex& Actual, const QModelIndex& Anterior) {
            if (!Anterior.isValid() || Actual.column() == Anterior.column()) return;
            // By now the current cell has moved on, so the field left behind is found through the
            // previous column's index.
            const data::Field* Dejado = vdDBGridDestinos->modeloRejilla()->campo(Anterior.column());
            data::DataSet& Destinos = D().tDestinos;
            if (!Dejado || Dejado->fieldName().toUpper() != QLatin1String("CPOSTAL") ||
                !Destinos.active() || !Destinos.editing())
                return;
            // The country is not passed here: the member method reads it from the PAIS parameter
            // of the postal code lookup, which TeclaDestinos keeps up to date.
            EscribirProvincia(Dejado->asString());
        });
    // The key is passed by reference so that TeclaDestinos can set it to 0 once it has dealt with
    // it.
    vdDBGridDestinos->OnKeyDown = [this](TvdDBGrid&, int& Key, Qt::KeyboardModifiers) {
        ui::guard([&] { TeclaDestinos(Key); });
    };

    // entering a detail grid while the zone is being edited asks to post it first
    for (QWidget* w :
         {static_cast<QWidget*>(vdDBGridDestinos), static_cast<QWidget*>(vdDBGridTarifasPeso),
          static_cast<QWidget*>(vdDBGridTarifasPalets),
          static_cast<QWidget*>(vdDBGridTarifasToneladas),
          static_cast<QWidget*>(vdDBGridReexpediciones)})
        w->installEventFilter(this);
    // the zone's and the agency's own fields: entering edits, leaving posts
    const auto editarAlEntrar = [](TvdDBEdit* e, data::DataSet* ds) {
        // Edit mode begins on entering the field, and only if there is a row and no edit is open.
        // An edit already begun elsewhere on the same row is simply continued.
        e->onEnter = [ds](QWidget&) {
            if (hayFila(*ds) && !ds->editing()) ds->edit();
        };
        // Posts the whole row, not just this field, so pending values typed in the zones grid are
        // saved along with it.
        e->onExit = [ds](QWidget&) {
            if (ds->active() && ds->editing()) ds->post();
        };
    };
    editarAlEntrar(vdDBEditPrecioKg, &D().tZonas);
    editarAlEntrar(vdDBEditCambioTonelada, &D().tZonas);
    editarAlEntrar(vdDBEditPrecioKgR, &D().tAgencias);
}

// --- showing and switching

void TFormMantenimientoZonas::showEvent(QShowEvent* Evento) {
    TFormMantenimiento::showEvent(Evento);
    // The first show loads the window through FormShow. Later shows only go back to the zone noted
    // by FormDeactivate.
    if (mostrado_) {
        // shown again after another window: the zone it was left on, with its destinations
        const ZonaDejada Zona = std::exchange(zonaDejada_, {});
        // The noted zone has been taken and cleared by now, whichever way this test goes.
        // Spontaneous shows come from the window system, such as restoring a minimised window, and
        // need no repositioning. An id of 0 means nothing was noted.
        if (Zona.IdZona != 0 && !Evento->spontaneous())
            ui::guard([&] {
                situarZona(Zona.Agencia, Zona.CPostal, QStringLiteral("IDZONAS"),
                           {Zona.IdZona});
                ZonaSeleccionada();
            });
        return;
    }
    // Set before FormShow runs, so another show event during the loading takes the short path
    // above.
    mostrado_ = true;
    ui::guard([this] { FormShow(); });
}

// Loads the list, passes to the record page and then brings origin, zone and labels into line. The
// order matters because each step reads the row left current by the one before.
void TFormMantenimientoZonas::FormShow() {
    {
        // Going to the list page and back would set off the page change handlers twice. The
        // blocker lasts to the end of this inner block, so IrAFicha below runs with signals
        // restored.
        const QSignalBlocker Bloqueo(PageControl);
        ModoMantenimiento = 1;
        TFormMantenimiento::FormShow();
        IrALista();
        PageControl->setCurrentWidget(TabSheetFicha);
        // Called by hand because the tab change just above sends no signal while the blocker is in
        // force.
        TabSheetFichaShow();
    }
    // an origin without zones (a new agency or warehouse) stays the one opened
    if (hayFila(D().tZonas)) IrAFicha();
    ModoMantenimiento = 2;
    // Both are called directly, origin first because it reopens the zones the second one reads.
    // The followers may have recorded these keys already and would then stay silent.
    OrigenSeleccionado();
    ZonaSeleccionada();
    // Repeated here because ZonaSeleccionada leaves this label alone while a destination or a band
    // is being edited.
    LabelDestinos->setText(QStringLiteral("Zona ") + valor(D().tZonas, "NOMBREZONA").toString());
    vdDBGridZonas->setFocus();
}

// Takes the zone chosen in the list to the record page. An Abort ends it without a word, and other
// exceptions become a notice instead of leaving the method.
void TFormMantenimientoZonas::IrAFicha() {
    try {
        data::DataSet& Lista = D().qZonas;
        // Nothing is reopened when the list and the zones dataset already stand on the same zone.
        if (hayFila(Lista) && valor(Lista, "IDZONAS") != valor(D().tZonas, "IDZONAS")) {
            const int Agencia = valor(Lista, "AGENCIA").toInt();
            const QString CPostal = valor(Lista, "CPOSTAL").toString();
            situarZona(Agencia, CPostal, QStringLiteral("AGENCIA;CPOSTAL;CODIGOZONA"),
                       {Agencia, CPostal, valor(Lista, "CODIGOZONA")});
        }
        ModoMantenimiento = 2;
    } catch (const ui::Abort&) {
    } catch (const std::exception& E) {
        MostrarAviso(QStringLiteral("Error en Ir a Ficha"), MensajeExcepcion(E));
    }
}

// Moves to an origin, reopens its zones, bands and agency, and then finds one zone among them. The
// last step has to come last, because reopening the zones loses the current row. Campos and
// Valores must match in order and number.
void TFormMantenimientoZonas::situarZona(int Agencia, const QString& CPostal,
                                         const QString& Campos, const QVariantList& Valores) {
    // Moving the origin row would otherwise run OrigenSeleccionado, which reopens the same
    // datasets. The zone follower stays active, so landing on a different zone still loads its
    // details.
    seguidores_->Origen.activo = false;
    // The guard reactivates the follower even if one of the queries below throws. Otherwise the
    // window would stop reacting to changes of origin.
    const auto fin = qScopeGuard([&s = seguidores_->Origen] { s.activo = true; });
    LocalizarRegistro(&D().RxZonas, QStringLiteral("AGENCIA;CPOSTAL"),
                      QVariantList{Agencia, CPostal});
    AbrirConsultaAgencia(Agencia, CPostal, &D().tZonas);
    AbrirConsultaAgencia(Agencia, CPostal, &D().tReexpediciones);
    D().AbrirdsAgencias(Agencia);
    LocalizarRegistro(&D().tZonas, Campos, Valores);
}

void TFormMantenimientoZonas::FormDeactivate() {
    // A row still being inserted is not noted, because it could not be found again by its key
    // unless it had been saved.
    if (hayFila(D().tZonas) && D().tZonas.state() != data::State::Insert)
        zonaDejada_ = {valor(D().tZonas, "AGENCIA").toInt(),
                       valor(D().tZonas, "CPOSTAL").toString(), idZona()};
    // A window left on its list page is turned back to the record page, so that is where it is
    // found on return.
    if (PageControl->currentWidget() != TabSheetLista) return;
    PageControl->setCurrentWidget(TabSheetFicha);
}

// Returns true when the window may be left: nothing was pending, the changes were discarded, or
// each one was saved. A false answer leaves the unsaved rows as they are.
bool TFormMantenimientoZonas::PuedeDejarse() {
    // the zone before what hangs from it: its destinations and bands need it posted
    std::vector<TvdIBDataSet*> Pendientes;
    for (TvdIBDataSet* ds : {&D().tZonas, &D().tAgencias, &D().tDestinos, &D().tTarifasPrecios,
                             &D().tReexpediciones}) {
        if (!ds->active() || !ds->editing()) continue;
        // a new row nobody typed into goes, as when the cursor leaves it
        if (ds->state() == data::State::Insert && !ds->modified())
            ds->cancel();
        else
            Pendientes.push_back(ds);
    }
    if (Pendientes.empty()) return true;
    // The answer is the position of the button: 0 saves, 1 discards, and anything else means stay.
    const int Respuesta = ui::messages().choose(
        QStringLiteral("Zonas y Tarifas"),
        QStringLiteral("Hay datos tecleados sin grabar en Zonas y Tarifas.\n"
                       "¿Desea grabarlos antes de cambiar de ventana?"),
        {QStringLiteral("Sí"), QStringLiteral("No"), QStringLiteral("Cancelar")}, 0, 2);
    if (Respuesta == 1) {
        for (TvdIBDataSet* ds : Pendientes) ds->cancel();
        return true;
    }
    if (Respuesta != 0) return false;
    // Goes in the order the datasets were collected, zone first, and stops at the first one that
    // cannot be posted.
    for (TvdIBDataSet* ds : Pendientes) {
        try {
            ds->post();
        } catch (const ui::Abort&) {
            // the rule that refused it has spoken, or refuses silently: the row stays
        } catch (const std::exception& E) {
            MostrarAviso(QStringLiteral("Aviso"), MensajeExcepcion(E));
        }
        // The state of the row is the test of success, since a refusal may arrive as an exception
        // or as a silent Abort. A row still in edit was not saved.
        if (ds->editing()) {
            MostrarAviso(QStringLiteral("Aviso"),
                         QStringLiteral("Los cambios no se han confirmado correctamente ..."));
            return false;
        }
        // Committed one dataset at a time, so if a destination is refused after the zone was
        // posted, the zone remains saved.
        ds->Commit(false);
    }
    return true;
}

// --- origins and zones

void TFormMantenimientoZonas::reabrirZonasDeOrigen() {
    // The origin row supplies the two values that tie the zones, the reshipping bands and the
    // agency together. With no origin they are 0 and an empty text.
    const int Agencia = valor(D().RxZonas, "AGENCIA").toInt();
    const QString CPostal = valor(D().RxZonas, "CPOSTAL").toString();
    AbrirConsultaAgencia(Agencia, CPostal, &D().tZonas);
    AbrirConsultaAgencia(Agencia, CPostal, &D().tReexpediciones);
    D().AbrirdsAgencias(Agencia);
}

// Runs when the origin's ID changes, and also directly from FormShow. It reopens what depends on
// the origin and then adopts the kind of the bands loaded.
void TFormMantenimientoZonas::OrigenSeleccionado() {
    // Reopening would discard a zone or reshipping band row under edit, so the change of origin is
    // passed over while one is open or while the origins are flagged as loading.
    if (D().CargandoRxZonas || D().tZonas.editing() || D().tReexpediciones.editing()) return;
    if (D().RxZonas.state() == data::State::Insert) return;
    reabrirZonasDeOrigen();
    // The current band row tells its own kind in PALETS. If it holds 1 while weight bands (0) are
    // shown, the radio group, the tab and the query all switch to pallets.
    if (hayFila(D().tTarifasPrecios)) {
        const int Tipo = valor(D().tTarifasPrecios, "PALETS").toInt();
        if (Tipo != tipoTarifa_) TipoTarifaElegido(Tipo);
    }
}

void TFormMantenimientoZonas::RefrescarZonas() {
    if (D().CargandoRxZonas || D().tZonas.editing() || D().tReexpediciones.editing()) return;
    reabrirZonasDeOrigen();
    // Called directly because a refresh usually comes back to the same zone. If IDZONAS was 12
    // before and is 12 after, the follower sees no change and the details would stay old.
    ZonaSeleccionada();
}

// Loads what hangs from the current zone. The zone code and the agency labels are updated even
// when an edit in progress keeps the details from being reopened.
void TFormMantenimientoZonas::ZonaSeleccionada() {
    D().CodigoZona = valor(D().tZonas, "CODIGOZONA").toString();
    // Reopening these datasets would lose a destination or band being typed, so they stay as they
    // are until that edit ends.
    if (!D().tDestinos.editing() && !D().tTarifasPrecios.editing()) {
        const int Zona = idZona();
        AbrirConsultaZona(Zona, &D().tDestinos);
        AbrirTarifasZona(Zona, &D().tTarifasPrecios, tipoTarifa_);
        LabelDestinos->setText(QStringLiteral("Zona ") +
                               valor(D().tZonas, "NOMBREZONA").toString());
        // no band of the kind shown: the weight bands
        const int Tipo = valor(D().tTarifasPrecios, "PALETS").toInt();
        // With no rows Tipo reads as 0. If pallets (1) are shown and the new zone has no pallet
        // bands, 0 differs from 1 and the window changes to weight. If weight is already shown,
        // the empty grid stays.
        if (Tipo != tipoTarifa_) TipoTarifaElegido(Tipo);
    }
    mostrarEtiquetasAgencia();
}

QString TFormMantenimientoZonas::TextoTarifaPorKilo(bool PorKilo) {
    return PorKilo ? QStringLiteral("El PRECIO es por cada KILO (del tramo)")
                   : QStringLiteral("PRECIO Único por Tramos");
}

// Only 0 and 1 have a text of their own; any other value falls to the last one. With no zone row
// the value arrives as 0, so the first text is shown.
QString TFormMantenimientoZonas::TextoKgSuperados(int KgSuperados) {
    if (KgSuperados == 0) return QStringLiteral("Todos los Kg a un mismo precio");
    if (KgSuperados == 1) return QStringLiteral("Cada Kg superado a un precio");
    return QStringLiteral("No trabaja superada la última tarifa");
}

void TFormMantenimientoZonas::mostrarEtiquetasAgencia() {
    QVariant PorKilo = valor(D().tZonas, "TARIFA_PRECIO_POR_KILO");
    // An origin without zones still has this setting on its own row, so the label can describe the
    // tariff before the first zone exists.
    if (!hayFila(D().tZonas)) PorKilo = valor(D().RxZonas, "TARIFA_PRECIO_POR_KILO");
    const bool EsPorKilo = PorKilo.toInt() != 0;
    LabelTarifaPorKilo->setText(TextoTarifaPorKilo(EsPorKilo));
    // The normal colour is taken from the window's palette and written back each time. Changing
    // only the red case would leave the label red on moving to a zone with single prices.
    QPalette p = LabelTarifaPorKilo->palette();
    p.setColor(QPalette::WindowText,
               EsPorKilo ? QColor(Qt::red) : palette().color(QPalette::WindowText));
    LabelTarifaPorKilo->setPalette(p);
    LabelAgenciaKgSuperados->setText(TextoKgSuperados(valor(D().tZonas, "KGSUPERADOS").toInt()));
}

// --- band kinds

void TFormMantenimientoZonas::TipoTarifaElegido(int Tipo) {
    // Besides rejecting numbers outside 0 to 2, this stops the recursion: setting the radio group
    // and the tab below can raise the events that lead here.
    if (Tipo < 0 || Tipo > 2 || cambiandoTipo_) return;
    cambiandoTipo_ = true;
    const auto fin = qScopeGuard([this] { cambiandoTipo_ = false; });
    // The kind is held twice, here for the window and in the data module for code outside it, so
    // the two have to change together.
    tipoTarifa_ = Tipo;
    D().TipoTarifaZona = Tipo;
    vdDBRadioGroupPaletsBultos->setItemIndex(Tipo);
    PageControlTarifas->setCurrentIndex(Tipo);
    // A band under edit is saved before the query is reopened, because reopening replaces the rows
    // on screen.
    if (D().tTarifasPrecios.editing()) D().tTarifasPrecios.post();
    AbrirTarifasZona(idZona(), &D().tTarifasPrecios, Tipo);
}

void TFormMantenimientoZonas::PestanaTarifaElegida(int Indice) {
    if (cambiandoTipo_) return;
    // Any tab index other than 0 and 1 counts as the third kind, so the result stays inside the
    // range TipoTarifaElegido accepts.
    TipoTarifaElegido(Indice == 0 ? 0 : Indice == 1 ? 1 : 2);
}

// Saves a band as soon as one of its columns is left. It serves the zone's bands and the
// reshipping bands alike, whichever dataset conectar() passes in.
void TFormMantenimientoZonas::SalirColumnaTarifa(data::DataSet& Tramos) {
    if (!Tramos.active() || !Tramos.editing()) return;
    // Only a row with both values at 0 is taken as not filled in yet. A weight of 50 with a price
    // of 0 goes on to be posted.
    if (Tramos.fieldByName(QStringLiteral("PESO")).asFloat() == 0 &&
        Tramos.fieldByName(QStringLiteral("PRECIO")).asFloat() == 0)
        return;
    // Stamps the row with the kind on screen before posting, since the user has no column to enter
    // it. Without it the band could be missing when the query for that kind is reopened.
    Tramos.fieldByName(QStringLiteral("PALETS")).setValue(tipoTarifa_);
    Tramos.post();
}

// --- the record navigator and the zones navigator

bool TFormMantenimientoZonas::AccionNavegador(TNavegadorMantenimiento::Boton Boton) {
    data::DataSet& Zona = D().tZonas;
    // Returning true tells the caller the button has been dealt with here; buttons not listed
    // return false. The cases act on the zone, even though the navigator's table source is the
    // origin.
    switch (Boton) {
        case TNavegadorMantenimiento::Modificar:
            if (hayFila(Zona) && !Zona.editing()) Zona.edit();
            return true;
        case TNavegadorMantenimiento::Eliminar:
            // A zone with unconfirmed changes is not deleted. The user is asked to confirm them
            // first.
            if (Zona.active() && Zona.editing()) {
                Aviso(QStringLiteral(
                    "Para poder borrar una zona\r\ndebe confirmar antes los cambios."));
            } else if (!hayFila(Zona)) {
                Aviso(QStringLiteral("No hay ninguna zona seleccionada"));
            } else {
                Zona.remove();
            }
            return true;
        case TNavegadorMantenimiento::Cancelar:
            // Cancels the zone alone, whereas CancelarZona also cancels an edit open on the origin
            // row.
            if (Zona.active() && Zona.editing()) Zona.cancel();
            return true;
        // the origin rows follow their zones: adding, posting and refreshing are the zone's too
        case TNavegadorMantenimiento::Anadir:
            InsertarZona();
            return true;
        case TNavegadorMantenimiento::Confirmar:
            ConfirmarZona();
            return true;
        case TNavegadorMantenimiento::Refrescar:
            RefrescarZonas();
            return true;
        default:
            return false;
    }
}

// Starts a blank zone row and leaves the rest to the timer, whose dialog works on that row.
void TFormMantenimientoZonas::InsertarZona() {
    data::DataSet& Zona = D().tZonas;
    // A closed dataset is opened once from the current origin. If it is still closed after that,
    // there is nothing to insert into.
    if (!Zona.active()) reabrirZonasDeOrigen();
    if (!Zona.active()) return;
    Zona.insert();
    TimerAltaZona->start();
}

void TFormMantenimientoZonas::AbrirAltaNuevaZona() {
    // the new zone's key, drawn as its row started
    const QVariant Nueva = valor(D().tZonas, "IDZONAS");
    TFormAltaNuevaZona Dialogo(this);
    // The accepting answer is 0, the first button. Any other answer returns before anything here
    // is refreshed.
    if (Dialogo.Ejecutar(AlMostrarDialogo) != 0) return;
    D().AbrirdsZonasQuery();
    // the zone just made is the current one, with its destinations, bands and labels: the
    // reopen inside its post may leave the first zone current and the labels unread
    if (Nueva.isValid() && hayFila(D().tZonas) && valor(D().tZonas, "IDZONAS") != Nueva)
        LocalizarRegistro(&D().tZonas, QStringLiteral("IDZONAS"), Nueva);
    // Called directly because the follower stays silent if the new zone's key was already the last
    // one it recorded.
    ZonaSeleccionada();
}

void TFormMantenimientoZonas::ModificarZona() {
    // Focus has to move before the edit begins. Leaving the price per kilo field posts the zone,
    // so with the two lines swapped that post would end the edit just opened and the zone would
    // not be editable.
    vdDBGridZonas->setFocus();
    if (hayFila(D().tZonas) && !D().tZonas.editing()) D().tZonas.edit();
}

void TFormMantenimientoZonas::BorrarZona() {
    if (hayFila(D().tZonas)) D().tZonas.remove();
}

void TFormMantenimientoZonas::ConfirmarZona() {
    if (D().tZonas.active() && D().tZonas.editing()) D().tZonas.post();
}

// Releases both levels, the origin row and the zone, because either may have been put into edit
// from this window.
void TFormMantenimientoZonas::CancelarZona() {
    if (D().RxZonas.active() && D().RxZonas.editing()) D().RxZonas.cancel();
    if (D().tZonas.active() && D().tZonas.editing()) D().tZonas.cancel();
}

// --- buttons

void TFormMantenimientoZonas::DuplicarClick() {
    // The copy starts from a zone's key, so a row still being inserted is refused as well as an
    // empty list.
    if (!hayFila(D().tZonas) || D().tZonas.state() == data::State::Insert) {
        Aviso(QStringLiteral("Para poder duplicar la tarifa\r\nantes debe escoger una zona."));
        return;
    }
    // Read before the dialog runs, so the message names the zone the copy started from even if the
    // current row has moved by then.
    const QString Origen = valor(D().tZonas, "NOMBREZONA").toString();
    TFormDuplicarTarifas Dialogo(idZona(), this);
    Dialogo.CargarRxDuplicar();
    if (Dialogo.Ejecutar(AlMostrarDialogo) != 0) return;
    InformarEnEstado(QStringLiteral("Se han copiado las tarifas de la zona %1 a la zona %2.")
                         .arg(Origen, Dialogo.NombreZonaDestino));
    // If the origin of the target zone can be found, the window moves there and reloads. Otherwise
    // the origin stays and only the bands of the current zone are read again.
    if (LocalizarRegistro(&D().RxZonas, QStringLiteral("AGENCIA;CPOSTAL"),
                          QVariantList{Dialogo.AgenciaDestino, Dialogo.CPostalDestino}))
        RefrescarZonas();
    else
        AbrirTarifasZona(idZona(), &D().tTarifasPrecios, tipoTarifa_);
}

void TFormMantenimientoZonas::OtrosSuplementosClick() {
    TFormVentanaOtrosSuplementos Dialogo(this);
    Dialogo.AbrirConsultas(valor(D().RxZonas, "AGENCIA").toInt(),
                           valor(D().RxZonas, "ALMACEN").toInt());
    // The dialog has a single answer, so its result is not looked at.
    dialogo(Dialogo, Dialogo.windowTitle(), {QStringLiteral("&Aceptar")});
}

void TFormMantenimientoZonas::FichaClick() {
    // The zone's agency is preferred. The origin's is used when there is no zone row, so the
    // button still works for an origin without zones.
    QVariant Agencia = valor(D().tZonas, "AGENCIA");
    if (!Agencia.isValid()) Agencia = valor(D().RxZonas, "AGENCIA");
    IrAFichaAgencia(Agencia.toInt());
}

void TFormMantenimientoZonas::IrAFichaAgencia(int IdAgencia) {
    // The agency's id travels as the first argument of the message. A reply that was not answered
    // means nobody took it, and the user is told so.
    const host::WindowReply Respuesta = host::sendWindowMessage(1043, IdAgencia, 0);
    if (!Respuesta.answered())
        Aviso(
            QStringLiteral("Kestrel SQL no está abierto y no se puede ir hasta a la Agencia de "
                           "Transporte."));
}

void TFormMantenimientoZonas::AgenciaElegida() {
    AplicarAgenciaZona(vdDBEditLookupAgencia->DataSetResultado());
}

void TFormMantenimientoZonas::AlmacenElegido() {
    AplicarAlmacenZona(vdDBEditLookupAlmacen->DataSetResultado());
}

// --- destinations and deletes

void TFormMantenimientoZonas::EscribirProvincia(const QString& Texto) {
    ::EscribirProvincia(D().tDestinos,
                        vdDBEditLookupCPDestino->ParamByName(QStringLiteral("PAIS")).asString(),
                        Texto);
}

// Turns Enter and the search keys into lookups according to the column the cursor is on. Setting
// Key to 0 swallows the key; on paths that return early it keeps its value for the grid to handle.
void TFormMantenimientoZonas::TeclaDestinos(int& Key) {
    if (Key != Qt::Key_Return && Key != Qt::Key_Enter && !esTeclaBusqueda(Key)) return;
    TvdDBGrid& Grid = *vdDBGridDestinos;
    data::DataSet& Destinos = D().tDestinos;
    if (!Destinos.active()) return;
    const QString Columna = campoActual(Grid);
    // What is being typed is still in the cell's editor and not yet in the field. The focused line
    // edit is therefore read first, provided it lies inside this grid, and the stored value is
    // used only without one.
    const auto texto = [&](const char* Campo) {
        if (auto* Editor = qobject_cast<QLineEdit*>(QApplication::focusWidget()))
            if (Grid.isAncestorOf(Editor)) return Editor->text();
        const data::Field* f = Destinos.findField(QString::fromLatin1(Campo));
        return f ? f->asString() : QString();
    };
    const auto siguienteColumna = [&] {
        Grid.setSelectedIndex(Grid.SelectedIndex() + 1);
        Key = 0;
    };
    const QString PaisFila = valor(Destinos, "CODIGOPAIS").toString();
    // This parameter does more than limit the postal code search: EscribirProvincia reads the
    // country from it when the postal code column is left.
    data::Param& PaisCP = vdDBEditLookupCPDestino->ParamByName(QStringLiteral("PAIS"));
    if (Columna == QLatin1String("CODIGOPAIS")) {
        // A row without a country counts as ES for the search: empty gives "ES", while "PT" stays
        // "PT".
        const QString Pais = PaisFila.isEmpty() ? QStringLiteral("ES") : PaisFila;
        PaisCP.setValue(Pais);
        // Enter on the country column only updates the postal code lookup's country and then moves
        // on as usual. The country window is for the search keys.
        if (!esTeclaBusqueda(Key)) return;
        vdDBEditLookupLocalidadDestino->ParamByName(QStringLiteral("PAIS")).setValue(Pais);
        vdDBEditLookupPais->setText(texto("CODIGOPAIS"));
        pasarTecla(vdDBEditLookupPais, Key);
        siguienteColumna();
    } else if (Columna == QLatin1String("CPOSTAL")) {
        // With no country in the row, no search is made. The parameter falls back to ES, so the
        // province written on leaving the column is still looked up there.
        if (PaisFila.isEmpty()) {
            PaisCP.setValue(QStringLiteral("ES"));
            return;
        }
        PaisCP.setValue(PaisFila);
        vdDBEditLookupLocalidadDestino->ParamByName(QStringLiteral("PAIS")).setValue(PaisFila);
        const QString Codigo = texto("CPOSTAL");
        vdDBEditLookupCPDestino->setText(Codigo);
        if (!esTeclaBusqueda(Key)) {
            // Enter on an empty postal code is left to the grid, as there is nothing to look up.
            if (Codigo.isEmpty()) return;
            // The confirm callback writes only into a row being edited, so without this a code
            // found here would not be copied into the destination.
            if (!Destinos.editing()) Destinos.edit();
            vdDBEditLookupCPDestino->CargarDataSetResultadoSinVentana(Codigo, true, false, false);
        } else {
            pasarTecla(vdDBEditLookupCPDestino, Key);
        }
        siguienteColumna();
    } else if (Columna == QLatin1String("LOCALIDAD") && esTeclaBusqueda(Key)) {
        // Only the search keys get here. Enter on the town column matches no branch and keeps its
        // normal effect.
        vdDBEditLookupLocalidadDestino->setText(texto("LOCALIDAD"));
        pasarTecla(vdDBEditLookupLocalidadDestino, Key);
        siguienteColumna();
    }
}

namespace {

// Shared by the three context menus: checks the row, asks, deletes and reads the dataset again.
void borrarFila(data::DataSet& ds, const char* Clave, const QString& Titulo, const QString& Texto) {
    // A key of 0 marks a row with no stored record behind it, such as one just started, so there
    // is nothing to delete and no question is asked.
    if (!hayFila(ds) || valor(ds, Clave).toInt() == 0) return;
    if (!ui::messages().question(Titulo, Texto, QStringLiteral("Sí"), QStringLiteral("No"))) return;
    ds.remove();
    ds.refresh();
}

}  // namespace

void TFormMantenimientoZonas::BorrarDestino() {
    borrarFila(D().tDestinos, "IDDESTINOS", QStringLiteral("Borrar Destino de Zonas"),
               QStringLiteral("¿Seguro que desea borrar el destino actual?"));
}

void TFormMantenimientoZonas::BorrarTarifa() {
    borrarFila(D().tTarifasPrecios, "IDTARIFAS_AGENCIAS", QStringLiteral("Borrar Tarifa de Zonas"),
               QStringLiteral("¿Seguro que desea borrar la tarifa actual?"));
}

void TFormMantenimientoZonas::BorrarTarifaReexpedicion() {
    borrarFila(D().tReexpediciones, "IDTARIFAS_REEXPEDICION",
               QStringLiteral("Borrar Tarifa de Reexpedición"),
               QStringLiteral("\n¿Seguro que desea borrar la tarifa actual?"));
}

// Watches the detail grids for gaining the focus, so that a zone under edit can be confirmed
// before rows that depend on it are touched. The event itself is not consumed and goes on to the
// base class.
bool TFormMantenimientoZonas::eventFilter(QObject* Objeto, QEvent* Evento) {
    if (Evento->type() == QEvent::FocusIn)
        if (auto* g = qobject_cast<TvdDBGrid*>(Objeto))
            ui::guard([g] { ConfirmarZonaAntesDeEditar(g, &D().dsZonas); });
    return TFormMantenimiento::eventFilter(Objeto, Evento);
}

// Runs a dialog through the message service and returns the position of the answer chosen. If the
// AlMostrarDialogo hook is set, it receives the dialog before it is shown.
int TFormMantenimientoZonas::dialogo(QDialog& Dialogo, const QString& Titulo,
                                     const QStringList& Respuestas) {
    if (AlMostrarDialogo) AlMostrarDialogo(Dialogo);
    return ui::messages().runDialog(Dialogo, Titulo, Titulo, Respuestas);
}

// Puts the constructor of this window in the table of factories, so the shell can open it without
// knowing its class. It has to run before that factory is used.
void RegistrarMantenimientoZonas() {
    Fabricas().CrearMantenimientoZonas = [](TvdFormContainer& Contenedor) -> QWidget* {
        // The container becomes the parent, and by Qt's rules a parent deletes its children, so
        // the caller does not own the pointer returned.
        return new TFormMantenimientoZonas(&Contenedor);
    };
}
