/*
 * Lists the shipments a carrier invoices, sums the ticked ones, books one carrier invoice over
 * them and lays out the printed list. AplicarSeleccion rebuilds the query's text and loads two
 * memory tables, RxFacturacion for the grid and RxFacturacionListado for the report. A tick in the
 * grid is posted, and the post leads to CalcularPie, whose sums feed the invoice. An invoice goes
 * through PrepararFactura and then AceptarFactura; TerminarFactura cancels what is still being
 * edited. The flags cargando, calculando_ and vacio keep loading, summing and invoicing from
 * disturbing each other.
 */
#include "shipments/facturacion.h"

#include "platform/db/transaction.h"
#include "platform/report/layout.h"
#include "platform/report/measure.h"
#include "platform/ui/messageservice.h"
#include "shell/TDatos.h"
#include "shell/filtros/rutinasfiltro.h"
#include "shell/mensajes.h"
#include "shell/rutinasdatos.h"
#include "shell/rutinasventanas.h"

#include <QDateTime>
#include <QScopeGuard>

#include <algorithm>
#include <exception>

namespace {

// Both tables are defined from this one text, and CargarFacturacion copies rows between them by
// field index. A field added here therefore reaches both at the same position.
const char* const kCamposFacturacion =
    "IdAlbaranesVenta_Aux:I,Fecha:T,NombreCliente:S50,Localidad:S35,Provincia:S25,CPostal:S10,"
    "Telefono:S20,Telefono2:S20,Direccion:S1024,Email:S128,Pais:S25,Cliente:I,Previsto:F,"
    "Facturar:H,Facturado:F,CostePortes:F,PortesAlbaran:F,Bultos:I,Peso:F,Tracking:S35,"
    "NumeroAlbaran:I,ReferenciaAlbaran:S20,CodigoSerie:S20,CPostalAlmacen:I,Agencia:I,"
    "NombreAgencia:S35,CodigoAgencia:S4,Factura:I,SerieFactura:S20,NFactura:I,FechaFactura:D,"
    "Es_RMA:I";

// Run once per ticked shipment by AceptarFactura with a fresh set of its four parameters.
const QStringList kActualizarExpedicion = {
    QStringLiteral("UPDATE ALBARANESVENTA_AUX SET"),
    QStringLiteral("STATUSFACTURA = :STATUSFACTURA,"), QStringLiteral("FACTURADO = :FACTURADO,"),
    QStringLiteral("FACTURA = :FACTURA"),
    QStringLiteral("WHERE (IDALBARANESVENTA_AUX = :IDALBARANESVENTA_AUX)")};

const QString kPendiente = QStringLiteral("Pendiente de Facturar");

// The labels the sort question names.
const std::pair<const char*, const char*> kRotulos[] = {{"IdAlbaranesVenta_Aux", "Nº Expedición"},
                                                        {"NombreCliente", "Cliente"},
                                                        {"CostePortes", "Coste Agrup. Portes"},
                                                        {"Es_RMA", "RMA"},
                                                        {"PortesAlbaran", "Portes"},
                                                        {"CPostal", "C. Postal"},
                                                        {"CPostalAlmacen", "C.P Almacen"},
                                                        {"NombreAgencia", "Agencia"},
                                                        {"NFactura", "Nº Factura"},
                                                        {"FechaFactura", "Fecha Factura"},
                                                        {"SerieFactura", "Serie "},
                                                        {"NumeroAlbaran", "Nº Documento"},
                                                        {"ReferenciaAlbaran", "Ref. Documento"},
                                                        {"Direccion", "Dirección"},
                                                        {"Telefono", "Teléfono"}};

// Puts the number in double quotes for the SQL text: 3 becomes "3". The argument is an int, so no
// quote can come in through it.
QString literal(int valor) {
    return u'"' + QString::number(valor) + u'"';
}

// The integer a text holds; NULL when it holds none.
QVariant entero(const data::Field& f) {
    // " 08012 " gives 8012, without its leading zero. An empty text, one with letters such as
    // "AD500" or a number beyond the range of int gives NULL.
    bool ok = false;
    const int v = f.asString().trimmed().toInt(&ok);
    return ok ? QVariant(v) : QVariant();
}

// The query's columns a row of the list is made from, found by name once per load and not on
// every row.
struct ColumnasConsulta {
    explicit ColumnasConsulta(const data::DataSet& q) : q_(q) {}
    // Has to stay declared before the field references: members are initialised in the order of
    // their declaration, and each reference is looked up through q_.
    const data::DataSet& q_;
    const data::Field& c(const char* Nombre) const {
        return q_.fieldByName(QString::fromLatin1(Nombre));
    }
    // These are references to the query's fields and not copies, so they show the values of
    // whichever row the query stands on. The struct is usable as long as those field objects
    // exist.
    const data::Field &Id = c("IDALBARANESVENTA_AUX"), &EsRma = c("ES_RMA"),
                      &FechaEnvio = c("FECHAENVIO"), &FechaRma = c("FECHARMA"),
                      &FechaAlbaran = c("FECHAALBARAN"), &Previsto = c("PREVISTO"),
                      &StatusFactura = c("STATUSFACTURA"), &Facturado = c("FACTURADO"),
                      &CostePortesRma = c("COSTOSPORTESRMA"), &CostePortes = c("COSTE_PORTES"),
                      &PortesAlbaran = c("PORTESALBARAN"), &Bultos = c("BULTOS"), &Peso = c("PESO"),
                      &Tracking = c("TRACKLING"), &NumeroRma = c("NUMERORMA"),
                      &NumeroAlbaran = c("NUMEROALBARAN"), &ReferenciaRma = c("REFERENCIARMA"),
                      &ReferenciaAlbaran = c("REFERENCIAALBARAN"),
                      &CodigoSerieRma = c("CODIGOSERIERMA"), &CodigoSerie = c("CODIGOSERIE"),
                      &CPostalAlmacen = c("CODIGOPOSTALALMACEN"), &Agencia = c("AGENCIATRANSPORTE"),
                      &NombreAgencia = c("NOMBREAGENCIA"), &CodigoAgencia = c("CODIGOAGENCIA"),
                      &Factura = c("FACTURA");

    // Just the value 1 makes the row a return; the choices made by segun depend on it.
    bool devolucion() const { return EsRma.asInteger() == 1; }
    // The first column for a return, the second for a delivery note.
    const data::Field& segun(const data::Field& Devolucion, const data::Field& Albaran) const {
        return devolucion() ? Devolucion : Albaran;
    }
    // The row's send date, or its document's when it has none.
    const data::Field& fecha() const {
        // A delivery note without FECHAENVIO shows FECHAALBARAN, a return without it FECHARMA. The
        // date filter of the load uses this same date.
        return FechaEnvio.isNull() ? segun(FechaRma, FechaAlbaran) : FechaEnvio;
    }
    // An invoice id of 0 counts as no invoice, the same as NULL.
    bool pendiente() const { return Factura.isNull() || Factura.asInteger() == 0; }
};

// The fields of a list table the rows are written to, found once.
struct CamposLista {
    explicit CamposLista(data::DataSet& t) : t_(t) {}
    // Declared before the indexes for the same reason as q_ above: c() reads t_ while they are
    // being initialised.
    data::DataSet& t_;
    int c(const char* Nombre) const { return t_.fieldByName(QString::fromLatin1(Nombre)).index(); }
    // Indexes are kept instead of field references because a new row is addressed by index while
    // it is being filled.
    const int Id = c("IdAlbaranesVenta_Aux"), Fecha = c("Fecha"), Previsto = c("Previsto"),
              Facturar = c("Facturar"), Facturado = c("Facturado"), CostePortes = c("CostePortes"),
              PortesAlbaran = c("PortesAlbaran"), Bultos = c("Bultos"), Peso = c("Peso"),
              Tracking = c("Tracking"), NumeroAlbaran = c("NumeroAlbaran"),
              ReferenciaAlbaran = c("ReferenciaAlbaran"), CodigoSerie = c("CodigoSerie"),
              CPostalAlmacen = c("CPostalAlmacen"), Agencia = c("Agencia"),
              NombreAgencia = c("NombreAgencia"), CodigoAgencia = c("CodigoAgencia"),
              Factura = c("Factura"), SerieFactura = c("SerieFactura"), NFactura = c("NFactura"),
              FechaFactura = c("FechaFactura"), EsRma = c("Es_RMA");
};

// The carrier invoice the rows point to, read once each time the rows change to another.
struct FacturaLeida {
    bool hay = false;
    QVariant serie, numero, fecha;

    void leer(const data::DataSet& f) {
        // When no invoice is found, the three values of the one read before stay in place, so a
        // reader has to test hay first.
        hay = f.active() && !f.isEmpty();
        if (!hay) return;
        serie = f.fieldByName(QStringLiteral("SERIE")).value();
        numero = f.fieldByName(QStringLiteral("NUMERO")).value();
        fecha = f.fieldByName(QStringLiteral("FECHA")).value();
    }
};

// The grid's row from the query's current row. Values taken as they are go across packed.
void llenarFila(const ColumnasConsulta& de, const CamposLista& a, const FacturaLeida& factura,
                data::MemoryDataSet::NewRow& v) {
    v.copy(a.Id, de.Id);
    v.copy(a.Fecha, de.fecha());
    v.copy(a.Previsto, de.Previsto);
    const int status = de.StatusFactura.asInteger();
    v[a.Facturar] = status;
    // A shipment not yet invoiced starts with its expected amount: with status 0, Previsto 12.5
    // and an empty Facturado, the row shows 12.5 as the amount to invoice.
    v.copy(a.Facturado, status != 0 ? de.Facturado : de.Previsto);
    v.copy(a.CostePortes, de.segun(de.CostePortesRma, de.CostePortes));
    // A return has no delivery note to charge carriage on, so it adds 0 to that sum.
    if (de.devolucion())
        v[a.PortesAlbaran] = 0.0;
    else
        v.copy(a.PortesAlbaran, de.PortesAlbaran);
    // packages as an integer: the fraction goes
    v[a.Bultos] = int(de.Bultos.asFloat());
    v.copy(a.Peso, de.Peso);
    v.copy(a.Tracking, de.Tracking);
    v.copy(a.NumeroAlbaran, de.segun(de.NumeroRma, de.NumeroAlbaran));
    v.copy(a.ReferenciaAlbaran, de.segun(de.ReferenciaRma, de.ReferenciaAlbaran));
    v.copy(a.CodigoSerie, de.segun(de.CodigoSerieRma, de.CodigoSerie));
    // The warehouse's postal code is text in the query but an integer field in the list.
    v[a.CPostalAlmacen] = entero(de.CPostalAlmacen);
    v.copy(a.Agencia, de.Agencia);
    v.copy(a.NombreAgencia, de.NombreAgencia);
    v.copy(a.CodigoAgencia, de.CodigoAgencia);
    v.copy(a.Factura, de.Factura);
    // Both tests are needed. The load does not clear the invoice on a row without one, so without
    // the null test such a row would show the number of the invoice read before it.
    if (!de.Factura.isNull() && factura.hay) {
        v[a.SerieFactura] = factura.serie;
        v[a.NFactura] = factura.numero;
        v[a.FechaFactura] = factura.fecha;
    }
    v[a.EsRma] = de.EsRma.asInteger();
}

// What the report's row shows otherwise than the grid's: the send date as it is, the invoiced
// amount only when there is one, the note's own series, and the pending text.
struct FilaListado {
    // Held as values because the query has moved on by the time the report's rows are written. The
    // amount is chosen differently from the grid's: with status 1, Facturado 0 and Previsto 8, the
    // grid shows 0 and the report 8.
    QVariant fecha, facturado, serie;
    bool pendiente = false;

    explicit FilaListado(const ColumnasConsulta& de)
        : fecha(de.FechaEnvio.value()),
          facturado(!de.Facturado.isNull() && de.Facturado.asFloat() != 0 ? de.Facturado.value()
                                                                          : de.Previsto.value()),
          serie(de.CodigoSerie.value()),
          pendiente(de.pendiente()) {}
};

}  // namespace

// Cuts the text after the line LineaWhere gives and adds the conditions anew, so that applying it
// to its own result does not pile them up. With that line at index 12, the first 13 lines stay.
// The conditions begin with AND, so the kept WHERE line must already hold one. The dates are not
// part of the SQL; CargarFacturacion filters them row by row.
QStringList ConstruirSQLFacturacion(const QStringList& Sql, const CriteriosFacturacion& C) {
    QStringList out = Sql;
    const int where = LineaWhere(out);
    if (where >= 0) out = out.mid(0, where + 1);
    // A mode other than these two adds no condition, so pending and invoiced shipments are both
    // listed.
    if (C.Modo == ModoFacturacionPendiente)
        out << QStringLiteral("AND (AUX.STATUSFACTURA = ") + literal(0) + u')';
    else if (C.Modo == ModoFacturacionFacturado)
        out << QStringLiteral("AND (AUX.STATUSFACTURA = ") + literal(1) + u')';
    if (C.UnaAgencia)
        out << QStringLiteral("AND (AUX.AGENCIATRANSPORTE = ") + literal(C.IdAgencia) + u')';
    out << QStringLiteral("ORDER BY AUX.FECHAENVIO, AUX.FACTURA");
    return out;
}

TListaFacturacion::TListaFacturacion(TDatos& Datos) : datos_(Datos) {
    definir(RxFacturacion, QStringLiteral("RxFacturacion"));
    definir(RxFacturacionListado, QStringLiteral("RxFacturacionListado"));
    // Added after the common fields, so that the indexes up to it agree in both tables.
    RxFacturacionListado.addField(QStringLiteral("TextoPendiente"), data::FieldType::String, 25);
    dsRxFacturacion.setDataSet(&RxFacturacion);
    dsRxFacturacionListado.setDataSet(&RxFacturacionListado);
    // a tick is posted at once; every post outside loading recalculates the footer
    RxFacturacion.fieldByName(QStringLiteral("Facturar")).onChange = [this](data::Field& f) {
        // During a load or MarcarTodos the flag keeps this handler out, since the code there posts
        // by itself. The state test leaves rows alone that are not being edited.
        if (!cargando && f.dataSet()->state() == data::State::Edit) f.dataSet()->post();
    };
    RxFacturacion.afterPost = [this](data::DataSet&) {
        if (!cargando) CalcularPie();
    };
}

TListaFacturacion::~TListaFacturacion() {
    // The handler holds this object's address, so it is taken off before the members are
    // destroyed.
    RxFacturacion.afterPost = nullptr;
}

// Called for both tables, so they share fields, labels and formats and differ in their names. The
// fields themselves have to be created first, as the rest looks them up.
void TListaFacturacion::definir(TvdRxMemoryData& Tabla, const QString& Nombre) {
    Tabla.setName(Nombre);
    DefinirCampos(Tabla, kCamposFacturacion);
    // the sort on a title click goes by origin: every field but the note's carriage charge
    for (int i = 0; i < Tabla.fieldCount(); ++i) {
        data::Field* f = Tabla.field(i);
        if (f->fieldName() != QLatin1String("PortesAlbaran")) f->setOrigin(f->fieldName());
    }
    for (const auto& [campo, rotulo] : kRotulos)
        Tabla.fieldByName(QString::fromLatin1(campo)).setDisplayLabel(QString::fromUtf8(rotulo));
    Tabla.fieldByName(QStringLiteral("Fecha")).setDisplayFormat(QStringLiteral("dd/mm/yyyy hh:mm"));
    Tabla.fieldByName(QStringLiteral("FechaFactura"))
        .setDisplayFormat(QStringLiteral("dd/mm/yyyy"));
    // every amount and the weight rounded: a spread cost (16 / 3) would show whole digits cut
    for (const char* c : {"Previsto", "Facturado", "CostePortes", "PortesAlbaran", "Peso"})
        Tabla.fieldByName(QString::fromLatin1(c)).setDisplayFormat(QStringLiteral("#,##0.000"));
}

// Everything is reset before the query is opened. If opening it throws, vacio is already true and
// PrepararFactura refuses to work on the old selection.
void TListaFacturacion::AplicarSeleccion() {
    RxFacturacion.close();
    RxFacturacionListado.close();
    SumaPrevisto = SumaFacturado = SumaPortesAlbaran = 0;
    DesbloquearCampos(&RxFacturacion);
    vacio = true;
    TConsultaLista& q = datos_.qFacturacion;
    q.close();
    // The query's current text is the input for its next one, which works because
    // ConstruirSQLFacturacion removes the previous conditions first.
    q.setSelectSql(ConstruirSQLFacturacion(q.selectSql().split(u'\n'), Criterios).join(u'\n'));
    datos_.AbrirqFacturacion();
    if (!q.active() || q.isEmpty()) {
        q.close();
        Aviso(QStringLiteral("No existe ningún registro con esas especificaciones."));
        // The sums are 0 at this point, and the owner of the footer is told so that it does not go
        // on showing the old ones.
        if (AlCalcularPie) AlCalcularPie();
        return;
    }
    vacio = false;
    CargarFacturacion();
    BloquearCamposLista(&RxFacturacion);
    RxFacturacion.first();
    if (AlCalcularPie) AlCalcularPie();
}

// Fills both tables in two passes. The first reads the query forward and builds the grid's rows;
// the second walks the finished grid rows and builds the report's rows from them and from aparte,
// so the query is read just once.
void TListaFacturacion::CargarFacturacion() {
    for (TvdRxMemoryData* t : {&RxFacturacion, &RxFacturacionListado}) {
        t->close();
        t->open();
        t->disableControls();
    }
    // Created after both tables have their controls disabled, so each disabling is matched by one
    // enabling, also when the load throws.
    const auto fin = qScopeGuard([this] {
        RxFacturacion.enableControls();
        RxFacturacionListado.enableControls();
        cargando = false;
    });
    cargando = true;
    data::DataSet& q = datos_.qFacturacion;
    TvdIBDataSet& otros = datos_.tFacturacionOtros;
    const ColumnasConsulta de(q);
    const CamposLista lista(RxFacturacion);
    const CamposLista listado(RxFacturacionListado);
    const int pendiente =
        RxFacturacionListado.fieldByName(QStringLiteral("TextoPendiente")).index();
    const data::Field& fecha = RxFacturacion.fieldByName(QStringLiteral("Fecha"));
    // The values a new row starts with are worked out once and then put into each row, before the
    // query's values overwrite them.
    const std::vector<std::pair<int, QVariant>> nuevaLista = ValoresFilaNueva(RxFacturacion);
    const std::vector<std::pair<int, QVariant>> nuevaListado =
        ValoresFilaNueva(RxFacturacionListado);

    // The grid's rows go in as a load, read once forward from the query; what the report's rows
    // take from the query besides the grid's row is kept aside for them.
    const DestinatarioFilas destinatario(q, RxFacturacion);
    // Points at the row being built. The two functions below are made once for the whole load and
    // write through this pointer, so it has to be set before Copiar is called.
    data::MemoryDataSet::NewRow* fila = nullptr;
    const DestinatarioFilas::Poner poner = [&](data::Field& d, const QVariant& v) {
        (*fila)[d.index()] = v;
    };
    const DestinatarioFilas::Pasar pasar = [&](data::Field& d, const data::Field& o) {
        fila->copy(d.index(), o);
    };
    // Holds one entry per row accepted into the grid, in the same order; the second pass pairs
    // them by position.
    std::vector<FilaListado> aparte;
    FacturaLeida factura;
    QVariant anterior;
    // Makes the first row count as a change of invoice whatever its id is, as there is no row
    // before it to compare with.
    bool primera = true;
    // a row that fails ends the load; the report's table still takes the rows before it
    std::exception_ptr fallo;
    q.first();
    try {
        RxFacturacion.appendRows([&](data::MemoryDataSet::NewRow& v) {
            for (;;) {
                // Moving on happens at the top, so that a row skipped by the date filter and a row
                // already delivered both advance the query. The first call takes the row that
                // q.first() stands on.
                if (!primera) q.next();
                if (q.eof()) return false;
                const QVariant id = de.Factura.value();
                // With invoice ids 7, 7, NULL, 7 the invoice is read for the first and the fourth
                // row; the second reuses it and the third needs none. This comes before the date
                // filter, so a skipped row also keeps anterior and factura in step.
                const bool cambio = primera || id != anterior;
                primera = false;
                anterior = id;
                if (cambio && !id.isNull()) {
                    otros.setParam(QStringLiteral("IDFACTURASTRANSPORTE"), id);
                    datos_.AbrirdsFacturacionOtros();
                    factura.leer(otros);
                }
                if (!Criterios.TodasFechas) {
                    // The date part alone is compared and both ends count: with Hasta on 31 March,
                    // a row of 31 March 18:30 is in. A row without any date is left out unless
                    // TodasFechas is set.
                    const QDate dia = fecha.convert(de.fecha().value()).toDateTime().date();
                    if (!dia.isValid() || dia < Criterios.Desde || dia > Criterios.Hasta) continue;
                }
                // The starting values go in first, then the query's, then what Copiar adds; a
                // later step replaces what an earlier one wrote to the same field.
                for (const auto& [i, valor] : nuevaLista) v[i] = valor;
                llenarFila(de, lista, factura, v);
                fila = &v;
                destinatario.Copiar(poner, pasar);
                // Done last, so a row that fails while being filled leaves no entry here.
                aparte.emplace_back(de);
                return true;
            }
        });
    } catch (...) {
        // Kept instead of passed on at once, because the report's rows are still to be written; it
        // is thrown again at the end of the method.
        fallo = std::current_exception();
    }

    // The report's rows: the grid's values as they are (both tables have the same fields in
    // the same order; the report's has its text after them) and what was kept aside.
    size_t n = 0;
    RxFacturacion.first();
    RxFacturacionListado.appendRows([&](data::MemoryDataSet::NewRow& v) {
        // The same pattern as above: the first call uses the row that first() stands on, later
        // calls move on before reading.
        if (n > 0) RxFacturacion.next();
        // Ends at whichever runs out first, the grid's rows or the entries kept aside, so the
        // index into aparte stays in range.
        if (RxFacturacion.eof() || n >= aparte.size()) return false;
        for (const auto& [i, valor] : nuevaListado) v[i] = valor;
        // Index i means the same field in both tables. The loop stops before TextoPendiente, which
        // only the report's table has, and the lines after it replace the three values that
        // differ.
        for (int i = 0; i < RxFacturacion.fieldCount(); ++i) v.copy(i, *RxFacturacion.field(i));
        const FilaListado& f = aparte[n++];
        v[listado.Fecha] = f.fecha;
        v[listado.Facturado] = f.facturado;
        v[listado.CodigoSerie] = f.serie;
        if (f.pendiente) v[pendiente] = kPendiente;
        return true;
    });
    if (fallo) std::rethrow_exception(fallo);
}

void TListaFacturacion::CalcularPie() {
    // The post below fires afterPost, which calls this method again. That inner call returns here,
    // and since the guard is created after this test, it does not clear the flag of the outer
    // call.
    if (calculando_) return;
    const auto fin = qScopeGuard([this] { calculando_ = false; });
    calculando_ = true;
    // Posts a change still being edited first, so that it is part of the sums.
    if (RxFacturacion.editing()) RxFacturacion.post();
    SumaPrevisto = SumaFacturado = SumaPortesAlbaran = 0;
    if (RxFacturacion.active()) {
        const data::Field& facturar = RxFacturacion.fieldByName(QStringLiteral("Facturar"));
        const data::Field& previsto = RxFacturacion.fieldByName(QStringLiteral("Previsto"));
        const data::Field& facturado = RxFacturacion.fieldByName(QStringLiteral("Facturado"));
        const data::Field& portes = RxFacturacion.fieldByName(QStringLiteral("PortesAlbaran"));
        // Reads by row number, which leaves the grid's cursor where the user has it. With
        // Facturado 10 ticked, 5.5 not ticked and 2.5 ticked, SumaFacturado becomes 12.5.
        for (int r = 0; r < RxFacturacion.recordCount(); ++r) {
            if (RxFacturacion.valueAt(r, facturar).toInt() != 1) continue;
            SumaPrevisto += RxFacturacion.valueAt(r, previsto).toDouble();
            SumaFacturado += RxFacturacion.valueAt(r, facturado).toDouble();
            SumaPortesAlbaran += RxFacturacion.valueAt(r, portes).toDouble();
        }
    }
    // Counts the passes actually made; the inner calls turned away at the top are not included.
    ++PasadasPie;
    if (AlCalcularPie) AlCalcularPie();
}

// Sets the tick on every row and recalculates the footer once. With cargando set, the posts in the
// loop do not trigger CalcularPie, which would otherwise run through all the rows again for each
// one.
void TListaFacturacion::MarcarTodos(bool Marcar) {
    data::DataSet& L = RxFacturacion;
    if (!L.active()) return;
    if (L.editing()) L.post();
    // Remembered before the loop moves the cursor, so the user ends on the row where he began.
    const data::Bookmark actual = L.bookmark();
    DesbloquearCampos(&L);
    {
        L.disableControls();
        // Runs at the end of the inner block, also after an exception, so controls, locks and
        // cargando are restored before CalcularPie reports the new sums.
        const auto fin = qScopeGuard([this] {
            RxFacturacion.enableControls();
            BloquearCamposLista(&RxFacturacion);
            cargando = false;
        });
        cargando = true;
        data::Field& facturar = L.fieldByName(QStringLiteral("Facturar"));
        for (L.first(); !L.eof(); L.next()) {
            L.edit();
            facturar.setValue(Marcar ? 1 : 0);
            L.post();
        }
        if (L.bookmarkValid(actual)) L.gotoBookmark(actual);
    }
    CalcularPie();
}

// Uses the same test as CalcularPie, so it counts the rows that go into the sums. Unlike that
// method it does not post an edit in progress.
int TListaFacturacion::Marcadas() const {
    if (!RxFacturacion.active()) return 0;
    const data::Field& facturar = RxFacturacion.fieldByName(QStringLiteral("Facturar"));
    int n = 0;
    for (int r = 0; r < RxFacturacion.recordCount(); ++r)
        if (RxFacturacion.valueAt(r, facturar).toInt() == 1) ++n;
    return n;
}

bool TListaFacturacion::PrepararFactura(bool HayAgencia, int IdAgencia, const QDate& Hoy) {
    // Stays at -1 until AceptarFactura has updated the shipments, which tells an invoice not
    // booked from one booked over 0 shipments.
    ExpedicionesFacturadas = -1;
    if (!HayAgencia) {
        Aviso(QStringLiteral("Para confirmar la factura debe elegir una agencia"));
        return false;
    }
    if (vacio) {
        Aviso(QStringLiteral("No hay ningún registro seleccionado"));
        return false;
    }
    // an amount still being typed belongs in the total
    CalcularPie();
    TvdIBDataSet& f = datos_.tFacturacionOtros;
    // The load uses this same data set to read carrier invoices and leaves it with the parameter
    // of the last one, so the parameter is set to 0 before the new invoice is appended.
    f.setParam(QStringLiteral("IDFACTURASTRANSPORTE"), 0);
    datos_.AbrirdsFacturacionOtros();
    f.append();
    // CalcularPie has just run, so the total is that of the rows ticked at this moment. The record
    // is left unposted for AceptarFactura to confirm or TerminarFactura to cancel.
    f.fieldByName(QStringLiteral("TOTAL")).setValue(SumaFacturado);
    f.fieldByName(QStringLiteral("FECHA")).setValue(QDateTime(Hoy, QTime(0, 0), Qt::UTC));
    f.fieldByName(QStringLiteral("AGENCIA")).setValue(IdAgencia);
    return true;
}

// Returns false only when the date is missing. True also comes back when the question is answered
// with No or the record is still being edited afterwards; ExpedicionesFacturadas then keeps its
// -1.
bool TListaFacturacion::AceptarFactura() {
    TvdIBDataSet& f = datos_.tFacturacionOtros;
    if (f.editing()) f.updateRecord();
    if (!f.active() || f.fieldByName(QStringLiteral("FECHA")).isNull()) {
        Aviso(QStringLiteral("Debe elegir una fecha para la factura"));
        return false;
    }
    // The answer is the index of the button, so 0 is Yes and anything else leaves the invoice and
    // the shipments as they are.
    if (ui::messages().choose(QStringLiteral("Factura de la Agencia de Transporte"),
                              QStringLiteral("¿Desea confirmar los cambios?"),
                              {QStringLiteral("&Sí"), QStringLiteral("&No")}, 0, 1) != 0)
        return true;
    ConfirmarCambiosDataSource(&datos_.dsFacturacionOtros);
    // Still in edit mode means that the invoice was not posted, so no shipment may be linked to
    // it.
    if (f.editing()) return true;
    const QVariant id = f.fieldByName(QStringLiteral("IDFACTURASTRANSPORTE")).value();
    TvdIBQuery& c = datos_.Consultas;
    {
        // the updates made stay, also when a later one fails
        const auto confirmar = qScopeGuard([&c] {
            db::Transaction* t = c.assignedTransaction();
            // The guard also runs while an exception from an update is on its way out. A second
            // exception leaving it would end the program, so a failing commit is swallowed here.
            try {
                if (t && t->active()) t->commitRetaining();
            } catch (...) {
            }
        });
        data::DataSet& L = RxFacturacion;
        if (L.editing()) L.post();
        const data::Field& facturar = L.fieldByName(QStringLiteral("Facturar"));
        const data::Field& facturado = L.fieldByName(QStringLiteral("Facturado"));
        const data::Field& expedicion = L.fieldByName(QStringLiteral("IdAlbaranesVenta_Aux"));
        c.close();
        // The text is set once before the loop; each ticked row just changes the parameters and
        // runs it again.
        c.setSelectSql(kActualizarExpedicion.join(u'\n'));
        int Marcadas = 0;
        for (int r = 0; r < L.recordCount(); ++r) {
            if (L.valueAt(r, facturar).toInt() != 1) continue;
            c.setParam(QStringLiteral("STATUSFACTURA"), 1);
            // Writes the amount from the list and not the one from the query, so it agrees with
            // the total summed from the same column.
            c.setParam(QStringLiteral("FACTURADO"), L.valueAt(r, facturado));
            c.setParam(QStringLiteral("FACTURA"), id);
            c.setParam(QStringLiteral("IDALBARANESVENTA_AUX"), L.valueAt(r, expedicion));
            c.execSQL();
            ++Marcadas;
        }
        // Set after the last update has gone through; an exception in the loop leaves -1 behind.
        ExpedicionesFacturadas = Marcadas;
    }
    c.close();
    if (RxFacturacion.active()) RxFacturacion.emptyTable();
    DesbloquearCampos(&RxFacturacion);
    datos_.qFacturacion.close();
    f.close();
    // the list is empty until the next selection: no second invoice of these sums
    vacio = true;
    SumaPrevisto = SumaFacturado = SumaPortesAlbaran = 0;
    if (AlCalcularPie) AlCalcularPie();
    return true;
}

void TListaFacturacion::TerminarFactura() {
    TvdIBDataSet& f = datos_.tFacturacionOtros;
    // Discards an invoice that was prepared but not posted, before the data set is closed.
    if (f.editing()) f.cancel();
    f.close();
}

// Describes the report without reading any data: elements name their sources as data set and
// field, and Listado ties those names to the data sets. Desde and Hasta are printed as the texts
// they are and do not filter anything.
report::Report TListaFacturacion::TQuickReportFacturacion(const QString& Desde,
                                                          const QString& Hasta) const {
    using namespace report;
    Report r;
    r.name = QStringLiteral("Facturación del Transporte");
    r.dataset = QStringLiteral("RxFacturacionListado");
    r.page.paper = QStringLiteral("A4");
    const QString ds = r.dataset + u'.';
    auto texto = [](double x, double y, double w, const QString& t, double size = 7,
                    bool negrita = false, Align al = Align::Left) {
        Element e;
        e.kind = ElementKind::Text;
        e.x = x;
        e.y = y;
        e.width = w;
        e.height = size * 0.5;
        e.text = t;
        e.font.size = size;
        e.font.bold = negrita;
        e.align = al;
        // Half the font size is the smallest height, 3.5 at size 7; a face whose line needs more
        // gets more, so the text is not clipped.
        e.height = std::max(e.height, linesHeight(e.font, 1));
        return e;
    };
    auto campo = [](double x, double y, double w, const QString& fuente,
                    const QString& mascara = {}, Align al = Align::Left, double size = 7,
                    bool negrita = false) {
        Element e;
        e.kind = ElementKind::Field;
        e.x = x;
        e.y = y;
        e.width = w;
        e.height = size * 0.5;
        e.source = fuente;
        e.mask = mascara;
        e.align = al;
        e.font.size = size;
        e.font.bold = negrita;
        e.height = std::max(e.height, linesHeight(e.font, 1));
        return e;
    };
    auto linea = [](double y) {
        Element e;
        e.kind = ElementKind::Line;
        e.x = 0;
        e.y = y;
        // The same 190 that the columns are fitted into, so the rule is as wide as the table.
        e.width = 190;
        e.height = 0;
        return e;
    };

    // The columns on two lines of the detail (the page is too narrow for one): heading, line,
    // x, width, the detail's source, mask, alignment and the longest value. Those read whole
    // are as wide as their heading and the longest value their data can hold take at 6.5
    // points in the face that prints them (the sums at 7 bold): dates, the 10-digit shipment
    // number, a 4-letter series and a 10-digit document, 35 digits of tracking, the postal code
    // as a 10-digit number, the figures to the millions; names are cut at their column's edge
    // and give up width when the line is full.
    struct Columna {
        // The document column has no source because it is put together from three elements. A
        // column without a longest value may be cut, and suma is the longest total where the
        // column has one.
        const char* titulo;
        int fila;
        double x, ancho;
        const char* fuente;
        const char* mascara;
        Align al;
        const char* mayor;  // none: a name
        const char* suma = nullptr;
    };
    // The designed places, which the fitting below may change. The first line is full, as its last
    // column ends at 175 + 15 = 190; the second ends at 151 + 22 = 173 and has 17 to spare. The
    // document column is picked by its position further down, so it has to stay the third entry.
    Columna columnas[] = {
        {"Fecha Envío", 0, 0, 16, "Fecha", "dd/mm/yyyy", Align::Left, "28/08/8888"},
        {"Nº Exp.", 0, 17, 15, "IdAlbaranesVenta_Aux", nullptr, Align::Right, "8888888888"},
        {"Documento", 0, 34, 26, nullptr, nullptr, Align::Left, "WWWW / 8888888888"},
        {"Ref. Albarán", 0, 61, 25, "ReferenciaAlbaran", nullptr, Align::Left, nullptr},
        {"Cliente", 0, 87, 57, "NombreCliente", nullptr, Align::Left, nullptr},
        {"Destino", 0, 145, 29, "Localidad", nullptr, Align::Left, nullptr},
        {"Origen", 0, 175, 15, "CPostalAlmacen", nullptr, Align::Left, "8888888888"},
        {"Tracking", 1, 0, 52, "Tracking", nullptr, Align::Left,
         "88888888888888888888888888888888888"},
        {"Bultos", 1, 53, 10, "Bultos", nullptr, Align::Right, "88888"},
        {"Kilos", 1, 64, 17, "Peso", "#,##0.00", Align::Right, "88.888,88"},
        {"Previsto", 1, 82, 22, "Previsto", "#,##0.000", Align::Right, "8.888.888,888",
         "88.888.888,88"},
        {"Facturado", 1, 105, 22, "Facturado", "#,##0.000", Align::Right, "8.888.888,888",
         "88.888.888,88"},
        {"Portes Alb.", 1, 128, 22, "PortesAlbaran", "#,##0.00", Align::Right, "8.888.888,88",
         "88.888.888,88"},
        {"Coste Agrup.", 1, 151, 22, "CostePortes", "#,##0.00", Align::Right, "8.888.888,88",
         "88.888.888,88"}};
    Font titulo, valor, suma;
    titulo.size = valor.size = 6.5;
    titulo.bold = suma.bold = true;
    suma.size = 7;
    // the document is its series right-aligned, a bar and its number
    const double anchoSerie = std::max(9.5, textWidth(valor, QStringLiteral("WWWW")));
    const double anchoBarra = std::max(1.0, textWidth(valor, QStringLiteral("/")));
    const double anchoNumero = std::max(15.5, textWidth(valor, QStringLiteral("8888888888")));
    // Each of the two lines is fitted on its own, since they share the page width but not their
    // column edges.
    for (int fila = 0; fila < 2; ++fila) {
        std::vector<Columna*> deFila;
        std::vector<ColumnFit> encaje;
        for (Columna& c : columnas) {
            if (c.fila != fila) continue;
            ColumnFit f;
            f.x = c.x;
            f.width = c.ancho;
            f.cut = !c.mayor;
            // A column needs room for its heading at least; its longest value and its bold total
            // can raise that.
            f.needed = textWidth(titulo, QString::fromUtf8(c.titulo));
            if (c.mayor)
                f.needed = std::max(f.needed, c.fuente ? textWidth(valor, QLatin1String(c.mayor))
                                                       : anchoSerie + anchoBarra + anchoNumero);
            if (c.suma) f.needed = std::max(f.needed, textWidth(suma, QLatin1String(c.suma)));
            deFila.push_back(&c);
            encaje.push_back(f);
        }
        fitColumns(encaje, 1, 190);
        // The fitted places go back into columnas before any band is built. Headings, details and
        // sums all read them from there, which keeps them under each other.
        for (size_t i = 0; i < encaje.size(); ++i) {
            deFila[i]->x = encaje[i].x;
            deFila[i]->ancho = encaje[i].width;
        }
    }
    // a detail line in the line spacing of its face
    const double kFila = std::max(3.5, linesHeight(valor, 1) + 0.2);
    // Finds a column by its source name and returns a copy. A name that is not in the table gives
    // the first column, so the names used in sumas must match the sources exactly.
    auto x = [&](const char* fuente) {
        for (const Columna& c : columnas)
            if (c.fuente && QLatin1String(c.fuente) == QLatin1String(fuente)) return c;
        return columnas[0];
    };
    // the four sums of a footer under their columns
    auto sumas = [&](Band& b, double y) {
        // One routine for the three footers, so invoice, agency and grand totals stand in the same
        // columns; only the height within the band differs.
        for (const char* s : {"Facturado", "Previsto", "PortesAlbaran", "CostePortes"}) {
            const Columna c = x(s);
            Element e = campo(c.x, y, c.ancho, ds + QLatin1String(s), QStringLiteral("#,##0.00"),
                              Align::Right, 7, true);
            e.sum = true;
            b.elements.push_back(e);
        }
    };

    Band cabecera;
    cabecera.kind = BandKind::PageHeader;
    cabecera.height = 26;
    cabecera.elements = {texto(45, 2, 100, QStringLiteral("Facturación de Agencias de Transporte"),
                               12, true, Align::Center),
                         texto(150, 2, 15, QStringLiteral("Usuario:"), 7, true),
                         campo(165, 2, 25, QStringLiteral("qUsuario.USUARIO")),
                         texto(150, 6, 15, QStringLiteral("Fecha:"), 7, true),
                         campo(165, 6, 15, QString::fromUtf16(kVariableDate)),
                         campo(181, 6, 9, QString::fromUtf16(kVariableTime)),
                         texto(150, 10, 15, QStringLiteral("Página"), 7, true),
                         campo(165, 10, 10, QString::fromUtf16(kVariablePage)),
                         texto(45, 12, 40, QStringLiteral("Período de Facturación"), 8, true),
                         texto(85, 12, 20, Desde, 8),
                         texto(105, 12, 6, QStringLiteral("al"), 8),
                         texto(111, 12, 20, Hasta, 8),
                         linea(24)};
    Element logo;
    logo.kind = ElementKind::Picture;
    logo.x = 0;
    logo.y = 0;
    logo.width = 40;
    logo.height = 20;
    logo.source = QStringLiteral("qEmpresa.LOGOTIPO");
    cabecera.elements.push_back(logo);

    // The outer group. Invoices are grouped inside it, which works because Listado sorts on
    // Agencia and then Factura; in another order the same agency would open several groups.
    Band agencia;
    agencia.kind = BandKind::GroupHeader;
    agencia.groupField = ds + QStringLiteral("Agencia");
    agencia.height = 7;
    agencia.elements = {
        texto(0, 1, 18, QStringLiteral("Agencia"), 9, true),
        campo(18, 1, 15, ds + QStringLiteral("CodigoAgencia"), {}, Align::Left, 9, true),
        campo(35, 1, 100, ds + QStringLiteral("NombreAgencia"), {}, Align::Left, 9, true)};

    Band factura;
    factura.kind = BandKind::GroupHeader;
    factura.groupField = ds + QStringLiteral("Factura");
    // Leaves room for the invoice line, two lines of headings from 6 on and the rule at 13.5. With
    // kFila at 3.5 the headings start at 6 and 9.5 and end at 13.
    factura.height = 14;
    factura.elements = {
        texto(0, 0.5, 13, QStringLiteral("Factura"), 8, true),
        campo(13, 0.5, 11, ds + QStringLiteral("SerieFactura"), {}, Align::Left, 8),
        campo(24, 0.5, 16, ds + QStringLiteral("NFactura"), {}, Align::Left, 8),
        texto(43, 0.5, 24, QStringLiteral("Fecha Factura"), 8, true),
        campo(67, 0.5, 20, ds + QStringLiteral("FechaFactura"), QStringLiteral("dd/mm/yyyy"),
              Align::Left, 8),
        campo(95, 0.5, 50, ds + QStringLiteral("TextoPendiente"), {}, Align::Left, 8, true)};
    // The headings belong to the invoice group, so they are printed again for each invoice.
    for (const Columna& c : columnas)
        factura.elements.push_back(texto(c.x, 6 + c.fila * kFila, c.ancho,
                                         QString::fromUtf8(c.titulo), 6.5, true, c.al));
    factura.elements.push_back(linea(13.5));

    Band detalle;
    detalle.kind = BandKind::Detail;
    // Two lines and a small gap: 7.5 when kFila is 3.5.
    detalle.height = 2 * kFila + 0.5;
    for (const Columna& c : columnas) {
        // Passes over the document column, whose parts are added after the loop.
        if (!c.fuente) continue;
        detalle.elements.push_back(campo(c.x, c.fila * kFila, c.ancho,
                                         ds + QLatin1String(c.fuente),
                                         c.mascara ? QString::fromLatin1(c.mascara) : QString(),
                                         c.al, 6.5));
    }
    const Columna documento = columnas[2];
    detalle.elements.push_back(campo(documento.x, 0, anchoSerie, ds + QStringLiteral("CodigoSerie"),
                                     {}, Align::Right, 6.5));
    detalle.elements.push_back(
        texto(documento.x + anchoSerie, 0, anchoBarra, QStringLiteral("/"), 6.5));
    // The number takes what the series and the bar leave of the fitted column, so any extra width
    // goes to it.
    detalle.elements.push_back(campo(documento.x + anchoSerie + anchoBarra, 0,
                                     documento.ancho - anchoSerie - anchoBarra,
                                     ds + QStringLiteral("NumeroAlbaran"), {}, Align::Left, 6.5));

    Band pieFactura;
    pieFactura.kind = BandKind::GroupFooter;
    // Taken from the header's band, so that footer and header close and open on the same field.
    pieFactura.groupField = factura.groupField;
    pieFactura.height = 6;
    pieFactura.elements = {texto(0, 1, 20, QStringLiteral("Totales"), 7, true)};
    sumas(pieFactura, 1);

    Band pieAgencia;
    pieAgencia.kind = BandKind::GroupFooter;
    pieAgencia.groupField = agencia.groupField;
    pieAgencia.height = 8;
    pieAgencia.elements = {linea(0.5), texto(0, 2, 25, QStringLiteral("Total Agencia"), 8, true)};
    sumas(pieAgencia, 2);

    Band resumen;
    resumen.kind = BandKind::Summary;
    resumen.height = 9;
    resumen.elements = {linea(0.5), texto(0, 2.5, 25, QStringLiteral("Total General"), 9, true)};
    sumas(resumen, 2.5);

    // The groups are nested by this order: agency before invoice for the headers, invoice before
    // agency for the footers.
    r.bands = {cabecera, agencia, factura, detalle, pieFactura, pieAgencia, resumen};
    return r;
}

void TListaFacturacion::Listado(const QString& Desde, const QString& Hasta) {
    // Set before the queries are opened, so both are closed even when the second fails to open or
    // the layout throws.
    const auto cerrar = qScopeGuard([this] {
        datos_.qUsuario.close();
        datos_.qEmpresa.close();
    });
    datos_.AbrirqUsuario();
    datos_.AbrirqEmpresa();
    // Puts the rows in the order the two report groups need. This sorts the report's own table, so
    // the order in the grid is not touched.
    if (RxFacturacionListado.active())
        RxFacturacionListado.sortOnFields(QStringLiteral("Agencia;Factura"), true);
    report::Registry registro;
    // The names have to match the prefixes used in the report's sources, such as qUsuario.USUARIO
    // and qEmpresa.LOGOTIPO.
    registro.add(QStringLiteral("qUsuario"), &datos_.qUsuario);
    registro.add(QStringLiteral("qEmpresa"), &datos_.qEmpresa);
    report::Binding enlace;
    enlace.main = &RxFacturacionListado;
    enlace.registry = &registro;
    // The pages are laid out here, while the user and company queries are still open; the guard
    // closes them when the method ends.
    report::Document paginas = report::layout(TQuickReportFacturacion(Desde, Hasta), enlace);
    // Without a registered preview window the finished pages are dropped.
    if (Fabricas().MostrarVistaPrevia) Fabricas().MostrarVistaPrevia(std::move(paginas));
}
