/*
 * Copies the SEUR settings of the current company from its database row into global variables, and
 * reads single columns of the company's own row on request. A load works on the shared
 * tAgenciasIntegracion dataset and leaves it open on the row it found. The product's name comes
 * from a second query that borrows that dataset's connection and transaction, so it can only run
 * once the dataset is linked.
 */
#include "couriers/seur/configuracionseur.h"

#include "components/TvdIBQuery.h"
#include "couriers/comunmensajeria.h"
#include "shell/TDatos.h"
#include "shell/TDatosComunes.h"
#include "shell/TFormPrincipalTransportes.h"

#include <stdexcept>

int DecimalesPesoSEUR = 0;
QString CodigoIntegracion_SEUR;
int TipoServicioSEUR = 0;
QString TextoTipoServicioSEUR;
int ProductoContratadoSEUR = 0;
QString NombreProductoSEUR;
int ContadorEtiquetasDesde = 0;
int ContadorEtiquetasHasta = 0;
int ContadorListadosDesde = 0;
int ContadorListadosHasta = 0;
QString CodigoClienteSEUR;
QString ComprobanteEntregaSEUR;
QString RemitentePortalPisoSEUR;
QString RutaFicheroEnvioSEUR;
QString FicheroErroresSEUR;
QStringList ListaErroresSEUR;

// The cut to three characters comes before the trim: "0312" gives 31, " 31" gives 31 and "3A"
// gives 0.
int CodigoNumericoSEUR(const QString& Codigo) {
    const QString cifras = Codigo.left(3).trimmed();
    if (cifras.isEmpty()) return 0;
    // toInt alone would also accept a sign, so "-5" would come out as a negative code; here it
    // gives 0.
    for (const QChar c : cifras)
        if (c < u'0' || c > u'9') return 0;
    return cifras.toInt();
}

namespace {

// A counter-range column: 0 when 0 or null.
int Rango(const data::DataSet& Fila, const char* Columna) {
    const data::Field& f = Fila.fieldByName(QString::fromLatin1(Columna));
    return f.isNull() ? 0 : f.asInteger();
}

// Empty when the catalogue has no such product.
QString NombreProducto(const QString& Clave, const QString& Producto) {
    TvdIBQuery Consulta(Datos->tAgenciasIntegracion.database(),
                        Datos->tAgenciasIntegracion.assignedTransaction());
    Consulta.setName(QStringLiteral("qNombreProductoSEUR"));
    Consulta.setSelectSql(QStringLiteral(
        "SELECT NOMBREPRODUCTO FROM TRANS_AGENCIASPRODUCTOSERVICIO\n"
        "WHERE claveintegracion = :Clave AND tipo = \"P\" AND CODIGOPRODUCTO = :CodigoProducto"));
    Consulta.setParam(QStringLiteral("Clave"), Clave);
    Consulta.setParam(QStringLiteral("CodigoProducto"), Producto);
    Consulta.open();
    const QString Nombre = Consulta.isEmpty()
                               ? QString()
                               : Consulta.fieldByName(QStringLiteral("NOMBREPRODUCTO")).asString();
    Consulta.close();
    return Nombre;
}

}  // namespace

void CargarConfiguracionSEUR() {
    if (!Datos) throw std::runtime_error("Sin módulo de datos.");
    const int Empresa = IdEmpresaMensajeria();
    TvdIBDataSet& Fila = Datos->tAgenciasIntegracion;
    // Links the dataset only when it has no database yet and the main window exists; a link made
    // earlier is kept.
    if (!Fila.database() && FormPrincipalTransportes)
        Datos->Enlazar(FormPrincipalTransportes->BaseDatosKESTREL,
                       FormPrincipalTransportes->IBTTransportes);
    // Closed first so that opening it runs the query again for this company, even if it was
    // already open.
    Fila.close();
    Fila.setParam(QStringLiteral("EMPRESA"), Empresa);
    Fila.setParam(QStringLiteral("CLAVEINTEGRACION"), QStringLiteral("01"));
    Fila.open();
    // The variables keep what an earlier load gave them.
    if (Fila.isEmpty()) return;
    const auto texto = [&](const char* Columna) {
        return Fila.fieldByName(QString::fromLatin1(Columna)).asString();
    };
    DecimalesPesoSEUR = Fila.fieldByName(QStringLiteral("DECIMALES_PESO_SN")).asInteger();
    CodigoIntegracion_SEUR = texto("CODIGOINTEGRACION");
    // The text keeps leading zeros that the number loses: "031" stays "031" here and becomes 31 in
    // TipoServicioSEUR.
    TextoTipoServicioSEUR = texto("TIPOSERVICIO").left(3);
    TipoServicioSEUR = CodigoNumericoSEUR(TextoTipoServicioSEUR);
    ProductoContratadoSEUR = CodigoNumericoSEUR(texto("PRODUCTOCONTRATADO"));
    ContadorEtiquetasDesde = Rango(Fila, "CONTADORETIQUETAS_DESDE");
    ContadorEtiquetasHasta = Rango(Fila, "CONTADORETIQUETAS_HASTA");
    ContadorListadosDesde = Rango(Fila, "CONTADORLISTADOS_DESDE");
    ContadorListadosHasta = Rango(Fila, "CONTADORLISTADOS_HASTA");
    CodigoClienteSEUR = texto("CODIGOCLIENTE");
    ComprobanteEntregaSEUR = texto("COMPROBANTEENTREGA");
    // An empty value is stored as one blank, so after a load this setting is not empty.
    if (ComprobanteEntregaSEUR.isEmpty()) ComprobanteEntregaSEUR = QStringLiteral(" ");
    RemitentePortalPisoSEUR = texto("REMITENTE_PORTALPISO");
    RutaFicheroEnvioSEUR = texto("RUTAFICHEROENVIO");
    // Looks the product up by its code as stored, not by the number in ProductoContratadoSEUR,
    // which may have lost zeros or characters past the third.
    NombreProductoSEUR = NombreProducto(texto("CLAVEINTEGRACION"), texto("PRODUCTOCONTRATADO"));
}

// Opens the company table on first use. A missing data module, a table that stays closed and a
// table without rows all give an empty text.
QString CampoEmpresaSEUR(const char* Columna) {
    if (!DatosComunes) return {};
    if (!DatosComunes->tEmpresas.active()) DatosComunes->AbrirtEmpresas();
    const data::DataSet& e = DatosComunes->tEmpresas;
    if (!e.active() || e.isEmpty()) return {};
    return e.fieldByName(QString::fromLatin1(Columna)).asString();
}

// An exact comparison: without a company row the tax id reads as empty, and the answer is false.
bool EmpresaSEUR999() {
    return CampoEmpresaSEUR("NIF") == QLatin1String("999");
}
