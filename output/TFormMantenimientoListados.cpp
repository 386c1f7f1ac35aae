#include "output/TFormMantenimientoListados.h"

#include "components/contenedor/tvdformcontainer.h"
#include "output/TDatosInformes.h"
#include "platform/db/error.h"
#include "platform/files/paths.h"
#include "platform/print/printing.h"
#include "platform/text/windows1252.h"
#include "platform/ui/guard.h"
#include "platform/ui/messageservice.h"
#include "shell/TDatos.h"
#include "shell/TFormPrincipalTransportes.h"
#include "shell/mensajes.h"
#include "shell/rutinasdatos.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QTreeView>
#include <QVBoxLayout>

QPointer<QWidget> FormMantenimientoListados;

namespace {

constexpr int kTamanoRegistro = 468;

int Grupo() {
    return FormPrincipalTransportes ? FormPrincipalTransportes->IdGrupoEmpresas : 0;
}

QString NombreTipo(int Tipo) {
    if (Tipo == kTipoEtiquetasAlbaranes) return QStringLiteral("Etiquetas TRANSPORTE Alb. Venta");
    if (Tipo == kTipoEtiquetasSeur) return QStringLiteral("Etiquetas SEUR (Alb. Venta)");
    return QStringLiteral("Libre");
}

void Cadena(QByteArray& Registro, int Desplazamiento, int Maximo, const QString& Texto) {
    QByteArray Bytes;
    for (const QChar c : Texto.left(Maximo)) {
        const auto b = text::toWindows1252(QString(c));
        Bytes += b ? *b : QByteArray("?");
    }
    Registro[Desplazamiento] = char(Bytes.size());
    for (int i = 0; i < Bytes.size(); ++i) Registro[Desplazamiento + 1 + i] = Bytes[i];
}

void Entero(QByteArray& Registro, int Desplazamiento, qint32 Valor) {
    for (int i = 0; i < 4; ++i)
        Registro[Desplazamiento + i] = char((quint32(Valor) >> (8 * i)) & 0xFF);
}

// "Nuevo Listado": the name of the new row and how its template is made.
class TFormNuevoListado : public QDialog {
public:
    TFormNuevoListado(int Tipo, QWidget* parent = nullptr) : QDialog(parent) {
        setObjectName(QStringLiteral("FormNuevoListado"));
        setWindowTitle(QStringLiteral("Nuevo Listado"));
        auto* l = new QGridLayout(this);
        l->addWidget(new QLabel(QStringLiteral("Listado del tipo: "), this), 0, 0);
        l->addWidget(new QLabel(NombreTipo(Tipo), this), 0, 1);
        l->addWidget(new QLabel(QStringLiteral("Nombre"), this), 1, 0);
        Nombre = new QLineEdit(this);
        Nombre->setObjectName(QStringLiteral("vdDBEditNombre"));
        Nombre->setMaxLength(50);
        l->addWidget(Nombre, 1, 1);
        const QString Textos[] = {QStringLiteral("Copiar desde otro listado"),
                                  QStringLiteral("Crear desde fichero externo"),
                                  QStringLiteral("Cerrar")};
        for (int i = 0; i < 3; ++i) {
            auto* b = new QPushButton(Textos[i], this);
            l->addWidget(b, 2, i);
            connect(b, &QPushButton::clicked, this, [this, i] { i == 2 ? reject() : done(i + 1); });
        }
    }
    QLineEdit* Nombre;
};

}  // namespace

TFormSeleccionarDirectorio::TFormSeleccionarDirectorio(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FormSeleccionarDirectorio"));
    setWindowTitle(QStringLiteral("  Seleccionar Directorio"));
    auto* l = new QVBoxLayout(this);
    l->addWidget(new QLabel(
        QStringLiteral("Seleccione carpeta donde guardar Exportación de Listados"), this));
    auto* Modelo = new QFileSystemModel(this);
    Modelo->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot);
    Modelo->setRootPath(QDir::rootPath());
    auto* Arbol = new QTreeView(this);
    Arbol->setModel(Modelo);
    for (int c = 1; c < Modelo->columnCount(); ++c) Arbol->hideColumn(c);
    l->addWidget(Arbol, 1);
    l->addWidget(new QLabel(QStringLiteral("Directorio Seleccionado"), this));
    auto* Ruta = new QLabel(this);
    Ruta->setObjectName(QStringLiteral("LabelDirectorio"));
    l->addWidget(Ruta);
    auto* Botones = new QHBoxLayout;
    auto* Aceptar = new QPushButton(QStringLiteral("&Aceptar"), this);
    auto* Salir = new QPushButton(QStringLiteral("&Salir"), this);
    Botones->addWidget(Aceptar);
    Botones->addWidget(Salir);
    l->addLayout(Botones);
    connect(Arbol, &QTreeView::clicked, this, [this, Modelo, Ruta](const QModelIndex& i) {
        Directorio = Modelo->filePath(i);
        Ruta->setText(Directorio);
    });
    connect(Aceptar, &QPushButton::clicked, this, [this] { done(1); });
    connect(Salir, &QPushButton::clicked, this, [this] { done(2); });
}

void TFormSeleccionarDirectorio::reject() {
    done(2);
}

QByteArray EscribirIndiceListados(const std::vector<RegistroIndiceListado>& Registros) {
    QByteArray Salida;
    for (const RegistroIndiceListado& r : Registros) {
        QByteArray Registro(kTamanoRegistro, '\0');
        Cadena(Registro, 0, 50, r.NombreTipoListado);
        Cadena(Registro, 51, 50, r.Nombre);
        Cadena(Registro, 102, 100, r.Nombre + QStringLiteral(".QR2"));
        Cadena(Registro, 203, 50, r.NombreDataSetPrincipal);
        Cadena(Registro, 254, 100, r.NombreMenu);
        Cadena(Registro, 355, 100, r.Observaciones);
        Registro[456] = 1;
        Entero(Registro, 460, r.TipoListado);
        Registro[464] = char(r.Privado);
        Salida += Registro;
    }
    return Salida;
}

RegistroIndiceListado NombresExportacion(int TipoListado) {
    RegistroIndiceListado r;
    r.TipoListado = TipoListado;
    if (TipoListado == 0) {
        r.NombreTipoListado = r.NombreMenu = QStringLiteral("Libre");
    } else if (TipoListado == kTipoEtiquetasAlbaranes) {
        r.NombreTipoListado = QStringLiteral("Etiquetas TRANSPORTE Alb. Venta");
        r.NombreMenu = QStringLiteral("4 - Ventas / Albaranes");
        r.NombreDataSetPrincipal = QStringLiteral("RxMDEtiquetasAlbaranesVenta");
    } else if (TipoListado == kTipoEtiquetasSeur) {
        r.NombreTipoListado = QStringLiteral("Etiquetas de Seur desde Alb. Venta");
        r.NombreMenu = QStringLiteral("4 - Ventas / Albaranes");
        r.NombreDataSetPrincipal = QStringLiteral("RxMDEtiquetasEnvioSeur");
    }
    return r;
}

TFormMantenimientoListados::TFormMantenimientoListados(QWidget* parent)
    : QWidget(parent),
      qTiposListados(&FormPrincipalTransportes->BaseDatosKESTREL,
                     &FormPrincipalTransportes->IBTTransportes),
      qListados(&FormPrincipalTransportes->BaseDatosKESTREL,
                &FormPrincipalTransportes->IBTTransportes) {
    setObjectName(QStringLiteral("FormMantenimientoListados"));
    setWindowTitle(QStringLiteral("Mantenimiento de Listados"));
    AlineamientoFormulario = fcfaClient;
    qTiposListados.setName(QStringLiteral("qTiposListados"));
    qTiposListados.setSelectSql(
        QStringLiteral("SELECT DISTINCT TipoListado FROM LISTADOS Listados WHERE (GrupoEmpresas = "
                       ":ParGrupoEmpresas) AND ((TipoListado = 21102) OR (TipoListado = 21107))"));
    qListados.setName(QStringLiteral("qListados"));
    qListados.setSelectSql(QStringLiteral(
        "SELECT DISTINCT NOMBRE, OBSERVACIONES, IdListados FROM listados WHERE (TipoListado = "
        ":ParTipoListado) AND (GrupoEmpresas = :ParGrupoEmpresas) ORDER BY nombre"));
    RxExportacionGlobal.setName(QStringLiteral("RxExportacionGlobal"));
    DefinirCampos(RxExportacionGlobal,
                  "Seleccion:I,NombreTipoListado:S50,NOMBRE:S50,NombreDataSetPrincipal:S100,"
                  "NombreMenu:S50,OBSERVACIONES:S1024,TIPOLISTADO:H,PRIVADO:I,IdListado:I");

    auto* Principal = new QVBoxLayout(this);
    auto* Titulo = new QLabel(QStringLiteral("Editor de Listados"), this);
    Titulo->setObjectName(QStringLiteral("LabelTitulo"));
    QFont f = Titulo->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 1.4);
    Titulo->setFont(f);
    Principal->addWidget(Titulo);
    auto* Pestana = new QLabel(QStringLiteral("  Etiquetas  "), this);
    Principal->addWidget(Pestana);
    auto* Cuerpo = new QHBoxLayout;
    Principal->addLayout(Cuerpo, 1);
    auto* Izquierda = new QVBoxLayout;
    Izquierda->addWidget(new QLabel(QStringLiteral("Tipos de Listados"), this));
    vdDBGridTipos = new QListWidget(this);
    vdDBGridTipos->setObjectName(QStringLiteral("vdDBGridTipos"));
    vdDBGridTipos->setFixedWidth(41 * fontMetrics().averageCharWidth());
    Izquierda->addWidget(vdDBGridTipos);
    Cuerpo->addLayout(Izquierda);
    auto* Centro = new QVBoxLayout;
    Centro->addWidget(new QLabel(QStringLiteral("Nombre"), this));
    vdDBGridListadosTipoActual = new QListWidget(this);
    vdDBGridListadosTipoActual->setObjectName(QStringLiteral("vdDBGridListadosTipoActual"));
    Centro->addWidget(vdDBGridListadosTipoActual, 1);
    auto* Campos = new QGridLayout;
    Campos->addWidget(new QLabel(QStringLiteral("Nombre"), this), 0, 0);
    vdDBEditNombre = new QLineEdit(this);
    vdDBEditNombre->setObjectName(QStringLiteral("vdDBEditNombre"));
    vdDBEditNombre->setMaxLength(50);
    Campos->addWidget(vdDBEditNombre, 0, 1);
    Campos->addWidget(new QLabel(QStringLiteral("Observaciones"), this), 1, 0);
    vdDBEditObservaciones = new QLineEdit(this);
    vdDBEditObservaciones->setObjectName(QStringLiteral("vdDBEditObservaciones"));
    vdDBEditObservaciones->setMaxLength(1024);
    Campos->addWidget(vdDBEditObservaciones, 1, 1);
    Campos->addWidget(new QLabel(QStringLiteral("Impresora"), this), 2, 0);
    vdDBComboBoxImpresoras = new QComboBox(this);
    vdDBComboBoxImpresoras->setObjectName(QStringLiteral("vdDBComboBoxImpresoras"));
    vdDBComboBoxImpresoras->setToolTip(QStringLiteral(
        "Un listado sin impresora se imprime en la impresora predeterminada de cada usuario"));
    Campos->addWidget(vdDBComboBoxImpresoras, 2, 1);
    Centro->addLayout(Campos);
    Cuerpo->addLayout(Centro, 1);
    auto* Botones = new QVBoxLayout;
    Cuerpo->addLayout(Botones);
    auto Boton = [&](const char* Nombre, const QString& Texto,
                     void (TFormMantenimientoListados::*Accion)()) {
        auto* b = new QPushButton(Texto, this);
        b->setObjectName(QString::fromLatin1(Nombre));
        Botones->addWidget(b);
        ui::connectGuarded(b, &QPushButton::clicked, this, [this, Accion] { (this->*Accion)(); });
        return b;
    };
    Boton("BotonVerPlantilla", QStringLiteral("  Ver Plantilla   "),
          &TFormMantenimientoListados::VerPlantilla);
    Boton("BotonEditarPlantilla", QStringLiteral("  Editar plantilla"),
          &TFormMantenimientoListados::EditarPlantilla);
    BotonExportar = Boton("BotonExportar", QStringLiteral("  Exportar        "),
                          &TFormMantenimientoListados::Exportar);
    BotonImportar = Boton("BotonImportar", QStringLiteral("  Importar       "),
                          &TFormMantenimientoListados::Importar);
    Boton("BotonNuevo", QStringLiteral("  Nuevo           "), &TFormMantenimientoListados::Nuevo);
    Boton("BotonBorrar", QStringLiteral("  Borrar           "),
          &TFormMantenimientoListados::Borrar);
    Boton("BotonAceptar", QStringLiteral("Aceptar"), &TFormMantenimientoListados::Aceptar);
    Boton("BotonCancelar", QStringLiteral("Cancelar"), &TFormMantenimientoListados::Cancelar);
    Boton("BotonSalir", QStringLiteral("Salir"), &TFormMantenimientoListados::Salir);
    Boton("BotonExportacionGlobal", QStringLiteral(" Exportación Gobal"),
          &TFormMantenimientoListados::ExportacionGlobal);
    Botones->addStretch(1);

    PanelExportacion = new QWidget(this);
    PanelExportacion->setObjectName(QStringLiteral("PanelExportacion"));
    PanelExportacion->setAutoFillBackground(true);
    auto* Panel = new QVBoxLayout(PanelExportacion);
    Panel->addWidget(
        new QLabel(QStringLiteral("Seleccione los Listados a Exportar"), PanelExportacion));
    GridExportacion = new QTableWidget(PanelExportacion);
    GridExportacion->setObjectName(QStringLiteral("GridExportacion"));
    GridExportacion->setColumnCount(3);
    GridExportacion->setHorizontalHeaderLabels(
        {QStringLiteral("Seleccion"), QStringLiteral("Tipo Listado"), QStringLiteral("Listado")});
    GridExportacion->setEditTriggers(QAbstractItemView::NoEditTriggers);
    GridExportacion->horizontalHeader()->setStretchLastSection(true);
    Panel->addWidget(GridExportacion, 1);
    auto* PanelBotones = new QHBoxLayout;
    Panel->addLayout(PanelBotones);
    auto BotonPanel = [&](const QString& Texto, std::function<void()> Accion) {
        auto* b = new QPushButton(Texto, PanelExportacion);
        PanelBotones->addWidget(b);
        ui::connectGuarded(b, &QPushButton::clicked, this, std::move(Accion));
    };
    auto Marcar = [this](bool Todos) {
        for (int i = 0; i < GridExportacion->rowCount(); ++i)
            GridExportacion->item(i, 0)->setCheckState(Todos ? Qt::Checked : Qt::Unchecked);
    };
    BotonPanel(QStringLiteral("Seleccionar Todos"), [Marcar] { Marcar(true); });
    BotonPanel(QStringLiteral("Desmarcar"), [Marcar] { Marcar(false); });
    BotonPanel(QStringLiteral("Aceptar"), [this] { AceptarExportacion(); });
    BotonPanel(QStringLiteral("Salir"), [this] { SalirExportacion(); });
    Principal->addWidget(PanelExportacion);
    PanelExportacion->hide();

    ui::connectGuarded(vdDBGridTipos, &QListWidget::currentRowChanged, this, [this] {
        if (!ActualizandoTipoListado) RecargarListados();
    });
    ui::connectGuarded(vdDBGridListadosTipoActual, &QListWidget::currentRowChanged, this,
                       [this] { LocalizarListado(); });
    auto Escribir = [this](const QString& Campo, const QString& Valor) {
        if (MostrandoFila_) return;
        data::DataSet& t = Datos->tListados;
        if (!t.active() || t.isEmpty()) return;
        if (!t.editing()) t.edit();
        t.fieldByName(Campo).setValue(Valor);
    };
    ui::connectGuarded(vdDBEditNombre, &QLineEdit::textEdited, this,
                       [Escribir](const QString& v) { Escribir(QStringLiteral("NOMBRE"), v); });
    ui::connectGuarded(
        vdDBEditObservaciones, &QLineEdit::textEdited, this,
        [Escribir](const QString& v) { Escribir(QStringLiteral("OBSERVACIONES"), v); });
    ui::connectGuarded(vdDBComboBoxImpresoras, &QComboBox::activated, this,
                       [this, Escribir](int i) {
                           // the column holds 50 characters; "contains" still finds the printer
                           Escribir(QStringLiteral("IMPRESORA_DEFECTO"),
                                    vdDBComboBoxImpresoras->itemText(i).left(50));
                       });
}

TFormMantenimientoListados::~TFormMantenimientoListados() {
    qTiposListados.close();
    qListados.close();
}

void TFormMantenimientoListados::Mostrar() {
    Datos->tListados.close();
    Datos->tListados.setParam(QStringLiteral("GrupoEmpresas"), Grupo());
    Datos->tListados.open();
    vdDBComboBoxImpresoras->clear();
    vdDBComboBoxImpresoras->addItems(print::printers());
    ActualizarTipos();
    BotonImportar->show();
    BotonExportar->show();
}

int TFormMantenimientoListados::TipoActual() const {
    const data::DataSet& t = Datos->tListados;
    if (!t.active() || t.isEmpty()) return 0;
    const data::Field* f = t.findField(QStringLiteral("TIPOLISTADO"));
    return f ? f->asInteger() : 0;
}

void TFormMantenimientoListados::ActualizarTipos() {
    ActualizandoTipoListado = true;
    const int Anterior =
        vdDBGridTipos->currentItem() ? vdDBGridTipos->currentItem()->data(Qt::UserRole).toInt() : 0;
    vdDBGridTipos->clear();
    qTiposListados.close();
    qTiposListados.setParam(QStringLiteral("ParGrupoEmpresas"), Grupo());
    qTiposListados.open();
    int Fila = 0;
    for (qTiposListados.first(); !qTiposListados.eof(); qTiposListados.next()) {
        const int Tipo = qTiposListados.fieldByName(QStringLiteral("TIPOLISTADO")).asInteger();
        auto* i = new QListWidgetItem(NombreTipo(Tipo), vdDBGridTipos);
        i->setData(Qt::UserRole, Tipo);
        if (Tipo == Anterior) Fila = vdDBGridTipos->count() - 1;
    }
    if (vdDBGridTipos->count() > 0) vdDBGridTipos->setCurrentRow(Fila);
    ActualizandoTipoListado = false;
    RecargarListados();
}

void TFormMantenimientoListados::RecargarListados() {
    const int Anterior = vdDBGridListadosTipoActual->currentItem()
                             ? vdDBGridListadosTipoActual->currentItem()->data(Qt::UserRole).toInt()
                             : 0;
    const QSignalBlocker Bloqueo(vdDBGridListadosTipoActual);
    vdDBGridListadosTipoActual->clear();
    const int Tipo =
        vdDBGridTipos->currentItem() ? vdDBGridTipos->currentItem()->data(Qt::UserRole).toInt() : 0;
    qListados.close();
    qListados.setParam(QStringLiteral("ParTipoListado"), Tipo);
    qListados.setParam(QStringLiteral("ParGrupoEmpresas"), Grupo());
    qListados.open();
    int Fila = 0;
    for (qListados.first(); !qListados.eof(); qListados.next()) {
        const int Id = qListados.fieldByName(QStringLiteral("IDLISTADOS")).asInteger();
        auto* i = new QListWidgetItem(qListados.fieldByName(QStringLiteral("NOMBRE")).asString(),
                                      vdDBGridListadosTipoActual);
        i->setData(Qt::UserRole, Id);
        if (Id == Anterior) Fila = vdDBGridListadosTipoActual->count() - 1;
    }
    if (vdDBGridListadosTipoActual->count() > 0) vdDBGridListadosTipoActual->setCurrentRow(Fila);
    LocalizarListado();
}

void TFormMantenimientoListados::LocalizarListado() {
    data::DataSet& t = Datos->tListados;
    if (t.active() && !t.editing() && vdDBGridListadosTipoActual->currentItem()) {
        t.setAutoCalcFields(false);
        t.locate(QStringLiteral("IDLISTADOS"),
                 vdDBGridListadosTipoActual->currentItem()->data(Qt::UserRole));
        t.setAutoCalcFields(true);
    }
    MostrarFila();
}

void TFormMantenimientoListados::MostrarFila() {
    MostrandoFila_ = true;
    const data::DataSet& t = Datos->tListados;
    const bool Fila = t.active() && !t.isEmpty();
    vdDBEditNombre->setText(Fila ? t.fieldByName(QStringLiteral("NOMBRE")).asString() : QString());
    vdDBEditObservaciones->setText(Fila ? t.fieldByName(QStringLiteral("OBSERVACIONES")).asString()
                                        : QString());
    const QString Impresora =
        Fila ? t.fieldByName(QStringLiteral("IMPRESORA_DEFECTO")).asString() : QString();
    vdDBComboBoxImpresoras->setCurrentIndex(
        Impresora.isEmpty() ? -1
                            : vdDBComboBoxImpresoras->findText(Impresora, Qt::MatchStartsWith));
    MostrandoFila_ = false;
}

void TFormMantenimientoListados::AccionListado(int Operacion, int TipoListado) {
    if (TipoListado == 0 || TipoListado == kTipoEtiquetasAlbaranes ||
        TipoListado == kTipoEtiquetasSeur)
        DatosInformes->PrepararTipoListado(TipoListado);
    else
        Aviso(QStringLiteral("Debe seleccionar un tipo de Listado ..."));
    data::DataSet& t = Datos->tListados;
    if (!t.active()) t.open();
    data::Field& Blob = t.fieldByName(QStringLiteral("LISTADO"));
    switch (Operacion) {
        case 1:
            DatosInformes->CrearListado(Blob, TipoListado);
            break;
        case 2:
            DatosInformes->EditarListado(Blob, false, false);
            break;
        case 3:
            DatosInformes->PrevisualizarListado(Blob);
            break;
        case 4:
            DatosInformes->ImprimirListado(Blob);
            break;
        case 5:
            DatosInformes->CargarListado(Blob, TipoListado);
            break;
        case 6:
            DatosInformes->SalvarListado(Blob, TipoListado);
            break;
        case 7:
            DatosInformes->CopiarListado(TipoListado);
            break;
        default:
            break;
    }
}

void TFormMantenimientoListados::VerPlantilla() {
    AccionListado(3, TipoActual());
}

void TFormMantenimientoListados::EditarPlantilla() {
    AccionListado(2, TipoActual());
    Aceptar();
}

void TFormMantenimientoListados::Exportar() {
    AccionListado(6, TipoActual());
    Aceptar();
}

void TFormMantenimientoListados::Importar() {
    AccionListado(5, TipoActual());
    Aceptar();
}

void TFormMantenimientoListados::Nuevo() {
    const int Tipo =
        vdDBGridTipos->currentItem() ? vdDBGridTipos->currentItem()->data(Qt::UserRole).toInt() : 0;
    TvdIBDataSet& t = Datos->tListados;
    t.close();
    t.setParam(QStringLiteral("GrupoEmpresas"), Grupo());
    t.open();
    t.append();
    t.fieldByName(QStringLiteral("TIPOLISTADO")).setValue(Tipo);
    TFormNuevoListado Dialogo(Tipo, this);
    QObject::connect(Dialogo.Nombre, &QLineEdit::textEdited, &Dialogo, [&t](const QString& v) {
        if (t.editing()) t.fieldByName(QStringLiteral("NOMBRE")).setValue(v);
    });
    Dialogo.Nombre->setFocus();
    int Respuesta = -1;
    for (;;) {
        if (AlMostrarDialogo) AlMostrarDialogo(Dialogo);
        Respuesta = ui::messages().runDialog(
            Dialogo, QStringLiteral("Nuevo Listado"), QString(),
            {QStringLiteral("Copiar desde otro listado"),
             QStringLiteral("Crear desde fichero externo"), QStringLiteral("Cerrar")});
        if (Respuesta != 0 && Respuesta != 1) break;
        if (!Dialogo.Nombre->text().trimmed().isEmpty()) break;
        MostrarAviso(QStringLiteral("Este valor no puede ser nulo"),
                     QStringLiteral("Teclee un nombre para el listado y pulse INTRO"));
        Dialogo.Nombre->setFocus();
    }
    if (Respuesta == 0 || Respuesta == 1) {
        if (t.editing()) t.fieldByName(QStringLiteral("NOMBRE")).setValue(Dialogo.Nombre->text());
        AccionListado(Respuesta == 0 ? 7 : 1, Tipo);
        Aceptar();
    } else {
        Cancelar();
    }
}

void TFormMantenimientoListados::Borrar() {
    if (ConfirmarProceso(QStringLiteral("Eliminar listado"),
                         QStringLiteral("¿Desea eliminar el listado?"))) {
        data::DataSet& t = Datos->tListados;
        if (t.active() && !t.editing() && !t.isEmpty()) {
            t.remove();
            t.refresh();
        }
    }
    ActualizarTipos();
}

void TFormMantenimientoListados::Aceptar() {
    data::DataSet& t = Datos->tListados;
    if (t.editing()) {
        if (t.fieldByName(QStringLiteral("LISTADO")).isNull()) {
            AvisoErrorTitulo(QStringLiteral("Aviso"), QStringLiteral("No hay un listado definido"),
                             QStringLiteral("Debe crear un listado desde la plantilla estándar o "
                                            "bien,\r\ndesde otra plantilla y guardarlo."));
            return;
        }
        t.disableControls();
        t.setAutoCalcFields(false);
        try {
            t.post();
        } catch (...) {
            t.setAutoCalcFields(true);
            t.enableControls();
            throw;
        }
        t.setAutoCalcFields(true);
        t.enableControls();
        t.refresh();
    }
    ActualizarTipos();
}

void TFormMantenimientoListados::Cancelar() {
    data::DataSet& t = Datos->tListados;
    if (t.editing() && ConfirmarProceso(QStringLiteral("Cancelar cambios"),
                                        QStringLiteral("¿Desea cancelar los cambios?"))) {
        t.cancel();
        t.refresh();
    }
    LocalizarListado();
}

void TFormMantenimientoListados::Salir() {
    data::DataSet& t = Datos->tListados;
    if (t.editing()) {
        if (ConfirmarProceso(QStringLiteral("Confirmar cambios"),
                             QStringLiteral("¿Desea confirmar los cambios?")))
            t.post();
        else
            t.cancel();
    }
    CerrarFormularioAlojado(this);
}

void TFormMantenimientoListados::ExportacionGlobal() {
    TFormSeleccionarDirectorio Dialogo(this);
    if (AlMostrarDialogo) AlMostrarDialogo(Dialogo);
    const int Respuesta = ui::messages().runDialog(
        Dialogo, QStringLiteral("  Seleccionar Directorio"),
        QStringLiteral("Seleccione carpeta donde guardar Exportación de Listados"),
        {QStringLiteral("&Aceptar"), QStringLiteral("&Salir")});
    if (Respuesta < 0 || Dialogo.Directorio.isEmpty()) return;
    Directorio = Dialogo.Directorio;
    LlenarExportacion();
    PanelExportacion->show();
}

void TFormMantenimientoListados::LlenarExportacion() {
    RxExportacionGlobal.close();
    RxExportacionGlobal.open();
    TvdIBQuery Exportacion(&FormPrincipalTransportes->BaseDatosKESTREL,
                           &FormPrincipalTransportes->IBTTransportes);
    Exportacion.setName(QStringLiteral("ExportacionGlobal"));
    Exportacion.setSelectSql(QStringLiteral("SELECT * FROM LISTADOS"));
    Exportacion.open();
    for (Exportacion.first(); !Exportacion.eof(); Exportacion.next()) {
        const RegistroIndiceListado n =
            NombresExportacion(Exportacion.fieldByName(QStringLiteral("TIPOLISTADO")).asInteger());
        RxExportacionGlobal.appendRecord(
            {0, n.NombreTipoListado, Exportacion.fieldByName(QStringLiteral("NOMBRE")).asString(),
             n.NombreDataSetPrincipal, n.NombreMenu,
             Exportacion.fieldByName(QStringLiteral("OBSERVACIONES")).asString(), n.TipoListado,
             Exportacion.fieldByName(QStringLiteral("PRIVADO")).asInteger(),
             Exportacion.fieldByName(QStringLiteral("IDLISTADOS")).asInteger()});
    }
    Exportacion.close();
    RxExportacionGlobal.sortOnFields(QStringLiteral("NombreTipoListado"), true, true);
    GridExportacion->setRowCount(0);
    int Fila = 0;
    for (RxExportacionGlobal.first(); !RxExportacionGlobal.eof();
         RxExportacionGlobal.next(), ++Fila) {
        GridExportacion->insertRow(Fila);
        auto* Marca = new QTableWidgetItem;
        Marca->setCheckState(Qt::Unchecked);
        Marca->setData(Qt::UserRole, RxExportacionGlobal.recNo());
        GridExportacion->setItem(Fila, 0, Marca);
        GridExportacion->setItem(
            Fila, 1,
            new QTableWidgetItem(
                RxExportacionGlobal.fieldByName(QStringLiteral("NombreTipoListado")).asString()));
        GridExportacion->setItem(
            Fila, 2,
            new QTableWidgetItem(
                RxExportacionGlobal.fieldByName(QStringLiteral("NOMBRE")).asString()));
    }
}

void TFormMantenimientoListados::AceptarExportacion() {
    NombreFichero = QDir(Directorio).filePath(QStringLiteral("Listados.QRX"));
    QFile Indice(NombreFichero);
    auto Fallo = [&](const QString& Fichero) {
        ui::messages().error(
            QStringLiteral("Error"),
            QStringLiteral("Error de entrada/salida: no se puede escribir el fichero ") + Fichero);
    };
    // emptied first: records of an earlier, longer export would otherwise stay
    if (!Indice.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        Fallo(NombreFichero);
        return;
    }
    for (int Fila = 0; Fila < GridExportacion->rowCount(); ++Fila) {
        if (GridExportacion->item(Fila, 0)->checkState() != Qt::Checked) continue;
        RxExportacionGlobal.setRecNo(GridExportacion->item(Fila, 0)->data(Qt::UserRole).toInt());
        auto Campo = [this](const char* n) -> data::Field& {
            return RxExportacionGlobal.fieldByName(QLatin1String(n));
        };
        RegistroIndiceListado r;
        r.NombreTipoListado = Campo("NombreTipoListado").asString();
        r.Nombre = Campo("NOMBRE").asString().replace(u'/', u'-');
        r.NombreDataSetPrincipal = Campo("NombreDataSetPrincipal").asString();
        r.NombreMenu = Campo("NombreMenu").asString();
        r.Observaciones = Campo("OBSERVACIONES").asString();
        r.TipoListado = Campo("TIPOLISTADO").asInteger();
        r.Privado = Campo("PRIVADO").asInteger();
        TvdIBQuery qListado(&FormPrincipalTransportes->BaseDatosKESTREL,
                            &FormPrincipalTransportes->IBTTransportes);
        qListado.setName(QStringLiteral("qListado"));
        qListado.setSelectSql(
            QStringLiteral("SELECT LISTADO FROM LISTADOS where IDLISTADOS = :ParIdListado"));
        qListado.setParam(QStringLiteral("ParIdListado"), Campo("IdListado").asInteger());
        qListado.open();
        const QByteArray Bytes =
            qListado.fieldByName(QStringLiteral("LISTADO")).value().toByteArray();
        qListado.close();
        const QString Fichero = QDir(Directorio).filePath(r.Nombre + QStringLiteral(".QR2"));
        if (!Bytes.isEmpty()) QFile::remove(Fichero);
        QFile Plantilla(Fichero);
        if (!Plantilla.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            Plantilla.write(Bytes) != Bytes.size()) {
            Fallo(Fichero);
            return;
        }
        Plantilla.close();
        const QByteArray Registro = EscribirIndiceListados({r});
        if (Indice.write(Registro) != Registro.size()) {
            Fallo(NombreFichero);
            return;
        }
    }
    Indice.close();
    Aviso(QStringLiteral("El Proceso de Exportación se ha realizado correctamente"));
    SalirExportacion();
}

void TFormMantenimientoListados::SalirExportacion() {
    PanelExportacion->hide();
    GridExportacion->setRowCount(0);
    RxExportacionGlobal.close();
}

void AbrirMantenimientoListados() {
    AbrirFormularioAlojado(
        FormMantenimientoListados,
        [](TvdFormContainer& Contenedor) -> QWidget* {
            return new TFormMantenimientoListados(&Contenedor);
        },
        [] {
            Datos->tListados.close();
            Datos->tListados.setParam(QStringLiteral("GrupoEmpresas"), Grupo());
            Datos->tListados.open();
        },
        [](QWidget& Form) {
            if (auto* f = qobject_cast<TFormMantenimientoListados*>(&Form)) f->Mostrar();
        });
}

void RegistrarMantenimientoListados() {
    Fabricas().AbrirMantenimientoListados = &AbrirMantenimientoListados;
}
