#include "couriers/seur/configuracionseur.h"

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

int CodigoNumericoSEUR(const QString& Codigo) {
    const QString cifras = Codigo.left(3).trimmed();
    if (cifras.isEmpty()) return 0;
    for (const QChar c : cifras)
        if (c < u'0' || c > u'9') return 0;
    return cifras.toInt();
}
