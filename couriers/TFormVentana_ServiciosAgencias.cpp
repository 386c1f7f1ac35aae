#include "couriers/TFormVentana_ServiciosAgencias.h"

#include "components/rejilla/tvddbgrid.h"
#include "platform/data/datasetmodel.h"
#include "platform/ui/guard.h"
#include "platform/ui/messageservice.h"
#include "shell/TDatos.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QShowEvent>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

const QString kTitulo = QStringLiteral("Mantenimiento de Servicios Agencias");

QStringList columnas(int anchoCodigo) {
    return {QStringLiteral("CODIGOPRODUCTO\t%1\tCódigo").arg(anchoCodigo),
            QStringLiteral("NOMBREPRODUCTO\t35\tNombre "),
            QStringLiteral("OBSERVACIONES\t60\tObservaciones")};
}

}  // namespace

TFormVentana_ServiciosAgencias::TFormVentana_ServiciosAgencias(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FormVentana_ServiciosAgencias"));
    setWindowTitle(kTitulo);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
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
    const auto boton = [&](const char* nombre, const QString& texto, const QString& ayuda) {
        auto* b = new QPushButton(texto, Navegador);
        b->setObjectName(QString::fromLatin1(nombre));
        b->setToolTip(ayuda);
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

    data::DataSet& tabla = Datos->tAgenciasProductos;
    ui::connectGuarded(BotonAnadir, &QPushButton::clicked, this, [&tabla] { tabla.append(); });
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
    const auto pagina = [&](const char* nombre, const char* rejilla, int anchoCodigo,
                            const QString& titulo, TvdDBGrid*& grid) {
        auto* hoja = new QWidget(PageControl);
        hoja->setObjectName(QString::fromLatin1(nombre));
        grid = new TvdDBGrid(hoja);
        grid->setObjectName(QString::fromLatin1(rejilla));
        grid->setDataSource(&Datos->dsAgenciasProductos);
        grid->setSelected(columnas(anchoCodigo));
        grid->verticalHeader()->setDefaultSectionSize((grid->fontMetrics().height() + 6) * 13 / 10);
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
    connect(BotonAceptar, &QPushButton::clicked, this, &QDialog::accept);
    connect(BotonCerrar, &QPushButton::clicked, this, &QDialog::reject);

    // Esc closes whatever has the focus, a grid's editor included
    auto* esc = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    esc->setContext(Qt::WindowShortcut);
    connect(esc, &QShortcut::activated, this, &QDialog::reject);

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

    if (QScreen* pantalla = QGuiApplication::primaryScreen()) {
        QRect marco = rect();
        marco.moveCenter(pantalla->availableGeometry().center());
        move(marco.topLeft());
    }
}

TFormVentana_ServiciosAgencias::ColoresCelda TFormVentana_ServiciosAgencias::ColoresDeCelda(
    bool RejillaConFoco, bool FilaActiva) {
    if (RejillaConFoco && FilaActiva) return {QColor(166, 202, 240), QColor(0, 0, 128), true};
    return {QColor(), QColor(Qt::black), false};
}

void TFormVentana_ServiciosAgencias::pintarCelda(TvdDBGrid& Rejilla, QPainter& Canvas,
                                                 const QRect& Rect, int DataCol, QStyle::State) {
    data::DataSet* ds = Rejilla.dataSet();
    if (!ds || !ds->active() || !Rejilla.hasFocus()) return;
    const int fila = Rejilla.rowAt(Rect.center().y());
    if (fila < 0 || fila != Rejilla.currentIndex().row()) return;
    const ColoresCelda c = ColoresDeCelda(true, true);
    const QModelIndex indice = Rejilla.model()->index(fila, DataCol);
    Canvas.save();
    Canvas.fillRect(Rect, c.Fondo);
    QFont letra = Canvas.font();
    letra.setBold(c.Negrita);
    Canvas.setFont(letra);
    Canvas.setPen(c.Texto);
    Canvas.drawText(Rect.adjusted(2, 0, -2, 0), Qt::AlignVCenter | Qt::AlignLeft,
                    indice.data(Qt::DisplayRole).toString());
    Canvas.restore();
}

void TFormVentana_ServiciosAgencias::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!event->spontaneous()) ui::guard([this] { FormShow(); });
}

void TFormVentana_ServiciosAgencias::FormShow() {
    const QString clave = Datos->ClaveIntegracionAgencias;
    const bool productos = Datos->TipoProductoServicio == QLatin1String("P");
    const bool soloServicios = clave == QLatin1String("04");
    const bool verProductos = !soloServicios && productos;
    PageControl->setTabVisible(PageControl->indexOf(TabSheetProductos), verProductos);
    PageControl->setTabVisible(PageControl->indexOf(TabSheetServicios), !verProductos);
    PageControl->setCurrentWidget(verProductos ? TabSheetProductos : TabSheetServicios);
    // "03" and any other key: the opener has opened the catalogue
    if (clave == QLatin1String("01") || clave == QLatin1String("02") || soloServicios)
        AbrirCatalogo();
}

void TFormVentana_ServiciosAgencias::AbrirCatalogo() {
    TvdIBDataSet& tabla = Datos->tAgenciasProductos;
    tabla.close();
    tabla.setParam(QStringLiteral("PARCLAVE"), Datos->ClaveIntegracionAgencias);
    tabla.setParam(QStringLiteral("PARTIPO"), Datos->TipoProductoServicio);
    tabla.open();
}

void TFormVentana_ServiciosAgencias::Borrar() {
    data::DataSet& tabla = Datos->tAgenciasProductos;
    if (!tabla.active() || tabla.isEmpty()) return;
    if (ui::messages().question(kTitulo, QStringLiteral("¿Borrar el registro?"),
                                QStringLiteral("Sí"), QStringLiteral("No")))
        tabla.remove();
}

void TFormVentana_ServiciosAgencias::FormClose() {
    data::DataSet& tabla = Datos->tAgenciasProductos;
    if (tabla.active() && tabla.editing()) tabla.post();
}

void TFormVentana_ServiciosAgencias::done(int r) {
    // a row that cannot be posted keeps the window open, so no edit is lost unseen
    if (!ui::guard([this] { FormClose(); })) return;
    QDialog::done(r);
}
