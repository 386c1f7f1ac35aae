/*
 * Builds the two lookup controls of the courier settings windows, both querying through the
 * database of the agency settings table. The agency lookup also writes the chosen id into that
 * table, while the catalogue lookup leaves the reaction to a choice to its window. Datos must
 * exist before either is built.
 */
#include "couriers/lookupagencia.h"

#include "components/busqueda/tvddbeditlookup.h"
#include "platform/ui/guard.h"
#include "shell/TDatos.h"

TvdDBEditLookup* CrearLookupAgencia(data::DataSource* Fuente, QLabel* Etiqueta) {
    auto* Lookup = new TvdDBEditLookup;
    Lookup->setObjectName(QStringLiteral("vdDBEditLookupAgencia"));
    Lookup->setDataSource(Fuente);
    Lookup->setDataField(QStringLiteral("NOMBRE"));
    Lookup->setDataBase(Datos->tAgenciasIntegracion.database());
    Lookup->setSQL(
        {"select NOMBRE,", " CODIGO,", " IDAGENCIASTRANSPORTE", "from AGENCIASTRANSPORTE"});
    Lookup->FormatoCampos = {QStringLiteral("CODIGO@4@Código"), QStringLiteral("NOMBRE@35@Nombre")};
    Lookup->setEtiqueta1(Etiqueta);
    // The pointer captured here stays valid because the handler is stored in the very lookup it
    // points to.
    Lookup->OnConfirmarCambios = [Lookup](QWidget&) {
        ui::guard([&] {
            data::DataSet& Fila = Datos->tAgenciasIntegracion;
            // Without an open settings table there is no row to take the id, so the choice is
            // dropped.
            if (!Fila.active()) return;
            // The id is selected by the query but not listed in FormatoCampos, so it is read from
            // the result row.
            const QVariant Id = Lookup->DataSetResultado()
                                    .fieldByName(QStringLiteral("IDAGENCIASTRANSPORTE"))
                                    .value();
            if (!Fila.editing()) Fila.edit();
            Fila.fieldByName(QStringLiteral("ID_AGENCIATRANSPORTE")).setValue(Id);
        });
    };
    return Lookup;
}

TvdDBEditLookup* CrearLookupCatalogo(data::DataSource* Fuente, const QString& Nombre,
                                     const QString& Columna, const QString& Clave,
                                     const QString& Tipo) {
    auto* Lookup = new TvdDBEditLookup;
    Lookup->setObjectName(Nombre);
    Lookup->setDataSource(Fuente);
    Lookup->setDataField(Columna);
    Lookup->setDataBase(Datos->tAgenciasIntegracion.database());
    // the key and kind are the program's own codes, never typed text
    Lookup->setSQL(
        {"select CODIGOPRODUCTO,", " NOMBREPRODUCTO", "from TRANS_AGENCIASPRODUCTOSERVICIO",
         QStringLiteral("where CLAVEINTEGRACION = '%1' and TIPO = '%2'").arg(Clave, Tipo)});
    Lookup->FormatoCampos = {QStringLiteral("CODIGOPRODUCTO@4@Código"),
                             QStringLiteral("NOMBREPRODUCTO@35@Nombre")};
    return Lookup;
}
