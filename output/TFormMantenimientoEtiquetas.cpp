/*
 * Runs the shipment label window: a list of shipments, a sheet that shows and edits one of them,
 * and the printing of its label. The data sets live in the shared Datos. A link on the key rows of
 * RxAV_AUX calls Actualizar when the key moves, and Actualizar opens that one shipment in
 * tAlbaranesVenta_Aux and refills the controls that are not bound to a column.
 * Datos->CargandoRxEtiquetas silences both while code here moves or adds key rows itself, so it
 * must be down again before a reload is wanted. Printing goes by the courier key of the row,
 * either to a courier window or to the program's own template. The courier calls save a pending
 * edit first and reload the row afterwards.
 */
#include "output/TFormMantenimientoEtiquetas.h"

#include "components/boton/tvdboton.h"
#include "components/busqueda/tvddbeditlookup.h"
#include "components/controles/tvddbcheckbox.h"
#include "components/controles/tvddbdatetimepicker.h"
#include "components/controles/tvddbedit.h"
#include "components/controles/tvddbimage.h"
#include "components/controles/tvdgroupbox.h"
#include "components/controles/tvdradiogroup.h"
#include "components/controlesficha.h"
#include "components/rejilla/tvddbgrid.h"
#include "couriers/mrw/TFormConfiguracionMRW.h"
#include "output/TDatosInformes.h"
#include "output/TFormGenerarEtiquetasSeur.h"
#include "output/TFormImprimirListado.h"
#include "platform/barcode/barcode.h"
#include "platform/db/error.h"
#include "platform/ui/guard.h"
#include "platform/ui/messageservice.h"
#include "shell/TDatos.h"
#include "shell/TDatosComunes.h"
#include "shell/TFormPrincipalTransportes.h"
#include "shell/destinatarioetiqueta.h"
#include "shell/mensajes.h"
#include "shell/rutinas.h"
#include "shell/rutinasdatos.h"
#include "shell/rutinassistema.h"
#include "shell/rutinasventanas.h"
#include "shipments/TFormBuscarDocumentos.h"
#include "shipments/TFormEtiquetasSinAlbaranAsociado.h"
#include "shipments/TFormVerAlbaranesExpedicion.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QShowEvent>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>
#include <limits>

namespace {

// Shown by BuscarPorDocumento when the document itself exists but the list holds no shipment row
// that points to it.
const QString kFaltanDatos = QStringLiteral(
    "A esta etiqueta le faltan datos.Si quiere generarlos vuelva\r\nal albarán y confirme la "
    "cabecera y alguna línea.");

// The one shipment on the sheet. It is handed out by reference from the shared Datos, so a write
// here changes the same row that other users of Datos see.
data::DataSet& expedicion() {
    return Datos->tAlbaranesVenta_Aux;
}

// Gives a reference, so it is meant for columns the shipment statement surely has. For a column
// that may be absent use texto or nulo, which go through findField and test the pointer.
data::Field& campo(const char* nombre) {
    return expedicion().fieldByName(QString::fromLatin1(nombre));
}

// True for an open set with at least one row. Code that must also accept a label still being
// inserted asks for the editing state besides, as ModificarDatosDireccionEnvio does.
bool filaAbierta() {
    const data::DataSet& t = expedicion();
    return t.active() && !t.isEmpty();
}

// A column the data set does not have reads as an empty text instead of an error.
QString texto(const data::DataSet& ds, const char* nombre) {
    const data::Field* f = ds.findField(QString::fromLatin1(nombre));
    return f ? f->asString() : QString();
}

// A missing column counts as null, so Actualizar falls back to the customer when there is no
// PROVEEDOR column.
bool nulo(const data::DataSet& ds, const char* nombre) {
    const data::Field* f = ds.findField(QString::fromLatin1(nombre));
    return !f || f->isNull();
}

// Without a main window the company is 0, so the window can still be built when there is no shell
// around it.
int idEmpresa() {
    return FormPrincipalTransportes ? FormPrincipalTransportes->IdEmpresa : 0;
}

// The group of companies by which the agency and warehouse lookups are filtered; 0 without a main
// window, as in idEmpresa.
int idGrupo() {
    return FormPrincipalTransportes ? FormPrincipalTransportes->IdGrupoEmpresas : 0;
}

// Moves to the next key of RxAV_AUX reload the record; a key that stays is no move.
class EnlaceClaveEtiqueta : public data::DataLink {
public:
    explicit EnlaceClaveEtiqueta(std::function<void()> Recargar) : recargar_(std::move(Recargar)) {}

protected:
    // Both events end in the same check, since a reopened set as well as a scroll can bring
    // another key to the front. The check drops the repeats, so it does no harm that the two may
    // come for one move.
    void dataSetChanged() override { comprobar(); }
    void dataSetScrolled(int) override { comprobar(); }

private:
    // Decides whether the current key row asks for a reload. Nothing happens while the key set is
    // closed, while a new key row is pending, or while CargandoRxEtiquetas says that code is
    // moving the rows on purpose.
    void comprobar() {
        data::DataSet* ds = dataSet();
        if (!ds || !ds->active() || ds->editing() || Datos->CargandoRxEtiquetas) return;
        const data::Field* f = ds->findField(QStringLiteral("IDALBARANESVENTA_AUX"));
        // An empty list or a key not yet numbered gives null, and the record on the sheet is then
        // left as it is.
        const QVariant clave = f && !ds->isEmpty() ? f->value() : QVariant();
        if (clave.isNull()) return;
        // the record already shown is no move
        const data::DataSet& t = Datos->tAlbaranesVenta_Aux;
        // Stays null when no record is open, and the comparison below is then skipped, so the
        // first key leads to a load.
        const data::Field* actual = t.active() && !t.isEmpty()
                                        ? t.findField(QStringLiteral("IDALBARANESVENTA_AUX"))
                                        : nullptr;
        // Compared as integers. With shipment 120 on the sheet, a refresh that lands on 120 again
        // stops here, while a move to 121 goes on to the reload. Without this test a mere refresh
        // of the list would reopen the record each time.
        if (actual && !actual->isNull() && actual->asInteger() == clave.toInt()) return;
        ui::guard(recargar_);
    }

    std::function<void()> recargar_;
};

// Shows an error as the error routines do, without their abort going further.
void MostrarError(const std::exception& E) {
    try {
        // A database error goes to its own routine first. If that one ends in ui::Abort, the catch
        // below takes it and the general routine is skipped; if it returns, the general routine
        // handles the error as well.
        if (const auto* ErrorBD = dynamic_cast<const db::Error*>(&E)) TratarErrorBD(*ErrorBD);
        TratarExcepcion(E);
    } catch (const ui::Abort&) {
    }
}

}  // namespace

// --- pictures

QByteArray TFormMantenimientoEtiquetas::ImagenCode39(const QString& Texto, QString* Motivo) {
    // Gives the bytes of a BMP picture, or an empty array when there is no text or the text cannot
    // be encoded. The caller tells the two apart by Motivo, which an empty text leaves untouched.
    if (Texto.isEmpty()) return {};
    try {
        return barcode::toBmp(barcode::encode(barcode::Symbology::Code39, Texto), 2, 60);
    } catch (const barcode::BarcodeError& Error) {
        // Written only on failure, so a caller that passes an empty string can take a filled one
        // as proof that the encoding was refused. Passing no pointer is allowed.
        if (Motivo) *Motivo = Error.message();
        return {};
    }
}

// Same result as ImagenCode39 but without a reason for a failure: an empty text and one that
// cannot be encoded both give an empty array. RedibujarCodigoBarras needs no more, because it
// clears the stored picture in both cases.
QByteArray TFormMantenimientoEtiquetas::ImagenCode128(const QString& Texto) {
    if (Texto.isEmpty()) return {};
    try {
        return barcode::toBmp(barcode::encode(barcode::Symbology::Code128, Texto), 2, 60);
    } catch (const barcode::BarcodeError&) {
        return {};
    }
}

// Builds the notice shown when no window is registered for a courier; Palabra is the courier's
// name as PalabraMensajeria gives it.
QString TFormMantenimientoEtiquetas::AvisoSinIntegracion(const QString& Palabra) {
    return QStringLiteral("La integración con ") + Palabra +
           QStringLiteral(" aún no está disponible.");
}

// --- window

TFormMantenimientoEtiquetas::TFormMantenimientoEtiquetas(QWidget* parent)
    : TFormMantenimiento(parent) {
    setObjectName(QStringLiteral("FormMantenimientoEtiquetas"));
    setWindowTitle(QStringLiteral("Impresión de Etiquetas"));
    FormCreate();
    // Stands for the lifetime of the key link made further down: when this object is destroyed,
    // the link goes with it. The destructor deletes it by hand, because as a mere child it would
    // go only after the members of this class.
    contexto_ = new QObject(this);

    IdPrincipal = QStringLiteral("IDALBARANESVENTA_AUX");
    // Three levels of data: the query behind the list, the key rows of RxAV_AUX, and the single
    // record that is shown and edited. A find locates the shipment in the first and places the
    // second on it, and the reload opens the third.
    DataSourcevdQuery = &Datos->dsAlbaranesVenta_AuxQuery;
    DataSourcevdTable = &Datos->dsRxAV_AUX;
    DataSourcevdModificar = &Datos->dsAlbaranesVenta_Aux;
    FiltroPrincipal = QStringLiteral("ParEmpresa");
    // The company is taken as it stands when the window is built, and the hidden shipment finder
    // gets the same value as its parameter.
    ValorFiltroPrincipal = idEmpresa();
    // Opens the query behind the list. BuscarPorDocumento runs it too, before it looks for the
    // label of a document.
    ProcedureAbrirvdQuery = [] { Datos->AbrirdsAlbaranesVenta_AuxQuery(); };
    AlineamientoFormulario = fcfaClient;
    ModoMantenimiento = 2;

    PopUpMenuItemCabecera->setText(QStringLiteral("Menú de Transportes"));
    MenuAnadir->setText(QStringLiteral("Añadir etiqueta"));
    MenuModificar->setText(QStringLiteral("Modificar etiqueta"));
    MenuEliminar->setText(QStringLiteral("Eliminar etiqueta"));
    LabelTituloLista->setText(QStringLiteral("Etiquetas"));
    LabelTituloFicha->setText(QStringLiteral("Etiqueta"));
    // Neither deleting nor printing is offered on this navigator. A label is printed with the
    // button of the sheet, which goes through ImprimirEtiqueta.
    wwDBNavegador->BotonEstandar(TNavegadorMantenimiento::Eliminar)->hide();
    wwDBNavegador->wwDBNavegadorImprimir->hide();
    for (TvdBoton* b : {vdBotonAyudaLista, vdBotonAyudaFicha})
        b->onClick = [this](QWidget&) {
            FicheroAyuda = QStringLiteral("etiquetas.htm");
            MostrarAyuda(FicheroAyuda);
        };
    ui::connectGuarded(wwDBNavegador->wwDBNavegadorImprimir, &QToolButton::clicked, this, [] {
        Aviso(
            QStringLiteral("Debe ir al modo lista y seleccionar las etiquetas que desee imprimir"));
    });

    // Each entry holds the column, its width and its caption, split by tabs: BULTOS is shown 6
    // wide under "Bultos". The order of the entries is the order of the grid's columns.
    vdDBGridLista->setSelected(
        {QStringLiteral("IDALBARANESVENTA_AUX\t8\tNº Expedición"),
         QStringLiteral("SerieDocumento\t4\tSerie"), QStringLiteral("NumeroDocumento\t8\tNúmero"),
         QStringLiteral("FechaDocumento\t10\tFecha"), QStringLiteral("NOMBRECLIENTE\t25\tCliente"),
         QStringLiteral("NOMBREPROVEEDOR\t25\tProveedor"),
         QStringLiteral("NOMBREAGENCIA\t20\tAgencia"), QStringLiteral("BULTOS\t6\tBultos"),
         QStringLiteral("PESO\t8\tPeso"), QStringLiteral("TRACKLING\t20\tTracking"),
         QStringLiteral("FECHAENVIO\t10\tFecha Envío"), QStringLiteral("PREVISTO\t9\tPrevisto"),
         QStringLiteral("FACTURADO\t9\tFacturado")});
    ControlFocoLista = vdDBGridLista;

    // The controls must exist before the lookups are set up and before one of them is named as the
    // first focus.
    crearFicha();
    configurarLookups();
    ControlFocoFicha = vdDBDateTimePickerFecha;

    qBuscarAlbaran.setName(QStringLiteral("qBuscarAlbaran"));
    // The CAST gives the series parameter a length of its own, 255, instead of that of the column
    // it is compared with. The opener in BuscarPorDocumento refuses longer codes by that same
    // figure, so the two must change together.
    qBuscarAlbaran.setSelectSql(QStringLiteral(
        "SELECT AV.IDALBARANESVENTA, AV.NUMERO, AV.NOMBRECLIENTE, SD.CODIGO, SD.NOMBRE, "
        "SD.IDSERIESDOCUMENTOS FROM ALBARANESVENTA AV INNER JOIN SERIESDOCUMENTOS SD ON "
        "(AV.SERIEDOCUMENTO = SD.IDSERIESDOCUMENTOS) WHERE ((AV.EMPRESA = :ParEmpresa)) AND "
        "AV.NUMERO = :ParNumero AND SD.CODIGO = CAST(:ParCodigoSerie AS VARCHAR(255)) ORDER BY "
        "CODIGO"));
    qBuscarRMA.setName(QStringLiteral("qBuscarRMA"));
    // Gives CODIGO and NUMERO the same names as the delivery note query, because BuscarDocumento
    // is told one pair of names for both. Only the key column differs, IDCABRMA here.
    qBuscarRMA.setSelectSql(QStringLiteral(
        "SELECT R.IDCABRMA, R.NUMERO, SD.CODIGO, SD.NOMBRE FROM CABECERARMACLIENTES R "
        "INNER JOIN SERIESDOCUMENTOS SD ON (R.SERIE = SD.IDSERIESDOCUMENTOS) "
        "WHERE ((R.EMPRESA = :ParEmpresa)) AND R.NUMERO = :ParNumero AND "
        "SD.CODIGO = CAST(:ParCodigoSerie AS VARCHAR(255)) ORDER BY CODIGO"));
    qNombreServicioContratado.setName(QStringLiteral("qNombreServicioContratado"));
    // Finds the name of a service by courier key, type and code. All three are needed, since the
    // same code may stand under another courier or type; MostrarServicio fills them.
    qNombreServicioContratado.setSelectSql(QStringLiteral(
        "SELECT NOMBREPRODUCTO FROM TRANS_AGENCIASPRODUCTOSERVICIO WHERE (CLAVEINTEGRACION "
        "=:CLAVEINTEGRACION) AND (TIPO =:TIPO) AND (CODIGOPRODUCTO = :CODIGOPRODUCTO)"));
    // Database and transaction belong to the main window. Without it the three queries stay
    // unconnected.
    if (FormPrincipalTransportes)
        for (TvdIBQuery* q : {&qBuscarAlbaran, &qBuscarRMA, &qNombreServicioContratado}) {
            q->setDatabase(&FormPrincipalTransportes->BaseDatosKESTREL);
            q->setTransaction(&FormPrincipalTransportes->IBTTransportes);
        }

    // From here on each move of the key rows can call Actualizar, so the link is made only once
    // the controls that a reload fills exist.
    auto* enlace = new EnlaceClaveEtiqueta([this] { Actualizar(); });
    enlace->setDataSource(&Datos->dsRxAV_AUX);
    // The link is no QObject child and no member owns it, so this connection is its only clean-up.
    // It must go before the window does, because its callback holds this.
    connect(contexto_, &QObject::destroyed, [enlace] { delete enlace; });

    // Makes this window reachable through Datos. There is one slot, so the window built last holds
    // it.
    Datos->VentanaEtiquetas = this;
    DeshabilitarControles();
}

TFormMantenimientoEtiquetas::~TFormMantenimientoEtiquetas() {
    // Deletes the key link first, while the window is still whole. A later move of the key rows
    // would otherwise call Actualizar on a window half gone.
    delete contexto_;
    contexto_ = nullptr;
    // Clears the slot only when it still points here. If another label window was opened since,
    // the slot is that window's and must stay.
    if (Datos && Datos->VentanaEtiquetas == this) Datos->VentanaEtiquetas = nullptr;
}

// Builds the record sheet: the header, three tabs and the hidden finder, then the button and event
// connections. Most edits are bound to a column of the shipment row; the bordered labels made by
// valor are not and depend on Actualizar to fill them.
void TFormMantenimientoEtiquetas::crearFicha() {
    data::DataSource* fuente = &Datos->dsAlbaranesVenta_Aux;
    auto* ficha = new QWidget;
    ficha->setObjectName(QStringLiteral("PanelFicha"));
    const auto etiqueta = [ficha](const QString& t, QWidget* padre = nullptr) {
        return new QLabel(t, padre ? padre : ficha);
    };
    const auto edit = [&](const char* nombre, const char* c, QLabel* titulo, QWidget* padre,
                          int ancho = 0) {
        return controles::CrearEdit(padre, QString::fromLatin1(nombre), fuente,
                                    QString::fromLatin1(c), titulo, ancho);
    };
    // Takes no title label, unlike edit, so a caller that wants one tied to the control sets it
    // afterwards with setEtiqueta1.
    const auto soloLectura = [&](const char* nombre, const char* c, QWidget* padre, int ancho = 0) {
        return controles::CrearSoloLectura(padre, QString::fromLatin1(nombre), fuente,
                                           QString::fromLatin1(c), nullptr, ancho);
    };
    const auto lookup = [&](const char* nombre, const char* c, QLabel* titulo, QWidget* padre,
                            int ancho) {
        return controles::CrearLookup(padre, QString::fromLatin1(nombre), fuente,
                                      QString::fromLatin1(c), titulo, ancho);
    };
    // A check box over a column that holds 1 or 0; those two texts are what is compared and
    // written.
    const auto casilla = [&](const char* nombre, const QString& t, const char* c, QWidget* padre) {
        auto* b = new TvdDBCheckBox(t, padre);
        b->setObjectName(QString::fromLatin1(nombre));
        b->setValueChecked(QStringLiteral("1"));
        b->setValueUnchecked(QStringLiteral("0"));
        b->setDataSource(fuente);
        b->setDataField(QString::fromLatin1(c));
        return b;
    };
    const auto boton = [ficha](const char* nombre, const QString& t) {
        auto* b = new QPushButton(t, ficha);
        b->setObjectName(QString::fromLatin1(nombre));
        // In a Qt dialog an auto-default button can be pressed by Enter from another control.
        // Switched off, Enter in an edit cannot start a print or a regrouping.
        b->setAutoDefault(false);
        return b;
    };
    // A bordered label for a value the window writes itself. It is not bound to the data, so it
    // keeps its old text until Actualizar runs.
    const auto valor = [ficha](const char* nombre) {
        auto* l = new QLabel(ficha);
        l->setObjectName(QString::fromLatin1(nombre));
        l->setFrameShape(QFrame::StyledPanel);
        l->setMinimumWidth(60);
        return l;
    };

    // --- header
    auto* cabecera = new QGridLayout;
    QLabel* lExpedicion = etiqueta(QStringLiteral("Nº Expedición"));
    vdDBEditExpedicion = soloLectura("vdDBEditExpedicion", "IDALBARANESVENTA_AUX", ficha, 80);
    vdDBEditExpedicion->setEtiqueta1(lExpedicion);
    BotonBuscarExpedicion = new QToolButton(ficha);
    BotonBuscarExpedicion->setObjectName(QStringLiteral("BotonBuscarExpedicion"));
    BotonBuscarExpedicion->setText(QStringLiteral("…"));
    BotonBuscarExpedicion->setToolTip(QStringLiteral("Localizar Expedición"));
    BitBtnVerAgrupacion = boton("BitBtnVerAgrupacion", QStringLiteral("Ver Agrupación"));
    vdDBCheckBoxReagrupado =
        casilla("vdDBCheckBoxReagrupado", QStringLiteral("VARIOS ALBARANES REAGRUPADOS"),
                "ES_REAGRUPADO", ficha);
    // Only informs; it cannot be ticked here.
    vdDBCheckBoxReagrupado->setReadOnly(true);
    auto* filaExpedicion = new QHBoxLayout;
    filaExpedicion->addWidget(vdDBEditExpedicion);
    filaExpedicion->addWidget(BotonBuscarExpedicion);
    filaExpedicion->addWidget(BitBtnVerAgrupacion);
    filaExpedicion->addWidget(vdDBCheckBoxReagrupado);
    filaExpedicion->addStretch();
    cabecera->addWidget(lExpedicion, 0, 0);
    cabecera->addLayout(filaExpedicion, 0, 1, 1, 5);

    LabelSerie = etiqueta(QStringLiteral("Serie"));
    LabelSerie->setObjectName(QStringLiteral("LabelSerie"));
    // Series, number, date and reference are plain labels rather than bound edits, because their
    // column depends on the row: a return reads the RMA columns, any other row those of the
    // delivery note.
    LabelSerieValor = valor("LabelSerieValor");
    LabelNumero = etiqueta(QStringLiteral("Nº Albarán"));
    LabelNumero->setObjectName(QStringLiteral("LabelNumero"));
    LabelNumeroValor = valor("LabelNumeroValor");
    QLabel* lFechaDoc = etiqueta(QStringLiteral("Fecha"));
    LabelFechaValor = valor("LabelFechaValor");
    LabelFechaValor->setMinimumWidth(90);
    QLabel* lReferencia = etiqueta(QStringLiteral("Referencia"));
    LabelReferenciaValor = valor("LabelReferenciaValor");
    LabelReferenciaValor->setMinimumWidth(120);
    BotonBuscarDocumento = new QToolButton(ficha);
    BotonBuscarDocumento->setObjectName(QStringLiteral("BotonBuscarDocumento"));
    BotonBuscarDocumento->setText(QStringLiteral("…"));
    BotonBuscarDocumento->setToolTip(QStringLiteral("Localizar Albarán por Serie y Número"));
    auto* filaDocumento = new QHBoxLayout;
    for (QWidget* w :
         {static_cast<QWidget*>(LabelSerieValor), static_cast<QWidget*>(LabelNumero),
          static_cast<QWidget*>(LabelNumeroValor), static_cast<QWidget*>(lFechaDoc),
          static_cast<QWidget*>(LabelFechaValor), static_cast<QWidget*>(lReferencia),
          static_cast<QWidget*>(LabelReferenciaValor), static_cast<QWidget*>(BotonBuscarDocumento)})
        filaDocumento->addWidget(w);
    filaDocumento->addStretch();
    cabecera->addWidget(LabelSerie, 1, 0);
    cabecera->addLayout(filaDocumento, 1, 1, 1, 5);

    LabelClienteProveedor = etiqueta(QStringLiteral("Cliente"));
    LabelClienteProveedor->setObjectName(QStringLiteral("LabelClienteProveedor"));
    // The same holds for the party: Actualizar fills these three labels from the supplier columns
    // when the row has a supplier, else from the customer's.
    LabelCodigoParte = valor("LabelCodigoParte");
    LabelNombreParte = valor("LabelNombreParte");
    LabelNombreParte->setMinimumWidth(160);
    LabelLocalidadParte = valor("LabelLocalidadParte");
    LabelLocalidadParte->setMinimumWidth(120);
    auto* filaParte = new QHBoxLayout;
    filaParte->addWidget(LabelCodigoParte);
    filaParte->addWidget(LabelNombreParte, 1);
    filaParte->addWidget(LabelLocalidadParte);
    cabecera->addWidget(LabelClienteProveedor, 2, 0);
    cabecera->addLayout(filaParte, 2, 1, 1, 5);

    ListBoxDestinatario = new QListWidget(ficha);
    ListBoxDestinatario->setObjectName(QStringLiteral("ListBoxDestinatario"));
    ListBoxDestinatario->setFixedHeight(130);
    ListBoxDestinatario->setMinimumWidth(380);
    // A Qt item view gets its mouse events on the viewport, so a filter on the list itself would
    // miss the double click that eventFilter looks for.
    ListBoxDestinatario->viewport()->installEventFilter(this);
    BitBtnModificarDireccion =
        boton("BitBtnModificarDireccion", QStringLiteral("Modificar Datos Dirección de Envío"));
    cabecera->addWidget(ListBoxDestinatario, 3, 1, 1, 3);
    auto* columnaBotones = new QVBoxLayout;
    columnaBotones->addWidget(BitBtnModificarDireccion);
    BitBtnReagrupar = boton("BitBtnReagrupar", QStringLiteral("REAGRUPAR CARGAS CLIENTE"));
    BitBtnImprimirEtiqueta = boton("BitBtnImprimirEtiqueta", QStringLiteral("IMPRIMIR ETIQUETA"));
    QFont negrita = BitBtnImprimirEtiqueta->font();
    negrita.setBold(true);
    BitBtnImprimirEtiqueta->setFont(negrita);
    BitBtnImprimirEtiqueta->setMinimumHeight(40);
    columnaBotones->addWidget(BitBtnReagrupar);
    columnaBotones->addWidget(BitBtnImprimirEtiqueta);
    columnaBotones->addStretch();
    cabecera->addLayout(columnaBotones, 3, 4, 1, 2);

    QLabel* lNotasTransporte = etiqueta(QStringLiteral("Notas del Transporte"));
    vdDBEditNotasTransporte =
        edit("vdDBEditNotasTransporte", "NOTASTRASANPORTE", lNotasTransporte, ficha);
    QLabel* lNotas = etiqueta(QStringLiteral("Otras notas internas del Transporte"));
    vdDBEditNotas = soloLectura("vdDBEditNotas", "NOTAS", ficha);
    vdDBEditNotas->setEtiqueta1(lNotas);
    // the long captions stand over their edits, so the first column stays narrow
    cabecera->addWidget(lNotasTransporte, 4, 0, 1, 7);
    cabecera->addWidget(vdDBEditNotasTransporte, 5, 0, 1, 7);
    cabecera->addWidget(lNotas, 6, 0, 1, 7);
    cabecera->addWidget(vdDBEditNotas, 7, 0, 1, 7);
    // the room a wide sheet adds goes after the button column, which stays beside the address
    // where a narrow screen shows it (the tabs below may be wider than the screen)
    cabecera->setColumnStretch(6, 1);

    // --- tabs
    PageControlFicha = new QTabWidget(ficha);
    PageControlFicha->setObjectName(QStringLiteral("PageControlFicha"));
    // the outer tabs' fixed width is not for these
    PageControlFicha->setStyleSheet(QStringLiteral("QTabBar::tab { width: 150px; }"));

    auto* generales = new QWidget;
    generales->setObjectName(QStringLiteral("TabSheetDatosGenerales"));
    auto* g = new QGridLayout(generales);
    QLabel* lFecha = etiqueta(QStringLiteral("Fecha"), generales);
    vdDBDateTimePickerFecha = new TvdDBDateTimePicker(generales);
    vdDBDateTimePickerFecha->setObjectName(QStringLiteral("vdDBDateTimePickerFecha"));
    vdDBDateTimePickerFecha->setDataSource(fuente);
    vdDBDateTimePickerFecha->setDataField(QStringLiteral("FECHA"));
    vdDBDateTimePickerFecha->setSoloFecha(true);
    vdDBDateTimePickerFecha->setEtiqueta1(lFecha);
    vdDBDateTimePickerFecha->setEtiqueta(true);
    vdDBDateTimePickerFecha->setFixedWidth(150);
    g->addWidget(lFecha, 0, 0);
    g->addWidget(vdDBDateTimePickerFecha, 0, 1);
    QLabel* lTracking = etiqueta(QStringLiteral("Nº de Tracking"), generales);
    vdDBEditTracking = edit("vdDBEditTracking", "TRACKLING", lTracking, generales, 200);
    g->addWidget(lTracking, 0, 2);
    g->addWidget(vdDBEditTracking, 0, 3);
    QLabel* lBultos = etiqueta(QStringLiteral("Bultos"), generales);
    vdDBEditBultos = edit("vdDBEditBultos", "BULTOS", lBultos, generales, 80);
    QLabel* lPeso = etiqueta(QStringLiteral("Peso"), generales);
    vdDBEditPeso = edit("vdDBEditPeso", "PESO", lPeso, generales, 80);
    QLabel* lPrevisto = etiqueta(QStringLiteral("Coste Previsto"), generales);
    vdDBEditPrevisto = soloLectura("vdDBEditPrevisto", "PREVISTO", generales, 80);
    auto* filaBultos = new QHBoxLayout;
    filaBultos->addWidget(vdDBEditBultos);
    filaBultos->addWidget(lPeso);
    filaBultos->addWidget(vdDBEditPeso);
    filaBultos->addWidget(lPrevisto);
    filaBultos->addWidget(vdDBEditPrevisto);
    filaBultos->addStretch();
    g->addWidget(lBultos, 1, 0);
    g->addLayout(filaBultos, 1, 1, 1, 3);

    QLabel* lAgencia = etiqueta(QStringLiteral("Agencia"), generales);
    vdDBEditLookupAgencia =
        lookup("vdDBEditLookupAgencia", "CODIGOAGENCIA", lAgencia, generales, 80);
    vdDBEditNombreAgencia = soloLectura("vdDBEditNombreAgencia", "NOMBREAGENCIA", generales);
    vdDBImageAgencia = new TvdDBImage(generales);
    vdDBImageAgencia->setObjectName(QStringLiteral("vdDBImageAgencia"));
    vdDBImageAgencia->setDataSource(fuente);
    vdDBImageAgencia->setDataField(QStringLiteral("AGENCIA_FOTO"));
    vdDBImageAgencia->setReadOnly(true);
    vdDBImageAgencia->setStretch(true);
    vdDBImageAgencia->setFixedSize(64, 32);
    auto* filaAgencia = new QHBoxLayout;
    filaAgencia->addWidget(vdDBEditLookupAgencia);
    filaAgencia->addWidget(vdDBEditNombreAgencia, 1);
    filaAgencia->addWidget(vdDBImageAgencia);
    g->addWidget(lAgencia, 2, 0);
    g->addLayout(filaAgencia, 2, 1, 1, 3);

    QLabel* lAlmacen = etiqueta(QStringLiteral("Almacén Origen"), generales);
    vdDBEditLookupAlmacen =
        lookup("vdDBEditLookupAlmacen", "CODIGOALMACEN", lAlmacen, generales, 80);
    vdDBEditNombreAlmacen = soloLectura("vdDBEditNombreAlmacen", "NOMBREALMACEN", generales);
    auto* filaAlmacen = new QHBoxLayout;
    filaAlmacen->addWidget(vdDBEditLookupAlmacen);
    filaAlmacen->addWidget(vdDBEditNombreAlmacen, 1);
    g->addWidget(lAlmacen, 3, 0);
    g->addLayout(filaAlmacen, 3, 1, 1, 3);

    QLabel* lZona = etiqueta(QStringLiteral("Zona"), generales);
    vdDBEditZona = soloLectura("vdDBEditZona", "NOMBREZONATRANSPORTE", generales, 120);
    QLabel* lCP = etiqueta(QStringLiteral("Código Postal"), generales);
    vdDBEditCodigoPostal = edit("vdDBEditCodigoPostal", "CPDESTINO_TRANSPORTE", lCP, generales, 80);
    QLabel* lLocalidad = etiqueta(QStringLiteral("Localidad"), generales);
    vdDBEditLocalidad = soloLectura("vdDBEditLocalidad", "LOCALIDAD_DESTINO_TRANSPORTE", generales);
    auto* filaZona = new QHBoxLayout;
    filaZona->addWidget(vdDBEditZona);
    filaZona->addWidget(lCP);
    filaZona->addWidget(vdDBEditCodigoPostal);
    filaZona->addWidget(lLocalidad);
    filaZona->addWidget(vdDBEditLocalidad, 1);
    g->addWidget(lZona, 4, 0);
    g->addLayout(filaZona, 4, 1, 1, 3);

    QLabel* lServicio = etiqueta(QStringLiteral("Servicio Contratado"), generales);
    vdDBEditLookupServicio =
        lookup("vdDBEditLookupServicio", "DESTINATARIO_TIPOSERVICIO", lServicio, generales, 80);
    LabelNombreServicio = new QLabel(generales);
    LabelNombreServicio->setObjectName(QStringLiteral("LabelNombreServicio"));
    LabelServicioAux = new QLabel(QStringLiteral("Servicio Aux"), generales);
    LabelServicioAux->setObjectName(QStringLiteral("LabelServicioAux"));
    vdDBEditServicioAux =
        edit("vdDBEditServicioAux", "DESTINATARIO_FRECUENCIA", LabelServicioAux, generales, 100);
    // Only for courier key 04 are the label and its edit handed on to be shown, in MostrarServicio
    // and ServicioElegido. For other couriers they stay hidden.
    LabelServicioAux->hide();
    vdDBEditServicioAux->hide();
    auto* filaServicio = new QHBoxLayout;
    filaServicio->addWidget(vdDBEditLookupServicio);
    filaServicio->addWidget(LabelNombreServicio, 1);
    filaServicio->addWidget(LabelServicioAux);
    filaServicio->addWidget(vdDBEditServicioAux);
    g->addWidget(lServicio, 5, 0);
    g->addLayout(filaServicio, 5, 1, 1, 3);

    QLabel* lReembolso = etiqueta(QStringLiteral("Reembolso"), generales);
    vdDBEditReembolso = edit("vdDBEditReembolso", "REEMBOLSO_IMPORTE", lReembolso, generales, 80);
    QLabel* lProducto = etiqueta(QStringLiteral("Producto SEUR"), generales);
    vdDBEditLookupProductoSEUR =
        lookup("vdDBEditLookupProductoSEUR", "CODIGOPRODUCTO_SEUR", lProducto, generales, 80);
    vdDBEditNombreProductoSEUR =
        soloLectura("vdDBEditNombreProductoSEUR", "NOMBREPRODUCTO_SEUR", generales);
    auto* filaReembolso = new QHBoxLayout;
    filaReembolso->addWidget(vdDBEditReembolso);
    filaReembolso->addWidget(lProducto);
    filaReembolso->addWidget(vdDBEditLookupProductoSEUR);
    filaReembolso->addWidget(vdDBEditNombreProductoSEUR, 1);
    g->addWidget(lReembolso, 6, 0);
    g->addLayout(filaReembolso, 6, 1, 1, 3);

    vdDBCheckBoxEnviado =
        casilla("vdDBCheckBoxEnviado", QStringLiteral("Enviado"), "STATUSENVIO", generales);
    vdDBCheckBoxPalets =
        casilla("vdDBCheckBoxPalets", QStringLiteral("Envío por Palets"), "PALETS", generales);
    // Has no title of its own, because it stands right after the check box for pallets, which
    // serves as one.
    vdDBEditNumeroPalets = edit("vdDBEditNumeroPalets", "NUMERO_PALETS", nullptr, generales, 60);
    vdDBCheckBoxEsRMA = casilla("vdDBCheckBoxEsRMA", QStringLiteral("Es RMA"), "ES_RMA", generales);
    vdDBCheckBoxEsRMA->setReadOnly(true);
    vdDBCheckBoxSabados = casilla("vdDBCheckBoxSabados", QStringLiteral("Entregar Sabados"),
                                  "ENTREGAR_SABADOS", generales);
    vdDBRadioGroupPortes = new TvdDBRadioGroup(QStringLiteral(" Portes "), generales);
    vdDBRadioGroupPortes->setObjectName(QStringLiteral("vdDBRadioGroupPortes"));
    vdDBRadioGroupPortes->setItems({QStringLiteral("Pagados"), QStringLiteral("Debidos")});
    // Paired with the captions by position: "Pagados" stores 1 and "Debidos" 0. NuevaEtiqueta
    // starts a label with 1, so prepaid is the default.
    vdDBRadioGroupPortes->setValues({QStringLiteral("1"), QStringLiteral("0")});
    vdDBRadioGroupPortes->setColumns(2);
    vdDBRadioGroupPortes->setDataSource(fuente);
    vdDBRadioGroupPortes->setDataField(QStringLiteral("PORTESPAGADOSSN"));
    auto* filaCasillas = new QHBoxLayout;
    for (QWidget* w :
         {static_cast<QWidget*>(vdDBCheckBoxEnviado), static_cast<QWidget*>(vdDBCheckBoxPalets),
          static_cast<QWidget*>(vdDBEditNumeroPalets), static_cast<QWidget*>(vdDBRadioGroupPortes),
          static_cast<QWidget*>(vdDBCheckBoxEsRMA), static_cast<QWidget*>(vdDBCheckBoxSabados)})
        filaCasillas->addWidget(w);
    filaCasillas->addStretch();
    g->addLayout(filaCasillas, 7, 0, 1, 4);

    // the tracking barcode: drawn into ImageEAN, kept in IMAGENTRACKLING
    ImageEAN = new QLabel(generales);
    ImageEAN->setObjectName(QStringLiteral("ImageEAN"));
    // Stays hidden. The barcode the user sees is the bound picture below, which shows what is in
    // the IMAGENTRACKLING column.
    ImageEAN->hide();
    vdDBImageIMAGENTRACKLING = new TvdDBImage(generales);
    vdDBImageIMAGENTRACKLING->setObjectName(QStringLiteral("vdDBImageIMAGENTRACKLING"));
    vdDBImageIMAGENTRACKLING->setDataSource(fuente);
    vdDBImageIMAGENTRACKLING->setDataField(QStringLiteral("IMAGENTRACKLING"));
    vdDBImageIMAGENTRACKLING->setReadOnly(true);
    vdDBImageIMAGENTRACKLING->setStretch(true);
    vdDBImageIMAGENTRACKLING->setFixedSize(220, 56);
    g->addWidget(vdDBImageIMAGENTRACKLING, 0, 4, 3, 1, Qt::AlignTop);
    g->setColumnStretch(3, 1);
    PageControlFicha->addTab(generales, QStringLiteral("Datos Generales"));

    auto* integracion = new QWidget;
    integracion->setObjectName(QStringLiteral("TabSheetDatosIntegracion"));
    auto* ig = new QGridLayout(integracion);
    QLabel* lAgenciaInt = etiqueta(QStringLiteral("Agencia"), integracion);
    ig->addWidget(lAgenciaInt, 0, 0);
    ig->addWidget(soloLectura("vdDBEditNombreAgenciaIntegracion", "NOMBREAGENCIA", integracion), 0,
                  1, 1, 3);
    QLabel* lIntegracion = etiqueta(QStringLiteral("ID de Registro Integración"), integracion);
    vdDBEditIntegracion =
        soloLectura("vdDBEditIntegracion", "INTEGRACION_NALBARAN", integracion, 200);
    ig->addWidget(lIntegracion, 1, 0);
    ig->addWidget(vdDBEditIntegracion, 1, 1);
    auto* seur = new TvdGroupBox(QStringLiteral(" SEUR "), integracion);
    seur->setObjectName(QStringLiteral("GroupBoxSEUR"));
    auto* sg = new QGridLayout(seur);
    struct ColumnaSeur {
        const char* titulo;
        const char* campo;
    };
    // A new entry is enough to add a field to the box: the loop derives position, object name and
    // binding from it. The captions are read as UTF-8, the columns as Latin-1.
    static const ColumnaSeur columnasSeur[] = {
        {"Producto", "CODIGOPRODUCTO_SEUR"},
        {"Nombre Producto", "NOMBREPRODUCTO_SEUR"},
        {"Servicio Contratado", "SERVICIO_CONTRATADO_SEUR"},
        {"Entregar Sábados", "ENTREGAR_SABADOS_SEUR"},
        {"Clave Reembolso", "CLAVE_REEMBOLSO_SEUR"},
        {"Valor Reembolso", "VALOR_REEMBOLSO_SEUR"},
        {"Clave Seguro", "CLAVE_SEGURO_SEUR"},
        {"Valor Seguro", "VALOR_SEGURO_SEUR"},
        {"Plataforma Destino", "PLATAFORMADESTINO_SEUR"},
    };
    int fila = 0;
    for (const ColumnaSeur& c : columnasSeur) {
        // Two fields to a row, each taking a caption cell and an edit cell. For fila 3 the row is
        // 3 / 2 = 1, the caption goes to column 2 and the edit to column 3; fila 4 starts row 2 at
        // column 0.
        sg->addWidget(new QLabel(QString::fromUtf8(c.titulo), seur), fila / 2, (fila % 2) * 2);
        TvdDBEdit* e = soloLectura("", c.campo, seur, 150);
        // The edit is created without a name and named here after its column, for example
        // vdDBEditVALOR_SEGURO_SEUR.
        e->setObjectName(QStringLiteral("vdDBEdit") + QString::fromLatin1(c.campo));
        sg->addWidget(e, fila / 2, (fila % 2) * 2 + 1);
        ++fila;
    }
    ig->addWidget(seur, 2, 0, 1, 4);
    BitBtnEliminarEnvioTIPSA = new QPushButton(QStringLiteral("ELIMINAR ENVIO TIPSA"), integracion);
    BitBtnEliminarEnvioTIPSA->setObjectName(QStringLiteral("BitBtnEliminarEnvioTIPSA"));
    BitBtnEliminarEnvioTIPSA->setAutoDefault(false);
    ig->addWidget(BitBtnEliminarEnvioTIPSA, 3, 0, 1, 2, Qt::AlignLeft);
    ig->setRowStretch(4, 1);
    ig->setColumnStretch(3, 1);
    PageControlFicha->addTab(integracion, QStringLiteral("Datos Integración"));

    auto* facturacion = new QWidget;
    facturacion->setObjectName(QStringLiteral("TabSheetDatosFacturacion"));
    auto* fg = new QGridLayout(facturacion);
    data::DataSource* facturas = &Datos->dsFacturacionOtros;
    struct ColumnaFactura {
        const char* titulo;
        const char* campo;
        data::DataSource* fuente;
    };
    // Mixes two sources. The first four entries come from the courier's invoice, which Actualizar
    // opens by the FACTURA of the shipment, and the rest from the shipment row itself. That is why
    // each entry carries its own source.
    const ColumnaFactura columnasFactura[] = {
        {"Fecha Factura", "FECHA", facturas},   {"Serie Fra.", "SERIE", facturas},
        {"Nº Factura", "NUMERO", facturas},     {"Total Factura", "TOTAL", facturas},
        {"Coste Previsto", "PREVISTO", fuente}, {"Coste Facturado", "FACTURADO", fuente},
        {"Fecha Envío", "FECHAENVIO", fuente},  {"Conductor", "CONDUCTOR", fuente},
        {"Matrícula", "MATRICULA", fuente},
    };
    fila = 0;
    for (const ColumnaFactura& c : columnasFactura) {
        fg->addWidget(new QLabel(QString::fromUtf8(c.titulo), facturacion), fila, 0);
        auto* e = new TvdDBEdit(facturacion);
        // The prefix keeps these names apart from the edits of the first tab, where PREVISTO is
        // shown too: here it becomes vdDBEditFacturaPREVISTO.
        e->setObjectName(QStringLiteral("vdDBEditFactura") + QString::fromLatin1(c.campo));
        e->setDataSource(c.fuente);
        e->setDataField(QString::fromLatin1(c.campo));
        // The invoice can only be looked at from here. The shipment's own columns, such as
        // FACTURADO or CONDUCTOR, can be edited.
        e->setReadOnly(c.fuente == facturas);
        e->setFixedWidth(150);
        fg->addWidget(e, fila, 1);
        ++fila;
    }
    vdDBCheckBoxFacturado =
        casilla("vdDBCheckBoxFacturado", QStringLiteral("Facturado"), "STATUSFACTURA", facturacion);
    fg->addWidget(vdDBCheckBoxFacturado, 0, 2);
    // After the loop fila is 9, the first free row. Giving it the stretch pushes the fields to the
    // top of the tab.
    fg->setRowStretch(fila, 1);
    fg->setColumnStretch(3, 1);
    PageControlFicha->addTab(facturacion, QStringLiteral("Datos Facturación"));

    // the hidden shipment finder
    vdDBEditLookupBuscarExpedicion = new TvdDBEditLookup(ficha);
    vdDBEditLookupBuscarExpedicion->setObjectName(QStringLiteral("vdDBEditLookupBuscarExpedicion"));
    vdDBEditLookupBuscarExpedicion->hide();

    auto* todo = new QVBoxLayout(ficha);
    todo->addLayout(cabecera);
    todo->addWidget(PageControlFicha, 1);
    // The sheet was made without a parent, and Qt's scroll area takes ownership of it here. Its
    // layout has to be in place before this call, or the sheet would not be sized for it.
    ScrollBox->setWidget(ficha);

    ui::connectGuarded(BotonBuscarExpedicion, &QToolButton::clicked, this,
                       [this] { BuscarExpedicion(); });
    ui::connectGuarded(BotonBuscarDocumento, &QToolButton::clicked, this,
                       [this] { BuscarPorDocumento(); });
    ui::connectGuarded(BitBtnVerAgrupacion, &QPushButton::clicked, this,
                       [this] { VerAgrupacion(); });
    ui::connectGuarded(BitBtnModificarDireccion, &QPushButton::clicked, this,
                       [this] { ModificarDatosDireccionEnvio(); });
    ui::connectGuarded(BitBtnReagrupar, &QPushButton::clicked, this,
                       [this] { ReagruparCargasCliente(); });
    ui::connectGuarded(BitBtnImprimirEtiqueta, &QPushButton::clicked, this,
                       [this] { ImprimirEtiqueta(); });
    ui::connectGuarded(BitBtnEliminarEnvioTIPSA, &QPushButton::clicked, this,
                       [this] { EliminarEnvioTIPSA(); });
    // The agency and warehouse lookups are watched for a double click, the service lookup for
    // gaining focus; eventFilter tells them apart.
    for (QWidget* w : {static_cast<QWidget*>(vdDBEditLookupAgencia),
                       static_cast<QWidget*>(vdDBEditLookupAlmacen),
                       static_cast<QWidget*>(vdDBEditLookupServicio)})
        w->installEventFilter(this);
}

// Gives each lookup its statement, its columns and the handler that copies the chosen row into the
// shipment. Must run after crearFicha, since it works on the controls made there.
void TFormMantenimientoEtiquetas::configurarLookups() {
    db::Database* base =
        FormPrincipalTransportes ? &FormPrincipalTransportes->BaseDatosKESTREL : nullptr;
    // Each entry is column, width and caption, split by an at sign: the name is shown 35 wide
    // under "Nombre".
    const QStringList formatoCodigoNombre = {QStringLiteral("CODIGO@4@Código"),
                                             QStringLiteral("NOMBRE@35@Nombre")};
    const auto preparar = [&](TvdDBEditLookup* l, const QStringList& sql,
                              const QStringList& formato, bool porGrupo, const QString& titulo) {
        l->setDataBase(base);
        l->setSQL(sql);
        l->FormatoCampos = formato;
        l->Caption_Ventana = titulo;
        // Agencies and warehouses belong to a group of companies, so these two are narrowed to the
        // current one. The product and service lists carry no such filter, and the shipment finder
        // filters by company in its own statement.
        if (porGrupo) {
            l->setOpcionesBusqueda(TOpcion::Filtrar_por_Grupo_de_Empresas);
            l->ValorGrupoEmpresas = idGrupo();
        }
    };
    preparar(vdDBEditLookupAgencia,
             {QStringLiteral("select CODIGO,"), QStringLiteral("  NOMBRE,"),
              QStringLiteral("  IDAGENCIASTRANSPORTE"), QStringLiteral("from AGENCIASTRANSPORTE")},
             formatoCodigoNombre, true, QStringLiteral("Agencias"));
    preparar(vdDBEditLookupAlmacen,
             {QStringLiteral("select CODIGO,"), QStringLiteral("  NOMBRE,"),
              QStringLiteral("  IDALMACENES"), QStringLiteral("from ALMACENES")},
             formatoCodigoNombre, true, QStringLiteral("Almacenes"));
    const QStringList formatoProducto = {QStringLiteral("CODIGOPRODUCTO@4@Código"),
                                         QStringLiteral("NOMBREPRODUCTO@35@Nombre")};
    // Correos Express products until a key asks for another list
    preparar(vdDBEditLookupServicio,
             TFormEtiquetasSinAlbaranAsociado::SentenciaTipoServicio(QStringLiteral("02")),
             formatoProducto, false, QStringLiteral("Tipos de Servicio"));
    // Type P holds the products of courier key 01. Its services stand under type S in the same
    // table, which is how MostrarServicio looks them up, so the type must stay in the condition.
    preparar(vdDBEditLookupProductoSEUR,
             {QStringLiteral("select CODIGOPRODUCTO,"), QStringLiteral("  NOMBREPRODUCTO"),
              QStringLiteral("from TRANS_AGENCIASPRODUCTOSERVICIO"),
              QStringLiteral("where CLAVEINTEGRACION = '01' AND"),
              QStringLiteral("           TIPO = 'P'")},
             formatoProducto, false, QStringLiteral("Productos SEUR"));

    // Only this company's shipments: another company's would go out on this company's
    // courier account.
    preparar(
        vdDBEditLookupBuscarExpedicion,
        {QStringLiteral("select AUX.IDALBARANESVENTA_AUX AS NUMERO,"),
         QStringLiteral("  C.NOMBRE AS CLIENTE,"), QStringLiteral("  AGT.NOMBRE AS AGENCIA,"),
         QStringLiteral("  AUX.BULTOS,"), QStringLiteral("  AUX.PESO,"),
         QStringLiteral("  AUX.TRACKLING,"), QStringLiteral("  AUX.FECHAENVIO,"),
         QStringLiteral("  AUX.PREVISTO,"), QStringLiteral("  AUX.FACTURADO"),
         QStringLiteral("from ALBARANESVENTA_AUX AUX"),
         QStringLiteral("left outer join CLIENTES C on C.IDCLIENTES = AUX.CLIENTE"),
         QStringLiteral("left outer join AGENCIASTRANSPORTE AGT"),
         QStringLiteral("  on AGT.IDAGENCIASTRANSPORTE = AUX.AGENCIATRANSPORTE"),
         QStringLiteral("WHERE (AUX.AGENCIATRANSPORTE IS NOT NULL)"),
         QStringLiteral("  AND (AUX.EMPRESA = :ParEmpresa)"),
         QStringLiteral("order by AUX.IDALBARANESVENTA_AUX DESC")},
        {QStringLiteral("NUMERO@8@Nº Expedición"), QStringLiteral("CLIENTE@30@Cliente"),
         QStringLiteral("AGENCIA@20@Agencia"), QStringLiteral("BULTOS@6@Bultos"),
         QStringLiteral("PESO@8@Peso"), QStringLiteral("TRACKLING@20@Tracking"),
         QStringLiteral("FECHAENVIO@10@Fecha Envío"), QStringLiteral("PREVISTO@9@Importe Previsto"),
         QStringLiteral("FACTURADO@9@Importe Facturado")},
        false, QStringLiteral("Expediciones"));
    // Gives the real column behind each shown alias, in the same order as the formats above:
    // NUMERO is AUX.IDALBARANESVENTA_AUX and CLIENTE is C.NOMBRE. A column added to or moved in
    // one list must be changed in the other as well.
    vdDBEditLookupBuscarExpedicion->OrigenFormatoCampos = {
        QStringLiteral("AUX.IDALBARANESVENTA_AUX"),
        QStringLiteral("C.NOMBRE"),
        QStringLiteral("AGT.NOMBRE"),
        QStringLiteral("AUX.BULTOS"),
        QStringLiteral("AUX.PESO"),
        QStringLiteral("AUX.TRACKLING"),
        QStringLiteral("AUX.FECHAENVIO"),
        QStringLiteral("AUX.PREVISTO"),
        QStringLiteral("AUX.FACTURADO")};
    // Fills the company condition of the statement, without which the finder would have no value
    // to compare EMPRESA with.
    vdDBEditLookupBuscarExpedicion->ParamByName(QStringLiteral("ParEmpresa")).setValue(idEmpresa());

    // The handlers run when a choice is confirmed. Four of them write into the shipment row and do
    // nothing unless it is being edited; the finder's moves to another record instead.
    vdDBEditLookupAgencia->OnConfirmarCambios = [this](QWidget&) { AgenciaElegida(); };
    vdDBEditLookupAlmacen->OnConfirmarCambios = [this](QWidget&) { AlmacenElegido(); };
    vdDBEditLookupServicio->OnConfirmarCambios = [this](QWidget&) { ServicioElegido(); };
    vdDBEditLookupProductoSEUR->OnConfirmarCambios = [this](QWidget&) { ProductoSEURElegido(); };
    vdDBEditLookupBuscarExpedicion->OnConfirmarCambios = [this](QWidget&) { ExpedicionElegida(); };
}

void TFormMantenimientoEtiquetas::showEvent(QShowEvent* Evento) {
    TFormMantenimiento::showEvent(Evento);
    // A spontaneous show event comes from the window system, for example when a minimised window
    // is restored. Skipping it keeps such an event from reloading the record.
    if (!Evento->spontaneous()) ui::guard([this] { FormShow(); });
}

void TFormMantenimientoEtiquetas::FormShow() {
    // The base part of showing runs once in the life of the window, while the reload below runs at
    // each show.
    if (!mostrado_) TFormMantenimiento::FormShow();
    mostrado_ = true;
    // shown again by an open on another shipment: its data preparation has run, the record
    // follows it
    Datos->CargandoRxEtiquetas = false;
    // Must come after the flag is lowered, because Actualizar returns at once while it is up.
    Actualizar();
    // A window shown again in the middle of an edit keeps its controls as they were, so the user
    // can go on typing.
    if (!EditandoFila()) DeshabilitarControles();
}

// Leaves the window on the record sheet, so the list tab is not what appears when it is activated
// again.
void TFormMantenimientoEtiquetas::FormDeactivate() {
    if (PageControl->currentWidget() == TabSheetLista) PageControl->setCurrentWidget(TabSheetFicha);
}

// Returns true when the action was dealt with here. False leaves it to the caller, as happens on
// the list tab and for the buttons not named below, such as the moves between records.
bool TFormMantenimientoEtiquetas::AccionNavegador(TNavegadorMantenimiento::Boton Boton) {
    // the list tab's navigator moves through the list as any
    if (PageControl->currentWidget() != TabSheetFicha) return false;
    switch (Boton) {
        case TNavegadorMantenimiento::Anadir:
            NuevaEtiqueta();
            return true;
        case TNavegadorMantenimiento::Modificar:
            ModificarEtiqueta();
            return true;
        case TNavegadorMantenimiento::Confirmar:
            ConfirmarEtiqueta();
            return true;
        case TNavegadorMantenimiento::Cancelar:
            CancelarEtiqueta();
            return true;
        case TNavegadorMantenimiento::Refrescar:
            Actualizar();
            return true;
        default:
            return false;
    }
}

// Unlike filaAbierta it does not ask for rows, so a label being inserted into an otherwise empty
// set counts as long as the set reports editing.
bool TFormMantenimientoEtiquetas::EditandoFila() const {
    const data::DataSet& t = expedicion();
    return t.active() && t.editing();
}

// --- reload

void TFormMantenimientoEtiquetas::Actualizar() {
    // Reloads the sheet from the current key row. Does nothing while code is moving the key rows,
    // which also means that a caller who raised the flag must lower it before it calls here.
    if (Datos->CargandoRxEtiquetas) return;
    data::DataSet& t = expedicion();
    // During an edit the record is not reopened, since that would throw away what was typed. Only
    // the service name and the buttons at the end are brought up to date.
    if (!EditandoFila()) {
        const data::Field* Id =
            Datos->RxAV_AUX.active()
                ? Datos->RxAV_AUX.findField(QStringLiteral("IDALBARANESVENTA_AUX"))
                : nullptr;
        // An empty or closed key set gives null, which is passed on as the parameter all the same.
        // Whether a record came of it is then asked from the opened set through filaAbierta, not
        // from the key.
        const QVariant clave = Id && !Datos->RxAV_AUX.isEmpty() ? Id->value() : QVariant();
        // Calculated fields are off while the parameter changes and on again before the set is
        // opened, so they are worked out for the new row and not during the switch.
        Datos->tAlbaranesVenta_Aux.setAutoCalcFields(false);
        Datos->tAlbaranesVenta_Aux.setParam(QStringLiteral("IDALBARANESVENTA_AUX"), clave);
        Datos->tAlbaranesVenta_Aux.setAutoCalcFields(true);
        // Takes no argument: the shipment to open is the one in the parameter set above, so the
        // order of these lines matters.
        Datos->AbrirdsAlbaranesVenta_Aux();
        const bool hay = filaAbierta();
        // One flag picks the whole set of document columns. With ES_RMA at 1 the sheet shows
        // NUMERORMA, FECHARMA and REFERENCIARMA; with 0 the delivery note columns are read.
        const bool esRma = hay && campo("ES_RMA").asInteger() == 1;
        LabelSerie->setText(QStringLiteral("Serie"));
        LabelNumero->setText(esRma ? QStringLiteral("Nº RMA") : QStringLiteral("Nº Albarán"));
        // Without a row the label is emptied, so nothing of the previous shipment remains on the
        // sheet.
        const auto mostrar = [&](QLabel* l, const char* c) {
            l->setText(hay ? texto(t, c) : QString());
        };
        mostrar(LabelSerieValor, esRma ? "CODIGOSERIERMA" : "CODIGOSERIE");
        mostrar(LabelNumeroValor, esRma ? "NUMERORMA" : "NUMEROALBARAN");
        const data::Field* fecha =
            hay ? t.findField(esRma ? QStringLiteral("FECHARMA") : QStringLiteral("FECHAALBARAN"))
                : nullptr;
        LabelFechaValor->setText(fecha && !fecha->isNull() ? fecha->asDateTime().date().toString(
                                                                 QStringLiteral("dd/MM/yyyy"))
                                                           : QString());
        mostrar(LabelReferenciaValor, esRma ? "REFERENCIARMA" : "REFERENCIAALBARAN");
        // A shipment goes either to a supplier or to a customer, and a filled PROVEEDOR decides.
        // Without a row the caption falls back to "Cliente" over empty values.
        const bool proveedor = hay && !nulo(t, "PROVEEDOR");
        LabelClienteProveedor->setText(proveedor ? QStringLiteral("Proveedor")
                                                 : QStringLiteral("Cliente"));
        mostrar(LabelCodigoParte, proveedor ? "CODIGOPROVEEDOR" : "CODIGOCLIENTE");
        mostrar(LabelNombreParte, proveedor ? "NOMBREPROVEEDOR" : "NOMBRECLIENTE");
        mostrar(LabelLocalidadParte, proveedor ? "LOCALIDADPROVEEDOR" : "LOCALIDADCLIENTE");
        CargarListBox();
        // The courier's invoice follows the shipment through its FACTURA column. It is left alone
        // while it is being edited, because a reopen would lose those changes.
        if (!Datos->tFacturacionOtros.editing()) {
            Datos->tFacturacionOtros.setParam(QStringLiteral("IDFACTURASTRANSPORTE"),
                                              hay ? campo("FACTURA").value() : QVariant());
            Datos->AbrirdsFacturacionOtros();
        }
        // Remembers the agency of the row as loaded, so that a later change of agency can be told.
        // RedibujarCodigoBarras moves it on to the current agency, and a new label starts from 0.
        agenciaAnterior_ = hay ? campo("AGENCIATRANSPORTE").asInteger() : 0;
    }
    MostrarServicio();
    ActualizarBotones();
}

void TFormMantenimientoEtiquetas::MostrarServicio() {
    // Hidden and cleared before anything is looked up, so a row without a known service, or no
    // row, does not keep the name of the previous one.
    LabelServicioAux->hide();
    vdDBEditServicioAux->hide();
    LabelNombreServicio->clear();
    if (!filaAbierta()) return;
    const QString clave = campo("INTEGRACION_CLAVE").asString();
    const QString servicio = campo("DESTINATARIO_TIPOSERVICIO").asString();
    // Keys 01, 03 and 04 keep their services under type S. Any other key, 02 among them, is looked
    // up under type P.
    const bool tipoS = clave == QLatin1String("01") || clave == QLatin1String("03") ||
                       clave == QLatin1String("04");
    // The query is closed before its parameters change and again once the name is read, so no open
    // result is left between two records.
    qNombreServicioContratado.close();
    qNombreServicioContratado.setParam(QStringLiteral("CLAVEINTEGRACION"), clave);
    qNombreServicioContratado.setParam(QStringLiteral("TIPO"),
                                       tipoS ? QStringLiteral("S") : QStringLiteral("P"));
    qNombreServicioContratado.setParam(QStringLiteral("CODIGOPRODUCTO"), servicio);
    qNombreServicioContratado.open();
    // A code not in the table leaves the label blank and is not reported.
    if (!qNombreServicioContratado.isEmpty())
        LabelNombreServicio->setText(
            qNombreServicioContratado.fieldByName(QStringLiteral("NOMBREPRODUCTO")).asString());
    qNombreServicioContratado.close();
    // MRW has a second value that depends on the service. The shared routine gets the label, the
    // edit, the service code and the two columns that can hold it; ServicioElegido makes the same
    // call for a service just chosen.
    if (clave == QLatin1String("04"))
        MostrarServicioAuxMRW(*LabelServicioAux, *vdDBEditServicioAux, servicio,
                              QStringLiteral("DESTINATARIO_FRECUENCIA"),
                              QStringLiteral("DESTINATARIO_CODIGOPROMOCION"));
}

void TFormMantenimientoEtiquetas::ActualizarBotones() {
    const bool hay = filaAbierta();
    // The test for a row comes first, so the columns are read only when there is one. The
    // condition for enabling further down relies on the same order.
    const bool tipsa = hay && campo("INTEGRACION_CLAVE").asString() == QLatin1String("03");
    BitBtnEliminarEnvioTIPSA->setVisible(tipsa);
    // Deleting needs both a registered TIPSA window and the registration number under which the
    // shipment was sent. A TIPSA shipment not yet sent therefore shows the button greyed.
    BitBtnEliminarEnvioTIPSA->setEnabled(tipsa && HayVentanaMensajeria(Mensajeria::TIPSA) &&
                                         !campo("INTEGRACION_NALBARAN").asString().isEmpty());
}

// --- recipient block

void TFormMantenimientoEtiquetas::CargarListBox() {
    // The list is not bound to the data, so every path that changes the record or its address has
    // to call this. It starts by emptying the list, or the lines would pile up.
    ListBoxDestinatario->clear();
    ListBoxDestinatario->addItems(LineasDestinatario(expedicion()));
}

// Gives the address as it stands in the list, joined with line breaks. The printed template does
// not use it but builds the address from the row.
QString TFormMantenimientoEtiquetas::EnvioA() const {
    QStringList lineas;
    for (int i = 0; i < ListBoxDestinatario->count(); ++i)
        lineas << ListBoxDestinatario->item(i)->text();
    return lineas.join(QStringLiteral("\r\n"));
}

// --- locking

void TFormMantenimientoEtiquetas::DeshabilitarControles() {
    // Locks date, agency, warehouse and weight and frees the two finders. A row with a delivery
    // note keeps this state even while it is being edited, so the finders are then enabled during
    // an edit; that is why BuscarPorDocumento asks for the edit itself.
    BotonBuscarDocumento->setEnabled(true);
    BotonBuscarExpedicion->setEnabled(true);
    vdDBDateTimePickerFecha->setEnabled(false);
    vdDBEditLookupAgencia->setEnabled(false);
    vdDBEditLookupAlmacen->setEnabled(false);
    vdDBEditPeso->setReadOnly(true);
}

void TFormMantenimientoEtiquetas::HabilitarControles() {
    // The reverse state, for a new label or one without a delivery note: the shipment fields are
    // open and the finders off, so a search cannot move away from what is being typed.
    BotonBuscarDocumento->setEnabled(false);
    BotonBuscarExpedicion->setEnabled(false);
    vdDBDateTimePickerFecha->setEnabled(true);
    vdDBEditLookupAgencia->setEnabled(true);
    vdDBEditLookupAlmacen->setEnabled(true);
    vdDBEditPeso->setReadOnly(false);
    // The group is read again at each unlocking, so the lookups follow the group the main window
    // has now and not the one it had when this window was built.
    vdDBEditLookupAgencia->ValorGrupoEmpresas = idGrupo();
    vdDBEditLookupAlmacen->ValorGrupoEmpresas = idGrupo();
}

// --- navigator actions

void TFormMantenimientoEtiquetas::NuevaEtiqueta() {
    // A new label needs two rows, a key row in the list and the shipment itself. Both are appended
    // here and stay pending; the address dialog opened at the end decides whether they are posted
    // or cancelled.
    data::DataSet& Rx = Datos->RxAV_AUX;
    if (!Rx.active()) Rx.open();
    // Refused before anything is touched: appending to a set in edit could post or drop the
    // changes the user has not confirmed.
    if (EditandoFila()) {
        Aviso(QStringLiteral("Debe confirmar los cambios antes de añadir una etiqueta"));
        return;
    }
    {
        // the pending key row is numbered by the shipment's post, not reloaded
        const bool antes = Datos->CargandoRxEtiquetas;
        Datos->CargandoRxEtiquetas = true;
        // Puts back the value found, not simply false, and does so even when one of the steps
        // below throws. A flag left up would stop every reload of the sheet.
        const auto restaurar = qScopeGuard([antes] { Datos->CargandoRxEtiquetas = antes; });
        Rx.last();
        // Comes before the focus, since Qt gives no focus to a disabled control and the date is
        // locked until now.
        HabilitarControles();
        vdDBDateTimePickerFecha->setFocus();
        wwDBNavigator1InsertClick();
        // The key row comes first and has no number yet. CancelarEtiqueta looks for this very
        // pending row when the label is given up.
        Rx.append();
        if (!expedicion().active()) Datos->AbrirdsAlbaranesVenta_Aux();
        expedicion().append();
        campo("PORTESPAGADOSSN").setValue(1);
    }
    // No agency yet, so the first one chosen counts as a change.
    agenciaAnterior_ = 0;
    ListBoxDestinatario->clear();
    // Stands outside the block above on purpose. Confirming the dialog posts the label and calls
    // Actualizar, which would return at once if CargandoRxEtiquetas were still up.
    ModificarDatosDireccionEnvio();
}

void TFormMantenimientoEtiquetas::ModificarEtiqueta() {
    if (!filaAbierta()) return;
    data::DataSet& t = expedicion();
    // A row already in edit is left as it is; only the locks are worked out again.
    if (!t.editing()) t.edit();
    FiltrarControlesPorDocumento();
}

void TFormMantenimientoEtiquetas::FiltrarControlesPorDocumento() {
    // A label made from a delivery note takes its date, agency, warehouse and weight from there,
    // so these stay locked. With ALBARANVENTA null the label stands alone and they are typed here.
    if (filaAbierta() && campo("ALBARANVENTA").isNull())
        HabilitarControles();
    else
        DeshabilitarControles();
}

void TFormMantenimientoEtiquetas::ConfirmarEtiqueta() {
    data::DataSet& t = expedicion();
    // With nothing being edited the post is skipped, but the reload and the final abort still
    // happen.
    if (t.active() && t.editing()) {
        try {
            t.post();
            // the post priced a row without a document and left it in edit: what the price
            // wrote is saved without pricing it again
            if (t.editing()) {
                // While this is up the post leaves the price as it is. The guard lowers it even if
                // the second post throws, or later shipments would be saved without a price.
                Datos->CalculandoGastosTransporte = true;
                const auto fin = qScopeGuard([] { Datos->CalculandoGastosTransporte = false; });
                t.post();
            }
        } catch (const ui::Abort&) {
            // the check that refused it has spoken
        } catch (const std::exception& E) {
            // the typed data stays on screen, in edit
            MostrarError(E);
        }
    }
    // True only when the post went through or there was nothing to post. After a refusal the row
    // is still in edit, and both the locks and the typed values stay for the user to correct.
    if (!EditandoFila()) {
        DeshabilitarControles();
        // a pending key row left over by a refused new label goes with the cancel
        Actualizar();
    }
    // Reached after a good post as well as after a refusal, so a call to this method does not
    // return in the normal way. Nothing placed after such a call would run, which is why it comes
    // last in ModificarDatosDireccionEnvio.
    throw ui::Abort();
}

void TFormMantenimientoEtiquetas::CancelarEtiqueta() {
    data::DataSet& t = expedicion();
    // Asked before the cancel, which ends the insert state and with it the only sign that this was
    // a new label.
    const bool nueva = t.active() && t.state() == data::State::Insert;
    if (t.active() && t.editing()) t.cancel();
    data::DataSet& Rx = Datos->RxAV_AUX;
    // A new label also has a pending key row, which goes too, or the list would keep a row without
    // a shipment. The flag is up so that the move this causes does not reload in between.
    if (nueva && Rx.active() && Rx.state() == data::State::Insert) {
        const bool antes = Datos->CargandoRxEtiquetas;
        Datos->CargandoRxEtiquetas = true;
        Rx.cancel();
        Datos->CargandoRxEtiquetas = antes;
    }
    // Comes after the flag is back, and shows the shipment on which the key rows now stand.
    Actualizar();
    DeshabilitarControles();
}

void TFormMantenimientoEtiquetas::ModificarDatosDireccionEnvio() {
    // Accepts an open row or a label being inserted, since NuevaEtiqueta calls this before there
    // is anything saved.
    if (!filaAbierta() && !(expedicion().active() && expedicion().editing())) return;
    data::DataSet& t = expedicion();
    // State and edit mode are noted before the row is put into edit below. The three outcomes of a
    // Cancel depend on how things stood on entry.
    const bool Nueva = t.state() == data::State::Insert;
    const bool Editando = t.editing();
    // what the row held before the dialog, for a Cancel on a row already being edited
    QVariantList Antes;
    for (int i = 0; i < t.fieldCount(); ++i) Antes << t.field(i)->value();
    if (!t.editing()) t.edit();
    // The dialog works on the same shipment row, so what it changes is already in the fields when
    // it closes. False means it was cancelled.
    if (!EditarEtiquetaSinAlbaranAsociado(this)) {
        // Cancel writes nothing: a new label goes, an existing row stays as it was
        if (Nueva) {
            CancelarEtiqueta();
            return;
        }
        if (!Editando) {
            // The edit was begun only for the dialog, so cancelling it brings the whole row back.
            if (t.editing()) t.cancel();
        } else {
            // The user was already editing, and a cancel of the row would also lose what was typed
            // before the dialog. If the weight had been changed to 12 and the dialog then altered
            // the address, the address goes back and the 12 stays. The row remains in edit.
            for (int i = 0; i < t.fieldCount() && i < Antes.size(); ++i) {
                data::Field* f = t.field(i);
                // Calculated fields cannot be put back by hand. Unchanged ones are skipped, so
                // that no field is written, with whatever follows from a write, without need.
                if (f->isCalculated() || f->value() == Antes[i]) continue;
                // a column the window shows read-only takes its old value back too
                const bool SoloLectura = f->readOnly();
                // Runs at the end of each turn of the loop, so every field gets its own read-only
                // state back even if the write throws.
                const auto escribible =
                    qScopeGuard([f, SoloLectura] { f->setReadOnly(SoloLectura); });
                f->setReadOnly(false);
                f->setValue(Antes[i]);
            }
        }
        CargarListBox();
        return;
    }
    // Set by hand because the dialog may have switched between customer and supplier, and
    // Actualizar does not touch the caption while a row is in edit.
    LabelClienteProveedor->setText(t.active() && !campo("PROVEEDOR").isNull()
                                       ? QStringLiteral("Proveedor")
                                       : QStringLiteral("Cliente"));
    CargarListBox();
    // Accepting the dialog saves the whole row, including changes made on the sheet before it was
    // opened.
    ConfirmarEtiqueta();
}

// --- lookups

void TFormMantenimientoEtiquetas::AgenciaElegida() {
    // A choice in a lookup changes nothing unless the row is in edit. The other three handlers of
    // this kind begin with the same test.
    if (!EditandoFila()) return;
    TvdRxMemoryData& R = vdDBEditLookupAgencia->DataSetResultado();
    // The shipment points to the agency by its id. The lookup's statement selects the id too,
    // although its window shows only code and name.
    campo("AGENCIATRANSPORTE")
        .setValue(R.fieldByName(QStringLiteral("IDAGENCIASTRANSPORTE")).value());
    campo("CODIGOAGENCIA").setValue(R.fieldByName(QStringLiteral("CODIGO")).value());
    campo("NOMBREAGENCIA").setValue(R.fieldByName(QStringLiteral("NOMBRE")).value());
}

void TFormMantenimientoEtiquetas::AlmacenElegido() {
    if (!EditandoFila()) return;
    TvdRxMemoryData& R = vdDBEditLookupAlmacen->DataSetResultado();
    // CODIGOALMACEN is not written here: it is the column the lookup itself is bound to. The id
    // and the name have to follow it, or the row would name one warehouse and point to another.
    campo("ALMACEN").setValue(R.fieldByName(QStringLiteral("IDALMACENES")).value());
    campo("NOMBREALMACEN").setValue(R.fieldByName(QStringLiteral("NOMBRE")).value());
}

void TFormMantenimientoEtiquetas::ServicioElegido() {
    if (!EditandoFila()) return;
    TvdRxMemoryData& R = vdDBEditLookupServicio->DataSetResultado();
    const QString codigo = R.fieldByName(QStringLiteral("CODIGOPRODUCTO")).asString();
    campo("DESTINATARIO_TIPOSERVICIO").setValue(codigo);
    // Name and extra edit are shown straight from the chosen row, with no query. The outcome has
    // to match what MostrarServicio gives for the same service once the row is reloaded.
    LabelNombreServicio->setText(R.fieldByName(QStringLiteral("NOMBREPRODUCTO")).asString());
    LabelServicioAux->hide();
    vdDBEditServicioAux->hide();
    if (campo("INTEGRACION_CLAVE").asString() == QLatin1String("04"))
        MostrarServicioAuxMRW(*LabelServicioAux, *vdDBEditServicioAux, codigo,
                              QStringLiteral("DESTINATARIO_FRECUENCIA"),
                              QStringLiteral("DESTINATARIO_CODIGOPROMOCION"));
}

void TFormMantenimientoEtiquetas::ProductoSEURElegido() {
    if (!EditandoFila()) return;
    // Only the name is copied; the code is in the column this lookup is bound to.
    campo("NOMBREPRODUCTO_SEUR")
        .setValue(vdDBEditLookupProductoSEUR->DataSetResultado()
                      .fieldByName(QStringLiteral("NOMBREPRODUCTO"))
                      .value());
}

void TFormMantenimientoEtiquetas::EntrarServicio() {
    if (!filaAbierta()) return;
    // The list of services depends on the courier of the row, so the statement is chosen when the
    // user enters the field. That way it fits an agency changed a moment before.
    const QStringList lineas = TFormEtiquetasSinAlbaranAsociado::SentenciaTipoServicio(
        campo("INTEGRACION_CLAVE").asString());
    // A courier without a list of its own gives no lines, and the lookup then keeps the statement
    // it had.
    if (!lineas.isEmpty()) vdDBEditLookupServicio->setSQL(lineas);
}

bool TFormMantenimientoEtiquetas::eventFilter(QObject* Objeto, QEvent* Evento) {
    // Only prepares the statement. The event goes on to the base class, so the lookup takes the
    // focus as usual.
    if (Evento->type() == QEvent::FocusIn && Objeto == vdDBEditLookupServicio) {
        ui::guard([this] { EntrarServicio(); });
    } else if (Evento->type() == QEvent::MouseButtonDblClick) {
        if (Objeto == vdDBEditLookupAgencia || Objeto == vdDBEditLookupAlmacen) {
            // Makes a double click act like F2, the key that opens the search. The event is
            // posted, not sent, so the click is finished before the window opens; a posted event
            // is deleted by Qt, hence the new.
            QCoreApplication::postEvent(
                Objeto, new QKeyEvent(QEvent::KeyPress, Qt::Key_F2, Qt::NoModifier));
        } else if (Objeto == ListBoxDestinatario->viewport()) {
            ui::guard([this] { CargarListBox(); });
            // The double click on the address ends here, after the lines have been built again
            // from the row.
            return true;
        }
    }
    return TFormMantenimiento::eventFilter(Objeto, Evento);
}

// --- finds

void TFormMantenimientoEtiquetas::BuscarPorDocumento() {
    // Needed although the finders are off in a free edit: a row with a delivery note leaves them
    // enabled while it is being edited.
    if (EditandoFila()) {
        Aviso(QStringLiteral("Debe confirmar los cambios antes de buscar"));
        return;
    }
    // each search reads afresh the company's documents of the typed series and number
    const auto Abrir = [](data::DataSet& Documentos, const QString& Serie, const QString& Numero) {
        bool Ok = false;
        // Read as 64 bits so that a number too large for the column can be told from a valid one.
        // " 1250 " gives 1250, "12a" fails, and 3000000000 is read but refused because it is above
        // 2147483647.
        const qint64 N = Numero.trimmed().toLongLong(&Ok);
        // the number columns are INTEGER: a number they cannot hold is no document's; no
        // series code is longer than the statement's parameter
        if (!Ok || N < std::numeric_limits<int>::min() || N > std::numeric_limits<int>::max() ||
            Serie.size() > 255)
            return false;
        // The cast holds because the only two sets handed to BuscarDocumento are qBuscarAlbaran
        // and qBuscarRMA, both of this type.
        auto& q = static_cast<TvdIBQuery&>(Documentos);
        q.close();
        AsignarParametrosEmpresa(&q);
        q.setParam(QStringLiteral("ParNumero"), int(N));
        q.setParam(QStringLiteral("ParCodigoSerie"), Serie);
        q.open();
        return q.active();
    };
    // Gives the id of the chosen document, or 0 when none was chosen. The series of the record on
    // the sheet is offered as a start, and DocumentoEsAlbaran tells afterwards which of the two
    // queries the id belongs to.
    const int Id = BuscarDocumento(&qBuscarAlbaran, &qBuscarRMA, QStringLiteral("CODIGO"),
                                   QStringLiteral("NUMERO"), QStringLiteral("IDALBARANESVENTA"),
                                   QStringLiteral("IDCABRMA"),
                                   filaAbierta() ? campo("CODIGOSERIE").asString() : QString(),
                                   Abrir);
    if (Id == 0) return;
    // Opens the list's query before looking in it, since the list tab may not have been opened
    // yet.
    if (ProcedureAbrirvdQuery) ProcedureAbrirvdQuery();
    data::DataSet& Lista = Datos->qAlbaranesVenta_Aux;
    // Ids of delivery notes and of returns come from different tables, so 57 can be both. The
    // column to search must match the kind of document, or the label of another document would be
    // found.
    const QString Campo = DocumentoEsAlbaran != 0 ? QStringLiteral("ALBARANVENTA")
                                                  : QStringLiteral("ID_CABRMACLIENTE");
    if (!Lista.active() || !Lista.locate(Campo, Id)) {
        Aviso(kFaltanDatos);
        return;
    }
    // Lowered first, because the move below shows the record only through the key link, and the
    // link ignores moves while the flag is up.
    Datos->CargandoRxEtiquetas = false;
    SituarEtiqueta(Datos->RxAV_AUX,
                   Lista.fieldByName(QStringLiteral("IDALBARANESVENTA_AUX")).asInteger());
}

void TFormMantenimientoEtiquetas::BuscarExpedicion() {
    // the lookup is never shown: its F2 opens the search window at once
    QKeyEvent F2(QEvent::KeyPress, Qt::Key_F2, Qt::NoModifier);
    // Sent and not posted: the call returns only when the event has been handled, so an event on
    // the stack is enough.
    QCoreApplication::sendEvent(vdDBEditLookupBuscarExpedicion, &F2);
}

void TFormMantenimientoEtiquetas::ExpedicionElegida() {
    Datos->CargandoRxEtiquetas = false;
    // NUMERO is the finder's alias for the shipment id, not the number of a delivery note.
    const int Id = vdDBEditLookupBuscarExpedicion->DataSetResultado()
                       .fieldByName(QStringLiteral("NUMERO"))
                       .asInteger();
    data::DataSet& Rx = Datos->RxAV_AUX;
    // When the key is already among the rows, moving to it is enough and the link reloads the
    // record. Otherwise SituarEtiqueta places it and the reload is asked for outright.
    if (!LocalizarRegistro(&Rx, QStringLiteral("IDALBARANESVENTA_AUX"), Id)) {
        SituarEtiqueta(Rx, Id);
        Actualizar();
    }
    // Emptied so that the next search does not start from this choice.
    vdDBEditLookupBuscarExpedicion->clear();
}

// --- other buttons

void TFormMantenimientoEtiquetas::VerAgrupacion() {
    if (!filaAbierta()) return;
    TFormVerAlbaranesExpedicion Ver(this);
    // Told which shipment to show, and whether it is a return, before it is shown. The window
    // lives on the stack and is gone once the modal call ends.
    Ver.Inicializar(campo("IDALBARANESVENTA_AUX").asInteger(), campo("ES_RMA").asInteger());
    ui::messages().showDialog(Ver, Ver.windowTitle(), Ver.LabelTitulo->text());
}

void TFormMantenimientoEtiquetas::ReagruparCargasCliente() {
    if (!filaAbierta()) return;
    // Passes the customer and the agency of the row, so the shipments window can offer that
    // customer's loads for the same courier.
    AbrirExpediciones(campo("IDCLIENTE").asInteger(), campo("CODIGOAGENCIA").asString(), false);
}

void TFormMantenimientoEtiquetas::RedibujarCodigoBarras() {
    // what the tracking edit shows: the field, even before the edit has repainted
    const QString numero =
        filaAbierta() || EditandoFila() ? campo("TRACKLING").asString() : vdDBEditTracking->text();
    // Empty both for no number and for one that cannot be encoded. The steps below treat the two
    // alike and leave no picture.
    const QByteArray bmp = ImagenCode128(numero);
    QPixmap dibujo;
    // A failed or skipped load leaves the pixmap null, and setting that clears the drawing of the
    // previous number.
    if (!bmp.isEmpty()) dibujo.loadFromData(bmp, "BMP");
    ImageEAN->setPixmap(dibujo);
    // the number drawn belongs to the row's agency now: the next post draws none
    if (filaAbierta()) agenciaAnterior_ = campo("AGENCIATRANSPORTE").asInteger();
    if (EditandoFila()) {
        // Stored only while the row is in edit, and saved with its post. An empty result clears
        // the column, so the barcode of an old tracking number cannot stay beside a new one.
        if (bmp.isEmpty())
            campo("IMAGENTRACKLING").clear();
        else
            campo("IMAGENTRACKLING").setValue(bmp);
    }
}

// --- label dispatch

void TFormMantenimientoEtiquetas::LlamarConRecarga(const std::function<void()>& Llamada) {
    // a pending edit would put the old courier columns back over the write-back
    if (!ConfirmarCambiosDataSet(true)) return;
    try {
        Llamada();
    } catch (...) {
        // The call may have written to the row before it failed, so the sheet is reloaded in this
        // case too. The guard keeps an error of the reload from taking the place of the one that
        // is thrown on.
        ui::guard([this] { Actualizar(); });
        throw;
    }
    Actualizar();
}

void TFormMantenimientoEtiquetas::ImprimirEtiqueta() {
    if (!filaAbierta()) {
        ui::messages().notice(QStringLiteral("Información"),
                              QStringLiteral("No hay ningún registro activo"));
        return;
    }
    // The key of the row's agency decides the path. An agency without one of the four known keys
    // prints on the program's own template.
    const QString Clave = campo("INTEGRACION_CLAVE").asString();
    if (Clave == QLatin1String("01"))
        DespacharMensajeria(Mensajeria::SEUR);
    else if (Clave == QLatin1String("02"))
        DespacharMensajeria(Mensajeria::CorreosExpress);
    else if (Clave == QLatin1String("03"))
        DespacharMensajeria(Mensajeria::TIPSA);
    else if (Clave == QLatin1String("04"))
        DespacharMensajeria(Mensajeria::MRW);
    else {
        // Series code and number run together: "A" and "1250" give "A1250". The template routine
        // works it out again only for a row with a delivery note.
        SerieNumero = campo("CODIGOSERIE").asString() + campo("NUMEROALBARAN").asString();
        ImprimirEtiquetaPlantilla();
    }
}

void TFormMantenimientoEtiquetas::DespacharMensajeria(Mensajeria m) {
    if (m == Mensajeria::SEUR) {
        // Stays 0 when the company has no SEUR settings, so such a company prints on the template.
        // Only the value 1 goes on to the courier window.
        int ImpresionWS = 0;
        // Datos->Consultas is a query shared with other code. It is closed before its statement
        // changes and on both ways out, with or without an error, so the next user finds it free.
        Datos->Consultas.close();
        Datos->Consultas.setSelectSql(
            QStringLiteral(" SELECT SEUR_IMPRESION_WS \n"
                           " FROM TRANS_AGENCIASINTEGRACION \n"
                           " WHERE (CLAVEINTEGRACION = 01) AND "
                           "(ID_EMPRESA =:PARIDEMPRESA)"));
        Datos->Consultas.setParam(QStringLiteral("PARIDEMPRESA"), idEmpresa());
        try {
            Datos->Consultas.open();
            if (!Datos->Consultas.isEmpty())
                ImpresionWS =
                    Datos->Consultas.fieldByName(QStringLiteral("SEUR_IMPRESION_WS")).asInteger();
        } catch (...) {
            Datos->Consultas.close();
            throw;
        }
        Datos->Consultas.close();
        // without SEUR's web services the label is our own 21107 template
        if (ImpresionWS != 1) {
            // The row's fields are read inside the call, after LlamarConRecarga has saved a
            // pending edit, so the template gets the saved values. Needs no SEUR window, hence it
            // comes before the check below.
            LlamarConRecarga([] {
                ImprimirEtiquetaSEURPlantilla(campo("IDALBARANESVENTA_AUX").asInteger(),
                                              campo("LISTADO_NOMBRE").asString());
            });
            return;
        }
    }
    // Checked before anything is saved, so an unavailable courier leaves the user's edit as it
    // was.
    if (!HayVentanaMensajeria(m)) {
        Aviso(AvisoSinIntegracion(PalabraMensajeria(m)));
        return;
    }
    LlamarConRecarga([m] {
        // The request is filled only now, after the save, and tells the courier window which
        // document to send and who is asking.
        PeticionMensajeria P;
        P.Llamador = LlamadorMensajeria::ImpresionEtiquetas;
        P.mensajeria = m;
        P.IdMostrado = campo("IDALBARANESVENTA_AUX").asInteger();
        P.CerrarAplicacion = false;
        // A return goes out under its own document id and type. SEUR is the exception: for it the
        // delivery note is sent as type AV even when the row is marked as a return.
        if (m != Mensajeria::SEUR && campo("ES_RMA").asInteger() == 1) {
            P.IdDocumento = campo("ID_CABRMACLIENTE").asInteger();
            P.TipoEnvio = QStringLiteral("RMA");
        } else {
            P.IdDocumento = campo("IDALBARANESVENTA").asInteger();
            P.TipoEnvio = QStringLiteral("AV");
        }
        // What the row knows of an earlier sending: its tracking number and whether it was changed
        // since. The courier window gets it together with the request.
        EstadoEtiqueta Estado;
        Estado.Trackling = campo("TRACKLING").asString();
        Estado.EnvioWsModificado = campo("ENVIOWSMODIFICADO_SN").asInteger();
        Estado.IdExpedicion = campo("IDALBARANESVENTA_AUX").asInteger();
        LlamarMensajeria(P, Estado);
    });
}

void TFormMantenimientoEtiquetas::EliminarEnvioTIPSA() {
    // The function that creates the TIPSA window is optional, so it is tested before it is called,
    // and after the main window that holds it.
    if (!filaAbierta() || !FormPrincipalTransportes ||
        !FormPrincipalTransportes->Despacho.CrearVentanaTIPSA)
        return;
    LlamarConRecarga([] {
        // The window is owned by this call and is gone before LlamarConRecarga reloads the row.
        std::unique_ptr<VentanaTIPSA> Ventana =
            FormPrincipalTransportes->Despacho.CrearVentanaTIPSA();
        // The creator may give nothing. The row is then simply reloaded.
        if (!Ventana) return;
        Ventana->Mostrar();
        // Deletes by the registration number, the one without which ActualizarBotones keeps the
        // button off.
        Ventana->BorrarEnvio(campo("INTEGRACION_NALBARAN").asString(), false);
    });
}

// Prints the row on the program's own template: it fills a table in memory with one row for each
// package and then opens the print dialog on it. Errors are shown here and not passed on.
void TFormMantenimientoEtiquetas::ImprimirEtiquetaPlantilla() {
    if (!filaAbierta()) {
        ui::messages().notice(QStringLiteral("Información"),
                              QStringLiteral("No hay ningún registro activo"));
        return;
    }
    data::SqlDataSet& Consultas = Datos->Consultas;
    // Closes the shared query however the method ends, with an abort or an early error too.
    const auto cerrar = qScopeGuard([&Consultas] { Consultas.close(); });
    try {
        const QString Id = campo("IDALBARANESVENTA_AUX").asString();
        Consultas.close();
        // The picture and the two notes are read from the table itself, not from the record on the
        // sheet. The id passes through a number on its way into the statement, so only digits and
        // a sign can get in.
        Consultas.setSelectSql(QStringLiteral("Select IMAGENTRACKLING, NOTAS, NOTASTRASANPORTE\n"
                                              "from ALBARANESVENTA_AUX\n"
                                              "WHERE (IDALBARANESVENTA_AUX = ") +
                               QString::number(Id.toInt()) + u')');
        Consultas.open();
        const QVariant Imagen = Consultas.fieldByName(QStringLiteral("IMAGENTRACKLING")).value();
        const QVariant Notas = Consultas.fieldByName(QStringLiteral("NOTAS")).value();
        const QVariant NotasTransporte =
            Consultas.fieldByName(QStringLiteral("NOTASTRASANPORTE")).value();

        // Emptied first, so a row without a delivery note does not print the barcode of the label
        // before it.
        imagenSerieNumero_.clear();
        if (!campo("ALBARANVENTA").isNull()) {
            SerieNumero = campo("CODIGOSERIE").asString() + campo("NUMEROALBARAN").asString();
            QString Motivo;
            // Motivo is filled only when the text was refused. An empty series and number gives no
            // picture and no notice.
            imagenSerieNumero_ = ImagenCode39(SerieNumero, &Motivo);
            // never a barcode that reads as another value: none, and the clerk is told
            if (!Motivo.isEmpty())
                Aviso(QStringLiteral("La etiqueta sale sin el código de barras de la serie y "
                                     "número.\r\n") +
                      Motivo);
        }

        TvdRxMemoryData& Etiquetas = DatosInformes->RxMDEtiquetasAlbaranesVenta;
        if (!Etiquetas.active()) Etiquetas.open();
        // The table is kept between prints, so the labels of the last one have to go first.
        Etiquetas.emptyTable();
        const QString EnvioA_ = EnvioADestinatario(expedicion());
        // packages count by their whole part
        const int Bultos = int(std::trunc(campo("BULTOS").asFloat()));
        // For 3 packages there are three rows, each with BULTOS 3 and with NUMEROBULTO 1, 2 and 3,
        // so a template can print "1 of 3" on the first. The other values are the same in each
        // row.
        for (int i = 1; i <= Bultos; ++i) {
            Etiquetas.append();
            const auto poner = [&](const char* destino, const QVariant& v) {
                Etiquetas.fieldByName(QString::fromLatin1(destino)).setValue(v);
            };
            // Takes a column of the shipment over into the label row. The names are given
            // separately because some differ: TRACKLING becomes TRACKING and NUMEROALBARAN becomes
            // NUMERO.
            const auto copiar = [&](const char* destino, const char* origen) {
                poner(destino, campo(origen).value());
            };
            copiar("ALBARANVENTA", "ALBARANVENTA");
            poner("BULTOS", Bultos);
            copiar("PORTESPAGADOSSN", "PORTESPAGADOSSN");
            copiar("TRACKING", "TRACKLING");
            poner("NOTAS", Notas);
            poner("NOTASTRASANPORTE", NotasTransporte);
            poner("IMAGENTRACKLING", Imagen);
            poner("NUMEROBULTO", i);
            copiar("PESO", "PESO");
            poner("ENVIOA", EnvioA_);
            copiar("DIRECCIONENVIO", "DIRECCIONENVIO");
            copiar("ALMACEN", "ALMACEN");
            copiar("NOMBREAGENCIA", "NOMBREAGENCIA");
            copiar("SERIEALBARAN", "CODIGOSERIE");
            copiar("NUMERO", "NUMEROALBARAN");
            // Written as null when there is no picture, so the field is empty and does not hold a
            // picture of no bytes.
            poner("ImagenEnBarrasSerieNumero",
                  imagenSerieNumero_.isEmpty() ? QVariant() : QVariant(imagenSerieNumero_));
            copiar("REFERENCIAALBARAN", "REFERENCIAALBARAN");
            copiar("FECHAALBARAN", "FECHAALBARAN");
            Etiquetas.post();
        }

        if (DatosComunes) DatosComunes->AbrirtEmpresas();
        ConfirmarCambiosDataSet(true);
        // Puts the packages in order within their delivery note and goes to the first, so that
        // printing starts at package 1.
        Etiquetas.sortOnFields(QStringLiteral("ALBARANVENTA;NUMEROBULTO"), true, false);
        Etiquetas.first();
        DatosInformes->PrepararTipoListado(kTipoEtiquetasAlbaranes);

        TFormImprimirListado Dialogo(this);
        // The type decides which templates the dialog offers, so it has to be set before Mostrar.
        // It is the same type for which DatosInformes was prepared just above.
        Dialogo.TipoListado = kTipoEtiquetasAlbaranes;
        Dialogo.Mostrar();
    } catch (const ui::Abort&) {
    } catch (const std::exception& E) {
        MostrarError(E);
    }
}

// --- factory

void RegistrarMantenimientoEtiquetas() {
    // Hands the shell a way to create this window without knowing its class. It has to run before
    // the shell first asks for the window. The container becomes the Qt parent and so deletes it.
    Fabricas().CrearMantenimientoEtiquetas = [](TvdFormContainer& Contenedor) -> QWidget* {
        return new TFormMantenimientoEtiquetas(&Contenedor);
    };
}
