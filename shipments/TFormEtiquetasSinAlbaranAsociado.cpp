/*
 * Edits one row of tAlbaranesVenta_Aux, a label with no delivery note behind it, through controls
 * bound to dsAlbaranesVenta_Aux. That row is the shared state: the choice handlers copy columns of
 * the chosen lookup row into its fields, and the bound controls show them. Ejecutar prepares the
 * row with FormShow, runs the dialog and ends when Aceptar has posted the row or the user gives
 * up; the caller must have the table open by then. The agency steers the rest, since its
 * INTEGRACION_CLAVE decides whether the SEUR product lookup is enabled and which list the service
 * lookup offers.
 */
#include "shipments/TFormEtiquetasSinAlbaranAsociado.h"

#include "components/boton/tvdboton.h"
#include "components/busqueda/tvddbeditlookup.h"
#include "components/controles/teclado.h"
#include "components/controles/tvddbcheckbox.h"
#include "components/controles/tvddbdatetimepicker.h"
#include "components/controles/tvddbedit.h"
#include "components/controles/tvdgroupbox.h"
#include "components/controles/tvdradiogroup.h"
#include "components/controlesficha.h"
#include "couriers/seur/configuracionseur.h"
#include "platform/ui/guard.h"
#include "platform/ui/messageservice.h"
#include "shell/TDatos.h"
#include "shell/TFormPrincipalTransportes.h"
#include "shell/destinatarioetiqueta.h"
#include "shell/dialogos/editarobservaciones.h"
#include "shell/mensajes.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QShowEvent>
#include <QVBoxLayout>

#include <initializer_list>
#include <utility>

namespace {

const QString kTitulo = QStringLiteral("Alta Nueva Etiqueta Sin Albarán Asociado");
const QString kSinCodigoPostal =
    QStringLiteral("Es obligatorio rellenar el Código Postal de destino");
// The INTEGRACION_CLAVE of SEUR. It is compared as text, so the leading zero counts: "1" would not
// match.
const QString kClaveSEUR = QStringLiteral("01");

data::DataSet& expedicion() {
    return Datos->tAlbaranesVenta_Aux;
}

// A field of the current row. Writing through it needs the dataset in edit or insert state, which
// FormShow sets up and editando() tests in the choice handlers.
data::Field& campo(const char* nombre) {
    return expedicion().fieldByName(QString::fromLatin1(nombre));
}

// Reads the row the lookup has settled on, so it belongs in the choice handlers, when that row is
// the chosen one. The column must be one that the lookup's SQL selects.
QVariant resultado(TvdDBEditLookup* lookup, const char* columna) {
    return lookup->DataSetResultado().fieldByName(QString::fromLatin1(columna)).value();
}

// Copies the chosen row's columns into the shipment's fields, in the order given:
// {shipment field, lookup column}.
void copiarResultado(TvdDBEditLookup* lookup,
                     std::initializer_list<std::pair<const char*, const char*>> Campos) {
    // The pair {"CLIENTE", "IDCLIENTES"} sets CLIENTE of the shipment from IDCLIENTES of the
    // lookup row. A null column is copied too, so a former choice leaves nothing behind in the
    // fields listed.
    for (const auto& [Campo, Columna] : Campos) campo(Campo).setValue(resultado(lookup, Columna));
}

// The choice handlers act only on a row being edited or inserted.
bool editando() {
    const data::DataSet& t = expedicion();
    return t.active() && t.editing();
}

QStringList sentenciaCatalogo(const QString& Clave, const QString& Tipo) {
    // Key and type become quoted literals: "02" and "P" give CLAVEINTEGRACION = '02' AND TIPO =
    // 'P'. Each entry of the list is one line of SQL, the form in which setSQL is given its text.
    return {QStringLiteral("select CODIGOPRODUCTO,"), QStringLiteral("  NOMBREPRODUCTO"),
            QStringLiteral("from TRANS_AGENCIASPRODUCTOSERVICIO"),
            QStringLiteral("where CLAVEINTEGRACION = '%1' AND").arg(Clave),
            QStringLiteral("           TIPO = '%1'").arg(Tipo)};
}

// The columns that the client and supplier queries share, under the names that ClienteElegido and
// ProveedorElegido read. The alias is needed in the client query, where the joined
// AGENCIASTRANSPORTE has CODIGO and NOMBRE as well. Only the id column differs: "C" and
// "IDCLIENTES" give C.CODIGO, C.NOMBRE, C.IDCLIENTES and so on.
QStringList columnasPersona(const QString& alias, const QString& id) {
    QStringList c;
    for (const QString& columna :
         {QStringLiteral("CODIGO"), QStringLiteral("NOMBRE"), id, QStringLiteral("RAZONSOCIAL"),
          QStringLiteral("DIRECCION"), QStringLiteral("LOCALIDAD"), QStringLiteral("CODIGOPOSTAL"),
          QStringLiteral("PROVINCIA"), QStringLiteral("NIF_CODIGOPAIS"), QStringLiteral("PAIS"),
          QStringLiteral("TELEFONO1"), QStringLiteral("TELEFONO2")})
        c << alias + u'.' + columna;
    return c;
}

// "select a," / "  b," / ... / "  z" from the columns, then the other lines.
QStringList sentencia(const QStringList& columnas, const QStringList& resto) {
    // The columns A.CODIGO and A.NOMBRE become "select A.CODIGO," and "  A.NOMBRE": the last one
    // takes no comma, so the "from" line in resto can follow it directly. An empty column list
    // gives no "select" at all.
    QStringList lineas;
    for (qsizetype i = 0; i < columnas.size(); ++i) {
        const QString coma = i + 1 < columnas.size() ? QStringLiteral(",") : QString();
        lineas << (i == 0 ? QStringLiteral("select ") : QStringLiteral("  ")) + columnas[i] + coma;
    }
    return lineas + resto;
}

// origenPersona lists the same four columns in the same order, with their table alias. The two
// lists are handed over side by side as FormatoCampos and OrigenFormatoCampos, so change them
// together.
QStringList formatoPersona() {
    return {QStringLiteral("CODIGO@7@Código"), QStringLiteral("NOMBRE@35@Nombre"),
            QStringLiteral("RAZONSOCIAL@35@Razón Social"),
            QStringLiteral("DIRECCION@35@Dirección")};
}

QStringList origenPersona(const QString& alias) {
    return {alias + QStringLiteral(".CODIGO"), alias + QStringLiteral(".NOMBRE"),
            alias + QStringLiteral(".RAZONSOCIAL"), alias + QStringLiteral(".DIRECCION")};
}

}  // namespace

TFormEtiquetasSinAlbaranAsociado::TFormEtiquetasSinAlbaranAsociado(QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("FormEtiquetasSinAlbaranAsociado"));
    setWindowTitle(QStringLiteral("Datos  Etiqueta Nueva"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    // The lookups are created in crearControles, so configurarLookups can only come second; the
    // connections below need the buttons and the radio group to exist too.
    crearControles();
    configurarLookups();

    ui::connectGuarded(BitBtnAceptar, &QPushButton::clicked, this, [this] {
        if (Aceptar()) done(1);
    });
    ui::connectGuarded(BitBtnCancelar, &QPushButton::clicked, this, [this] { done(2); });
    ui::connectGuarded(BotonEnvioA, &QPushButton::clicked, this, [this] { EditarEnvioA(); });
    // A change of choice toggles two buttons, one off and one on. Acting only on the one that goes
    // on runs AplicarOrigenDestinatario once for each change.
    for (int i = 0; i < RadioGroupClienteProveedor->items().size(); ++i)
        connect(RadioGroupClienteProveedor->boton(i), &QRadioButton::toggled, this,
                [this](bool marcado) {
                    if (marcado) ui::guard([this] { AplicarOrigenDestinatario(); });
                });
    // eventFilter sees the events of these widgets because they are listed here; a case added
    // there for another widget has no effect until that widget joins the list.
    for (QWidget* w : {static_cast<QWidget*>(vdDBEditLookupCodigoAgencia),
                       static_cast<QWidget*>(vdDBEditLookupCodigoAlmacen),
                       static_cast<QWidget*>(vdDBEditLookupTipoServicio),
                       static_cast<QWidget*>(BitBtnAceptar), static_cast<QWidget*>(BitBtnCancelar)})
        w->installEventFilter(this);

    adjustSize();
    if (QScreen* pantalla = QGuiApplication::primaryScreen()) {
        QRect marco = rect();
        marco.moveCenter(pantalla->availableGeometry().center());
        move(marco.topLeft());
    }
}

TFormEtiquetasSinAlbaranAsociado::~TFormEtiquetasSinAlbaranAsociado() = default;

void TFormEtiquetasSinAlbaranAsociado::crearControles() {
    // The data controls all get this one source, so a field written by a choice handler shows in
    // the control bound to it. LabelNombreServicio and LabelNombreClienteProveedor are plain
    // labels and have to be set by hand.
    data::DataSource* fuente = &Datos->dsAlbaranesVenta_Aux;
    const auto etiqueta = [this](const QString& texto, QWidget* padre) {
        auto* l = new QLabel(texto, padre ? padre : this);
        return l;
    };
    const auto edit = [&](const char* nombre, const char* campo, QLabel* titulo, QWidget* padre,
                          int ancho = 0) {
        return controles::CrearEdit(padre, QString::fromLatin1(nombre), fuente,
                                    QString::fromLatin1(campo), titulo, ancho);
    };
    // the names beside the codes: shown, never typed, never in the focus colour
    const auto nombre = [&](const char* objeto, const char* campo, QWidget* padre) {
        TvdDBEdit* e = controles::CrearSoloLectura(padre, QString::fromLatin1(objeto), fuente,
                                                   QString::fromLatin1(campo));
        e->setTag(9999);
        return e;
    };
    const auto lookup = [&](const char* objeto, const char* campo, QLabel* titulo, QWidget* padre,
                            int ancho) {
        return controles::CrearLookup(padre, QString::fromLatin1(objeto), fuente,
                                      QString::fromLatin1(campo), titulo, ancho);
    };

    LabelTitulo = new QLabel(kTitulo, this);
    LabelTitulo->setObjectName(QStringLiteral("LabelTitulo"));
    LabelTitulo->setAlignment(Qt::AlignCenter);
    QFont negrita = LabelTitulo->font();
    negrita.setBold(true);
    negrita.setPointSize(negrita.pointSize() + 2);
    LabelTitulo->setFont(negrita);
    LabelTitulo->setFixedHeight(33);

    // --- the shipment
    auto* envio = new QGridLayout;
    QLabel* lFecha = etiqueta(QStringLiteral("Fecha"), this);
    vdDBDateTimePickerFecha = new TvdDBDateTimePicker(this);
    vdDBDateTimePickerFecha->setObjectName(QStringLiteral("vdDBDateTimePickerFecha"));
    vdDBDateTimePickerFecha->setDataSource(fuente);
    vdDBDateTimePickerFecha->setDataField(QStringLiteral("FECHA"));
    vdDBDateTimePickerFecha->setSoloFecha(true);
    vdDBDateTimePickerFecha->setEtiqueta1(lFecha);
    vdDBDateTimePickerFecha->setEtiqueta(true);
    vdDBDateTimePickerFecha->setFixedWidth(170);
    envio->addWidget(lFecha, 0, 0);
    envio->addWidget(vdDBDateTimePickerFecha, 0, 1);

    QLabel* lAgencia = etiqueta(QStringLiteral("Agencia"), this);
    vdDBEditLookupCodigoAgencia =
        lookup("vdDBEditLookupCodigoAgencia", "CODIGOAGENCIA", lAgencia, this, 80);
    vdDBEditNombreAgencia = nombre("vdDBEditNombreAgencia", "NOMBREAGENCIA", this);
    envio->addWidget(lAgencia, 1, 0);
    envio->addWidget(vdDBEditLookupCodigoAgencia, 1, 1);
    envio->addWidget(vdDBEditNombreAgencia, 1, 2, 1, 3);

    QLabel* lAlmacen = etiqueta(QStringLiteral("Almacén Origen"), this);
    vdDBEditLookupCodigoAlmacen =
        lookup("vdDBEditLookupCodigoAlmacen", "CODIGOALMACEN", lAlmacen, this, 80);
    vdDBEditNombreAlmacen = nombre("vdDBEditNombreAlmacen", "NOMBREALMACEN", this);
    envio->addWidget(lAlmacen, 2, 0);
    envio->addWidget(vdDBEditLookupCodigoAlmacen, 2, 1);
    envio->addWidget(vdDBEditNombreAlmacen, 2, 2, 1, 3);

    QLabel* lBultos = etiqueta(QStringLiteral("Bultos"), this);
    vdDBEditBultos = edit("vdDBEditBultos", "BULTOS", lBultos, this, 80);
    QLabel* lPeso = etiqueta(QStringLiteral("Peso"), this);
    vdDBEditPeso = edit("vdDBEditPeso", "PESO", lPeso, this, 80);
    vdDBEditPeso->setAlignment(Qt::AlignRight);
    vdDBEditBultos->setAlignment(Qt::AlignRight);
    envio->addWidget(lBultos, 3, 0);
    envio->addWidget(vdDBEditBultos, 3, 1);
    envio->addWidget(lPeso, 3, 2, Qt::AlignRight);
    envio->addWidget(vdDBEditPeso, 3, 3);

    vdDBRadioGroupPortes = new TvdDBRadioGroup(QStringLiteral(" Portes "), this);
    vdDBRadioGroupPortes->setObjectName(QStringLiteral("vdDBRadioGroupPortes"));
    vdDBRadioGroupPortes->setItems({QStringLiteral("Pagados"), QStringLiteral("Debidos")});
    // Captions and stored values pair up by position: "Pagados" puts "1" in PORTESPAGADOSSN and
    // "Debidos" puts "0".
    vdDBRadioGroupPortes->setValues({QStringLiteral("1"), QStringLiteral("0")});
    vdDBRadioGroupPortes->setColumns(2);
    vdDBRadioGroupPortes->setDataSource(fuente);
    vdDBRadioGroupPortes->setDataField(QStringLiteral("PORTESPAGADOSSN"));
    envio->addWidget(vdDBRadioGroupPortes, 0, 3, 1, 2);

    QLabel* lServicio = etiqueta(QStringLiteral("Tipo de Servicio"), this);
    vdDBEditLookupTipoServicio =
        lookup("vdDBEditLookupTipoServicio", "DESTINATARIO_TIPOSERVICIO", lServicio, this, 80);
    LabelNombreServicio = new QLabel(this);
    LabelNombreServicio->setObjectName(QStringLiteral("LabelNombreServicio"));
    envio->addWidget(lServicio, 4, 0);
    envio->addWidget(vdDBEditLookupTipoServicio, 4, 1);
    envio->addWidget(LabelNombreServicio, 4, 2, 1, 3);

    QLabel* lProducto = etiqueta(QStringLiteral("Producto SEUR"), this);
    vdDBEditLookupProductos =
        lookup("vdDBEditLookupProductos", "CODIGOPRODUCTO_SEUR", lProducto, this, 80);
    vdDBEditNombreProducto = nombre("vdDBEditNombreProducto", "NOMBREPRODUCTO_SEUR", this);
    envio->addWidget(lProducto, 5, 0);
    envio->addWidget(vdDBEditLookupProductos, 5, 1);
    envio->addWidget(vdDBEditNombreProducto, 5, 2, 1, 3);
    envio->setColumnStretch(4, 1);

    // --- where the recipient comes from
    auto* origen = new QGridLayout;
    // Not bound to the row: it decides which code lookup is visible, and the choice itself is not
    // stored.
    RadioGroupClienteProveedor = new TvdRadioGroup(this);
    RadioGroupClienteProveedor->setObjectName(QStringLiteral("RadioGroupClienteProveedor"));
    RadioGroupClienteProveedor->setItems({QStringLiteral("Cliente"), QStringLiteral("Proveedor")});
    RadioGroupClienteProveedor->setColumns(2);
    origen->addWidget(RadioGroupClienteProveedor, 0, 0, 1, 4);
    QLabel* lCodigo = etiqueta(QStringLiteral("Código"), this);
    // The client and supplier lookups share this caption and, below, one grid cell. They do not
    // overlap because AplicarOrigenDestinatario shows one and hides the other.
    vdDBEditLookupCliente = lookup("vdDBEditLookupCliente", "CODIGOCLIENTE", lCodigo, this, 100);
    vdDBEditLookupProveedor =
        lookup("vdDBEditLookupProveedor", "CODIGOPROVEEDOR", lCodigo, this, 100);
    LabelNombreClienteProveedor = new QLabel(this);
    LabelNombreClienteProveedor->setObjectName(QStringLiteral("LabelNombreClienteProveedor"));
    // the visible code lookup takes the top place
    origen->addWidget(lCodigo, 1, 0);
    origen->addWidget(vdDBEditLookupCliente, 1, 1);
    origen->addWidget(vdDBEditLookupProveedor, 1, 1);
    origen->addWidget(LabelNombreClienteProveedor, 1, 2, 1, 2);
    LabelDireccionEnvio = etiqueta(QStringLiteral("Dirección Envío"), this);
    LabelDireccionEnvio->setObjectName(QStringLiteral("LabelDireccionEnvio"));
    vdDBEditLookupDireccionEnvio = lookup(
        "vdDBEditLookupDireccionEnvio", "DIRECCIONDIRECCIONENVIO1", LabelDireccionEnvio, this, 360);
    origen->addWidget(LabelDireccionEnvio, 2, 0);
    origen->addWidget(vdDBEditLookupDireccionEnvio, 2, 1, 1, 3);
    origen->setColumnStretch(3, 1);
    // switching the source leaves everything else where it was
    for (QWidget* w : {static_cast<QWidget*>(LabelDireccionEnvio),
                       static_cast<QWidget*>(vdDBEditLookupDireccionEnvio)}) {
        QSizePolicy p = w->sizePolicy();
        p.setRetainSizeWhenHidden(true);
        w->setSizePolicy(p);
    }
    RadioGroupClienteProveedor->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // envio and origen are separate layouts, so their first columns line up only through a common
    // minimum: the width of this caption plus 12 pixels, 112 for a caption of 100.
    const int anchoTitulos =
        fontMetrics().horizontalAdvance(QStringLiteral("Tipo de Servicio")) + 12;
    envio->setColumnMinimumWidth(0, anchoTitulos);
    origen->setColumnMinimumWidth(0, anchoTitulos);

    // --- the recipient of the label
    GroupBoxDestinatario =
        new TvdGroupBox(QStringLiteral("  Datos de Etiqueta de Envío (Destinatario) "), this);
    GroupBoxDestinatario->setObjectName(QStringLiteral("GroupBoxDestinatario"));
    QWidget* g = GroupBoxDestinatario;
    auto* d = new QGridLayout(g);
    d->setContentsMargins(10, 18, 10, 10);
    QLabel* lNombre = etiqueta(QStringLiteral("Nombre"), g);
    vdDBEditNombre1 = edit("vdDBEditNombre1", "DESTINATARIO_NOMBRE1", lNombre, g);
    vdDBEditNombre2 = edit("vdDBEditNombre2", "DESTINATARIO_NOMBRE2", lNombre, g);
    d->addWidget(lNombre, 0, 0);
    d->addWidget(vdDBEditNombre1, 0, 1, 1, 2);
    d->addWidget(vdDBEditNombre2, 0, 3, 1, 3);
    QLabel* lDireccion = etiqueta(QStringLiteral("Dirección"), g);
    vdDBEditDireccion1 = edit("vdDBEditDireccion1", "DESTINATARIO_DIRECCION1", lDireccion, g);
    vdDBEditDireccion2 = edit("vdDBEditDireccion2", "DESTINATARIO_DIRECCION2", lDireccion, g);
    d->addWidget(lDireccion, 1, 0);
    d->addWidget(vdDBEditDireccion1, 1, 1, 1, 2);
    d->addWidget(vdDBEditDireccion2, 1, 3, 1, 3);
    QLabel* lPoblacion = etiqueta(QStringLiteral("Población "), g);
    vdDBEditPoblacion = edit("vdDBEditPoblacion", "DESTINATARIO_POBLACION", lPoblacion, g);
    QLabel* lProvincia = etiqueta(QStringLiteral("Provincia"), g);
    vdDBEditProvincia = edit("vdDBEditProvincia", "DESTINATARIO_PROVINCIA", lProvincia, g);
    QLabel* lCP = etiqueta(QStringLiteral("C. P. "), g);
    vdDBEditCodigoPostal = edit("vdDBEditCodigoPostal", "CPDESTINO_TRANSPORTE", lCP, g, 80);
    d->addWidget(lPoblacion, 2, 0);
    d->addWidget(vdDBEditPoblacion, 2, 1, 1, 2);
    d->addWidget(lProvincia, 2, 3);
    d->addWidget(vdDBEditProvincia, 2, 4);
    d->addWidget(lCP, 3, 3);
    d->addWidget(vdDBEditCodigoPostal, 3, 4);
    QLabel* lPais = etiqueta(QStringLiteral("Pais"), g);
    vdDBEditCodigoPais = edit("vdDBEditCodigoPais", "DESTINATARIO_PAISCOD", lPais, g, 40);
    vdDBEditPais = edit("vdDBEditPais", "DESTINATARIO_PAIS", lPais, g);
    auto* pais = new QHBoxLayout;
    pais->addWidget(vdDBEditCodigoPais);
    pais->addWidget(vdDBEditPais, 1);
    d->addWidget(lPais, 3, 0);
    d->addLayout(pais, 3, 1, 1, 2);
    QLabel* lContacto = etiqueta(QStringLiteral("Contacto"), g);
    vdDBEditContacto = edit("vdDBEditContacto", "DESTINATARIO_CONTACTO", lContacto, g);
    d->addWidget(lContacto, 4, 0);
    d->addWidget(vdDBEditContacto, 4, 1, 1, 2);
    QLabel* lTelefonos = etiqueta(QStringLiteral("Telefonos"), g);
    vdDBEditTelefono1 = edit("vdDBEditTelefono1", "DESTINATARIO_TELEFONO1", lTelefonos, g);
    vdDBEditTelefono2 = edit("vdDBEditTelefono2", "DESTINATARIO_TELEFONO2", lTelefonos, g);
    d->addWidget(lTelefonos, 5, 0);
    d->addWidget(vdDBEditTelefono1, 5, 1);
    d->addWidget(vdDBEditTelefono2, 5, 2);
    QLabel* lMovil = etiqueta(QStringLiteral("Móvil"), g);
    vdDBEditMovil = edit("vdDBEditMovil", "DESTINATARIO_MOVIL", lMovil, g);
    d->addWidget(lMovil, 5, 3);
    d->addWidget(vdDBEditMovil, 5, 4);
    QLabel* lMail = etiqueta(QStringLiteral("E-Mail"), g);
    vdDBEditMail = edit("vdDBEditMail", "DESTINATARIO_MAIL", lMail, g);
    d->addWidget(lMail, 6, 0);
    d->addWidget(vdDBEditMail, 6, 1, 1, 2);
    // A box stores "1" or "0" in its field. FormShow starts both fields at 0, so neither mail nor
    // SMS is asked for until the user ticks it.
    const auto casilla = [&](const char* objeto, const QString& texto, const char* campo) {
        auto* c = new TvdDBCheckBox(texto, g);
        c->setObjectName(QString::fromLatin1(objeto));
        c->setValueChecked(QStringLiteral("1"));
        c->setValueUnchecked(QStringLiteral("0"));
        c->setDataSource(fuente);
        c->setDataField(QString::fromLatin1(campo));
        return c;
    };
    vdDBCheckBoxMail =
        casilla("vdDBCheckBoxMail", QStringLiteral("Enviar E-Mail   "), "DESTINATARIO_MAIL_SN");
    vdDBCheckBoxSMS =
        casilla("vdDBCheckBoxSMS", QStringLiteral("Enviar SMS"), "DESTINATARIO_SMS_SN");
    d->addWidget(vdDBCheckBoxMail, 6, 3);
    d->addWidget(vdDBCheckBoxSMS, 6, 4);
    BotonEnvioA = new QPushButton(QStringLiteral("Envío a"), g);
    BotonEnvioA->setObjectName(QStringLiteral("BotonEnvioA"));
    // Push buttons in a QDialog are auto-default unless told otherwise, and Enter in a field could
    // then press this one.
    BotonEnvioA->setAutoDefault(false);
    d->addWidget(BotonEnvioA, 7, 1, Qt::AlignLeft);
    d->setColumnStretch(1, 1);
    d->setColumnStretch(2, 1);
    d->setColumnStretch(4, 1);

    // --- buttons
    BitBtnAceptar = new QPushButton(QStringLiteral("&Aceptar"), this);
    BitBtnAceptar->setObjectName(QStringLiteral("BitBtnAceptar"));
    BitBtnCancelar = new QPushButton(QStringLiteral("&Cancelar"), this);
    BitBtnCancelar->setObjectName(QStringLiteral("BitBtnCancelar"));
    // Enter moves between the fields: no button answers it
    for (QPushButton* b : {BitBtnAceptar, BitBtnCancelar}) {
        b->setAutoDefault(false);
        b->setDefault(false);
        b->setMinimumWidth(100);
    }
    T1 = new TvdBoton(this);
    T1->setObjectName(QStringLiteral("T1"));
    T2 = new TvdBoton(this);
    T2->setObjectName(QStringLiteral("T2"));
    for (TvdBoton* t : {T1, T2}) {
        t->setCaption(QString());
        t->setVisible(false);
    }
    auto* pie = new QHBoxLayout;
    pie->addWidget(T1);
    pie->addWidget(T2);
    pie->addStretch();
    pie->addWidget(BitBtnAceptar);
    pie->addWidget(BitBtnCancelar);

    auto* principal = new QVBoxLayout(this);
    principal->addWidget(LabelTitulo);
    principal->addLayout(envio);
    principal->addSpacing(6);
    principal->addLayout(origen);
    principal->addSpacing(6);
    principal->addWidget(GroupBoxDestinatario);
    principal->addLayout(pie);

    // Each call puts the second widget straight after the first, so the pairs form a chain and
    // their order matters. A field added in the middle needs the pair around it split in two. Of
    // the client and supplier lookups, Tab passes over the hidden one.
    setTabOrder(vdDBDateTimePickerFecha, vdDBEditLookupCodigoAgencia);
    setTabOrder(vdDBEditLookupCodigoAgencia, vdDBEditLookupCodigoAlmacen);
    setTabOrder(vdDBEditLookupCodigoAlmacen, vdDBEditBultos);
    setTabOrder(vdDBEditBultos, vdDBEditPeso);
    setTabOrder(vdDBEditPeso, vdDBRadioGroupPortes);
    setTabOrder(vdDBRadioGroupPortes, vdDBEditLookupTipoServicio);
    setTabOrder(vdDBEditLookupTipoServicio, vdDBEditLookupProductos);
    setTabOrder(vdDBEditLookupProductos, RadioGroupClienteProveedor);
    setTabOrder(RadioGroupClienteProveedor, vdDBEditLookupCliente);
    setTabOrder(vdDBEditLookupCliente, vdDBEditLookupProveedor);
    setTabOrder(vdDBEditLookupProveedor, vdDBEditLookupDireccionEnvio);
    setTabOrder(vdDBEditLookupDireccionEnvio, vdDBEditNombre1);
}

void TFormEtiquetasSinAlbaranAsociado::configurarLookups() {
    // Without a main window the lookups get no database, group 0 and company 0, and the form can
    // still be built.
    db::Database* base =
        FormPrincipalTransportes ? &FormPrincipalTransportes->BaseDatosKESTREL : nullptr;
    const int grupo = FormPrincipalTransportes ? FormPrincipalTransportes->IdGrupoEmpresas : 0;
    const int empresa = FormPrincipalTransportes ? FormPrincipalTransportes->IdEmpresa : 0;
    // Sets up what the lookups have in common. With porGrupo the search is also limited to the
    // run's group of companies; it is off for the lists narrowed in another way, the addresses by
    // client and the products and services by integration key.
    const auto preparar = [&](TvdDBEditLookup* l, const QStringList& sql,
                              const QStringList& formato, const QStringList& origenes,
                              bool porGrupo) {
        l->setDataBase(base);
        l->setSQL(sql);
        l->FormatoCampos = formato;
        l->OrigenFormatoCampos = origenes;
        if (porGrupo) {
            l->setOpcionesBusqueda(TOpcion::Filtrar_por_Grupo_de_Empresas);
            l->ValorGrupoEmpresas = grupo;
        }
    };
    const QStringList formatoCodigoNombre = {QStringLiteral("CODIGO@4@Código"),
                                             QStringLiteral("NOMBRE@35@Nombre")};

    // The agency with its integration key. The settings row is the run's company's: another
    // company's row would list the agency twice and could give its key.
    preparar(
        vdDBEditLookupCodigoAgencia,
        sentencia({QStringLiteral("A.CODIGO"), QStringLiteral("A.NOMBRE"),
                   QStringLiteral("A.IDAGENCIASTRANSPORTE"), QStringLiteral("I.CLAVEINTEGRACION")},
                  {QStringLiteral("from AGENCIASTRANSPORTE A"),
                   QStringLiteral("left outer join TRANS_AGENCIASINTEGRACION I"),
                   QStringLiteral("  on I.ID_AGENCIATRANSPORTE = A.IDAGENCIASTRANSPORTE"),
                   QStringLiteral("  and I.ID_EMPRESA = :EMPRESA")}),
        formatoCodigoNombre, {QStringLiteral("A.CODIGO"), QStringLiteral("A.NOMBRE")}, true);
    // Fills the :EMPRESA of the join above. The company is tested in the ON clause and not in a
    // WHERE, so an agency without a settings row is still listed, with a null CLAVEINTEGRACION.
    vdDBEditLookupCodigoAgencia->ParamByName(QStringLiteral("EMPRESA")).setValue(empresa);
    vdDBEditLookupCodigoAgencia->Caption_Ventana = QStringLiteral("Agencias");

    preparar(vdDBEditLookupCodigoAlmacen,
             sentencia({QStringLiteral("CODIGO"), QStringLiteral("NOMBRE"),
                        QStringLiteral("IDALMACENES")},
                       {QStringLiteral("from ALMACENES")}),
             formatoCodigoNombre, {}, true);
    vdDBEditLookupCodigoAlmacen->Caption_Ventana = QStringLiteral("Almacenes");

    // ClienteElegido reads the alias COGIGOAGENCIA by this same spelling, so the two must change
    // together. The left join keeps the clients that have no agency; their agency code and name
    // come out null.
    preparar(vdDBEditLookupCliente,
             sentencia(columnasPersona(QStringLiteral("C"), QStringLiteral("IDCLIENTES")) +
                           QStringList{QStringLiteral("C.AGENCIATRANSPORTE"),
                                       QStringLiteral("AG.CODIGO AS COGIGOAGENCIA"),
                                       QStringLiteral("AG.NOMBRE AS NOMBREAGENCIA")},
                       {QStringLiteral("from CLIENTES C"),
                        QStringLiteral("left outer join AGENCIASTRANSPORTE AG"),
                        QStringLiteral("  on AG.IDAGENCIASTRANSPORTE = C.AGENCIATRANSPORTE")}),
             formatoPersona(), origenPersona(QStringLiteral("C")), true);
    vdDBEditLookupCliente->Caption_Ventana = QStringLiteral("Clientes");

    // No agency is joined here, so choosing a supplier leaves the agency fields of the row alone.
    preparar(vdDBEditLookupProveedor,
             sentencia(columnasPersona(QStringLiteral("P"), QStringLiteral("IDPROVEEDORES")),
                       {QStringLiteral("from PROVEEDORES P")}),
             formatoPersona(), origenPersona(QStringLiteral("P")), true);
    vdDBEditLookupProveedor->Caption_Ventana = QStringLiteral("Proveedores");

    // FormShow fills :Cliente from the row and ClienteElegido fills it again after a choice, so
    // the list holds the addresses of one client. While the client is null the comparison matches
    // no row and the list is empty.
    preparar(
        vdDBEditLookupDireccionEnvio,
        sentencia(
            {QStringLiteral("DIRECCION"), QStringLiteral("NOMBRE"), QStringLiteral("LOCALIDAD"),
             QStringLiteral("CODIGOPOSTAL"), QStringLiteral("PROVINCIA"),
             QStringLiteral("IDDIRECCIONESENVIO"), QStringLiteral("CODIGOPAIS"),
             QStringLiteral("PAIS"), QStringLiteral("TELEFONO1"), QStringLiteral("TELEFONO2"),
             QStringLiteral("CODIGOAGENCIA")},
            {QStringLiteral("from DIRECCIONESENVIO"), QStringLiteral("where CLIENTE = :Cliente")}),
        {QStringLiteral("DIRECCION@35@Dirección"), QStringLiteral("LOCALIDAD@35@Localidad")}, {},
        false);
    vdDBEditLookupDireccionEnvio->Caption_Ventana = QStringLiteral("Direcciones de Envío");

    // Correos Express products until a key asks for another list
    preparar(
        vdDBEditLookupTipoServicio, sentenciaCatalogo(QStringLiteral("02"), QStringLiteral("P")),
        {QStringLiteral("CODIGOPRODUCTO@4@Código"), QStringLiteral("NOMBREPRODUCTO@35@Nombre")}, {},
        false);
    vdDBEditLookupTipoServicio->Caption_Ventana = QStringLiteral("Tipos de Servicio");

    // Unlike the service list, this one does not follow the agency: the SQL stays on the SEUR key,
    // and HabilitarProductoSEUR decides whether the lookup can be used.
    preparar(
        vdDBEditLookupProductos, sentenciaCatalogo(kClaveSEUR, QStringLiteral("P")),
        {QStringLiteral("CODIGOPRODUCTO@4@Código"), QStringLiteral("NOMBREPRODUCTO@35@Nombre")}, {},
        false);
    vdDBEditLookupProductos->Caption_Ventana = QStringLiteral("Productos SEUR");

    // A lookup is bound to one field of the row; these handlers bring in the other columns of the
    // chosen row, such as its id and name.
    vdDBEditLookupCodigoAgencia->OnConfirmarCambios = [this](QWidget&) { AgenciaElegida(); };
    vdDBEditLookupCodigoAlmacen->OnConfirmarCambios = [this](QWidget&) { AlmacenElegido(); };
    vdDBEditLookupCliente->OnConfirmarCambios = [this](QWidget&) { ClienteElegido(); };
    vdDBEditLookupProveedor->OnConfirmarCambios = [this](QWidget&) { ProveedorElegido(); };
    vdDBEditLookupDireccionEnvio->OnConfirmarCambios = [this](QWidget&) {
        DireccionEnvioElegida();
    };
    vdDBEditLookupTipoServicio->OnConfirmarCambios = [this](QWidget&) { TipoServicioElegido(); };
    vdDBEditLookupProductos->OnConfirmarCambios = [this](QWidget&) { ProductoSEURElegido(); };
}

// Key "02" lists the entries of TIPO 'P'; "01", "03" and "04" list those of TIPO 'S'. Another key,
// or an empty one, gives no lines, which EntrarTipoServicio takes as a sign to keep the list in
// place.
QStringList TFormEtiquetasSinAlbaranAsociado::SentenciaTipoServicio(const QString& Clave) {
    if (Clave == QLatin1String("02")) return sentenciaCatalogo(Clave, QStringLiteral("P"));
    if (Clave == QLatin1String("01") || Clave == QLatin1String("03") ||
        Clave == QLatin1String("04"))
        return sentenciaCatalogo(Clave, QStringLiteral("S"));
    return {};
}

// The order counts: both runDialog calls that use this list take index 0 as acceptance.
QStringList TFormEtiquetasSinAlbaranAsociado::Respuestas() {
    return {QStringLiteral("&Aceptar"), QStringLiteral("&Cancelar")};
}

// Returns a reference to a static function object, so what is assigned to AlAbrir() lasts for the
// run and reaches every later dialog. Ejecutar calls it after FormShow, when the row is prepared,
// and only if one is set.
std::function<void(TFormEtiquetasSinAlbaranAsociado&)>&
TFormEtiquetasSinAlbaranAsociado::AlAbrir() {
    static std::function<void(TFormEtiquetasSinAlbaranAsociado&)> gancho;
    return gancho;
}

// Works like AlAbrir for the "Envío a" editor: the function receives that dialog with its text
// loaded, just before it is run.
std::function<void(QDialog&)>& TFormEtiquetasSinAlbaranAsociado::AlMostrarEnvioA() {
    static std::function<void(QDialog&)> gancho;
    return gancho;
}

// Offers the stored ENVIOA text, or the proposed lines when that is blank. The result is stored
// only if it differs from what the address columns already give; a text equal to Columnas clears
// the field. Cancelling returns before edit(), so the state of the row does not change.
void TFormEtiquetasSinAlbaranAsociado::EditarEnvioA() {
    data::DataSet& t = expedicion();
    if (!t.active()) return;
    const QString Columnas = LineasDestinatarioColumnas(t).join(u'\n');
    // The field holds Windows line ends, while the editor text and the comparison with Columnas
    // work with single line feeds.
    const QString Actual = ui::withLineFeeds(campo("ENVIOA").asString());
    // a recipient typed by hand, with no client yet, is offered too: kept, it is the label's
    const QString Propuesto = LineasDestinatarioPropuestas(t).join(u'\n');
    TFormEditarObservaciones Dialogo(Actual.trimmed().isEmpty() ? Propuesto : Actual, this,
                                     QStringLiteral("Envío a"));
    if (AlMostrarEnvioA()) AlMostrarEnvioA()(Dialogo);
    if (ui::messages().runDialog(Dialogo, QStringLiteral("Envío a"), QString(), Respuestas()) != 0)
        return;
    if (!t.editing()) t.edit();
    // the text ends where its last line does; the column keeps Windows line ends
    QString Texto = Dialogo.Texto();
    while (!Texto.isEmpty() && Texto.back().isSpace()) Texto.chop(1);
    // Trailing blanks are gone by now, so a text of only spaces or empty lines counts as empty.
    // Otherwise each line feed grows to two characters before the cut at 1024: a text of 1000
    // characters, 30 of them line feeds, becomes 1030 and loses its last 6.
    if (Texto.isEmpty() || Texto == Columnas)
        campo("ENVIOA").clear();
    else
        campo("ENVIOA").setValue(Texto.replace(u'\n', QStringLiteral("\r\n")).left(1024));
}

// Returns true only after the row has been posted. If FormShow fails, the dialog is not run at
// all.
bool TFormEtiquetasSinAlbaranAsociado::Ejecutar() {
    // a dialog that is never shown (scripted runs) is prepared all the same
    if (!ui::guard([this] { FormShow(); })) return false;
    if (AlAbrir()) AlAbrir()(*this);
    for (;;) {
        const int r = ui::messages().runDialog(*this, windowTitle(), kTitulo, Respuestas());
        if (r != 0) return false;
        // After a click on "&Aceptar" the row is already posted and aceptado_ is true, so Aceptar
        // is not run a second time. If the answer came without a click it runs here, and when it
        // refuses, for a blank postal code for example, the dialog is run again.
        if (aceptado_ || Aceptar()) return true;
    }
}

void TFormEtiquetasSinAlbaranAsociado::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, as when a minimised window returns, and
    // are no opening of the form. If Ejecutar has already prepared the row, FormShow returns at
    // once.
    if (!event->spontaneous()) ui::guard([this] { FormShow(); });
}

void TFormEtiquetasSinAlbaranAsociado::FormShow() {
    // Both Ejecutar and showEvent call this method. The flag lets the work run once per dialog; a
    // second run would put the date and the two tick boxes back over what the user has entered.
    if (preparado_) return;
    preparado_ = true;
    data::DataSet& t = expedicion();
    if (!t.editing()) t.edit();
    // If index 0 is already chosen no button toggles and the connected handler does not run, so
    // the visibility is also set by a direct call.
    RadioGroupClienteProveedor->setItemIndex(0);
    AplicarOrigenDestinatario();
    // the date stands as the wall clock reads it
    const QDateTime ahora = QDateTime::currentDateTime();
    // The local time is labelled as UTC, not converted: 10:30 on the clock is stored as 10:30,
    // where a conversion from two hours ahead of UTC would have given 08:30.
    campo("FECHA").setValue(QDateTime(ahora.date(), ahora.time(), Qt::UTC));
    campo("DESTINATARIO_MAIL_SN").setValue(0);
    campo("DESTINATARIO_SMS_SN").setValue(0);
    // what the row already holds: its client's addresses and its key's product rule
    vdDBEditLookupDireccionEnvio->ParamByName(QStringLiteral("Cliente"))
        .setValue(campo("CLIENTE").value());
    HabilitarProductoSEUR(campo("INTEGRACION_CLAVE").asString());
}

void TFormEtiquetasSinAlbaranAsociado::AplicarOrigenDestinatario() {
    // Anything but index 1 counts as client, even no choice at all. The delivery addresses belong
    // to clients, so their lookup and caption come and go with the client lookup.
    const bool cliente = RadioGroupClienteProveedor->itemIndex() != 1;
    vdDBEditLookupCliente->setVisible(cliente);
    vdDBEditLookupDireccionEnvio->setVisible(cliente);
    LabelDireccionEnvio->setVisible(cliente);
    vdDBEditLookupProveedor->setVisible(!cliente);
}

bool TFormEtiquetasSinAlbaranAsociado::Aceptar() {
    // The order matters: pending text goes into the fields, the fields are read and checked, and
    // only a row that passes is posted. A postal code of nothing but spaces is refused like an
    // empty one; the Abort then leaves through ui::guard, which gives false, and aceptado_ stays
    // false.
    return ui::guard([this] {
        data::DataSet& t = expedicion();
        // what is typed and not yet left counts
        if (t.editing()) t.updateRecord();
        // With the key of another agency the two SEUR members keep the values they had.
        if (campo("INTEGRACION_CLAVE").asString() == kClaveSEUR) {
            NombreProductoSEUR = campo("NOMBREPRODUCTO_SEUR").asString();
            ProductoContratadoSEUR = CodigoNumericoSEUR(campo("CODIGOPRODUCTO_SEUR").asString());
        }
        if (campo("CPDESTINO_TRANSPORTE").asString().trimmed().isEmpty()) {
            Aviso(kSinCodigoPostal);
            throw ui::Abort();
        }
        if (t.editing()) t.post();
        aceptado_ = true;
    });
}

// Copies the client's names, address, country and phones into the row and gives its id to the
// address lookup, which from then on lists that client's addresses. The agency's code and name are
// copied here as well; AGENCIATRANSPORTE and INTEGRACION_CLAVE are left to the agency lookup
// loaded at the end.
void TFormEtiquetasSinAlbaranAsociado::ClienteElegido() {
    if (!editando()) return;
    TvdDBEditLookup* l = vdDBEditLookupCliente;
    copiarResultado(l, {{"CLIENTE", "IDCLIENTES"}, {"DESTINATARIO_NOMBRE1", "NOMBRE"}});
    LabelNombreClienteProveedor->setText(resultado(l, "NOMBRE").toString());
    copiarResultado(l, {{"DESTINATARIO_NOMBRE2", "RAZONSOCIAL"},
                        {"DESTINATARIO_DIRECCION1", "DIRECCION"},
                        {"DESTINATARIO_POBLACION", "LOCALIDAD"},
                        {"CPDESTINO_TRANSPORTE", "CODIGOPOSTAL"},
                        {"DESTINATARIO_PROVINCIA", "PROVINCIA"},
                        {"CODIGOAGENCIA", "COGIGOAGENCIA"},
                        {"NOMBREAGENCIA", "NOMBREAGENCIA"},
                        {"DESTINATARIO_PAISCOD", "NIF_CODIGOPAIS"},
                        {"DESTINATARIO_PAIS", "PAIS"},
                        {"DESTINATARIO_TELEFONO1", "TELEFONO1"},
                        {"DESTINATARIO_TELEFONO2", "TELEFONO2"}});
    vdDBEditLookupDireccionEnvio->ParamByName(QStringLiteral("Cliente"))
        .setValue(resultado(l, "IDCLIENTES"));
    // the client's agency as if it had been chosen: its id and key follow
    vdDBEditLookupCodigoAgencia->CargarDataSetResultadoSinVentana(
        resultado(l, "COGIGOAGENCIA").toString(), true, false, false);
}

// Works like ClienteElegido, with the supplier's id in PROVEEDOR, but brings no agency and no list
// of delivery addresses.
void TFormEtiquetasSinAlbaranAsociado::ProveedorElegido() {
    if (!editando()) return;
    TvdDBEditLookup* l = vdDBEditLookupProveedor;
    copiarResultado(l, {{"PROVEEDOR", "IDPROVEEDORES"}, {"DESTINATARIO_NOMBRE1", "NOMBRE"}});
    LabelNombreClienteProveedor->setText(resultado(l, "NOMBRE").toString());
    copiarResultado(l, {{"DESTINATARIO_DIRECCION1", "DIRECCION"},
                        {"DESTINATARIO_POBLACION", "LOCALIDAD"},
                        {"CPDESTINO_TRANSPORTE", "CODIGOPOSTAL"},
                        {"DESTINATARIO_PROVINCIA", "PROVINCIA"},
                        {"DESTINATARIO_PAISCOD", "NIF_CODIGOPAIS"},
                        {"DESTINATARIO_PAIS", "PAIS"},
                        {"DESTINATARIO_TELEFONO1", "TELEFONO1"},
                        {"DESTINATARIO_TELEFONO2", "TELEFONO2"}});
}

// Comes after the choice of a client, since the list holds only that client's addresses, and
// writes over the name, street, town, postal code and province that ClienteElegido put in the row.
void TFormEtiquetasSinAlbaranAsociado::DireccionEnvioElegida() {
    if (!editando()) return;
    TvdDBEditLookup* l = vdDBEditLookupDireccionEnvio;
    copiarResultado(l,
                    {{"DIRECCIONENVIO", "IDDIRECCIONESENVIO"}, {"DESTINATARIO_NOMBRE1", "NOMBRE"}});
    LabelNombreClienteProveedor->setText(resultado(l, "NOMBRE").toString());
    copiarResultado(l, {{"DESTINATARIO_DIRECCION1", "DIRECCION"},
                        {"DESTINATARIO_POBLACION", "LOCALIDAD"},
                        {"CPDESTINO_TRANSPORTE", "CODIGOPOSTAL"},
                        {"DESTINATARIO_PROVINCIA", "PROVINCIA"}});
    // the code shown changes; the agency itself stays as it was
    campo("CODIGOAGENCIA").setValue(resultado(l, "CODIGOAGENCIA"));
}

// Id, code, name and key are written together so that they describe one agency, and the key goes
// in before it is read back. An agency without integration settings brings a null key, which reads
// as empty text, differs from "01" and so disables the SEUR product lookup.
void TFormEtiquetasSinAlbaranAsociado::AgenciaElegida() {
    if (!editando()) return;
    TvdDBEditLookup* l = vdDBEditLookupCodigoAgencia;
    campo("AGENCIATRANSPORTE").setValue(resultado(l, "IDAGENCIASTRANSPORTE"));
    campo("CODIGOAGENCIA").setValue(resultado(l, "CODIGO"));
    campo("NOMBREAGENCIA").setValue(resultado(l, "NOMBRE"));
    campo("INTEGRACION_CLAVE").setValue(resultado(l, "CLAVEINTEGRACION"));
    HabilitarProductoSEUR(campo("INTEGRACION_CLAVE").asString());
}

// Changes only whether the lookup can be used. A product already in the row stays there, and
// Aceptar reads it only when the key is "01".
void TFormEtiquetasSinAlbaranAsociado::HabilitarProductoSEUR(const QString& Clave) {
    vdDBEditLookupProductos->setEnabled(Clave == kClaveSEUR);
}

// The code is not written here: CODIGOALMACEN is the lookup's own bound field, and the handler
// adds the id and the name.
void TFormEtiquetasSinAlbaranAsociado::AlmacenElegido() {
    if (!editando()) return;
    TvdDBEditLookup* l = vdDBEditLookupCodigoAlmacen;
    campo("ALMACEN").setValue(resultado(l, "IDALMACENES"));
    campo("NOMBREALMACEN").setValue(resultado(l, "NOMBRE"));
}

// CODIGOPRODUCTO_SEUR is likewise bound to its lookup; only the name shown beside it is added.
void TFormEtiquetasSinAlbaranAsociado::ProductoSEURElegido() {
    if (!editando()) return;
    campo("NOMBREPRODUCTO_SEUR").setValue(resultado(vdDBEditLookupProductos, "NOMBREPRODUCTO"));
}

void TFormEtiquetasSinAlbaranAsociado::TipoServicioElegido() {
    if (!editando()) return;
    TvdDBEditLookup* l = vdDBEditLookupTipoServicio;
    campo("DESTINATARIO_TIPOSERVICIO").setValue(resultado(l, "CODIGOPRODUCTO"));
    LabelNombreServicio->setText(resultado(l, "NOMBREPRODUCTO").toString());
}

// Runs at each entry because the agency, and the key with it, may have changed since the last one.
// A key without a list of its own leaves the lookup with the SQL it had.
void TFormEtiquetasSinAlbaranAsociado::EntrarTipoServicio() {
    const data::DataSet& t = expedicion();
    if (!t.active()) return;
    const QStringList lineas = SentenciaTipoServicio(campo("INTEGRACION_CLAVE").asString());
    if (!lineas.isEmpty()) vdDBEditLookupTipoServicio->setSQL(lineas);
}

// Deals with a field left empty, where there is no chosen row for TipoServicioElegido to copy
// from: the name shown and the stored code are cleared. A field with text is left alone.
void TFormEtiquetasSinAlbaranAsociado::SalirTipoServicio() {
    data::DataSet& t = expedicion();
    if (!t.active() || !vdDBEditLookupTipoServicio->text().isEmpty()) return;
    LabelNombreServicio->clear();
    // A row already being edited stays so, and Aceptar posts it later with the rest. Otherwise the
    // change gets its own edit and post, so the row is not left in edit by a mere exit from the
    // field.
    if (t.editing()) {
        campo("DESTINATARIO_TIPOSERVICIO").clear();
        return;
    }
    t.edit();
    campo("DESTINATARIO_TIPOSERVICIO").clear();
    t.post();
}

// The cases act on an event and then let it go on to the base class, so the watched widgets still
// handle their own focus and clicks.
bool TFormEtiquetasSinAlbaranAsociado::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::FocusIn:
            if (watched == vdDBEditLookupTipoServicio) {
                ui::guard([this] { EntrarTipoServicio(); });
            } else if (watched == BitBtnAceptar || watched == BitBtnCancelar) {
                T1->clear();
                T2->clear();
            }
            break;
        case QEvent::FocusOut:
            if (watched == vdDBEditLookupTipoServicio &&
                controles::salidaDeControl(*static_cast<QFocusEvent*>(event)))
                ui::guard([this] { SalirTipoServicio(); });
            break;
        case QEvent::MouseButtonDblClick:
            // A double click in these two fields acts as the F2 key. The key event is posted, not
            // sent, so it arrives after the click has been dealt with, and the Qt event queue
            // takes ownership of the new QKeyEvent and deletes it.
            if (watched == vdDBEditLookupCodigoAgencia || watched == vdDBEditLookupCodigoAlmacen)
                QCoreApplication::postEvent(
                    watched, new QKeyEvent(QEvent::KeyPress, Qt::Key_F2, Qt::NoModifier));
            break;
        default:
            break;
    }
    return QDialog::eventFilter(watched, event);
}

// True when the label was posted. The dialog is a local object, so its members are gone on return
// and what remains is the row of tAlbaranesVenta_Aux.
bool EditarEtiquetaSinAlbaranAsociado(QWidget* Padre) {
    TFormEtiquetasSinAlbaranAsociado Dialogo(Padre);
    return Dialogo.Ejecutar();
}
