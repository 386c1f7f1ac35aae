// The data module's rules for the zones window: the new-zone template and the origin rows it
// keeps in step with the zones, the band and destination posts, the copy of a zone's bands, and
// the tariff indexes' statistics after their commits.
#include "platform/db/catalog.h"
#include "platform/db/error.h"
#include "platform/db/statement.h"
#include "platform/db/transaction.h"
#include "platform/ui/guard.h"
#include "platform/ui/messageservice.h"
#include "shell/TDatos.h"
#include "shell/mensajes.h"
#include "shell/provincias.h"
#include "shell/rutinasdatos.h"

#include <QList>
#include <QScopeGuard>

#include <vector>

namespace {

// A closed dataset answers false before isEmpty is asked, so the handlers below can test a table
// that was never opened.
bool hayFila(const data::DataSet& ds) {
    return ds.active() && !ds.isEmpty();
}

// Null and text of nothing but blanks both count as empty: a field holding two spaces is trimmed
// to nothing and gives true.
bool vacio(const data::DataSet& ds, const char* campo) {
    const data::Field& f = ds.fieldByName(QString::fromLatin1(campo));
    return f.isNull() || f.asString().trimmed().isEmpty();
}

// A band with neither weight nor price is dropped instead of posted.
void descartarTramoVacio(data::DataSet& ds) {
    // Both fields have to be zero: 10 kg at 0, or 0 kg at 3.50, is still posted.
    if (ds.fieldByName(QStringLiteral("PESO")).asFloat() == 0 &&
        ds.fieldByName(QStringLiteral("PRECIO")).asFloat() == 0)
        ds.cancel();
}

}  // namespace

// The order is a contract. PlantillaNuevaZona keeps its values by the same positions, and the code
// below reaches them by literal index: 1 agency, 3 postal code, 8 locality, 11 province, 12
// threshold. A name put in the middle shifts those indexes and they must be changed with it.
const QStringList& TDatos::CamposPlantillaZona() {
    static const QStringList Campos = {"ID",
                                       "AGENCIA",
                                       "ALMACEN",
                                       "CPOSTAL",
                                       "NOMBREAGENCIA",
                                       "CODIGOAGENCIA",
                                       "NOMBREALMACEN",
                                       "CODIGOALMACEN",
                                       "LOCALIDAD",
                                       "SEGURO_MINIMO",
                                       "SEGURO_PORCENTAJEPORDEFECTO",
                                       "PROVINCIA",
                                       "CAMBIO_A_TONELADA_DESDE_KG"};
    return Campos;
}

// Fills the agency's positions and leaves the warehouse's as they were. The list must already have
// its full size, as PrepararZonas gives it, because writing by index doesn't grow a QList. An
// invalid Umbral is stored as 0.0.
void TDatos::PlantillaAgencia(const QVariant& Id, const QVariant& Nombre, const QVariant& Codigo,
                              const QVariant& Umbral) {
    PlantillaNuevaZona[1] = Id;
    PlantillaNuevaZona[4] = Nombre;
    PlantillaNuevaZona[5] = Codigo;
    PlantillaNuevaZona[12] = Umbral.isValid() ? Umbral : QVariant(0.0);
}

// The arguments come as code, then name, but the template holds them the other way round, name at
// 6 and code at 7. Neither this method nor PlantillaAgencia writes positions 0, 9 and 10; those
// are filled from the origin row in onNewRecord.
void TDatos::PlantillaAlmacen(const QVariant& Id, const QVariant& Codigo, const QVariant& Nombre,
                              const QVariant& CPostal, const QVariant& Localidad,
                              const QVariant& Provincia) {
    PlantillaNuevaZona[2] = Id;
    PlantillaNuevaZona[7] = Codigo;
    PlantillaNuevaZona[6] = Nombre;
    PlantillaNuevaZona[3] = CPostal;
    PlantillaNuevaZona[8] = Localidad;
    PlantillaNuevaZona[11] = Provincia;
}

// Hooks the rules onto the datasets. A new zone passes through onNewRecord, which fills the
// template, then afterInsert, which reads it, then beforePost, which notes the zone's key, and
// afterPost, which uses that key to reopen the lists. Run it once: some handlers wrap the one
// already set, so a second run would wrap them around themselves and repeat their work.
void TDatos::PrepararZonas() {
    PlantillaNuevaZona = QVariantList(CamposPlantillaZona().size());
    PlantillaNuevaZona[12] = 0.0;

    // Writes to the current row of RxZonas, so the caller must have put it in insert or append
    // first.
    const auto ponerPlantillaEnOrigen = [this] {
        const QStringList& Campos = CamposPlantillaZona();
        for (int i = 0; i < Campos.size(); ++i)
            RxZonas.fieldByName(Campos[i]).setValue(PlantillaNuevaZona[i]);
    };

    // New zone: the selected origin fills the template, whose values wait in RxZonas as a
    // pending origin row until the zone is posted or cancelled.
    tZonas.onNewRecord = [this, ponerPlantillaEnOrigen,
                          antes = tZonas.onNewRecord](data::DataSet& ds) {
        // The earlier handler runs even when RxZonas is closed. In that case the template keeps
        // its values and afterInsert still copies them to the zone.
        if (antes) antes(ds);
        if (!RxZonas.active()) return;
        // With RxZonas empty or being edited there is no settled row to copy, so the template
        // keeps what it had, such as the values from PlantillaAgencia and PlantillaAlmacen.
        if (!RxZonas.isEmpty() && !RxZonas.editing()) {
            const QStringList& Campos = CamposPlantillaZona();
            // Stops at 11 on purpose of the layout: position 12, the threshold, isn't taken from
            // the origin row and stays as PlantillaAgencia or the 0.0 above left it.
            for (int i = 0; i < 12; ++i)
                PlantillaNuevaZona[i] = RxZonas.fieldByName(Campos[i]).value();
        }
        // Has to follow the copy, since inserting makes the new blank row current and the selected
        // origin could no longer be read.
        RxZonas.insert();
        ponerPlantillaEnOrigen();
    };
    tZonas.afterInsert = [this](data::DataSet& ds) {
        ds.fieldByName(QStringLiteral("AGENCIA")).setValue(PlantillaNuevaZona[1]);
        ds.fieldByName(QStringLiteral("CPOSTAL")).setValue(PlantillaNuevaZona[3]);
        // the origin's locality and province, which the zone list shows (an origin read
        // without its province takes the one of its postal code)
        ds.fieldByName(QStringLiteral("LOCALIDAD")).setValue(PlantillaNuevaZona[8]);
        const QString Provincia = PlantillaNuevaZona[11].toString().trimmed();
        ds.fieldByName(QStringLiteral("PROVINCIA"))
            .setValue(Provincia.isEmpty()
                          ? ProvinciaDeCodigoPostal(PlantillaNuevaZona[3].toString())
                          : Provincia);
        ds.fieldByName(QStringLiteral("CAMBIO_A_TONELADA_DESDE_KG"))
            .setValue(PlantillaNuevaZona[12]);
    };
    tZonas.beforePost = [this, ponerPlantillaEnOrigen](data::DataSet& ds) {
        const bool Nueva = ds.state() == data::State::Insert;
        // The pending row carries the template's agency and postal code, so it goes before the
        // search below, which could otherwise meet it in place of a saved origin.
        if (Nueva && RxZonas.active() && RxZonas.state() == data::State::Insert) RxZonas.cancel();
        // Either a name or a code is enough to keep the zone. The early return leaves IdAgencia,
        // CodPostal and CodigoZona with their earlier values.
        if (Nueva && vacio(ds, "NOMBREZONA") && vacio(ds, "CODIGOZONA")) {
            ds.cancel();
            return;
        }
        data::Field& Agencia = ds.fieldByName(QStringLiteral("AGENCIA"));
        data::Field& CPostal = ds.fieldByName(QStringLiteral("CPOSTAL"));
        if (Agencia.asInteger() == 0) Agencia.setValue(PlantillaNuevaZona[1]);
        if (vacio(ds, "CPOSTAL")) CPostal.setValue(PlantillaNuevaZona[3]);
        // These three members carry the zone's key to afterPost. They are read after the defaults
        // are filled in, so they match what is being posted.
        IdAgencia = Agencia.asInteger();
        CodPostal = CPostal.asString();
        CodigoZona = ds.fieldByName(QStringLiteral("CODIGOZONA")).asString();
        if (!RxZonas.active()) return;
        // A zone for agency 7 whose postal code has no row in RxZonas gets one here. The template
        // supplies the names, then agency and postal code are overwritten with the zone's own,
        // because the template may describe another origin.
        if (!LocalizarRegistro(&RxZonas, QStringLiteral("AGENCIA;CPOSTAL"),
                               QVariantList{IdAgencia, CodPostal})) {
            RxZonas.append();
            ponerPlantillaEnOrigen();
            RxZonas.fieldByName(QStringLiteral("AGENCIA")).setValue(IdAgencia);
            RxZonas.fieldByName(QStringLiteral("CPOSTAL")).setValue(CodPostal);
            RxZonas.post();
            // The row is searched again after the sort so that the cursor ends on the zone's
            // origin, wherever the new order put it.
            RxZonas.sortOnFields(QStringLiteral("CODIGOAGENCIA;CODIGOALMACEN"));
            LocalizarRegistro(&RxZonas, QStringLiteral("AGENCIA;CPOSTAL"),
                              QVariantList{IdAgencia, CodPostal});
        }
    };
    // a zone no longer being inserted leaves no pending origin row
    tZonas.afterCancel = [this](data::DataSet&) {
        if (RxZonas.active() && RxZonas.state() == data::State::Insert) RxZonas.cancel();
    };
    tZonas.afterPost = [this](data::DataSet&) {
        AbrirConsultaAgencia(IdAgencia, CodPostal, &tZonas);
        AbrirConsultaAgencia(IdAgencia, CodPostal, &tReexpediciones);
        AbrirdsAgencias(IdAgencia);
        // Reopening loses the place, so the posted zone is looked up by its key. A blank code is
        // searched as null, not as empty text.
        LocalizarRegistro(&tZonas, QStringLiteral("AGENCIA;CPOSTAL;CODIGOZONA"),
                          QVariantList{IdAgencia, CodPostal,
                                       CodigoZona.isEmpty() ? QVariant() : QVariant(CodigoZona)});
    };
    // the origin a deleted zone belonged to goes with its last zone
    auto origenBorrado = std::make_shared<QVariantList>();
    // The key is taken before the delete, while the row can still be read. The shared pointer lets
    // both handlers use one list after this function has returned.
    tZonas.beforeDelete = [origenBorrado](data::DataSet& ds) {
        *origenBorrado = {ds.fieldByName(QStringLiteral("AGENCIA")).value(),
                          ds.fieldByName(QStringLiteral("CPOSTAL")).value()};
    };
    tZonas.afterDelete = [this, origenBorrado](data::DataSet& ds) {
        // Nothing to do when the delete was started from the origin's side, when the origin still
        // has zones, or when there is no origin row.
        if (borrandoOrigenZona_ || !ds.isEmpty() || !hayFila(RxZonas)) return;
        if (!LocalizarRegistro(&RxZonas, QStringLiteral("AGENCIA;CPOSTAL"), *origenBorrado)) return;
        // Keeps RxZonas.beforeDelete from deleting a zone in turn. The guard clears the flag even
        // if the removal throws, otherwise later deletes would stop reaching the other table.
        borrandoOrigenZona_ = true;
        const auto fin = qScopeGuard([this] { borrandoOrigenZona_ = false; });
        RxZonas.remove();
    };
    RxZonas.beforeDelete = [this](data::DataSet& ds) {
        // The opposite direction: deleting an origin deletes the zone. With the flag set,
        // tZonas.afterDelete leaves the origin alone, as its delete is already under way. A
        // pending row that was never saved takes no zone with it.
        if (borrandoOrigenZona_ || ds.state() == data::State::Insert || !hayFila(tZonas)) return;
        borrandoOrigenZona_ = true;
        const auto fin = qScopeGuard([this] { borrandoOrigenZona_ = false; });
        tZonas.remove();
    };

    // Destinations and zone bands hang from a saved zone: without one a new row would be
    // written for no zone.
    const auto conZonaGrabada = [this](data::DataSet&) {
        // A plain return lets the insert go on, so a refusal has to throw after the warning.
        if (hayFila(tZonas) && tZonas.state() != data::State::Insert &&
            !tZonas.fieldByName(QStringLiteral("IDZONAS")).isNull())
            return;
        Aviso(
            QStringLiteral("Para poder añadir destinos o tarifas\r\nantes debe escoger una "
                           "zona."));
        throw ui::Abort();
    };
    // tReexpediciones has no such check because its rows hang from an agency, which can come from
    // the origin row alone.
    tDestinos.beforeInsert = conZonaGrabada;
    tTarifasPrecios.beforeInsert = conZonaGrabada;

    // Bands: new ones belong to the selected zone (re-dispatch bands to its agency) and the
    // kind shown; a band of 0 kg at 0 is not kept.
    tTarifasPrecios.onNewRecord = [this](data::DataSet& ds) {
        if (hayFila(tZonas))
            ds.fieldByName(QStringLiteral("ZONA"))
                .setValue(tZonas.fieldByName(QStringLiteral("IDZONAS")).value());
        ds.fieldByName(QStringLiteral("PALETS")).setValue(TipoTarifaZona);
    };
    tTarifasPrecios.beforePost = [](data::DataSet& ds) { descartarTramoVacio(ds); };
    tReexpediciones.onNewRecord = [this](data::DataSet& ds) {
        QVariant Agencia;
        // The zone's agency wins over the origin's; with neither row, AGENCIA receives an invalid
        // QVariant.
        if (hayFila(tZonas))
            Agencia = tZonas.fieldByName(QStringLiteral("AGENCIA")).value();
        else if (hayFila(RxZonas))
            Agencia = RxZonas.fieldByName(QStringLiteral("AGENCIA")).value();
        ds.fieldByName(QStringLiteral("AGENCIA")).setValue(Agencia);
        ds.fieldByName(QStringLiteral("PALETS")).setValue(TipoTarifaZona);
    };
    tReexpediciones.beforePost = [](data::DataSet& ds) { descartarTramoVacio(ds); };

    // Destinations
    tDestinos.onNewRecord = [this](data::DataSet& ds) {
        if (hayFila(tZonas))
            ds.fieldByName(QStringLiteral("ZONA"))
                .setValue(tZonas.fieldByName(QStringLiteral("IDZONAS")).value());
        ds.fieldByName(QStringLiteral("REEXPEDICION")).setValue(0);
        // The default fills a blank country only, so one set earlier stays.
        if (vacio(ds, "CODIGOPAIS"))
            ds.fieldByName(QStringLiteral("CODIGOPAIS")).setValue(QStringLiteral("ES"));
    };
    tDestinos.beforePost = [](data::DataSet& ds) {
        if (ds.fieldByName(QStringLiteral("REEXPEDICION")).isNull())
            ds.fieldByName(QStringLiteral("REEXPEDICION")).setValue(0);
        // a destination without postal code stays being edited, unsaved
        if (vacio(ds, "CPOSTAL")) throw ui::Abort();
    };

    // Each post and delete of these commits by itself; once it did, the tariff indexes learn
    // the rows they now hold (a zone's delete takes its destinations and bands along).
    // after a post only an insert counts: an edit adds or removes no row
    const auto trasConfirmar = [this](TvdIBDataSet& ds, data::DataSet::Handler antes,
                                      bool soloAltas) {
        return [this, &ds, antes, soloAltas](data::DataSet& d) {
            if (antes) antes(d);
            // With soloAltas false, as for deletes, the first half holds whatever the previous
            // state was. A price edit of a band has soloAltas true and a previous state other than
            // 1, so nothing is refreshed.
            if ((!soloAltas || ds.EstadoAnterior() == 1) && !ds.GetEstadoModificado())
                RefrescarEstadisticasTarifas();
        };
    };
    for (TvdIBDataSet* ds : {&tDestinos, &tTarifasPrecios, &tReexpediciones}) {
        ds->afterPost = trasConfirmar(*ds, ds->afterPost, true);
        ds->afterDelete = trasConfirmar(*ds, ds->afterDelete, false);
    }
    // Must stay below the assignment of tZonas.afterDelete, which it wraps; placed above, it would
    // be overwritten and the refresh lost.
    tZonas.afterDelete = trasConfirmar(tZonas, tZonas.afterDelete, false);
}

void TDatos::RefrescarEstadisticasTarifas() {
    if (!baseDatos_) return;
    // Counted before the refresh, so an attempt that throws counts too, while a call without a
    // database doesn't.
    ++refrescosEstadisticasTarifas_;
    db::refreshIndexStatistics(*baseDatos_, {QStringLiteral("DESTINOS"),
                                             QStringLiteral("TARIFAS_AGENCIAS"),
                                             QStringLiteral("TARIFAS_REEXPEDICION")});
}

// Replaces the bands of the destination zone with copies of the source's, in one transaction. With
// three bands in the source and five in the destination, the destination ends with three; an empty
// source leaves it with none.
void TDatos::DuplicarTarifasZona(int IdZonaOrigen, int IdZonaDestino) {
    enlazarConPrincipal();
    db::Transaction Transaccion(*baseDatos_);
    struct Tramo {
        QVariant Peso, Precio, Palets, Fijo;
    };
    // All bands are held in memory before the delete, so copying a zone onto itself still finds
    // them.
    std::vector<Tramo> Tramos;
    {
        db::Statement Leer(Transaccion,
                           QStringLiteral("SELECT PESO, PRECIO, PALETS, FIJOPORTRAMO "
                                          "FROM TARIFAS_AGENCIAS WHERE ZONA = :ZONA "
                                          "ORDER BY PALETS, PESO, IDTARIFAS_AGENCIAS"));
        Leer.setParam(QStringLiteral("ZONA"), IdZonaOrigen);
        Leer.execute();
        while (Leer.fetch())
            Tramos.push_back({Leer.value(0), Leer.value(1), Leer.value(2), Leer.value(3)});
        Leer.close();
    }
    db::Statement Borrar(Transaccion,
                         QStringLiteral("DELETE FROM TARIFAS_AGENCIAS WHERE ZONA = :ZONA"));
    Borrar.setParam(QStringLiteral("ZONA"), IdZonaDestino);
    Borrar.execute();
    db::Statement Insertar(
        Transaccion,
        QStringLiteral("INSERT INTO TARIFAS_AGENCIAS (IDTARIFAS_AGENCIAS, ZONA, PESO, PRECIO, "
                       "PALETS, FIJOPORTRAMO) VALUES (GEN_ID(GENIDTARIFAS_AGENCIAS, 1), :ZONA, "
                       ":PESO, :PRECIO, :PALETS, :FIJOPORTRAMO)"));
    // One statement serves all rows, with each parameter set again on each turn. The ids come from
    // the generator, so the copies never reuse those of the source.
    for (const Tramo& t : Tramos) {
        Insertar.setParam(QStringLiteral("ZONA"), IdZonaDestino);
        Insertar.setParam(QStringLiteral("PESO"), t.Peso);
        Insertar.setParam(QStringLiteral("PRECIO"), t.Precio);
        Insertar.setParam(QStringLiteral("PALETS"), t.Palets);
        Insertar.setParam(QStringLiteral("FIJOPORTRAMO"), t.Fijo);
        Insertar.execute();
    }
    Transaccion.commit();
    // Comes after the commit so that the statistics take in the copied rows.
    RefrescarEstadisticasTarifas();
}
