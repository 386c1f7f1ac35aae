#include "couriers/TFormVentana_ServiciosAgencias.h"

#include "components/controles/teclasventana.h"
#include "components/rejilla/tvddbgrid.h"
#include "platform/data/datasource.h"
#include "platform/ui/guard.h"
#include "shell/TDatos.h"
#include "shell/dialogos/marcodialogo.h"
#include "shell/mensajes.h"

#include <QAbstractItemDelegate>
#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr QSize kTamano(889, 539);
const QString kTitulo = QStringLiteral("Mantenimiento de Servicios Agencias");

QStringList ColumnasCatalogo(int AnchoCodigo) {
    return {QStringLiteral("CODIGOPRODUCTO\t%1\tCódigo").arg(AnchoCodigo),
            QStringLiteral("NOMBREPRODUCTO\t35\tNombre "),
            QStringLiteral("OBSERVACIONES\t60\tObservaciones")};
}

QToolButton* BotonNavegador(QWidget* Padre, QVBoxLayout* Capa, const char* Nombre,
                            const QString& Texto, const QString& Pista) {
    auto* b = new QToolButton(Padre);
    b->setObjectName(QString::fromLatin1(Nombre));
    b->setText(Texto);
    b->setToolTip(Pista);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    b->setMinimumHeight(30);
    Capa->addWidget(b);
    return b;
}

TvdDBGrid* RejillaCatalogo(QWidget* Pestana, const char* Nombre, int AnchoCodigo) {
    auto* capa = new QVBoxLayout(Pestana);
    capa->setContentsMargins(4, 4, 4, 4);
    auto* g = new TvdDBGrid(Pestana);
    g->setObjectName(QString::fromLatin1(Nombre));
    g->setDataSource(&Datos->dsAgenciasProductos);
    g->setSelected(ColumnasCatalogo(AnchoCodigo));
    g->CargarListaInicial();
    // rows 130 percent of the font's usual row
    QHeaderView* filas = g->verticalHeader();
    filas->setSectionResizeMode(QHeaderView::Fixed);
    filas->setDefaultSectionSize(qRound(filas->defaultSectionSize() * 1.3));
    capa->addWidget(g);
    return g;
}

// The catalogue rows of one key and kind, read again.
void ReabrirCatalogo(const QString& Clave, const QString& Tipo) {
    TvdIBDataSet& t = Datos->tAgenciasProductos;
    t.close();
    t.setParam(QStringLiteral("PARCLAVE"), Clave);
    t.setParam(QStringLiteral("PARTIPO"), Tipo);
    t.open();
}

}  // namespace

// Keeps the navigator's buttons in step with the catalogue's state.
class TFormVentana_ServiciosAgencias::Enlace : public data::DataLink {
public:
    explicit Enlace(TFormVentana_ServiciosAgencias* Form) : form_(Form) {}

protected:
    void activeChanged() override { form_->ActualizarBotones(); }
    void editingChanged() override { form_->ActualizarBotones(); }
    void dataSetChanged() override { form_->ActualizarBotones(); }
    void dataSetScrolled(int) override { form_->ActualizarBotones(); }

private:
    TFormVentana_ServiciosAgencias* form_;
};

TFormVentana_ServiciosAgencias::TFormVentana_ServiciosAgencias(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("FormVentana_ServiciosAgencias"));
    setWindowTitle(kTitulo);
    const MarcoDialogo marco = PrepararDialogo(*this, kTamano);

    auto* columna = new QVBoxLayout(marco.panel);
    columna->setContentsMargins(6, 6, 6, 6);
    LabelTitulo = new QLabel(kTitulo, marco.panel);
    LabelTitulo->setObjectName(QStringLiteral("LabelTitulo"));
    LabelTitulo->setTextFormat(Qt::PlainText);
    LabelTitulo->setAlignment(Qt::AlignCenter);
    LabelTitulo->setMinimumHeight(30);
    QFont letraTitulo = LabelTitulo->font();
    letraTitulo.setBold(true);
    letraTitulo.setPointSizeF(letraTitulo.pointSizeF() * 1.3);
    LabelTitulo->setFont(letraTitulo);
    LabelTitulo->setAutoFillBackground(true);
    QPalette banda = LabelTitulo->palette();
    banda.setColor(QPalette::Window, ColorMarcoDialogo());
    banda.setColor(QPalette::WindowText, Qt::white);
    LabelTitulo->setPalette(banda);
    columna->addWidget(LabelTitulo);

    auto* cuerpo = new QHBoxLayout;
    columna->addLayout(cuerpo, 1);

    wwDBNavigator1 = new QWidget(marco.panel);
    wwDBNavigator1->setObjectName(QStringLiteral("wwDBNavigator1"));
    wwDBNavigator1->setFixedWidth(100);
    auto* botones = new QVBoxLayout(wwDBNavigator1);
    botones->setContentsMargins(0, 0, 0, 0);
    BotonAnadir = BotonNavegador(wwDBNavigator1, botones, "BotonAnadir", QStringLiteral("Añadir"),
                                 QStringLiteral("Insertar un registro nuevo"));
    BotonBorrar = BotonNavegador(wwDBNavigator1, botones, "BotonBorrar", QStringLiteral("Borrar"),
                                 QStringLiteral("Borra el registro actual"));
    BotonEditar = BotonNavegador(wwDBNavigator1, botones, "BotonEditar", QStringLiteral("Editar"),
                                 QStringLiteral("Modifica el registro actual"));
    BotonConfirmar =
        BotonNavegador(wwDBNavigator1, botones, "BotonConfirmar", QStringLiteral("Confirmar"),
                       QStringLiteral("Confirma los cambios producidos en el registro actual"));
    BotonCancelar =
        BotonNavegador(wwDBNavigator1, botones, "BotonCancelar", QStringLiteral("Cancelar"),
                       QStringLiteral("Cancela los cambios producidos en el registro actual"));
    BotonActualizar =
        BotonNavegador(wwDBNavigator1, botones, "BotonActualizar", QStringLiteral("Actualizar"),
                       QStringLiteral("Actualiza el registro actual"));
    botones->addStretch(1);
    cuerpo->addWidget(wwDBNavigator1);

    PageControl = new QTabWidget(marco.panel);
    PageControl->setObjectName(QStringLiteral("PageControl"));
    PageControl->setStyleSheet(QStringLiteral("QTabBar::tab { height: 25px; width: 100px; }"));
    TabSheetProductos = new QWidget;
    TabSheetProductos->setObjectName(QStringLiteral("TabSheetProductos"));
    TabSheetServicios = new QWidget;
    TabSheetServicios->setObjectName(QStringLiteral("TabSheetServicios"));
    PageControl->addTab(TabSheetProductos, QStringLiteral("  Productos  "));
    PageControl->addTab(TabSheetServicios, QStringLiteral("  Servicios  "));
    vdDBGridProductos = RejillaCatalogo(TabSheetProductos, "vdDBGridProductos", 10);
    vdDBGrid1 = RejillaCatalogo(TabSheetServicios, "vdDBGrid1", 4);
    cuerpo->addWidget(PageControl, 1);

    BitBtnAceptar = BotonDialogo(this, QStringLiteral("BitBtnAceptar"), QStringLiteral("Aceptar"));
    BitBtnCerrar = BotonDialogo(this, QStringLiteral("BitBtnCerrar"), QStringLiteral("&Cerrar"));
    marco.botones->addWidget(BitBtnAceptar);
    marco.botones->addWidget(BitBtnCerrar);

    for (TvdDBGrid* g : {vdDBGridProductos, vdDBGrid1}) {
        g->OnDrawColumnCell = [this](TvdDBGrid& Grid, QPainter& Canvas, const QRect& Rect, int,
                                     data::Field* Campo, QStyle::State Estado) {
            CalcCellColors(Grid, Canvas, Rect, Campo, Estado);
        };
    }

    const std::pair<QToolButton*, void (TFormVentana_ServiciosAgencias::*)()> acciones[] = {
        {BotonAnadir, &TFormVentana_ServiciosAgencias::Anadir},
        {BotonBorrar, &TFormVentana_ServiciosAgencias::Borrar},
        {BotonEditar, &TFormVentana_ServiciosAgencias::Editar},
        {BotonConfirmar, &TFormVentana_ServiciosAgencias::Confirmar},
        {BotonCancelar, &TFormVentana_ServiciosAgencias::Cancelar},
        {BotonActualizar, &TFormVentana_ServiciosAgencias::Actualizar},
    };
    for (const auto& [boton, accion] : acciones)
        ui::connectGuarded(boton, &QToolButton::clicked, this,
                           [this, a = accion] { (this->*a)(); });
    ui::connectGuarded(BitBtnAceptar, &QPushButton::clicked, this, [this] { accept(); });
    ui::connectGuarded(BitBtnCerrar, &QPushButton::clicked, this, [this] { reject(); });

    enlace_ = std::make_unique<Enlace>(this);
    enlace_->setDataSource(&Datos->dsAgenciasProductos);
    ActualizarBotones();
    controles::VerTeclasAntes(*this, [this](int& Key, Qt::KeyboardModifiers) { FormKeyDown(Key); });
}

TFormVentana_ServiciosAgencias::~TFormVentana_ServiciosAgencias() {
    enlace_->setDataSource(nullptr);
}

QString TFormVentana_ServiciosAgencias::TextoConfirmarBorrado() {
    return QStringLiteral("¿Desea borrar el registro actual?");
}

data::DataSet* TFormVentana_ServiciosAgencias::Catalogo() const {
    return &Datos->tAgenciasProductos;
}

void TFormVentana_ServiciosAgencias::AbrirCatalogo() {
    ReabrirCatalogo(Datos->ClaveIntegracionAgencias, Datos->TipoProductoServicio);
}

void TFormVentana_ServiciosAgencias::MostrarSoloPestana(QWidget* Pestana) {
    const int indice = PageControl->indexOf(Pestana);
    PageControl->setCurrentIndex(indice);
    for (int i = 0; i < PageControl->count(); ++i) PageControl->setTabVisible(i, i == indice);
}

void TFormVentana_ServiciosAgencias::MostrarSoloPestanaTipo() {
    MostrarSoloPestana(Datos->TipoProductoServicio == QLatin1String("P") ? TabSheetProductos
                                                                         : TabSheetServicios);
}

void TFormVentana_ServiciosAgencias::FormShow() {
    const QString& clave = Datos->ClaveIntegracionAgencias;
    if (clave == QLatin1String("01") || clave == QLatin1String("02")) {
        MostrarSoloPestanaTipo();
        AbrirCatalogo();
    } else if (clave == QLatin1String("04")) {
        MostrarSoloPestana(TabSheetServicios);
        AbrirCatalogo();
    } else {
        // the opener has loaded the rows
        MostrarSoloPestanaTipo();
    }
}

void TFormVentana_ServiciosAgencias::showEvent(QShowEvent* Evento) {
    QDialog::showEvent(Evento);
    if (!Evento->spontaneous()) ui::guard([this] { FormShow(); });
}

void TFormVentana_ServiciosAgencias::RecogerEditores() {
    for (TvdDBGrid* g : {vdDBGridProductos, vdDBGrid1}) {
        QWidget* editor = g->indexWidget(g->currentIndex());
        if (!editor) continue;
        emit g->itemDelegate()->commitData(editor);
        emit g->itemDelegate()->closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
}

bool TFormVentana_ServiciosAgencias::FormClose() {
    return ui::guard([this] {
        RecogerEditores();
        data::DataSet* ds = Catalogo();
        if (ds->active() && ds->editing()) ds->post();
    });
}

// Aceptar, Cerrar, Esc and the close box all post first; a failed post keeps the window open.
void TFormVentana_ServiciosAgencias::done(int Resultado) {
    if (!cerrando_ && !FormClose()) return;
    const QScopedValueRollback<bool> dentro(cerrando_, true);
    QDialog::done(Resultado);
}

void TFormVentana_ServiciosAgencias::closeEvent(QCloseEvent* Evento) {
    if (!cerrando_ && !FormClose()) {
        Evento->ignore();
        return;
    }
    const QScopedValueRollback<bool> dentro(cerrando_, true);
    QDialog::closeEvent(Evento);
}

void TFormVentana_ServiciosAgencias::FormKeyDown(int& Key) {
    if (Key != Qt::Key_Escape) return;
    Key = 0;
    reject();
}

void TFormVentana_ServiciosAgencias::CalcCellColors(TvdDBGrid& Grid, QPainter& Canvas,
                                                    const QRect& Rect, data::Field* Campo,
                                                    QStyle::State Estado) {
    Q_UNUSED(Campo);
    Q_UNUSED(Estado);
    if (!Grid.hasFocus()) return;
    const QModelIndex celda = Grid.indexAt(Rect.center());
    if (!celda.isValid() || celda.row() != Grid.currentIndex().row()) return;
    Canvas.save();
    Canvas.setClipRect(Rect);
    Canvas.fillRect(Rect, ColorWindows(0xF0CAA6));  // sky blue
    QFont letra = Grid.font();
    letra.setBold(true);
    Canvas.setFont(letra);
    Canvas.setPen(ColorWindows(0x800000));  // navy
    const QVariant alineacion = celda.data(Qt::TextAlignmentRole);
    Canvas.drawText(
        Rect.adjusted(3, 0, -3, 0),
        alineacion.isValid() ? alineacion.toInt() : int(Qt::AlignLeft | Qt::AlignVCenter),
        celda.data(Qt::DisplayRole).toString());
    Canvas.restore();
}

void TFormVentana_ServiciosAgencias::ActualizarBotones() {
    const data::DataSet* ds = Catalogo();
    const bool abierto = ds->active();
    const bool editando = abierto && ds->editing();
    const bool hayFila = abierto && !ds->isEmpty();
    BotonAnadir->setEnabled(abierto && !editando);
    BotonBorrar->setEnabled(hayFila && !editando);
    BotonEditar->setEnabled(hayFila && !editando);
    BotonConfirmar->setEnabled(editando);
    BotonCancelar->setEnabled(editando);
    BotonActualizar->setEnabled(abierto && !editando);
}

void TFormVentana_ServiciosAgencias::Anadir() {
    data::DataSet* ds = Catalogo();
    if (!ds->active()) return;
    ds->insert();
    TvdDBGrid* g =
        PageControl->currentWidget() == TabSheetProductos ? vdDBGridProductos : vdDBGrid1;
    g->setFocus();
    g->setSelectedIndex(0);
}

void TFormVentana_ServiciosAgencias::Borrar() {
    data::DataSet* ds = Catalogo();
    if (!ds->active() || ds->isEmpty() || ds->editing()) return;
    if (!ConfirmarProceso(QStringLiteral("Confirmación"), TextoConfirmarBorrado())) return;
    ds->remove();
}

void TFormVentana_ServiciosAgencias::Editar() {
    data::DataSet* ds = Catalogo();
    if (ds->active() && !ds->isEmpty()) ds->edit();
}

void TFormVentana_ServiciosAgencias::Confirmar() {
    RecogerEditores();
    data::DataSet* ds = Catalogo();
    if (ds->active() && ds->editing()) ds->post();
}

void TFormVentana_ServiciosAgencias::Cancelar() {
    for (TvdDBGrid* g : {vdDBGridProductos, vdDBGrid1}) {
        if (QWidget* editor = g->indexWidget(g->currentIndex()))
            emit g->itemDelegate()->closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
    }
    data::DataSet* ds = Catalogo();
    if (ds->active() && ds->editing()) ds->cancel();
}

void TFormVentana_ServiciosAgencias::Actualizar() {
    data::DataSet* ds = Catalogo();
    if (ds->active() && !ds->editing()) ds->refresh();
}

int AbrirServiciosAgencia(const QString& Clave, const QString& Tipo, int IdAgencia) {
    Datos->ClaveIntegracionAgencias = Clave;
    Datos->TipoProductoServicio = Tipo;
    Datos->AgenciaTrasporteProductoServicio = IdAgencia;
    const bool seReabre = Clave == QLatin1String("01") || Clave == QLatin1String("02") ||
                          Clave == QLatin1String("04");
    if (!seReabre) {
        ReabrirCatalogo(Clave, Tipo);
        if (!Datos->tAgenciasProductos.active()) return QDialog::Rejected;
    }
    TFormVentana_ServiciosAgencias Ventana(QApplication::activeWindow());
    return Ventana.exec();
}
