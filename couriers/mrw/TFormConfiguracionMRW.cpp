/*
 * Lets the user edit the MRW settings row and, from the same window, records shipments or reprints
 * their labels with those settings. The controls are bound to the shared tAgenciasIntegracion row,
 * and Aceptar or Cerrar decides whether its edits are posted or cancelled. Mostrar has to run
 * before a call, because it opens the row and reads the addresses CrearEnvio needs. GrabarEnvio
 * and ReImprimirEtiqueta then replace the controls with a waiting panel, read accounts and
 * document through Datos_ and hand them to mrw::EnvioMRW. Printer, waiting panel and closing steps
 * come from replaceable members of PiezasMRW.
 */
#include "couriers/mrw/TFormConfiguracionMRW.h"

#include "components/busqueda/tvddbeditlookup.h"
#include "components/controles/bordefijo.h"
#include "components/controles/tvddbcheckbox.h"
#include "components/controles/tvddbcombobox.h"
#include "components/controles/tvddbedit.h"
#include "couriers/comunmensajeria.h"
#include "couriers/lookupagencia.h"
#include "couriers/piezarequerida.h"
#include "platform/print/printing.h"
#include "platform/ui/guard.h"
#include "shell/TDatos.h"
#include "shell/TDatosComunes.h"
#include "shell/TFormPrincipalTransportes.h"

#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <stdexcept>

namespace {

// Identifies MRW both in the catalogue lookups and in the CLAVEINTEGRACION of a new settings row,
// so the two must stay equal.
const QString kClave = QStringLiteral("04");

constexpr PiezaRequerida Pieza("MRW: falta la pieza ");

data::DataSet& Fila() {
    return Datos->tAgenciasIntegracion;
}

}  // namespace

// One set for the whole program, built on the first call by the static's initializer. It is
// returned by non-const reference, so a member replaced through it stays replaced for later
// callers.
PiezasMRW& PiezasProgramaMRW() {
    static PiezasMRW Piezas = [] {
        PiezasMRW P;
        // The cast assigns only the base part, the pieces shared by the courier windows; the MRW
        // members are filled below.
        static_cast<PiezasVentanaMensajeria&>(P) =
            PiezasProgramaVentana(Mensajeria::MRW, QStringLiteral("S"), true);
        // This replaces the whole of Envio, so it has to come before the single members: set
        // earlier, they would be overwritten.
        P.Envio = mrw::EntornoBasicoMRW();
        P.Envio.Pendiente = NotasEnvioPendientePrograma(Mensajeria::MRW);
        P.Envio.Copias = [](const QString& Operacion) {
            return soap::Copias{CarpetaMensajeria(Mensajeria::MRW),
                                NombreCopiaEnviada(QStringLiteral("MRW"), Operacion),
                                NombreCopiaRecibida(QStringLiteral("MRW"), Operacion)};
        };
        P.Envio.EscribirFichero = [](const QString& Nombre, const QByteArray& Bytes) {
            return EscribirFicheroMensajeria(Mensajeria::MRW, Nombre, Bytes);
        };
        P.Envio.EscribirLog = [](const QString& Nombre, const QByteArray& Bytes) {
            return EscribirRegistroMensajeria(Mensajeria::MRW, Nombre, Bytes);
        };
        P.Envio.EscribirResultado = [](const ResultadoExpedicion& R) {
            EscribirResultadoExpedicion(R);
        };
        // The print system converts the PDF itself; a refused job raises.
        P.Envio.ImprimirPdf = [](const QString& Fichero) {
            // The empty printer name means the current printer, which the window's constructor has
            // set to the stored label printer. The file's name without its folder becomes the
            // job's name.
            print::printPdfFile(Fichero, QString(), QFileInfo(Fichero).fileName());
        };
        return P;
    }();
    return Piezas;
}

void RegistrarVentanaMRW() {
    RegistrarVentanaEtiqueta<VentanaEtiquetaMRW>(Mensajeria::MRW);
    CambiarConfiguracionMensajeria(Mensajeria::MRW,
                                   [](QWidget* Padre) { AbrirConfiguracionMRW(Padre); });
}

// Builds the controls and binds them to the settings row without opening it, which is left to
// Mostrar. Widgets are created without a parent and get one when their layout takes them in.
TFormConfiguracionMRW::TFormConfiguracionMRW(QWidget* parent, const PiezasMRW& Piezas)
    : TFormAjustesMensajeria(parent), Piezas_(Piezas) {
    controles::BordeDialogoFijo(*this);
    setObjectName(QStringLiteral("FormConfiguracionMRW"));
    setWindowTitle(QStringLiteral("Configuración de envíos a MRW"));
    data::DataSource* Fuente = &Datos->dsAgenciasIntegracion;
    // Datos_ is given the connection and the assigned transaction of the settings table instead of
    // opening its own.
    Datos_ = std::make_unique<TDatosMRW>(Datos->tAgenciasIntegracion.database(),
                                         Datos->tAgenciasIntegracion.assignedTransaction());

    // Everything but the waiting panel, hidden while a call runs so the window can shrink to it.
    auto* Exterior = new QVBoxLayout(this);
    Exterior->setContentsMargins(0, 0, 0, 0);
    Contenido = new QWidget;
    Contenido->setObjectName(QStringLiteral("Contenido"));
    Exterior->addWidget(Contenido);
    auto* Principal = new QVBoxLayout(Contenido);
    LabelCabecera = new QLabel(QStringLiteral("Configuración de datos de Envíos       Ver. 2019"));
    LabelCabecera->setObjectName(QStringLiteral("LabelCabecera"));
    QFont Negrita = LabelCabecera->font();
    Negrita.setBold(true);
    LabelCabecera->setFont(Negrita);
    Principal->addWidget(LabelCabecera);

    auto* Rejilla = new QGridLayout;
    Principal->addLayout(Rejilla);
    // Next free row of the grid. A caption goes in at F and its control at F++, so the pair shares
    // a row and the following pair starts one lower.
    int F = 0;

    auto* LabelAgencia = new QLabel(QStringLiteral("Vincular Agencia"));
    vdDBEditLookupAgencia = CrearLookupAgencia(Fuente, LabelAgencia);
    vdDBEditLookupAgencia->setEtiqueta(true);
    Rejilla->addWidget(LabelAgencia, F, 0);
    Rejilla->addWidget(vdDBEditLookupAgencia, F++, 1);

    auto* LabelProducto = new QLabel(QStringLiteral("Servicio Contratado"));
    vdDBEditLookupProductos =
        CrearLookupCatalogo(Fuente, QStringLiteral("vdDBEditLookupProductos"),
                            QStringLiteral("PRODUCTOCONTRATADO"), kClave, QStringLiteral("S"));
    vdDBEditLookupProductos->setEtiqueta1(LabelProducto);
    vdDBEditLookupProductos->setEtiqueta(true);
    // CrearLookupCatalogo sets no reaction to a choice; here it refreshes the service name and the
    // auxiliary box.
    vdDBEditLookupProductos->OnConfirmarCambios = [this](QWidget&) {
        ui::guard([&] { ElegirProducto(); });
    };
    Rejilla->addWidget(LabelProducto, F, 0);
    Rejilla->addWidget(vdDBEditLookupProductos, F++, 1);
    LabelNombreServicio = new QLabel(QStringLiteral("Servicio Correo Express contratado"));
    LabelNombreServicio->setObjectName(QStringLiteral("LabelNombreServicio"));
    Rejilla->addWidget(LabelNombreServicio, F++, 1);

    LabelServicioAux = new QLabel(QStringLiteral("Frecuencia"));
    LabelServicioAux->setObjectName(QStringLiteral("LabelServicioAux"));
    // One box serves two columns. No data field is set here because MostrarServicioAuxMRW picks it
    // from the service, and until then caption and box stay hidden.
    vdDBEditServicioAux = new TvdDBEdit;
    vdDBEditServicioAux->setObjectName(QStringLiteral("vdDBEditServicioAux"));
    vdDBEditServicioAux->setDataSource(Fuente);
    vdDBEditServicioAux->setEtiqueta1(LabelServicioAux);
    vdDBEditServicioAux->setEtiqueta(true);
    Rejilla->addWidget(LabelServicioAux, F, 0);
    Rejilla->addWidget(vdDBEditServicioAux, F++, 1);
    LabelServicioAux->hide();
    vdDBEditServicioAux->hide();

    auto* LabelFecha = new QLabel(QStringLiteral("Opción Fecha Envío"));
    // fixed choices: nothing typed
    vdDBComboBox2 = new TvdDBComboBox(TvdDBComboBox::Edicion::SoloLista);
    vdDBComboBox2->setObjectName(QStringLiteral("vdDBComboBox2"));
    // Each item is the text shown, a tab and the value stored: "Fecha Albarán" stands for 1 in
    // OPCION_FECHAENVIO. Changing the number after the tab would change the meaning of rows
    // already saved.
    vdDBComboBox2->setItems({QStringLiteral("Hoy\t0"), QStringLiteral("Fecha Albarán\t1")});
    vdDBComboBox2->setDataSource(Fuente);
    vdDBComboBox2->setDataField(QStringLiteral("OPCION_FECHAENVIO"));
    vdDBComboBox2->setEtiqueta1(LabelFecha);
    vdDBComboBox2->setEtiqueta(true);
    Rejilla->addWidget(LabelFecha, F, 0);
    Rejilla->addWidget(vdDBComboBox2, F++, 1);

    auto* LabelReferencia = new QLabel(QStringLiteral("Opción Referencia"));
    vdDBComboBox1 = new TvdDBComboBox(TvdDBComboBox::Edicion::SoloLista);
    vdDBComboBox1->setObjectName(QStringLiteral("vdDBComboBox1"));
    vdDBComboBox1->setItems({QStringLiteral("Ninguna\t0"), QStringLiteral("Serie/Nº Albarán\t1"),
                             QStringLiteral("Serie/Nº Factura\t2"), QStringLiteral("Nº Albarán\t3"),
                             QStringLiteral("Nº Factura\t4"),
                             QStringLiteral("Referencia Albarán\t5")});
    vdDBComboBox1->setDataSource(Fuente);
    vdDBComboBox1->setDataField(QStringLiteral("OPCION_REFERENCIA"));
    vdDBComboBox1->setEtiqueta1(LabelReferencia);
    vdDBComboBox1->setEtiqueta(true);
    Rejilla->addWidget(LabelReferencia, F, 0);
    Rejilla->addWidget(vdDBComboBox1, F++, 1);

    PageControlWS = new QTabWidget;
    PageControlWS->setObjectName(QStringLiteral("PageControlWS"));
    AnadirPaginasCuentas(
        *PageControlWS, Fuente,
        {{"CODIGOCLIENTE", "Código Franquicia", "Código de Cliente para facturación."},
         {"CODIGOREMITENTE", "Nº Abonado"},
         {"PASSWORDWS", "Contraseña WS"},
         {"USUARIODWS", "Usuario WS"},
         {"CODIGODEPARTAMENTO", "Código Departamento"}});
    Principal->addWidget(PageControlWS);

    auto* LabelImpresora =
        new QLabel(QStringLiteral("Impresora para etiquetas (*Por equipo .ini)"));
    auto* Impresoras = new TvdDBComboBox(TvdDBComboBox::Edicion::SoloLista);
    Impresoras->setEtiqueta1(LabelImpresora);
    Impresoras->setEtiqueta(true);
    cmbPrinters = Impresoras;
    cmbPrinters->setObjectName(QStringLiteral("cmbPrinters"));
    // Choosing in the drop-down makes that printer the current one.
    connect(cmbPrinters, &QComboBox::activated, this, [this](int Indice) {
        // QComboBox emits activated only for a choice made by the user, so filling the list or
        // setting its index from code does not switch the printer.
        ui::guard([&] { Pieza(Piezas_.EstablecerImpresora, "EstablecerImpresora")(Indice); });
    });
    auto* FilaImpresora = new QHBoxLayout;
    FilaImpresora->addWidget(LabelImpresora);
    FilaImpresora->addWidget(cmbPrinters, 1);
    Principal->addLayout(FilaImpresora);

    CheckBoxPruebas = new TvdDBCheckBox(QStringLiteral("  Pruebas (Modo Test MRW)"));
    CheckBoxPruebas->setObjectName(QStringLiteral("CheckBoxPruebas"));
    // Mostrar compares this same column with 1 to choose the test address, so the checked value
    // must remain "1".
    CheckBoxPruebas->setValueChecked(QStringLiteral("1"));
    CheckBoxPruebas->setValueUnchecked(QStringLiteral("0"));
    CheckBoxPruebas->setDataSource(Fuente);
    CheckBoxPruebas->setDataField(QStringLiteral("URLPRUEBAS_SN"));
    Principal->addWidget(CheckBoxPruebas);

    auto* Botones = new QHBoxLayout;
    vdBotonBuscarProductos = new QPushButton(QStringLiteral("Editar Servicios "));
    vdBotonBuscarProductos->setObjectName(QStringLiteral("vdBotonBuscarProductos"));
    connect(vdBotonBuscarProductos, &QPushButton::clicked, this,
            [this] { ui::guard([&] { EditarServicios(); }); });
    BotonAceptar = new QPushButton(QStringLiteral("Aceptar"));
    BotonAceptar->setObjectName(QStringLiteral("BotonAceptar"));
    connect(BotonAceptar, &QPushButton::clicked, this, [this] { ui::guard([&] { Aceptar(); }); });
    BotonCerrar = new QPushButton(QStringLiteral("&Cerrar"));
    BotonCerrar->setObjectName(QStringLiteral("BotonCerrar"));
    connect(BotonCerrar, &QPushButton::clicked, this, [this] { ui::guard([&] { Cerrar(); }); });
    Botones->addWidget(vdBotonBuscarProductos);
    Botones->addStretch(1);
    Botones->addWidget(BotonAceptar);
    Botones->addWidget(BotonCerrar);
    Principal->addLayout(Botones);

    // The stored label printer is the current one from the start, so a call's label goes there.
    ImpresoraDefecto_ = Pieza(Piezas_.AplicarImpresoraEtiquetas, "AplicarImpresoraEtiquetas")();
}

TFormConfiguracionMRW::~TFormConfiguracionMRW() = default;

// Prepares the window for use: opens the row, settles the service address, then gives a new row
// its defaults or shows the stored service of an existing one. The printer list comes last and
// notes which row stands for the default printer.
void TFormConfiguracionMRW::Mostrar() {
    // the opener also sets the catalogue's key, "04"
    Pieza(Piezas_.AbrirFilaAjustes, "AbrirFilaAjustes")();
    // The box is the row's test-service flag, so the address follows what was saved.
    Instalacion_ = mrw::LeerInstalacionMRW();
    // Read once per showing. Ticking the box afterwards changes the row, but CrearEnvio keeps
    // using this value until Mostrar runs again.
    Pruebas_ = EnteroAjuste("URLPRUEBAS_SN") == 1;
    URLConexionMRW_ = Pruebas_ ? Instalacion_.DireccionPruebas : Instalacion_.DireccionProduccion;

    // The branch for a new row does not call MostrarServicioAux, so a box left over from an
    // earlier showing has to be hidden here.
    LabelServicioAux->hide();
    vdDBEditServicioAux->hide();
    // Starting values of a row not yet saved. They match the combo items: 0 is "Ninguna" for the
    // reference and "Hoy" for the date.
    if (Fila().state() == data::State::Insert) {
        Fila().fieldByName(QStringLiteral("DECIMALES_PESO_SN")).setValue(1);
        Fila().fieldByName(QStringLiteral("CLAVEINTEGRACION")).setValue(kClave);
        Fila().fieldByName(QStringLiteral("OPCION_REFERENCIA")).setValue(0);
        Fila().fieldByName(QStringLiteral("OPCION_FECHAENVIO")).setValue(0);
    } else if (Fila().active()) {
        // The row enters edit at once, so the bound controls can write to it and Aceptar or Cerrar
        // has an edit to post or cancel.
        if (!Fila().editing()) Fila().edit();
        const QString Producto = TextoAjuste("PRODUCTOCONTRATADO");
        // A code that is not in the catalogue leaves the label with the text it already had.
        if (const auto Nombre = NombreEnCatalogo(kClave, QStringLiteral("S"), Producto))
            LabelNombreServicio->setText(*Nombre);
        MostrarServicioAux(Producto);
    }

    Pieza(Piezas_.LlenarImpresoras, "LlenarImpresoras")(*cmbPrinters, ImpresoraDefecto_);
    // the row the box shows for the default printer, which is saved as the default again
    FilaPredeterminada_ = ImpresoraDefecto_ < 0 ? cmbPrinters->currentIndex() : -2;
    resize(792, 558);
}

// Shows the one extra value that some services need. Service "0005" binds the box to the frequency
// column and "0010" to the promotion code column; with another code, or an empty one, both widgets
// stay hidden. Codes are compared as text, so "5" does not count as "0005".
void MostrarServicioAuxMRW(QLabel& Etiqueta, TvdDBEdit& Edit, const QString& Servicio,
                           const QString& CampoFrecuencia, const QString& CampoPromocion) {
    // Hidden before the choice, so that the early return below does not leave the box of the
    // previous service on screen.
    Etiqueta.hide();
    Edit.hide();
    if (Servicio == QLatin1String("0005")) {
        Etiqueta.setText(QStringLiteral("Frecuencia"));
        Edit.setDataField(CampoFrecuencia);
    } else if (Servicio == QLatin1String("0010")) {
        Etiqueta.setText(QStringLiteral("Cód. Promoción"));
        Edit.setDataField(CampoPromocion);
    } else {
        return;
    }
    Etiqueta.show();
    Edit.show();
}

void TFormConfiguracionMRW::MostrarServicioAux(const QString& Producto) {
    MostrarServicioAuxMRW(*LabelServicioAux, *vdDBEditServicioAux, Producto,
                          QStringLiteral("PCONTRATADO_FRECUENCIA"),
                          QStringLiteral("PCONTRATADO_CODIGOPROMOCION"));
}

// Reads name and code from the row chosen in the lookup, so the label and the auxiliary box follow
// the new choice before anything is posted.
void TFormConfiguracionMRW::ElegirProducto() {
    TvdRxMemoryData& R = vdDBEditLookupProductos->DataSetResultado();
    LabelNombreServicio->setText(R.fieldByName(QStringLiteral("NOMBREPRODUCTO")).asString());
    MostrarServicioAux(R.fieldByName(QStringLiteral("CODIGOPRODUCTO")).asString());
}

void TFormConfiguracionMRW::EditarServicios() {
    // The agency id is read from the row at each click, so the service list follows the agency
    // linked at that moment.
    Pieza(Piezas_.AbrirServiciosAgencia, "AbrirServiciosAgencia")(
        *this, EnteroAjuste("ID_AGENCIATRANSPORTE"));
}

// Posting comes first: if it raises, accept() is not reached and the window stays open. When the
// window is not modal the button saves and leaves it open.
void TFormConfiguracionMRW::Aceptar() {
    if (Fila().editing()) Fila().post();
    if (isModal()) accept();
}

// After this cancel, reject() finds the row out of edit and has nothing more to undo. When the
// window is not modal, the edits are dropped and it stays open.
void TFormConfiguracionMRW::Cerrar() {
    if (Fila().editing()) Fila().cancel();
    if (isModal()) reject();
}

void TFormConfiguracionMRW::reject() {
    // Esc and the title bar's close box close as "Cerrar" does: nothing of the row is kept
    ui::guard([&] {
        if (Fila().editing()) Fila().cancel();
    });
    // Kept outside the guarded block, so that closing does not depend on the cancel having worked.
    QDialog::reject();
}

// QDialog's accept() and reject() both end here, so the label printer is saved on either way out,
// even when the row's edits are cancelled. A window that is not visible saves no printer.
void TFormConfiguracionMRW::done(int Resultado) {
    if (isVisible()) {
        ui::guard([&] {
            // The default printer is saved as -1, not as its row. If it was shown at row 3 on
            // opening, leaving on row 3 saves -1 and leaving on row 5 saves 5. When a particular
            // printer was stored, FilaPredeterminada_ is -2, which no combo index equals, so the
            // row itself is saved.
            const int Fila = cmbPrinters->currentIndex();
            Pieza(Piezas_.GuardarImpresoraEtiquetas,
                  "GuardarImpresoraEtiquetas")(Fila == FilaPredeterminada_ ? -1 : Fila);
        });
    }
    QDialog::done(Resultado);
}

void TFormConfiguracionMRW::IniciarEspera(const QString& Texto) {
    // the panel shrinks the window to itself; the controls go so the layout lets it
    Contenido->hide();
    // Recomputes the layout now instead of at the next event; otherwise the size limits of the
    // hidden controls would still apply when the panel resizes the window.
    layout()->activate();
    Pieza(Piezas_.MostrarEspera, "MostrarEspera")(*this, Texto);
}

// Undoes IniciarEspera in reverse order: the panel goes, the controls return, and only then is the
// window given a size that holds them.
void TFormConfiguracionMRW::TerminarEspera() {
    Pieza(Piezas_.OcultarEspera, "OcultarEspera")(*this);
    Contenido->show();
    resize(781, 528);
}

// Copies the row into plain values, so that the calculation does not depend on the dataset. The
// two accounts are not filled here; GrabarEnvio loads them into the result afterwards.
mrw::AjustesMRW TFormConfiguracionMRW::AjustesDeLaFila() const {
    mrw::AjustesMRW A;
    A.ProductoContratado = TextoAjuste("PRODUCTOCONTRATADO");
    A.FrecuenciaContratada = TextoAjuste("PCONTRATADO_FRECUENCIA");
    A.CodigoPromocionContratado = TextoAjuste("PCONTRATADO_CODIGOPROMOCION");
    A.OpcionReferencia = EnteroAjuste("OPCION_REFERENCIA");
    A.OpcionFechaEnvio = EnteroAjuste("OPCION_FECHAENVIO");
    // The service name comes from the label, not from a column, so it is whatever Mostrar or
    // ElegirProducto last put there.
    A.NombreServicioContratado = LabelNombreServicio->text();
    return A;
}

mrw::EnvioMRW TFormConfiguracionMRW::CrearEnvio() const {
    // No built-in service: an address missing from Ruvalo.ini stops here, before anything leaves.
    return mrw::EnvioMRW(mrw::DireccionServicioMRW(Instalacion_, Pruebas_),
                         mrw::EspacioNombresMRW(), Piezas_.Envio);
}

// Records one document with MRW; "AV" marks a delivery note and decides how LeerDocumento reads
// the id. Failures leave as exceptions, so Finalizar is reached only after Grabar has returned.
void TFormConfiguracionMRW::GrabarEnvio(int IdDocumento, bool CerrarAplicacion,
                                        const QString& TipoEnvio) {
    const bool EsAlbaran = TipoEnvio == QLatin1String("AV");
    // Built before the waiting panel appears, so a missing address raises while the controls are
    // still in view.
    mrw::EnvioMRW Envio = CrearEnvio();
    IniciarEspera(QStringLiteral("Grabando Envio ...."));
    mrw::AjustesMRW A = AjustesDeLaFila();
    Datos_->LeerCuentas(IdEmpresaMensajeria(), A.Cuenta, A.CuentaDropShipping);
    const mrw::DocumentoMRW D = Datos_->LeerDocumento(IdDocumento, EsAlbaran);
    // The date is passed in from the Hoy piece instead of being read inside the calculation, so a
    // fixed date can be supplied.
    const mrw::ValoresEnvio V =
        mrw::CalcularValoresEnvio(D, A, Instalacion_.Recogida, Pieza(Piezas_.Envio.Hoy, "Hoy")());
    Envio.Grabar(V);
    Datos_->qDatosRemitente.close();
    TerminarEspera();
    Pieza(Piezas_.Finalizar, "Finalizar")(CerrarAplicacion);
}

// Takes the same path as GrabarEnvio but calculates no shipment values: the stored number
// D.Trackling identifies the shipment, and the country code tells whether it is a national one.
void TFormConfiguracionMRW::ReImprimirEtiqueta(int IdDocumento, bool CerrarAplicacion,
                                               const QString& TipoEnvio) {
    const bool EsAlbaran = TipoEnvio == QLatin1String("AV");
    mrw::EnvioMRW Envio = CrearEnvio();
    IniciarEspera(QStringLiteral("Imprimiendo Etiqueta ...."));
    mrw::CuentaMRW Normal, DropShipping;
    Datos_->LeerCuentas(IdEmpresaMensajeria(), Normal, DropShipping);
    const mrw::DocumentoMRW D = Datos_->LeerDocumento(IdDocumento, EsAlbaran);
    Datos_->qDatosRemitente.close();
    // The drop-shipping account applies only to a delivery note whose DropShipping is 1. Another
    // kind of document uses the normal account even when it carries that 1.
    Envio.Reimprimir(EsAlbaran && D.DropShipping == 1 ? DropShipping : Normal, D.Trackling,
                     mrw::EsEnvioNacional(D.CodigoPais));
    TerminarEspera();
    Pieza(Piezas_.Finalizar, "Finalizar")(CerrarAplicacion);
}

// The dialog lives on the stack for as long as exec() runs. exec() makes it modal, which is what
// lets Aceptar and Cerrar close it, and its result tells which way it was closed.
int AbrirConfiguracionMRW(QWidget* Padre, const PiezasMRW& Piezas) {
    TFormConfiguracionMRW Ventana(Padre, Piezas);
    return Ventana.exec();
}
