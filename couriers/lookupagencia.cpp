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
    Lookup->OnConfirmarCambios = [Lookup](QWidget&) {
        ui::guard([&] {
            data::DataSet& Fila = Datos->tAgenciasIntegracion;
            if (!Fila.active()) return;
            const QVariant Id = Lookup->DataSetResultado()
                                    .fieldByName(QStringLiteral("IDAGENCIASTRANSPORTE"))
                                    .value();
            if (!Fila.editing()) Fila.edit();
            Fila.fieldByName(QStringLiteral("ID_AGENCIATRANSPORTE")).setValue(Id);
        });
    };
    return Lookup;
}
