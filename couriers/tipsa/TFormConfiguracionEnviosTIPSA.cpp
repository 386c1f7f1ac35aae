/*
 * Builds the TIPSA settings dialog and runs the carrier's operations (send, label, delete) from
 * the same window class. Startup registers factories here; VentanaModosTIPSA then owns one window
 * and forwards each operation to it. An operation builds a sender from the installation and the
 * shared settings row, does its work and ends by calling Finalizar. That row, in
 * Datos->tAgenciasIntegracion, is the state that the controls, Mostrar, Aceptar and CrearEnvio
 * have in common, so it must stand on the TIPSA settings before a sender is built. Outside effects
 * go through the functions in PiezasTIPSA.
 */
#include "couriers/tipsa/TFormConfiguracionEnviosTIPSA.h"

#include "components/busqueda/tvddbeditlookup.h"
#include "components/controles/bordefijo.h"
#include "components/controles/tvddbcheckbox.h"
#include "couriers/TFormVentana_ServiciosAgencias.h"
#include "couriers/comunmensajeria.h"
#include "couriers/lookupagencia.h"
#include "couriers/piezarequerida.h"
#include "couriers/tipsa/datostipsa.h"
#include "platform/ui/guard.h"
#include "shell/TDatos.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <stdexcept>

namespace {

// Serves both as the CLAVEINTEGRACION written into a new settings row and as the key for the
// service catalogue lookups, so the two uses must stay equal.
const QString kClave = QStringLiteral("03");
const QString kServicioSinNombre = QStringLiteral("Servicio contratado");

constexpr PiezaRequerida Pieza("TIPSA: falta la pieza ");

// Fetched through Datos on each call, so no reference is held from before Datos is set up.
data::DataSet& Fila() {
    return Datos->tAgenciasIntegracion;
}

}  // namespace

// Built once, on the first call, and returned as a mutable reference, so a later change to a piece
// alters this one shared set. The lambdas capture M by value because they outlive the initialiser
// that declares it.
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
        // This assigns the whole Envio, so it must come before the lines that set single members;
        // placed after them it would overwrite them.
        P.Envio = tipsa::EntornoBasicoTIPSA();
        P.Envio.Pendiente = NotasEnvioPendientePrograma(M);
        P.Envio.Copias = [M](const QString& Operacion) {
            // Positional initialisation: folder, request copy, answer copy. Swapping the two names
            // would still compile. The lists left out keep their defaults, so Secretos starts with
            // just "Password" and the other two start empty.
            return soap::Copias{CarpetaMensajeria(M),
                                NombreCopiaEnviada(QStringLiteral("TIPSA"), Operacion),
                                NombreCopiaRecibida(QStringLiteral("TIPSA"), Operacion)};
        };
        P.Envio.EscribirFichero = [M](const QString& Nombre, const QByteArray& Bytes) {
            return EscribirFicheroMensajeria(M, Nombre, Bytes);
        };
        P.Envio.EscribirResultado = [](const ResultadoExpedicion& R) {
            EscribirResultadoExpedicion(R);
        };
        P.Envio.NombreImpresora = [] { return LeerNombreImpresoraTIPSA(); };
        P.Finalizar = [](bool CerrarAplicacion) { FinalizarLlamadaMensajeria(CerrarAplicacion); };
        return P;
    }();
    return Piezas;
}

// Registers factories only; no window is built until one of them runs. The explicit return type
// converts the concrete pointer to the VentanaTIPSA one.
void RegistrarVentanaTIPSA() {
    RegistrarVentanaEtiqueta<VentanaEtiquetaTIPSA>(Mensajeria::TIPSA);
    CambiarVentanaTIPSA(
        [] { return std::unique_ptr<VentanaTIPSA>(std::make_unique<VentanaModosTIPSA>()); });
    CambiarConfiguracionMensajeria(Mensajeria::TIPSA,
                                   [](QWidget* Padre) { AbrirConfiguracionTIPSA(Padre); });
}

// Builds and binds the controls but does not open the settings row; Mostrar does that. Bound
// controls work on the row through Fuente, which is why Aceptar has no field values to copy.
TFormConfiguracionEnviosTIPSA::TFormConfiguracionEnviosTIPSA(QWidget* parent,
                                                             const PiezasTIPSA& Piezas)
    : TFormAjustesMensajeria(parent), Piezas_(Piezas) {
    controles::BordeDialogoFijo(*this);
    setObjectName(QStringLiteral("FormConfiguracionEnviosTIPSA"));
    setWindowTitle(QStringLiteral("Configuración de envíos a TIPSA"));
    data::DataSource* Fuente = &Datos->dsAgenciasIntegracion;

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
    vdDBEditLookupServicios =
        CrearLookupCatalogo(Fuente, QStringLiteral("vdDBEditLookupServicios"),
                            QStringLiteral("TIPOSERVICIO"), kClave, QStringLiteral("S"));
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
    // The setting is stored as the text "1" or "0", not as a boolean.
    CheckBoxPruebas->setValueChecked(QStringLiteral("1"));
    CheckBoxPruebas->setValueUnchecked(QStringLiteral("0"));
    CheckBoxPruebas->setDataSource(Fuente);
    CheckBoxPruebas->setDataField(QStringLiteral("URLPRUEBAS_SN"));
    Principal->addWidget(CheckBoxPruebas);

    PageControlCuentas = new QTabWidget;
    PageControlCuentas->setObjectName(QStringLiteral("PageControlCuentas"));
    // Each pair gives a field name and the caption shown for it.
    AnadirPaginasCuentas(*PageControlCuentas, Fuente,
                         {{"CODIGOCLIENTE", "Código Cliente"},
                          {"PASSWORDWS", "Contraseña WS"},
                          {"CODIGODEPARTAMENTO", "Código Departamento"},
                          {"CODIGOAGENCIACARGO", "Código Agencia de Cargo"},
                          {"CODIGOAGENCIAENVIO", "Código Agencia de Envío"}});
    Principal->addWidget(PageControlCuentas);

    // The name is set in the INI file itself; the list only carries it back on "Aceptar".
    cmbPrinters = new QComboBox(this);
    cmbPrinters->setObjectName(QStringLiteral("cmbPrinters"));
    // The combo is in no layout, so as a plain child it would appear over the other controls if it
    // were not hidden. Its parent, the window, deletes it.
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

void TFormConfiguracionEnviosTIPSA::Mostrar() {
    // TIPSA's opener leaves the catalogue's key as it was
    Pieza(Piezas_.AbrirFilaAjustes, "AbrirFilaAjustes")();
    // Reset first, because the branches below set a name only when one is found; otherwise a
    // second opening could keep the previous service's name.
    LabelNombreServicio->setText(kServicioSinNombre);
    // A row being inserted has no key yet and gets "03" here. An existing row is put into edit
    // mode instead, and with an inactive dataset neither branch runs.
    if (Fila().state() == data::State::Insert) {
        Fila().fieldByName(QStringLiteral("CLAVEINTEGRACION")).setValue(kClave);
    } else if (Fila().active()) {
        if (!Fila().editing()) Fila().edit();
        const QString Servicio = TextoAjuste("TIPOSERVICIO");
        // The lookup also runs for an empty TIPOSERVICIO, but its result is then ignored and the
        // placeholder stays.
        const auto Nombre = NombreEnCatalogo(kClave, QStringLiteral("S"), Servicio);
        if (!Servicio.isEmpty() && Nombre) LabelNombreServicio->setText(*Nombre);
    }
    Pieza(Piezas_.CrearCarpeta, "CrearCarpeta")();
    // Clearing first leaves exactly one entry however often the window is prepared, so currentText
    // in Aceptar gives back the name read here.
    cmbPrinters->clear();
    cmbPrinters->addItem(Pieza(Piezas_.LeerNombreImpresora, "LeerNombreImpresora")());
    cmbPrinters->setCurrentIndex(0);
    resize(560, 420);
}

// Takes the name from the lookup's own result row, so the catalogue is not queried again.
void TFormConfiguracionEnviosTIPSA::ElegirServicio() {
    LabelNombreServicio->setText(vdDBEditLookupServicios->DataSetResultado()
                                     .fieldByName(QStringLiteral("NOMBREPRODUCTO"))
                                     .asString());
}

void TFormConfiguracionEnviosTIPSA::EditarServicios() {
    // The agency is read when the button is pressed, not when the window opens.
    Pieza(Piezas_.AbrirServiciosAgencia, "AbrirServiciosAgencia")(
        *this, EnteroAjuste("ID_AGENCIATRANSPORTE"));
}

// The order matters: if the post throws, the printer name is not written and the dialog stays
// open, since accept is never reached.
void TFormConfiguracionEnviosTIPSA::Aceptar() {
    // the dataset commits on post
    if (Fila().editing()) Fila().post();
    Pieza(Piezas_.GuardarNombreImpresora, "GuardarNombreImpresora")(cmbPrinters->currentText());
    accept();
}

// Each call rereads the installation and the settings row, so sending and then printing a label
// uses two separate senders.
tipsa::EnvioTIPSA TFormConfiguracionEnviosTIPSA::CrearEnvio() const {
    return tipsa::EnvioTIPSA(tipsa::LeerInstalacionTIPSA(), tipsa::AjustesDeFila(Fila()),
                             Piezas_.Envio);
}

// The drop-shipping flag is looked up from the shipment number, so a label can be printed without
// the document at hand. Returns whether ImprimirEtiqueta succeeded.
bool TFormConfiguracionEnviosTIPSA::Etiqueta(const QString& Numero) {
    const bool Drop = tipsa::DropShippingDeNumero(*Datos, Numero);
    return CrearEnvio().ImprimirEtiqueta(Numero, Drop);
}

void TFormConfiguracionEnviosTIPSA::GrabarEnvio(int IdDocumento, bool CerrarAplicacion,
                                                const QString& TipoEnvio) {
    // Only the exact text "AV" makes the last argument true; any other TipoEnvio, "av" included,
    // gives false.
    const tipsa::DocumentoTIPSA D =
        tipsa::LeerDocumentoTIPSA(*Datos, IdDocumento, TipoEnvio == QLatin1String("AV"));
    // An empty number means there is nothing to label, so both the label and the message are
    // skipped. CerrarAplicacion is tested last on purpose: with a number and CerrarAplicacion
    // true, the label is still printed and only the message is left out. Testing it first would
    // lose the label.
    const QString Numero = CrearEnvio().Grabar(D);
    // a one-shot send ends after its label, so only other callers see the success
    if (!Numero.isEmpty() && Etiqueta(Numero) && !CerrarAplicacion)
        Pieza(Piezas_.Envio.Avisar, "Avisar")(tipsa::kAvisoEnvioTIPSA);
    // Reached after an empty number or a failed label too, but not when an exception leaves the
    // method earlier.
    Pieza(Piezas_.Finalizar, "Finalizar")(CerrarAplicacion);
}

void TFormConfiguracionEnviosTIPSA::ImprimirEtiqueta(const QString& CodAlbaranTIPSA,
                                                     bool CerrarAplicacion) {
    // The result is not used: Finalizar runs whether or not the label was printed.
    Etiqueta(CodAlbaranTIPSA);
    Pieza(Piezas_.Finalizar, "Finalizar")(CerrarAplicacion);
}

void TFormConfiguracionEnviosTIPSA::BorrarEnvio(const QString& CodAlbaranTIPSA,
                                                bool CerrarAplicacion) {
    // Read before the deletion because Borrar needs the flag along with the number.
    const bool Drop = tipsa::DropShippingDeNumero(*Datos, CodAlbaranTIPSA);
    CrearEnvio().Borrar(CodAlbaranTIPSA, Drop);
    Pieza(Piezas_.Finalizar, "Finalizar")(CerrarAplicacion);
}

// Runs the dialog modally and returns its result code, which tells Aceptar from Cerrar. The window
// lives on the stack and is gone on return.
int AbrirConfiguracionTIPSA(QWidget* Padre, const PiezasTIPSA& Piezas) {
    TFormConfiguracionEnviosTIPSA Ventana(Padre, Piezas);
    return Ventana.exec();
}

// This gets a document id, not a shipment number, so it goes through the whole of GrabarEnvio
// rather than straight to ImprimirEtiqueta.
template <>
void VentanaEtiquetaTIPSA::ReImprimirEtiqueta(int IdDocumento, bool CerrarAplicacion,
                                              const QString& TipoEnvio) {
    Ventana().GrabarEnvio(IdDocumento, CerrarAplicacion, TipoEnvio);
}

// The window has no Qt parent, so the unique_ptr is its sole owner and destroys it together with
// this object.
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
