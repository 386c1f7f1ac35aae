/*
 * Carries what the user types or picks in the zones window into the datasets being edited. The
 * Preparar functions set up a lookup's query, and the Aplicar functions later read the chosen row
 * by those same column names, so the two must change together. A choice made while a zone is
 * inserted goes to the pending origin row RxZonas, to the zone tZonas and to the new-zone template
 * kept in the global Datos. Dataset writes there pass through poner, which skips a dataset that is
 * not being edited.
 */
#include "shipments/zonas.h"

#include "components/busqueda/tvddbeditlookup.h"
#include "components/controles/tvddbedit.h"
#include "components/controlesficha.h"
#include "platform/data/dataset.h"
#include "platform/ui/messageservice.h"
#include "shell/TDatos.h"
#include "shell/TFormPrincipalTransportes.h"
#include "shell/mensajes.h"

// The editing check comes before the question, so nobody is asked about a code that could not be
// stored. With "8001", yes stores "08001" in CPOSTAL and looks the province up with it; no leaves
// CPOSTAL alone and looks up "8001".
void EscribirProvincia(data::DataSet& Destinos, const QString& Pais, const QString& Texto) {
    if (Pais != QLatin1String("ES") || !Destinos.active() || !Destinos.editing()) return;
    QString Codigo = Texto;
    if (Codigo.size() == 4 &&
        ui::messages().question(QStringLiteral("Confirmar código postal"),
                                QStringLiteral("¿El código postal correcto es: ") +
                                    QStringLiteral("0") + Codigo + QStringLiteral("?"),
                                QStringLiteral("Sí"), QStringLiteral("No"))) {
        Codigo = QStringLiteral("0") + Codigo;
        Destinos.fieldByName(QStringLiteral("CPOSTAL")).setValue(Codigo);
    }
    const QString Provincia = ProvinciaDeCodigoPostal(Codigo);
    data::Field& Campo = Destinos.fieldByName(QStringLiteral("PROVINCIA"));
    // Clearing keeps the province of an earlier code from staying beside a code that has none.
    if (Provincia.isEmpty())
        Campo.clear();
    else
        Campo.setValue(Provincia);
}

namespace {

// A column absent from the row gives an invalid QVariant instead of an error, so a misspelt name
// shows up only as an empty value.
QVariant columna(data::DataSet& Fila, const char* Nombre) {
    const data::Field* f = Fila.findField(QString::fromLatin1(Nombre));
    return f ? f->value() : QVariant();
}

// Skips silently when the dataset is closed or not being edited, which lets callers write to
// RxZonas and tZonas without checking each one.
void poner(data::DataSet& ds, const char* Campo, const QVariant& Valor) {
    if (ds.active() && ds.editing()) ds.fieldByName(QString::fromLatin1(Campo)).setValue(Valor);
}

// Without a main window the lookup gets no database and company group 0.
void prepararLookup(TvdDBEditLookup& Lookup, const QStringList& Sql, const QStringList& Formato,
                    const QString& Caption) {
    Lookup.setDataBase(FormPrincipalTransportes ? &FormPrincipalTransportes->BaseDatosKESTREL
                                                : nullptr);
    Lookup.setSQL(Sql);
    Lookup.FormatoCampos = Formato;
    Lookup.setOpcionesBusqueda(TOpcion::Filtrar_por_Grupo_de_Empresas);
    Lookup.ValorGrupoEmpresas =
        FormPrincipalTransportes ? FormPrincipalTransportes->IdGrupoEmpresas : 0;
    Lookup.Caption_Ventana = Caption;
}

}  // namespace

// Only CODIGO and NOMBRE are in the format list. The id, threshold and pallet flag are selected
// because AplicarAgenciaZona reads them from the chosen row.
void PrepararLookupAgenciaZona(TvdDBEditLookup& Lookup) {
    prepararLookup(
        Lookup,
        {QStringLiteral("select CODIGO,"), QStringLiteral("  NOMBRE,"),
         QStringLiteral("  IDAGENCIASTRANSPORTE,"), QStringLiteral("  CAMBIO_A_TONELADA_DESDE_KG,"),
         QStringLiteral("  TARIFAPRECIOS_POR_PALET_SN"), QStringLiteral("from AGENCIASTRANSPORTE")},
        {QStringLiteral("CODIGO@4@Código"), QStringLiteral("NOMBRE@35@Nombre")},
        QStringLiteral("Agencias"));
}

// AplicarAlmacenZona reads all six columns; IDALMACENES is the one left out of the format list.
void PrepararLookupAlmacenZona(TvdDBEditLookup& Lookup) {
    prepararLookup(
        Lookup,
        {QStringLiteral("select CODIGO,"), QStringLiteral("  NOMBRE,"),
         QStringLiteral("  CODIGOPOSTAL,"), QStringLiteral("  LOCALIDAD,"),
         QStringLiteral("  PROVINCIA,"), QStringLiteral("  IDALMACENES"),
         QStringLiteral("from ALMACENES")},
        {QStringLiteral("CODIGO@4@Código"), QStringLiteral("NOMBRE@35@Nombre"),
         QStringLiteral("CODIGOPOSTAL@10@Código Postal"), QStringLiteral("LOCALIDAD@35@Localidad"),
         QStringLiteral("PROVINCIA@25@Provincia")},
        QStringLiteral("Almacenes"));
}

// The state of tZonas alone picks the branch. In any state other than Insert or Edit, closed
// included, nothing changes.
void AplicarAgenciaZona(data::DataSet& Elegida) {
    if (!Datos) return;
    TDatos& d = *Datos;
    const QVariant Umbral = columna(Elegida, "CAMBIO_A_TONELADA_DESDE_KG");
    const data::State Zona = d.tZonas.active() ? d.tZonas.state() : data::State::Inactive;
    if (Zona == data::State::Insert) {
        const QVariant Id = columna(Elegida, "IDAGENCIASTRANSPORTE");
        const QVariant Nombre = columna(Elegida, "NOMBRE");
        const QVariant Codigo = columna(Elegida, "CODIGO");
        poner(d.RxZonas, "AGENCIA", Id);
        poner(d.RxZonas, "NOMBREAGENCIA", Nombre);
        poner(d.RxZonas, "CODIGOAGENCIA", Codigo);
        poner(d.RxZonas, "CAMBIO_A_TONELADA_DESDE_KG", Umbral);
        poner(d.tZonas, "AGENCIA", Id);
        poner(d.tZonas, "CAMBIO_A_TONELADA_DESDE_KG", Umbral);
        d.PlantillaAgencia(Id, Nombre, Codigo, Umbral);
        // A missing or null flag converts to 0 and so gives false.
        d.TarifaPorPalet = columna(Elegida, "TARIFAPRECIOS_POR_PALET_SN").toInt() == 1;
    } else if (Zona == data::State::Edit) {
        poner(d.RxZonas, "CAMBIO_A_TONELADA_DESDE_KG", Umbral);
        poner(d.tZonas, "CAMBIO_A_TONELADA_DESDE_KG", Umbral);
        // Slot 12 of the template holds the tonne threshold. An invalid value becomes 0.0 here,
        // while the datasets above receive it unchanged.
        d.PlantillaNuevaZona[12] = Umbral.isValid() ? Umbral : QVariant(0.0);
    }
}

// True means the warehouse is acceptable, not that anything was copied; false also covers a
// missing Datos.
bool AplicarAlmacenZona(data::DataSet& Elegido) {
    if (!Datos) return false;
    TDatos& d = *Datos;
    const QVariant CPostal = columna(Elegido, "CODIGOPOSTAL");
    // Checked before the zone's state, so a warehouse without a postal code is refused even when
    // no zone is being inserted. Blanks alone count as empty.
    if (CPostal.toString().trimmed().isEmpty()) {
        Aviso(
            QStringLiteral("El Almacén seleccionado no tiene código postal.\r\n\r\nDebe introducir "
                           "ese dato en la ficha del almacén, \r\ncon el programa KestrelSQL"));
        return false;
    }
    // Outside an insert the choice is accepted but leaves the zone, the origin row and the
    // template as they were.
    if (!d.tZonas.active() || d.tZonas.state() != data::State::Insert) return true;
    const QVariant Id = columna(Elegido, "IDALMACENES");
    const QVariant Codigo = columna(Elegido, "CODIGO");
    const QVariant Nombre = columna(Elegido, "NOMBRE");
    const QVariant Localidad = columna(Elegido, "LOCALIDAD");
    const QVariant Provincia = columna(Elegido, "PROVINCIA");
    poner(d.RxZonas, "ALMACEN", Id);
    poner(d.RxZonas, "CODIGOALMACEN", Codigo);
    poner(d.RxZonas, "NOMBREALMACEN", Nombre);
    poner(d.RxZonas, "CPOSTAL", CPostal);
    poner(d.RxZonas, "LOCALIDAD", Localidad);
    poner(d.RxZonas, "PROVINCIA", Provincia);
    // The zone takes only the postal code, town and province; the warehouse's id, code and name go
    // to the origin row and the template.
    poner(d.tZonas, "CPOSTAL", CPostal);
    poner(d.tZonas, "LOCALIDAD", Localidad);
    poner(d.tZonas, "PROVINCIA", Provincia);
    d.PlantillaAlmacen(Id, Codigo, Nombre, CPostal, Localidad, Provincia);
    return true;
}

// Nombre and Campo are read as Latin-1, so UTF-8 text with accents would come out garbled.
TvdDBEdit* EditZona(QWidget* Padre, const char* Nombre, data::DataSource* Fuente, const char* Campo,
                    QLabel* Titulo, bool SoloLectura) {
    const QString N = QString::fromLatin1(Nombre), C = QString::fromLatin1(Campo);
    return SoloLectura ? controles::CrearSoloLectura(Padre, N, Fuente, C, Titulo)
                       : controles::CrearEdit(Padre, N, Fuente, C, Titulo);
}

// Converts its names as EditZona does.
TvdDBEditLookup* LookupZona(QWidget* Padre, const char* Nombre, data::DataSource* Fuente,
                            const char* Campo, QLabel* Titulo) {
    return controles::CrearLookup(Padre, QString::fromLatin1(Nombre), Fuente,
                                  QString::fromLatin1(Campo), Titulo, 80);
}
