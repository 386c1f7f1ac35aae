#pragma once

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace data {
class DataSet;
}

// The command files of the TEC-430 thermal label printer on the SEUR file path: one file per
// shipment in the send folder, "IMPRESORA<n>.ASC", each sent as one raw job to the current
// printer.

// One shipment as its label needs it.
struct FilaEtiquetaTEC {
    QString NombreCliente;
    QString Direccion;
    QString Localidad;
    QString CPostal;
    QString Telefono;
    QString Provincia;
    QString ReferenciaAlbaran;
    QDate FechaEnvio;
    int Bultos = 0;
    int Portes = 0;
};

// The company block of the label.
struct EmpresaEtiquetaTEC {
    QString Nombre;
    QString Direccion;
    QString Localidad;
    QString Provincia;
};

// The route a shipment without a number of its own draws new ones under.
struct RutaEtiquetaTEC {
    QString DelegacionOrigen;
    QString DelegacionDestino;
    QString Plataforma;
    QString LineaTransporte;
    QString PlataformaDestino;  // not written
};

// A weight in whole kilograms as the labels write it: 1 below one kilogram, else rounded
// (an exact half to the even number).
int KilosEtiquetaSEUR(double Peso);

// The barcode data line of one label (the run settings give the integration code, service and
// client code).
QString ComponerCodigoBarrasTEC(const FilaEtiquetaTEC& Fila, int PesoKg, const QString& Tracking,
                                const QString& Observaciones);
// Every line of one shipment's file: the 34 of the first package, then four for each further
// one. `Numeros` holds the tracking number of each package.
QStringList LineasEtiquetaTEC(const FilaEtiquetaTEC& Fila, const EmpresaEtiquetaTEC& Empresa,
                              int Listado, int PesoKg, const QStringList& Numeros,
                              const QString& Observaciones);

// Where the files go: printing of one file (its bytes, its name). Tests replace it; empty: a
// raw job to the current printer.
using ImpresoraTEC = std::function<void(const QByteArray& Bytes, const QString& Nombre)>;
ImpresoraTEC& ImpresionEtiquetasTEC();

// The whole run over the ticked rows with packages of `Tabla` (sorted by customer name): a
// shipment with a number of its own labels its packages from it; one without draws consecutive
// numbers for its packages under `Ruta` from the label counter and keeps the first as its own
// (committed at once, as a send writes it). Each file takes its row's own weight, or
// `PesoTotal` when given. Failures propagate; files already written stay.
void GenerarEtiquetasTEC(data::DataSet& Tabla, const RutaEtiquetaTEC& Ruta,
                         std::optional<double> PesoTotal = std::nullopt);

// Mode "SEUR": the TEC files of one shipment with that total weight. The list is filled from
// TDatos::vdIBQuery1ExpedicionSEUR, which must read the list's columns.
void ImprimirEtiquetasSEUR(int IdAlbaran_Aux, double PesoTotalExpedicion);
