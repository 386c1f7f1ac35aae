/*
 * Lets the user edit a company's Correos Express settings, and uses the same window to record a
 * shipment or reprint its labels behind a waiting panel. The settings live in one row of a dataset
 * shared through Datos: most controls are bound to it, while the folder path, the service name and
 * the printer list are filled and saved by code. Outside work such as printing, folder checks and
 * write-backs goes through a set of replaceable functions, built once for the program. Mostrar
 * must open the row before editing; Aceptar posts and reloads it, Cerrar cancels it. A send reads
 * the sender and document, builds a request and hands it to a fresh sending object.
 */
#include "couriers/correosexpress/TFormConfiguracionEnviosCorreosExpress.h"

#include "components/busqueda/tvddbeditlookup.h"
#include "components/controles/tvddbcombobox.h"
#include "components/controles/tvddbedit.h"
#include "components/controlesficha.h"
#include "couriers/TPanelEspera.h"
#include "couriers/comunmensajeria.h"
#include "couriers/lookupagencia.h"
#include "couriers/piezarequerida.h"
#include "platform/print/printing.h"
#include "platform/ui/guard.h"
#include "shell/TDatos.h"

#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <stdexcept>

namespace {

// Selects the settings row, marks a new one and filters the catalogue, so all of these must keep
// the same value.
const QString kClave = QStringLiteral("02");

// Used as Pieza(function, "name")(arguments): the name goes with the function so that an error can
// say which piece was not supplied.
constexpr PiezaRequerida Pieza("Correos Express: falta la pieza ");

data::DataSet& Fila() {
    return Datos->tAgenciasIntegracion;
}

}  // namespace

// The set is built on the first call and the same object is returned afterwards. The lambdas
// capture M by value because it is local to the initialiser and they outlive it.
PiezasCorreosExpress& PiezasProgramaCorreosExpress() {
    static PiezasCorreosExpress Piezas = [] {
        const Mensajeria M = Mensajeria::CorreosExpress;
        PiezasCorreosExpress P;
        // Assigns only the part inherited from PiezasVentanaMensajeria. It comes first so that it
        // cannot overwrite the pieces set below.
        static_cast<PiezasVentanaMensajeria&>(P) =
            PiezasProgramaVentana(M, QStringLiteral("P"), true);
        P.CargarConfiguracion = [] { CargarConfiguracionCorreosExpress(); };
        // Replaces the whole environment, so it must precede the single members set after it.
        // Members not set below, such as Hoy, keep what this gave them.
        P.Envio = cex::EntornoBasicoCorreosExpress();
        P.Envio.Pendiente = NotasEnvioPendientePrograma(M);
        // EscribirFicheroMensajeria creates no folder, so a missing one is reported here. The
        // message says that nothing was sent, which holds only while this check runs before the
        // call to the courier.
        P.Envio.ComprobarCarpeta = [M] {
            const QString Carpeta = CarpetaMensajeria(M);
            if (!QDir(Carpeta).exists())
                throw EFicheroMensajeria(QStringLiteral("No existe la carpeta %1: no se ha enviado "
                                                        "nada a Correos Express.")
                                             .arg(QDir::toNativeSeparators(Carpeta)));
        };
        P.Envio.EscribirFichero = [M](const QString& Nombre, const QByteArray& Bytes) {
            return EscribirFicheroMensajeria(M, Nombre, Bytes);
        };
        // The function is overloaded; the lambda's parameter type picks the version that takes a
        // whole result.
        P.Envio.EscribirResultado = [](const ResultadoExpedicion& R) {
            EscribirResultadoExpedicion(R);
        };
        // The print system converts the PDF itself; a refused job raises.
        P.Envio.ImprimirPdf = [](const QString& Fichero) {
            print::printPdfFile(Fichero, QString(), QFileInfo(Fichero).fileName());
        };
        return P;
    }();
    return Piezas;
}

// Rereads the row for the current company. The dataset is closed first so that the new parameters
// count when it opens. Unlike AbrirAgenciaIntegracion, this neither appends a row nor enters edit
// mode.
void CargarConfiguracionCorreosExpress() {
    TvdIBDataSet& Tabla = Datos->tAgenciasIntegracion;
    Tabla.close();
    Tabla.setParam(QStringLiteral("EMPRESA"), IdEmpresaMensajeria());
    Tabla.setParam(QStringLiteral("CLAVEINTEGRACION"), kClave);
    Tabla.open();
}

void RegistrarVentanaCorreosExpress() {
    // Label requests and the settings entry are registered separately; the lambda below drops the
    // dialog result, which that entry does not need.
    RegistrarVentanaEtiqueta<VentanaEtiquetaCorreosExpress>(Mensajeria::CorreosExpress);
    CambiarConfiguracionMensajeria(Mensajeria::CorreosExpress,
                                   [](QWidget* Padre) { AbrirConfiguracionCorreosExpress(Padre); });
}

// Builds and binds the controls but does not open the settings row; Mostrar does that, and also
// fills the controls that are not bound.
TFormConfiguracionEnviosCorreosExpress::TFormConfiguracionEnviosCorreosExpress(
    QWidget* parent, const PiezasCorreosExpress& Piezas)
    : TFormAjustesMensajeria(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      Piezas_(Piezas) {
    setObjectName(QStringLiteral("FormConfiguracionEnviosCorreosExpress"));
    setWindowTitle(QStringLiteral("Configuración de envíos a Correos Express"));
    data::DataSource* Fuente = &Datos->dsAgenciasIntegracion;
    db::Database* Base = Datos->tAgenciasIntegracion.database();
    Datos_ = std::make_unique<TDatosCorreosExpress>(
        Base, Datos->tAgenciasIntegracion.assignedTransaction());

    // Everything but the waiting panel, hidden while a call runs so the window can shrink to it.
    auto* Exterior = new QVBoxLayout(this);
    Exterior->setContentsMargins(0, 0, 0, 0);
    Contenido = new QWidget;
    Contenido->setObjectName(QStringLiteral("Contenido"));
    Exterior->addWidget(Contenido);
    auto* Principal = new QVBoxLayout(Contenido);
    auto* Rejilla = new QGridLayout;
    Principal->addLayout(Rejilla);
    // Next free grid row, shared by reference with Fila2. The label uses F and the control uses it
    // before the increment, so both land on one row: the agency takes row 0, the path row 1, the
    // five edits rows 2 to 6. The order of the calls is the order on screen.
    int F = 0;
    auto Fila2 = [&](QLabel* Etiqueta, QWidget* Control) {
        Rejilla->addWidget(Etiqueta, F, 0);
        Rejilla->addWidget(Control, F++, 1);
    };
    // Names and columns are plain ASCII, but captions such as "Contraseña WS" are not, hence
    // fromUtf8 for Titulo.
    auto Edit = [&](const char* Nombre, const char* Columna, const char* Titulo) {
        TvdDBEdit* E = controles::CrearEdit(nullptr, QString::fromLatin1(Nombre), Fuente,
                                            QString::fromLatin1(Columna));
        // named by its caption, which stays as it is with the focus
        auto* L = new QLabel(QString::fromUtf8(Titulo));
        E->setEtiqueta1(L);
        Fila2(L, E);
        return E;
    };

    auto* LabelAgencia = new QLabel(QStringLiteral("Vincular Agencia"));
    vdDBEditLookupAgencia = CrearLookupAgencia(Fuente, LabelAgencia);
    Fila2(LabelAgencia, vdDBEditLookupAgencia);

    auto* LabelRuta = new QLabel(QStringLiteral("Ruta del fichero de envíos"));
    // Not bound to the dataset: Mostrar fills it and CambiarRuta copies it back to
    // RUTAFICHEROENVIO.
    DirectoryEditRutaFichero = new QLineEdit;
    DirectoryEditRutaFichero->setObjectName(QStringLiteral("DirectoryEditRutaFichero"));
    BotonRutaFichero = new QToolButton;
    BotonRutaFichero->setText(QStringLiteral("..."));
    auto* Ruta = new QWidget;
    auto* FilaRuta = new QHBoxLayout(Ruta);
    FilaRuta->setContentsMargins(0, 0, 0, 0);
    FilaRuta->addWidget(DirectoryEditRutaFichero, 1);
    FilaRuta->addWidget(BotonRutaFichero);
    connect(DirectoryEditRutaFichero, &QLineEdit::editingFinished, this,
            [this] { ui::guard([&] { CambiarRuta(); }); });
    connect(BotonRutaFichero, &QToolButton::clicked, this, [this] {
        ui::guard([&] {
            const QString Elegida = QFileDialog::getExistingDirectory(
                this, QStringLiteral("Ruta del fichero de envíos"),
                DirectoryEditRutaFichero->text());
            // An empty result means the folder dialog was cancelled; the current path stays.
            if (Elegida.isEmpty()) return;
            DirectoryEditRutaFichero->setText(QDir::toNativeSeparators(Elegida));
            // setText does not emit editingFinished, so the chosen folder has to be stored
            // explicitly.
            CambiarRuta();
        });
    });
    Fila2(LabelRuta, Ruta);

    vdDBEditUsuario = Edit("vdDBEditUsuario", "USUARIODWS", "Usuario WS");
    vdDBEditPassword = Edit("vdDBEditPassword", "PASSWORDWS", "Contraseña WS");
    vdDBEditPassword->setEchoMode(QLineEdit::Password);
    vdDBEditCodigoCliente = Edit("vdDBEditCodigoCliente", "CODIGOCLIENTE", "Código Cliente");
    vdDBEditCodigoRemitente = Edit("vdDBEditCodigoRemitente", "CODIGOREMITENTE", "Código Remiente");
    vdDBEditMovil = Edit("vdDBEditMovil", "MOVILENVIOSMS", "Nº Móvil para SMS");

    auto* LabelComprobante = new QLabel(QStringLiteral("Comprobante Entrega"));
    vdDBComboBoxComprobante = new TvdDBComboBox;
    vdDBComboBoxComprobante->setObjectName(QStringLiteral("vdDBComboBoxComprobante"));
    // Each item is the caption, a tab and the column's value. For "No se usa" that value is one
    // space, not an empty text.
    vdDBComboBoxComprobante->setItems({QStringLiteral("Devol. de doc. del remitente firmada\tI"),
                                       QStringLiteral("Devol. del albarán SEUR firmado\tS"),
                                       QStringLiteral("No se usa\t ")});
    vdDBComboBoxComprobante->setDataSource(Fuente);
    vdDBComboBoxComprobante->setDataField(QStringLiteral("COMPROBANTEENTREGA"));
    vdDBComboBoxComprobante->setEtiqueta1(LabelComprobante);
    Fila2(LabelComprobante, vdDBComboBoxComprobante);

    auto* LabelReferencia = new QLabel(QStringLiteral("Opción Referencia"));
    vdDBComboBoxReferencia = new TvdDBComboBox;
    vdDBComboBoxReferencia->setObjectName(QStringLiteral("vdDBComboBoxReferencia"));
    // Same caption, tab and value layout. GrabarEnvio reads the value as a number, so "Nº Albarán"
    // reaches the request as 3.
    vdDBComboBoxReferencia->setItems(
        {QStringLiteral("Ninguna\t0"), QStringLiteral("Serie/Nº Albarán\t1"),
         QStringLiteral("Serie/Nº Factura\t2"), QStringLiteral("Nº Albarán\t3"),
         QStringLiteral("Nº Factura\t4")});
    vdDBComboBoxReferencia->setDataSource(Fuente);
    vdDBComboBoxReferencia->setDataField(QStringLiteral("OPCION_REFERENCIA"));
    vdDBComboBoxReferencia->setEtiqueta1(LabelReferencia);
    Fila2(LabelReferencia, vdDBComboBoxReferencia);

    auto* Habitual = new QGroupBox(QStringLiteral("Servicio habitual por defecto"));
    auto* RejillaHabitual = new QGridLayout(Habitual);
    auto* LabelProducto = new QLabel(QStringLiteral("Servicio Contratado"));
    vdDBEditLookupProductos =
        CrearLookupCatalogo(Fuente, QStringLiteral("vdDBEditLookupProductos"),
                            QStringLiteral("PRODUCTOCONTRATADO"), kClave, QStringLiteral("P"));
    vdDBEditLookupProductos->setEtiqueta1(LabelProducto);
    // The row keeps only the product code, so the name is taken from the lookup's result. The
    // label is created just below, which is fine because this runs only after a choice.
    vdDBEditLookupProductos->OnConfirmarCambios = [this](QWidget&) {
        ui::guard([&] {
            LabelNombreServicio->setText(vdDBEditLookupProductos->DataSetResultado()
                                             .fieldByName(QStringLiteral("NOMBREPRODUCTO"))
                                             .asString());
        });
    };
    LabelNombreServicio = new QLabel;
    LabelNombreServicio->setObjectName(QStringLiteral("LabelNombreServicio"));
    RejillaHabitual->addWidget(LabelProducto, 0, 0);
    RejillaHabitual->addWidget(vdDBEditLookupProductos, 0, 1);
    RejillaHabitual->addWidget(LabelNombreServicio, 0, 2);
    RejillaHabitual->setColumnStretch(2, 1);
    Principal->addWidget(Habitual);

    auto* LabelImpresora =
        new QLabel(QStringLiteral("Impresora para etiquetas (*Por equipo .ini)"));
    cmbPrinters = new QComboBox;
    cmbPrinters->setObjectName(QStringLiteral("cmbPrinters"));
    // Choosing in the drop-down makes that printer the current one.
    connect(cmbPrinters, &QComboBox::activated, this, [this](int Indice) {
        // activated fires only on the user's own choice, not when code fills the list or selects
        // an entry, so Mostrar cannot change the printer through here. The index is stored later,
        // in done.
        ui::guard([&] { Pieza(Piezas_.EstablecerImpresora, "EstablecerImpresora")(Indice); });
    });
    auto* FilaImpresora = new QHBoxLayout;
    FilaImpresora->addWidget(LabelImpresora);
    FilaImpresora->addWidget(cmbPrinters, 1);
    Principal->addLayout(FilaImpresora);
    Principal->addStretch(1);

    auto* Botones = new QHBoxLayout;
    vdBotonBuscarProductos = new QPushButton(QStringLiteral("Editar Servicios "));
    vdBotonBuscarProductos->setObjectName(QStringLiteral("vdBotonBuscarProductos"));
    connect(vdBotonBuscarProductos, &QPushButton::clicked, this,
            [this] { ui::guard([&] { EditarServicios(); }); });
    BitBtnAceptar = new QPushButton(QStringLiteral("Aceptar"));
    BitBtnAceptar->setObjectName(QStringLiteral("BitBtnAceptar"));
    connect(BitBtnAceptar, &QPushButton::clicked, this, [this] { ui::guard([&] { Aceptar(); }); });
    BitBtnCerrar = new QPushButton(QStringLiteral("&Cerrar"));
    BitBtnCerrar->setObjectName(QStringLiteral("BitBtnCerrar"));
    connect(BitBtnCerrar, &QPushButton::clicked, this, [this] { ui::guard([&] { Cerrar(); }); });
    Botones->addWidget(vdBotonBuscarProductos);
    Botones->addStretch(1);
    Botones->addWidget(BitBtnAceptar);
    Botones->addWidget(BitBtnCerrar);
    Principal->addLayout(Botones);

    // The stored label printer is the current one from the start, so a call's labels go there.
    ImpresoraDefecto_ = Pieza(Piezas_.AplicarImpresoraEtiquetas, "AplicarImpresoraEtiquetas")();
    // at the size the show step gives it before it is shown: Qt centres it at that size, as it
    // does the other couriers' windows
    resize(800, 631);
}

TFormConfiguracionEnviosCorreosExpress::~TFormConfiguracionEnviosCorreosExpress() = default;

// Empty until a send or reprint has created Envio_; afterwards it belongs to the latest one.
QString TFormConfiguracionEnviosCorreosExpress::MemoJSON() const {
    return Envio_ ? Envio_->MemoJSON() : QString();
}

// Prepares the window for editing. A new row gets its defaults; an existing one is put in edit
// mode and its unbound controls are filled. The printer list is filled in both cases.
void TFormConfiguracionEnviosCorreosExpress::Mostrar() {
    // the opener also sets the catalogue's key, "02"
    Pieza(Piezas_.AbrirFilaAjustes, "AbrirFilaAjustes")();
    // A new row has no product or path yet, so only defaults are set. OPCION_REFERENCIA 0 is
    // "Ninguna" in the drop-down.
    if (Fila().state() == data::State::Insert) {
        Fila().fieldByName(QStringLiteral("DECIMALES_PESO_SN")).setValue(1);
        Fila().fieldByName(QStringLiteral("CLAVEINTEGRACION")).setValue(kClave);
        Fila().fieldByName(QStringLiteral("OPCION_REFERENCIA")).setValue(0);
    } else if (Fila().active()) {
        if (!Fila().editing()) Fila().edit();
        // A code that the catalogue does not list gives no name, and the label keeps its text.
        if (const auto Nombre =
                NombreEnCatalogo(kClave, QStringLiteral("P"), TextoAjuste("PRODUCTOCONTRATADO")))
            LabelNombreServicio->setText(*Nombre);
        if (!Fila().editing()) Fila().edit();
        DirectoryEditRutaFichero->setText(TextoAjuste("RUTAFICHEROENVIO"));
    }
    Pieza(Piezas_.LlenarImpresoras, "LlenarImpresoras")(*cmbPrinters, ImpresoraDefecto_);
    resize(800, 631);
}

// Copies the path box into the row. An empty box leaves the stored path as it was, and an
// unchanged text returns early, so merely tabbing through the box does not put the row in edit
// mode.
void TFormConfiguracionEnviosCorreosExpress::CambiarRuta() {
    const QString Ruta = DirectoryEditRutaFichero->text();
    if (Ruta.isEmpty() || Ruta == TextoAjuste("RUTAFICHEROENVIO") || !Fila().active()) return;
    if (!Fila().editing()) Fila().edit();
    Fila().fieldByName(QStringLiteral("RUTAFICHEROENVIO")).setValue(Ruta);
}

void TFormConfiguracionEnviosCorreosExpress::EditarServicios() {
    // The agency comes from the open settings row; with the row closed the id passed is 0.
    Pieza(Piezas_.AbrirServiciosAgencia, "AbrirServiciosAgencia")(
        *this, EnteroAjuste("ID_AGENCIATRANSPORTE"));
}

// Posting comes before the reload, which closes the dataset. If the post raises, the rest is
// skipped and the window stays open. A window that is not modal saves and reloads but does not
// close itself.
void TFormConfiguracionEnviosCorreosExpress::Aceptar() {
    if (Fila().editing()) Fila().post();
    Pieza(Piezas_.CargarConfiguracion, "CargarConfiguracion")();
    if (isModal()) accept();
}

// Drops the changes not yet posted. The printer choice is not part of the row and is still stored
// by done.
void TFormConfiguracionEnviosCorreosExpress::Cerrar() {
    if (Fila().editing()) Fila().cancel();
    if (isModal()) reject();
}

void TFormConfiguracionEnviosCorreosExpress::done(int Resultado) {
    // accept and reject both pass through here, so the printer is stored either way. A window
    // never shown may have an unfilled list, whose index -1 would replace the stored printer. The
    // test must come before QDialog::done, which hides the window.
    if (isVisible()) {
        ui::guard([&] {
            Pieza(Piezas_.GuardarImpresoraEtiquetas,
                  "GuardarImpresoraEtiquetas")(cmbPrinters->currentIndex());
        });
    }
    QDialog::done(Resultado);
}

void TFormConfiguracionEnviosCorreosExpress::IniciarEspera(const QString& Texto) {
    // the panel shrinks the window to itself; the controls go so the layout lets it
    Contenido->hide();
    // Recalculates the layout at once instead of on a later event, so the smaller minimum size
    // already applies when the panel resizes the window.
    layout()->activate();
    Pieza(Piezas_.MostrarEspera, "MostrarEspera")(*this, Texto);
}

// Undoes IniciarEspera in reverse order and restores the size set by the constructor.
void TFormConfiguracionEnviosCorreosExpress::TerminarEspera() {
    Pieza(Piezas_.OcultarEspera, "OcultarEspera")(*this);
    Contenido->show();
    resize(800, 631);
}

// Each call reads the installation settings again and replaces the previous object, so a reference
// returned earlier must not be used after it.
cex::EnvioCorreosExpress& TFormConfiguracionEnviosCorreosExpress::CrearEnvio() {
    Envio_ = std::make_unique<cex::EnvioCorreosExpress>(cex::LeerInstalacionCorreosExpress(),
                                                        Piezas_.Envio);
    return *Envio_;
}

// Records one document with the courier: reads the sender and the document, adds the product and
// reference option from the settings row, sends the request, then restores the window and calls
// Finalizar.
void TFormConfiguracionEnviosCorreosExpress::GrabarEnvio(int IdDocumento, bool CerrarAplicacion,
                                                         const QString& TipoEnvio) {
    // Only the exact text "AV" makes IdDocumento a delivery note; any other value, even "av",
    // takes the other reading.
    const bool EsAlbaran = TipoEnvio == QLatin1String("AV");
    // Created before the panel appears, so an error while reading the installation settings leaves
    // the window as it was.
    cex::EnvioCorreosExpress& Envio = CrearEnvio();
    IniciarEspera(kTextoGrabandoEnvio);
    const cex::RemitenteCEX R = Datos_->LeerRemitente(IdEmpresaMensajeria());
    const cex::DocumentoCEX D = Datos_->LeerDocumento(IdDocumento, EsAlbaran);
    cex::AjustesCEX A;
    // Needs the settings row open: a closed one gives an empty product and option 0, without an
    // error.
    A.ProductoContratado = TextoAjuste("PRODUCTOCONTRATADO");
    A.OpcionReferencia = EnteroAjuste("OPCION_REFERENCIA");
    const auto Peticion = cex::PeticionGrabacion(D, R, A, Pieza(Piezas_.Envio.Hoy, "Hoy")());
    Envio.Grabar(Peticion, {R.Usuario, R.Password}, D.IdAlbaranAux);
    TerminarEspera();
    Pieza(Piezas_.Finalizar, "Finalizar")(CerrarAplicacion);
}

// Follows the steps of GrabarEnvio but asks for existing labels: the request is built from the
// sender's code and the document's Trackling, so the shipment must already have been recorded. No
// product or reference setting is used.
void TFormConfiguracionEnviosCorreosExpress::ReImprimirEtiqueta(int IdDocumento,
                                                                bool CerrarAplicacion,
                                                                const QString& TipoEnvio) {
    const bool EsAlbaran = TipoEnvio == QLatin1String("AV");
    cex::EnvioCorreosExpress& Envio = CrearEnvio();
    IniciarEspera(kTextoImprimiendoEtiqueta);
    const cex::RemitenteCEX R = Datos_->LeerRemitente(IdEmpresaMensajeria());
    const cex::DocumentoCEX D = Datos_->LeerDocumento(IdDocumento, EsAlbaran);
    Envio.Reimprimir(cex::PeticionEtiquetas(R.CodigoRemitente, D.Trackling),
                     {R.Usuario, R.Password}, D.IdAlbaranAux, D.Trackling);
    TerminarEspera();
    Pieza(Piezas_.Finalizar, "Finalizar")(CerrarAplicacion);
}

// exec makes the window modal, which is what lets Aceptar and Cerrar close it. The result is
// QDialog's accepted or rejected code, and Piezas must live until exec returns.
int AbrirConfiguracionCorreosExpress(QWidget* Padre, const PiezasCorreosExpress& Piezas) {
    TFormConfiguracionEnviosCorreosExpress Ventana(Padre, Piezas);
    return Ventana.exec();
}
