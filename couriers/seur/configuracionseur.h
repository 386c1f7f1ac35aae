#pragma once

#include <QString>
#include <QStringList>

namespace db {
class Database;
class Transaction;
}  // namespace db

// The SEUR run settings, live for the whole run: loaded from the company's SEUR settings row
// before the SEUR paths use them, except the contracted product, which the label dialog also
// sets from the shipment it accepts. Whoever runs before a load (the shipment list) reads its
// setting itself (PesoConDecimalesSEUR, shell/pesolista.h).
extern int DecimalesPesoSEUR;
extern QString CodigoIntegracion_SEUR;
extern int TipoServicioSEUR;
extern QString TextoTipoServicioSEUR;  // the same three characters as text
extern int ProductoContratadoSEUR;
extern QString NombreProductoSEUR;
extern int ContadorEtiquetasDesde;
extern int ContadorEtiquetasHasta;
extern int ContadorListadosDesde;
extern int ContadorListadosHasta;
extern QString CodigoClienteSEUR;
extern QString ComprobanteEntregaSEUR;
extern QString RemitentePortalPisoSEUR;
extern QString RutaFicheroEnvioSEUR;

// The SEUR send's rejected shipments: the file's name and the list, which the shipment window
// sets afresh before each send. (The send's observations are ObservacionesEnvioSEUR of
// shell/rutinas.h.)
extern QString FicheroErroresSEUR;
extern QStringList ListaErroresSEUR;

// A SEUR product or service code as the number the send file and the destinations file use:
// its first three characters; 0 when they are empty or not a number, so a stray code never
// stops a send.
int CodigoNumericoSEUR(const QString& Codigo);

// Reopens TDatos::tAgenciasIntegracion on the company's SEUR row ("01") and, when there is
// one, fills the values above from it (the product's name from the "01" products catalogue);
// without a row nothing changes. Database errors reach the caller.
void CargarConfiguracionSEUR();

// A column of the run's company row (TDatosComunes::tEmpresas, opened when closed); empty
// without one.
QString CampoEmpresaSEUR(const char* Columna);
// The company's tax id is "999": its own address stands for the warehouses' on SEUR's path.
bool EmpresaSEUR999();
