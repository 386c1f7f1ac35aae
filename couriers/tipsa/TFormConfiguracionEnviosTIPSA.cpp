#include "couriers/tipsa/TFormConfiguracionEnviosTIPSA.h"

#include "components/busqueda/tvddbeditlookup.h"
#include "components/controles/bordefijo.h"
#include "components/controles/tvddbcheckbox.h"
#include "components/controles/tvddbedit.h"
#include "couriers/TFormVentana_ServiciosAgencias.h"
#include "couriers/comunmensajeria.h"
#include "couriers/lookupagencia.h"
#include "couriers/tipsa/datostipsa.h"
#include "platform/ui/guard.h"
#include "shell/TDatos.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QTabWidget>
#include <QVBoxLayout>

#include <stdexcept>

namespace {

const QString kClave = QStringLiteral("03");
const QString kServicioSinNombre = QStringLiteral("Servicio contratado");

template <typename F>
const F& Pieza(const F& Funcion, const char* Nombre) {
    if (!Funcion) throw std::logic_error(std::string("TIPSA: falta la pieza ") + Nombre);
    return Funcion;
}

data::DataSet& Fila() {
    return Datos->tAgenciasIntegracion;
}

QString TextoCampo(const char* Campo) {
    const data::Field* F = Fila().active() ? Fila().findField(QString::fromLatin1(Campo)) : nullptr;
    return F ? F->asString() : QString();
}

// The five account fields of one tab.
QWidget* PaginaCuenta(const QString& Prefijo, data::DataSource* Fuente) {
    auto* Pagina = new QWidget;
    auto* Formulario = new QFormLayout(Pagina);
    struct Campo {
        const char* Columna;
        const char* Titulo;
    };
    for (const Campo& C :
         {Campo{"CODIGOCLIENTE", "Código Cliente"}, Campo{"PASSWORDWS", "Contraseña WS"},
          Campo{"CODIGODEPARTAMENTO", "Código Departamento"},
          Campo{"CODIGOAGENCIACARGO", "Código Agencia de Cargo"},
          Campo{"CODIGOAGENCIAENVIO", "Código Agencia de Envío"}}) {
        auto* Edit = new TvdDBEdit;
        const QString Columna = Prefijo + QString::fromLatin1(C.Columna);
        Edit->setObjectName(QStringLiteral("vdDBEdit") + Columna);
        Edit->setDataSource(Fuente);
        Edit->setDataField(Columna);
        auto* Etiqueta = new QLabel(QString::fromUtf8(C.Titulo));
        Edit->setEtiqueta1(Etiqueta);
        Edit->setEtiqueta(true);
        if (qstrcmp(C.Columna, "PASSWORDWS") == 0) Edit->setEchoMode(QLineEdit::Password);
        Formulario->addRow(Etiqueta, Edit);
    }
    return Pagina;
}

}  // namespace

PiezasTIPSA& PiezasProgramaTIPSA() {
    static PiezasTIPSA Piezas = [] {
        const Mensajeria M = Mensajeria::TIPSA;
        PiezasTIPSA P;
        P.AbrirFilaAjustes = [M] { AbrirAgenciaIntegracion(M); };
        P.CrearCarpeta = [] { CrearCarpetaTIPSA(); };
        P.LeerNombreImpresora = [] { return LeerNombreImpresoraTIPSA(); };
        P.GuardarNombreImpresora = [](const QString& Nombre) {
            GuardarNombreImpresoraTIPSA(Nombre);
        };
        P.AbrirServiciosAgencia = [M](QWidget& Ventana, int IdAgencia) {
            AbrirServiciosAgencia(ClaveIntegracion(M), QStringLiteral("S"), IdAgencia, &Ventana);
        };
        P.Envio = tipsa::EntornoBasicoTIPSA();
        P.Envio.Copias = [M](const QString& Operacion) {
            return soap::Copias{CarpetaMensajeria(M),
                                NombreCopiaEnviada(QStringLiteral("TIPSA"), Operacion),
                                NombreCopiaRecibida(QStringLiteral("TIPSA"), Operacion)};
        };
        P.Envio.EscribirFichero = [M](const QString& Nombre, const QByteArray& Bytes) {
            return EscribirFicheroMensajeria(M, Nombre, Bytes);
        };
        P.Envio.EscribirResultado = [](const QString& Sentencia, const QVariantMap& Valores) {
            EscribirResultadoExpedicion(Sentencia, Valores);
        };
        P.Envio.NombreImpresora = [] { return LeerNombreImpresoraTIPSA(); };
        P.Finalizar = [](bool CerrarAplicacion) { FinalizarLlamadaMensajeria(CerrarAplicacion); };
        return P;
    }();
    return Piezas;
}

void RegistrarVentanaTIPSA() {
    RegistrarVentanaEtiqueta<VentanaEtiquetaTIPSA>(Mensajeria::TIPSA);
    CambiarVentanaTIPSA(
        [] { return std::unique_ptr<VentanaTIPSA>(std::make_unique<VentanaModosTIPSA>()); });
    CambiarConfiguracionMensajeria(Mensajeria::TIPSA,
                                   [](QWidget* Padre) { AbrirConfiguracionTIPSA(Padre); });
}

TFormConfiguracionEnviosTIPSA::TFormConfiguracionEnviosTIPSA(QWidget* parent,
                                                             const PiezasTIPSA& Piezas)
    : QDialog(parent), Piezas_(Piezas) {
    controles::BordeDialogoFijo(*this);
    setObjectName(QStringLiteral("FormConfiguracionEnviosTIPSA"));
    setWindowTitle(QStringLiteral("Configuración de envíos a TIPSA"));
    data::DataSource* Fuente = &Datos->dsAgenciasIntegracion;
    db::Database* Base = Datos->tAgenciasIntegracion.database();

    auto* Principal = new QVBoxLayout(this);
    auto* Rejilla = new QGridLayout;
    Principal->addLayout(Rejilla);

    auto* LabelAgencia = new QLabel(QStringLiteral("Vincular Agencia"));
    vdDBEditLookupAgencia = CrearLookupAgencia(Fuente, LabelAgencia);
    vdDBEditLookupAgencia->setEtiqueta(true);
    Rejilla->addWidget(LabelAgencia, 0, 0);
    Rejilla->addWidget(vdDBEditLookupAgencia, 0, 1);

    auto* Habitual = new QGroupBox(QStringLiteral("Servicio habitual por defecto"));
    auto* RejillaHabitual = new QGridLayout(Habitual);
    vdDBEditLookupServicios = new TvdDBEditLookup;
    vdDBEditLookupServicios->setObjectName(QStringLiteral("vdDBEditLookupServicios"));
    vdDBEditLookupServicios->setDataSource(Fuente);
    vdDBEditLookupServicios->setDataField(QStringLiteral("TIPOSERVICIO"));
    vdDBEditLookupServicios->setDataBase(Base);
    vdDBEditLookupServicios->setSQL({"select CODIGOPRODUCTO,", " NOMBREPRODUCTO",
                                     "from TRANS_AGENCIASPRODUCTOSERVICIO",
                                     "where CLAVEINTEGRACION = '03' and TIPO = 'S'"});
    vdDBEditLookupServicios->FormatoCampos = {QStringLiteral("CODIGOPRODUCTO@4@Código"),
                                              QStringLiteral("NOMBREPRODUCTO@35@Nombre")};
    vdDBEditLookupServicios->OnConfirmarCambios = [this](QWidget&) {
        ui::guard([&] { ElegirServicio(); });
    };
    LabelNombreServicio = new QLabel(kServicioSinNombre);
    LabelNombreServicio->setObjectName(QStringLiteral("LabelNombreServicio"));
    vdDBEditLookupServicios->setEtiqueta1(LabelNombreServicio);
    RejillaHabitual->addWidget(vdDBEditLookupServicios, 0, 0);
    RejillaHabitual->addWidget(LabelNombreServicio, 0, 1);
    RejillaHabitual->setColumnStretch(1, 1);
    Principal->addWidget(Habitual);

    CheckBoxPruebas = new TvdDBCheckBox(QStringLiteral("Utilizar URL de pruebas"));
    CheckBoxPruebas->setObjectName(QStringLiteral("CheckBoxPruebas"));
    CheckBoxPruebas->setValueChecked(QStringLiteral("1"));
    CheckBoxPruebas->setValueUnchecked(QStringLiteral("0"));
    CheckBoxPruebas->setDataSource(Fuente);
    CheckBoxPruebas->setDataField(QStringLiteral("URLPRUEBAS_SN"));
    Principal->addWidget(CheckBoxPruebas);

    PageControlCuentas = new QTabWidget;
    PageControlCuentas->setObjectName(QStringLiteral("PageControlCuentas"));
    PageControlCuentas->addTab(PaginaCuenta(QString(), Fuente), QStringLiteral("  Normal  "));
    PageControlCuentas->addTab(PaginaCuenta(QStringLiteral("DROPSHIPPING_"), Fuente),
                               QStringLiteral("  DropShipping  "));
    Principal->addWidget(PageControlCuentas);

    // The name is set in the INI file itself; the list only carries it back on "Aceptar".
    cmbPrinters = new QComboBox(this);
    cmbPrinters->setObjectName(QStringLiteral("cmbPrinters"));
    cmbPrinters->hide();

    auto* Botones = new QHBoxLayout;
    vdBotonBuscarProductos = new QPushButton(QStringLiteral("Editar Servicios"));
    vdBotonBuscarProductos->setObjectName(QStringLiteral("vdBotonBuscarProductos"));
    connect(vdBotonBuscarProductos, &QPushButton::clicked, this,
            [this] { ui::guard([&] { EditarServicios(); }); });
    BitBtnAceptar = new QPushButton(QStringLiteral("Aceptar"));
    BitBtnAceptar->setObjectName(QStringLiteral("BitBtnAceptar"));
    connect(BitBtnAceptar, &QPushButton::clicked, this, [this] { ui::guard([&] { Aceptar(); }); });
    BitBtnCerrar = new QPushButton(QStringLiteral("&Cerrar"));
    BitBtnCerrar->setObjectName(QStringLiteral("BitBtnCerrar"));
    connect(BitBtnCerrar, &QPushButton::clicked, this, [this] { reject(); });
    Botones->addWidget(vdBotonBuscarProductos);
    Botones->addStretch(1);
    Botones->addWidget(BitBtnAceptar);
    Botones->addWidget(BitBtnCerrar);
    Principal->addLayout(Botones);
}

TFormConfiguracionEnviosTIPSA::~TFormConfiguracionEnviosTIPSA() = default;

void TFormConfiguracionEnviosTIPSA::showEvent(QShowEvent* Evento) {
    QDialog::showEvent(Evento);
    if (Evento->spontaneous() || !MostrarAlEnsenar_) return;
    ui::guard([&] { Mostrar(); });
}

void TFormConfiguracionEnviosTIPSA::Preparar() {
    MostrarAlEnsenar_ = false;
    show();
    MostrarAlEnsenar_ = true;
    Mostrar();
}

void TFormConfiguracionEnviosTIPSA::Mostrar() {
    // TIPSA's opener leaves the catalogue's key as it was
    Pieza(Piezas_.AbrirFilaAjustes, "AbrirFilaAjustes")();
    LabelNombreServicio->setText(kServicioSinNombre);
    if (Fila().state() == data::State::Insert) {
        Fila().fieldByName(QStringLiteral("CLAVEINTEGRACION")).setValue(kClave);
    } else if (Fila().active()) {
        if (!Fila().editing()) Fila().edit();
        TvdIBDataSet& Catalogo = Datos->tAgenciasProductos;
        Catalogo.close();
        Catalogo.setParam(QStringLiteral("PARCLAVE"), kClave);
        Catalogo.setParam(QStringLiteral("PARTIPO"), QStringLiteral("S"));
        Catalogo.open();
        const QString Servicio = TextoCampo("TIPOSERVICIO");
        if (!Servicio.isEmpty() && Catalogo.locate(QStringLiteral("CODIGOPRODUCTO"), Servicio))
            LabelNombreServicio->setText(
                Catalogo.fieldByName(QStringLiteral("NOMBREPRODUCTO")).asString());
    }
    Pieza(Piezas_.CrearCarpeta, "CrearCarpeta")();
    cmbPrinters->clear();
    cmbPrinters->addItem(Pieza(Piezas_.LeerNombreImpresora, "LeerNombreImpresora")());
    cmbPrinters->setCurrentIndex(0);
    resize(560, 420);
}

void TFormConfiguracionEnviosTIPSA::ElegirServicio() {
    LabelNombreServicio->setText(vdDBEditLookupServicios->DataSetResultado()
                                     .fieldByName(QStringLiteral("NOMBREPRODUCTO"))
                                     .asString());
}

void TFormConfiguracionEnviosTIPSA::EditarServicios() {
    const data::Field* F =
        Fila().active() ? Fila().findField(QStringLiteral("ID_AGENCIATRANSPORTE")) : nullptr;
    Pieza(Piezas_.AbrirServiciosAgencia, "AbrirServiciosAgencia")(*this, F ? F->asInteger() : 0);
}

void TFormConfiguracionEnviosTIPSA::Aceptar() {
    // the dataset commits on post
    if (Fila().editing()) Fila().post();
    Pieza(Piezas_.GuardarNombreImpresora, "GuardarNombreImpresora")(cmbPrinters->currentText());
    accept();
}

tipsa::EnvioTIPSA TFormConfiguracionEnviosTIPSA::CrearEnvio() const {
    return tipsa::EnvioTIPSA(tipsa::LeerInstalacionTIPSA(), tipsa::AjustesDeFila(Fila()),
                             Piezas_.Envio);
}

bool TFormConfiguracionEnviosTIPSA::Etiqueta(const QString& Numero) {
    const bool Drop = tipsa::DropShippingDeNumero(*Datos, Numero);
    return CrearEnvio().ImprimirEtiqueta(Numero, Drop);
}

void TFormConfiguracionEnviosTIPSA::GrabarEnvio(int IdDocumento, bool CerrarAplicacion,
                                                const QString& TipoEnvio) {
    const tipsa::DocumentoTIPSA D =
        tipsa::LeerDocumentoTIPSA(*Datos, IdDocumento, TipoEnvio == QLatin1String("AV"));
    const QString Numero = CrearEnvio().Grabar(D);
    // a one-shot send ends after its label, so only other callers see the success
    if (!Numero.isEmpty() && Etiqueta(Numero) && !CerrarAplicacion)
        Pieza(Piezas_.Envio.Avisar, "Avisar")(tipsa::kAvisoEnvioTIPSA);
    Pieza(Piezas_.Finalizar, "Finalizar")(CerrarAplicacion);
}

void TFormConfiguracionEnviosTIPSA::ImprimirEtiqueta(const QString& CodAlbaranTIPSA,
                                                     bool CerrarAplicacion) {
    Etiqueta(CodAlbaranTIPSA);
    Pieza(Piezas_.Finalizar, "Finalizar")(CerrarAplicacion);
}

void TFormConfiguracionEnviosTIPSA::BorrarEnvio(const QString& CodAlbaranTIPSA,
                                                bool CerrarAplicacion) {
    const bool Drop = tipsa::DropShippingDeNumero(*Datos, CodAlbaranTIPSA);
    CrearEnvio().Borrar(CodAlbaranTIPSA, Drop);
    Pieza(Piezas_.Finalizar, "Finalizar")(CerrarAplicacion);
}

int AbrirConfiguracionTIPSA(QWidget* Padre, const PiezasTIPSA& Piezas) {
    TFormConfiguracionEnviosTIPSA Ventana(Padre, Piezas);
    return Ventana.exec();
}

template <>
void VentanaEtiquetaTIPSA::ReImprimirEtiqueta(int IdDocumento, bool CerrarAplicacion,
                                              const QString& TipoEnvio) {
    Ventana().GrabarEnvio(IdDocumento, CerrarAplicacion, TipoEnvio);
}

VentanaModosTIPSA::VentanaModosTIPSA(const PiezasTIPSA& Piezas)
    : Ventana_(std::make_unique<TFormConfiguracionEnviosTIPSA>(nullptr, Piezas)) {}

VentanaModosTIPSA::~VentanaModosTIPSA() = default;

void VentanaModosTIPSA::Mostrar() {
    Ventana_->Preparar();
}

void VentanaModosTIPSA::GrabarEnvio(int IdDocumento, bool CerrarAplicacion,
                                    const QString& TipoEnvio) {
    Ventana_->GrabarEnvio(IdDocumento, CerrarAplicacion, TipoEnvio);
}

void VentanaModosTIPSA::ImprimirEtiqueta(const QString& CodAlbaran, bool CerrarAplicacion) {
    Ventana_->ImprimirEtiqueta(CodAlbaran, CerrarAplicacion);
}

void VentanaModosTIPSA::BorrarEnvio(const QString& CodAlbaran, bool CerrarAplicacion) {
    Ventana_->BorrarEnvio(CodAlbaran, CerrarAplicacion);
}
