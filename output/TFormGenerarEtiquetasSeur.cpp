/*
 * Turns SEUR shipments into printed package labels. For a shipment,
 * PrepararEtiquetasExpedicionSEUR looks up the two routes, settles the tracking number, writes the
 * results to the database and fills a shared in-memory table with one row per package;
 * TFormImprimirListado then prints a template over that table. The window does this for each row
 * of Dset, while ImprimirEtiquetaSEURPlantilla builds a one-row input for a single shipment. Both
 * load the SEUR configuration first, and both rely on the shared data modules Datos and
 * DatosInformes. The label table holds one shipment at a time, so each must be printed before the
 * next is prepared.
 */
#include "output/TFormGenerarEtiquetasSeur.h"

#include "components/TvdIBQuery.h"
#include "couriers/comunmensajeria.h"
#include "couriers/seur/TDatosSEUR.h"
#include "couriers/seur/configuracionseur.h"
#include "couriers/seur/numerosseur.h"
#include "output/TDatosInformes.h"
#include "output/TFormImprimirListado.h"
#include "platform/barcode/barcode.h"
#include "platform/db/transaction.h"
#include "platform/fonts/fonts.h"
#include "platform/ui/guard.h"
#include "platform/ui/messageservice.h"
#include "platform/ui/scriptedmessageservice.h"
#include "shell/TDatos.h"
#include "shell/destinatarioetiqueta.h"
#include "shell/rutinas.h"

#include <QCoreApplication>
#include <QFont>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QScopeGuard>
#include <QVBoxLayout>

#include <cmath>
#include <stdexcept>

namespace {

// Rellenar hands its result back through an argument; this wrapper returns it, so a text can be
// fitted inside a call. The route lookups use width 7 for postcodes and 25 for towns.
QString R(const QString& Texto, int Ancho) {
    QString Resultado;
    Rellenar(Texto, Ancho, QStringLiteral(" "), Resultado, false);
    return Resultado;
}

const data::Field& Campo(const data::DataSet& T, const char* n) {
    return T.fieldByName(QString::fromLatin1(n));
}

// Reads through a query of its own, on the table's database and transaction, so it also sees
// changes of that transaction that are not committed yet. Gives an empty text when the shipment
// has no row.
QString TrackingGuardado(int Id) {
    TvdIBQuery q(Datos->tAlbaranesVenta_Aux.database(),
                 Datos->tAlbaranesVenta_Aux.assignedTransaction());
    q.setName(QStringLiteral("qAlbaranesVenta_Aux"));
    q.setSelectSql(
        QStringLiteral("SELECT albaranesventa_aux.trackling\nFROM ALBARANESVENTA_AUX\n"
                       "WHERE (IDALBARANESVENTA_AUX = :ParIdAlbaran)"));
    q.setParam(QStringLiteral("ParIdAlbaran"), Id);
    q.open();
    const QString T =
        q.isEmpty() ? QString() : q.fieldByName(QStringLiteral("TRACKLING")).asString();
    q.close();
    return T;
}

// The table is closed first so that the new parameter takes effect and the row is read afresh,
// even when the same Id was already open.
void AbrirExpedicion(int Id) {
    TvdIBDataSet& t = Datos->tAlbaranesVenta_Aux;
    t.close();
    t.setParam(QStringLiteral("IDALBARANESVENTA_AUX"), Id);
    t.open();
}

}  // namespace

// Interleaved 2 of 5 codes digits in pairs, one in the bars and the next in the spaces, so it
// carries an even number of digits.
QByteArray ImagenCodigoBarrasSEUR(const QString& Numero) {
    const barcode::Bars Barras =
        barcode::withWideWidth(barcode::encode(barcode::Symbology::Interleaved2of5, Numero), 2);
    // the number under the bars in the face the program maps the family to, not the machine's
    return barcode::toBmpWithText(Barras, 2, 60, Numero,
                                  QFont(fonts::family(QStringLiteral("Tahoma")), 8));
}

// The result is true just when both routes, origin and destination, resolve. Label rows are built
// in either case once the shipment row is found, so a caller that must not print an unresolved
// shipment has to test the result itself.
bool PrepararEtiquetasExpedicionSEUR(const data::DataSet& Fila) {
    if (!Datos || !DatosSEUR || !DatosInformes) throw std::runtime_error("Sin módulo de datos.");
    const int Id = Campo(Fila, "IDALBARANESVENTA_AUX").asInteger();
    const bool E999 = EmpresaSEUR999();
    // When EmpresaSEUR999() holds, the origin is the company's own postcode and town; otherwise it
    // is the one carried by the input row. The destination comes from the row in both cases.
    const QString CPOrigen =
        E999 ? CampoEmpresaSEUR("CODIGOPOSTAL") : Campo(Fila, "CodigoPostalOrigen").asString();
    const QString LocalidadOrigen =
        E999 ? CampoEmpresaSEUR("LOCALIDAD") : Campo(Fila, "LocalidadOrigen").asString();
    // The two lookups differ in the address and in the side, "O" for origin and "D" for
    // destination; country, product and service are the same for both.
    const RutaSEUR Origen =
        DatosSEUR->BuscarRuta(R(CPOrigen, 7), QStringLiteral("ES"), R(LocalidadOrigen, 25),
                              QStringLiteral("O"), ProductoContratadoSEUR, TipoServicioSEUR, Id);
    const RutaSEUR Destino = DatosSEUR->BuscarRuta(
        R(Campo(Fila, "CodigoPostalDestino").asString(), 7), QStringLiteral("ES"),
        R(Campo(Fila, "LocalidadCliente").asString(), 25), QStringLiteral("D"),
        ProductoContratadoSEUR, TipoServicioSEUR, Id);
    const bool Resuelta = Origen.Resuelta() && Destino.Resuelta();

    // t is the shared table, not a local one: it stays open on this shipment after the return, and
    // MostrarExpedicion reads it from there.
    AbrirExpedicion(Id);
    TvdIBDataSet& t = Datos->tAlbaranesVenta_Aux;
    // Leaves before a number is reserved or a column written, as there is no shipment row to hold
    // them.
    if (t.isEmpty()) return Resuelta;
    // The count is cut to a whole number, so 2.7 gives 2 labels, and 0 gives none because the loop
    // below starts at 1.
    const int Bultos = int(Campo(t, "BULTOS").asFloat());
    QString Tracking = TrackingGuardado(Id);
    // A stored number that may be kept is only checked, so printing a shipment again does not use
    // up new numbers. A new one is built only when both routes are known, since its prefix is made
    // from their branch, platform and line.
    if (ConservaTrackingSEUR(Tracking)) {
        ComprobarTrackingSEUR(Tracking, Id);
    } else if (Resuelta) {
        // Pads on the left to three characters: "7" becomes "007". A longer code is not cut.
        const QString Delegacion = Destino.Delegacion.rightJustified(3, u'0');
        // Bultos numbers are reserved in one go, because the loop below derives a separate number
        // for each package from this one Tracking.
        Tracking =
            NumeroTrackingSEUR(PrefijoTrackingSEUR(Origen.Delegacion, Delegacion,
                                                   Destino.Plataforma, Destino.LineaTransporte),
                               ReservarNumerosSEUR(Bultos));
    } else {
        // No usable number and no route to build one from: the placeholder is what goes to
        // TRACKLING in the update below.
        Tracking = kTrackingSEURVacio;
    }
    // The key follows the amount: 25.50 to collect gives "R", while 0 gives a single space.
    const double Reembolso = Datos->BuscarImporteReembolso(Id);
    const QString Clave = Reembolso > 0 ? QStringLiteral("R") : QStringLiteral(" ");
    // This goes to the database as a statement and not through t, so t still shows the old values
    // until it is opened again further down.
    EscribirResultadoExpedicion(
        QStringLiteral("UPDATE ALBARANESVENTA_AUX SET SERVICIO_CONTRATADO_SEUR = "
                       ":SERVICIO_CONTRATADO_SEUR, VALOR_REEMBOLSO_SEUR = :VALOR_REEMBOLSO_SEUR, "
                       "CLAVE_REEMBOLSO_SEUR = :CLAVE_REEMBOLSO_SEUR, TRACKLING = :TRACKLING, "
                       "PLATAFORMADESTINO_SEUR = :PLATAFORMADESTINO_SEUR "
                       "WHERE (IDALBARANESVENTA_AUX = :IDALBARANESVENTA_AUX)"),
        {{QStringLiteral("SERVICIO_CONTRATADO_SEUR"), TextoTipoServicioSEUR},
         {QStringLiteral("VALOR_REEMBOLSO_SEUR"), Reembolso},
         {QStringLiteral("CLAVE_REEMBOLSO_SEUR"), Clave},
         {QStringLiteral("TRACKLING"), Tracking},
         {QStringLiteral("PLATAFORMADESTINO_SEUR"), Destino.PlataformaDestino},
         {QStringLiteral("IDALBARANESVENTA_AUX"), Id}});
    // Kept apart from the first update because of its narrower condition: the product is filled in
    // only where the code or the name is missing. Both columns are set together, so a row with a
    // code but no name gets the configured pair, and a complete row keeps its own.
    EscribirResultadoExpedicion(
        QStringLiteral("UPDATE ALBARANESVENTA_AUX SET CODIGOPRODUCTO_SEUR = :CODIGOPRODUCTO_SEUR, "
                       "NOMBREPRODUCTO_SEUR = :NOMBREPRODUCTO_SEUR "
                       "WHERE (IDALBARANESVENTA_AUX = :IDALBARANESVENTA_AUX) AND "
                       "((CODIGOPRODUCTO_SEUR = '') OR (CODIGOPRODUCTO_SEUR IS NULL) OR "
                       "(NOMBREPRODUCTO_SEUR = '') OR (NOMBREPRODUCTO_SEUR IS NULL))"),
        {{QStringLiteral("CODIGOPRODUCTO_SEUR"), QString::number(ProductoContratadoSEUR)},
         {QStringLiteral("NOMBREPRODUCTO_SEUR"), NombreProductoSEUR},
         {QStringLiteral("IDALBARANESVENTA_AUX"), Id}});

    // the record again, with what was written
    AbrirExpedicion(Id);
    TvdRxMemoryData& Etiquetas = DatosInformes->RxMDEtiquetasEnvioSeur;
    if (!Etiquetas.active()) Etiquetas.open();
    Etiquetas.emptyTable();
    // Without a delivery note no barcode is made; the label rows are still added, with their two
    // picture fields left unset.
    const bool ConAlbaran = !Campo(t, "ALBARANVENTA").isNull();
    // the recipient the template prints, as the delivery-note labels carry it
    const QString EnvioA = EnvioADestinatario(t);
    for (int k = 1; k <= Bultos; ++k) {
        const QString Numero = NumeroBultoSEUR(Tracking, k);
        QByteArray Imagen;
        if (ConAlbaran) {
            Imagen = ImagenCodigoBarrasSEUR(Numero);
            // Every package writes to the same column, so after 3 packages the shipment row holds
            // the third one's picture, which is the one MostrarExpedicion shows.
            t.edit();
            t.fieldByName(QStringLiteral("IMAGENTRACKLING")).setValue(Imagen);
            t.post();
            // Lets the window repaint between packages. Other pending events run here too, so a
            // click can be handled in the middle of the loop.
            QCoreApplication::processEvents();
        }
        const QString Servicio = Campo(t, "SERVICIO_CONTRATADO_SEUR").asString();
        Etiquetas.append();
        // Writes to the row opened by append, so it is valid only between that call and the post
        // at the end of the pass.
        const auto poner = [&](const char* n, const QVariant& v) {
            Etiquetas.fieldByName(QString::fromLatin1(n)).setValue(v);
        };
        poner("EXPEDICION", Id);
        poner("ALBARANVENTA", Campo(t, "ALBARANVENTA").value());
        poner("BULTOS", Campo(t, "BULTOS").value());
        poner("PORTESPAGADOSSN", Campo(t, "PORTESPAGADOSSN").value());
        poner("TRACKING", Numero);
        // A shipment with no service stored is labelled with "001"; the stored column is not
        // changed.
        poner("SERVICIO_CONTRATADO_SEUR", Servicio.isEmpty() ? QStringLiteral("001") : Servicio);
        poner("CLAVE_REEMBOLSO_SEUR", Campo(t, "CLAVE_REEMBOLSO_SEUR").value());
        poner("VALOR_REEMBOLSO_SEUR", Campo(t, "VALOR_REEMBOLSO_SEUR").value());
        poner("VALOR_SEGURO_SEUR", Campo(t, "VALOR_SEGURO_SEUR").value());
        poner("CODIGOPRODUCTO_SEUR", Campo(t, "CODIGOPRODUCTO_SEUR").value());
        poner("NOMBREPRODUCTO_SEUR", Campo(t, "NOMBREPRODUCTO_SEUR").value());
        poner("NOTAS", Campo(t, "NOTAS").value());
        poner("NOTASTRASANPORTE", Campo(t, "NOTASTRASANPORTE").value());
        if (ConAlbaran) poner("IMAGENTRACKLING", Imagen);
        poner("NUMEROBULTO", k);
        // The weight comes from the input row and not from t, because
        // ImprimirEtiquetaSEURPlantilla may already have divided it among the packages.
        poner("PESO", Campo(Fila, "PESO").value());
        poner("ENVIOA", EnvioA);
        poner("DIRECCIONENVIO", Campo(t, "DIRECCIONENVIO").value());
        poner("ALMACEN", Campo(t, "ALMACEN").value());
        poner("NOMBREAGENCIA", Campo(t, "NOMBREAGENCIA").value());
        poner("SERIEALBARAN", Campo(t, "CODIGOSERIE").value());
        poner("NUMERO", Campo(t, "NUMEROALBARAN").value());
        if (ConAlbaran) poner("ImagenEnBarrasSerieNumero", Imagen);
        poner("REFERENCIAALBARAN", Campo(t, "REFERENCIAALBARAN").value());
        poner("FECHAALBARAN", Campo(t, "FECHAALBARAN").value());
        Etiquetas.post();
    }
    if (t.editing()) t.post();
    // A retaining commit makes the changes permanent but keeps the transaction's context, so t can
    // still be read after it.
    if (db::Transaction* tr = t.assignedTransaction(); tr && tr->active()) tr->commitRetaining();
    Etiquetas.sortOnFields(QStringLiteral("ALBARANVENTA;NUMEROBULTO"));
    DatosInformes->PrepararTipoListado(kTipoEtiquetasSeur);
    return Resuelta;
}

TFormGenerarEtiquetasSeur::TFormGenerarEtiquetasSeur(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FormGenerarEtiquetasSeur"));
    setWindowTitle(QStringLiteral("Generación Etiquetas Seur"));
    auto* raiz = new QVBoxLayout(this);
    auto* titulo = new QLabel(QStringLiteral("Generación etiquetas de SEUR"), this);
    QFont grande = titulo->font();
    grande.setBold(true);
    grande.setPointSize(grande.pointSize() + 4);
    titulo->setFont(grande);
    raiz->addWidget(titulo);
    auto* grupo = new QGroupBox(QStringLiteral("  Datos de la expedición    "), this);
    auto* g = new QGridLayout(grupo);
    // Valor is a reference to the member pointer, so each call both creates the bold label and
    // stores it where MostrarExpedicion will fill it. The captions are read as UTF-8 because of
    // the "º" and the accents.
    const auto fila = [&](int n, const char* Texto, QLabel*& Valor) {
        g->addWidget(new QLabel(QString::fromUtf8(Texto), grupo), n, 0);
        Valor = new QLabel(grupo);
        QFont negrita = Valor->font();
        negrita.setBold(true);
        Valor->setFont(negrita);
        g->addWidget(Valor, n, 1);
    };
    fila(0, "Nº Albarán    ", LabelAlbaran);
    fila(1, "Nº Expedición ", LabelExpedicion);
    fila(2, "Tracking        ", LabelTracking);
    fila(3, "Cliente          ", LabelCliente);
    ImagenTracking = new QLabel(grupo);
    ImagenTracking->setObjectName(QStringLiteral("ImagenTracking"));
    ImagenTracking->setMinimumSize(320, 80);
    ImagenTracking->setAlignment(Qt::AlignCenter);
    g->addWidget(ImagenTracking, 4, 0, 1, 2);
    raiz->addWidget(grupo);
    auto* botones = new QHBoxLayout;
    vdBotonAyudaFicha = new QPushButton(QStringLiteral("Ayuda"), this);
    botones->addWidget(vdBotonAyudaFicha);
    botones->addStretch();
    raiz->addLayout(botones);
    connect(vdBotonAyudaFicha, &QPushButton::clicked, this,
            [this] { ui::guard([this] { Ayuda(); }); });
}

TFormGenerarEtiquetasSeur::~TFormGenerarEtiquetasSeur() = default;

void TFormGenerarEtiquetasSeur::Ejecutar() {
    if (dynamic_cast<ui::ScriptedMessageService*>(&ui::messages())) {
        // nothing shows the window: the run goes at once
        CMAfterShow();
        return;
    }
    // Blocks until the run is over, since CMAfterShow accepts the dialog on its way out.
    exec();
}

void TFormGenerarEtiquetasSeur::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Queued, not called directly: showEvent has to return before the window can paint, and the
    // run would otherwise hold it up. The guard is there because an exception must not pass
    // through Qt's event loop.
    QMetaObject::invokeMethod(
        this, [this] { ui::guard([this] { CMAfterShow(); }); }, Qt::QueuedConnection);
}

void TFormGenerarEtiquetasSeur::CMAfterShow() {
    // A window can receive more than one show event, for instance when it is restored; the flag
    // keeps the run to one per window object.
    if (iniciada_) return;
    iniciada_ = true;
    // Closes the window however the run ends, by exception too. The visibility test covers the run
    // without a window and a window the user closed meanwhile.
    const auto cierre = qScopeGuard([this] {
        if (isVisible()) accept();
    });
    QCoreApplication::processEvents();
    GenerarCodigoBarrarTracking();
}

// Shows whatever shipment the shared table was left on, so it must follow
// PrepararEtiquetasExpedicionSEUR. With no row the labels keep their previous texts.
void TFormGenerarEtiquetasSeur::MostrarExpedicion() {
    const data::DataSet& t = Datos->tAlbaranesVenta_Aux;
    if (!t.active() || t.isEmpty()) return;
    LabelAlbaran->setText(Campo(t, "CODIGOSERIE").asString() + QStringLiteral(" / ") +
                          Campo(t, "NUMEROALBARAN").asString());
    LabelExpedicion->setText(Campo(t, "IDALBARANESVENTA_AUX").asString());
    LabelTracking->setText(Campo(t, "TRACKLING").asString());
    LabelCliente->setText(Campo(t, "NOMBRECLIENTE").asString());
    QPixmap Imagen;
    // Empty or unreadable bytes leave the pixmap null, and setting a null pixmap clears the
    // picture of the shipment before.
    Imagen.loadFromData(Campo(t, "IMAGENTRACKLING").value().toByteArray());
    ImagenTracking->setPixmap(Imagen);
}

void TFormGenerarEtiquetasSeur::GenerarCodigoBarrarTracking() {
    if (!Dset) return;
    CargarConfiguracionSEUR();
    bool Primera = true;
    QString Plantilla;
    int Impresora = -1;
    for (Dset->first(); !Dset->eof(); Dset->next()) {
        PrepararEtiquetasExpedicionSEUR(*Dset);
        MostrarExpedicion();
        // A new dialog for each shipment: its constructor notes the current printer and its
        // destructor puts that one back.
        TFormImprimirListado Dialogo(this);
        Dialogo.TipoListado = kTipoEtiquetasSeur;
        if (Primera) {
            Dialogo.Mostrar();
            // Copied out because Dialogo is destroyed at the end of this pass.
            Plantilla = Dialogo.ArchivoTipo;
            Impresora = Dialogo.ImpresoraDefecto;
            Primera = false;
        } else {
            Dialogo.ArchivoTipo = Plantilla;
            Dialogo.ImpresoraDefecto = Impresora;
            // 1 is the printer output, so this prints without showing the dialog. LlamarListado
            // leaves ImpresoraDefecto as set here, which keeps the later shipments on the first
            // one's printer.
            Dialogo.LlamarListado(1);
        }
    }
    ui::messages().notice(windowTitle(),
                          QStringLiteral("Proceso Terminado.Etiquetas de SEUR generadas. "));
}

void TFormGenerarEtiquetasSeur::Ayuda() {
    MostrarAviso(
        QStringLiteral("Ayuda sobre las etiquetas de envío."),
        QStringLiteral(
            "\r\nLa generación de las etiquetas se hace en base al\r\nnúmero de bultos que "
            "tiene cada expedición., \r\n\r\nEste formato de etiqueta se genera de forma "
            "especial\r\npara SEUR. Usted puede diseñar su propio formato de "
            "etiqueta.\r\nEl diseño de estas etiquetas debe hacer desde el "
            "mantenimiento\r\nde formularios, Etiquetas o bien desde el mismo "
            "mantenimiento\r\nseleccionando el módulo de transporte."));
}

// Builds in RxAVSeur_AUX the single row that PrepararEtiquetasExpedicionSEUR expects, so one
// shipment follows the same path as a whole run.
void ImprimirEtiquetaSEURPlantilla(int IdExpedicion, const QString& ArchivoTipo) {
    if (!Datos || !DatosInformes) throw std::runtime_error("Sin módulo de datos.");
    CargarConfiguracionSEUR();
    TvdIBQuery q(Datos->tAlbaranesVenta_Aux.database(),
                 Datos->tAlbaranesVenta_Aux.assignedTransaction());
    q.setName(QStringLiteral("qAlbaranesVenta_AuxEtiqueta"));
    // The outer join keeps the shipment when its warehouse has no record; the origin postcode and
    // town are then null.
    q.setSelectSql(QStringLiteral(
        "SELECT AUX.IDALBARANESVENTA_AUX, AUX.destinatario_nombre1, AUX.TRACKLING, "
        "AUX.CPDESTINO_TRANSPORTE, AUX.destinatario_poblacion, AUX.PESO, AUX.BULTOS, "
        "A.CODIGOPOSTAL AS CPALMACEN, A.LOCALIDAD AS LOCALIDADALMACEN\n"
        "FROM ALBARANESVENTA_AUX AUX\nLEFT OUTER JOIN ALMACENES A ON A.IDALMACENES = AUX.ALMACEN\n"
        "WHERE AUX.IDALBARANESVENTA_AUX = :Id"));
    q.setParam(QStringLiteral("Id"), IdExpedicion);
    q.open();
    if (q.isEmpty()) return;
    TvdRxMemoryData& Rx = Datos->RxAVSeur_AUX;
    if (!Rx.active()) Rx.open();
    Rx.emptyTable();
    const bool E999 = EmpresaSEUR999();
    // a label's weight: as stored with decimals, else the whole weight (an exact half up)
    // shared by the packages
    const double Peso = Campo(q, "PESO").asFloat();
    const int Bultos = int(Campo(q, "BULTOS").asFloat());
    double PesoEtiqueta = Peso;
    // With no decimals, 7.5 over 4 packages rounds to 8 and gives 2 each, and 0.4 over 2 counts as
    // 1 and gives 0.5 each. With no packages the stored weight stays, which avoids dividing by
    // zero.
    if (DecimalesPesoSEUR == 0 && Bultos > 0)
        PesoEtiqueta = Peso < 1 ? 1.0 / Bultos : std::floor(Peso + 0.5) / Bultos;
    Rx.append();
    Rx.fieldByName(QStringLiteral("IDALBARANESVENTA_AUX")).setValue(IdExpedicion);
    Rx.fieldByName(QStringLiteral("NombreCliente"))
        .setValue(Campo(q, "DESTINATARIO_NOMBRE1").asString());
    Rx.fieldByName(QStringLiteral("Tracking")).setValue(Campo(q, "TRACKLING").asString());
    Rx.fieldByName(QStringLiteral("CodigoPostalDestino"))
        .setValue(Campo(q, "CPDESTINO_TRANSPORTE").asString());
    Rx.fieldByName(QStringLiteral("LocalidadCliente"))
        .setValue(Campo(q, "DESTINATARIO_POBLACION").asString());
    Rx.fieldByName(QStringLiteral("CodigoPostalOrigen"))
        .setValue(E999 ? CampoEmpresaSEUR("CODIGOPOSTAL") : Campo(q, "CPALMACEN").asString());
    Rx.fieldByName(QStringLiteral("LocalidadOrigen"))
        .setValue(E999 ? CampoEmpresaSEUR("LOCALIDAD") : Campo(q, "LOCALIDADALMACEN").asString());
    Rx.fieldByName(QStringLiteral("PESO")).setValue(PesoEtiqueta);
    Rx.post();
    // Taken before the query closes, for the notice below.
    const QString Nombre = Campo(q, "DESTINATARIO_NOMBRE1").asString();
    q.close();
    if (!PrepararEtiquetasExpedicionSEUR(Rx)) {
        // nothing to print: say which shipment
        Aviso(Nombre.left(35) + QStringLiteral("  Exp. Nº : ") + QString::number(IdExpedicion));
        return;
    }
    TFormImprimirListado Dialogo;
    Dialogo.TipoListado = kTipoEtiquetasSeur;
    Dialogo.ArchivoTipo = ArchivoTipo;
    Dialogo.Mostrar();
}

void RegistrarEtiquetasSEUR() {
    // The window keeps only a pointer to Dset. That holds because Ejecutar returns after the run,
    // while the caller's dataset is still alive.
    Fabricas().GenerarEtiquetasSeur = [](data::DataSet& Dset) {
        TFormGenerarEtiquetasSeur Ventana;
        Ventana.Dset = &Dset;
        Ventana.Ejecutar();
    };
}
