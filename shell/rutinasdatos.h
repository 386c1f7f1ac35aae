#pragma once

#include <QString>
#include <QVariant>

#include <array>
#include <functional>
#include <utility>
#include <vector>

namespace data {
class DataSet;
class DataSource;
class Field;
}  // namespace data
class TvdDBGrid;

// Dataset routines every window shares. Parameter and field names are found without regard
// to case, since the windows spell them variously.

// Before opening: "ParGrupoEmpresas" and "ParEmpresa" from the run context, each only when the
// dataset has it; errors while setting them are ignored.
void AsignarParametrosEmpresa(data::DataSet* DataSet);
// On a new record: "GrupoEmpresas" and "Empresa" from the run context, when present.
void AsignarCamposEmpresa(data::DataSet* DataSet);
// Editable datasets only: audit on, stamped with the run's user.
void ActivarAuditoria(data::DataSet* DataSet);

// Reopen a dataset with new parameters (controls disabled meanwhile). Database errors end the
// operation through TratarErrorBD, others through TratarExcepcion.
// Editable dataset: "IdAgencias" and, unless it is the object named "tReexpediciones",
// "Cpostal"; read-only query: "IdAgenciasTransporte" and "CPostal"; anything else untouched.
void AbrirConsultaAgencia(int IdAgencia, const QString& CPostal, data::DataSet* DataSet);
void AbrirConsultaZona(int IdZona, data::DataSet* DataSet);
void AbrirTarifasZona(int IdZona, data::DataSet* DataSet, int Palets);

// Every field read-only but "Seleccionar", "Facturar", "Facturado" and "Notas".
void BloquearCamposLista(data::DataSet* Tabla);
// Every field writable again.
void DesbloquearCampos(data::DataSet* DataSet);

// Posts and commits the source's editable dataset. Still editing afterwards (also after a
// database error, whose box comes first): a notice that nothing was confirmed.
void ConfirmarCambiosDataSource(data::DataSource* Fuente);
// Before a detail grid is edited: asks whether to post a zone still being edited.
void ConfirmarZonaAntesDeEditar(TvdDBGrid* Grid, data::DataSource* Zona);
// The question ConfirmarZonaAntesDeEditar asks (its eleven leading blanks included).
QString TextoConfirmarZona();

// Copies the recipient of the shipment row `Consulta` stands on into the row being edited in
// `Tabla` (a supplier's null columns leave the row's fields as they were).
void CargarDatosDestinatario(data::DataSet* Consulta, data::DataSet* Tabla);

// The same copy with its fields found once (each when first needed), for a loop over the rows
// of one query into one table. Each value goes through `Poner` (the table's field, the value as
// setValue takes it); a field either side lacks fails as fieldByName does, when a row needs it.
// A value taken from the query as it is goes through `Pasar` when one is given (the table's
// field, the query's field), which must give what Poner of its value gives.
class DestinatarioFilas {
public:
    using Poner = std::function<void(data::Field&, const QVariant&)>;
    using Pasar = std::function<void(data::Field&, const data::Field&)>;
    DestinatarioFilas(data::DataSet& Consulta, data::DataSet& Tabla);
    void Copiar(const Poner& Poner, const Pasar& Pasar = nullptr) const;

    static constexpr int kOrigenes = 23;
    static constexpr int kDestinos = 10;

private:
    const data::Field& origen(int i) const;
    data::Field& destino(int i) const;

    data::DataSet& consulta_;
    data::DataSet& tabla_;
    mutable std::array<data::Field*, kOrigenes> origenes_{};
    mutable std::array<data::Field*, kDestinos> destinos_{};
};

// The values a new row of `Tabla` gets from its new-record handlers (NULLs left out), by field
// index, taken by appending a row and cancelling it: a load that adds its rows without the
// hooks gives each row these first.
std::vector<std::pair<int, QVariant>> ValoresFilaNueva(data::DataSet& Tabla);

// Options of LocalizarRegistro, as bits.
enum OpcionLocalizar : unsigned {
    LocalizarSinMayusculas = 1,  // texts compared without regard to case
    LocalizarParcial = 2,        // the key may be the beginning of the text
};

// Sequential search from the first record for one whose `Campos` (names joined by ';') equal
// `Valores` (one value, or a QVariantList with one per field). A null matches only a null;
// a value that does not convert to the key's type does not match; dates and times compare by
// their texts. Found: that record is current. Not found or empty: the old position, false.
bool LocalizarRegistro(data::DataSet* DataSet, const QString& Campos, const QVariant& Valores,
                       unsigned Opciones = 0);

// Adds the fields of a memory table from "Name:kind[size],...": kind S text of that size,
// I integer, H small integer, F float, D date, T date and time, B blob.
void DefinirCampos(data::DataSet& tabla, const char* definicion);
