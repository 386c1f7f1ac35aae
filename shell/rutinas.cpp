#include "shell/rutinas.h"

#include "shipments/TFormBuscarDocumentos.h"

#include <QApplication>

int IdExpedicionParametro = 0;
int IdAgenciaParametro = 0;
int IdAlmacenParametro = 0;
QString CodigoAlmacenParametro;
QString ObservacionesEnvioSEUR;
int IdDocumentoEncontrado = 0;
int DocumentoEsAlbaran = 0;

int BuscarDocumento(data::DataSet* DSet1, data::DataSet* DSet2, const QString& CampoSerie,
                    const QString& CampoNumero, const QString& CampoId, const QString& CampoIdRMA,
                    const QString& CodigoSerieAnterior) {
    TFormBuscarDocumentos Buscador(QApplication::activeWindow());
    Buscador.Inicializar(DSet1, DSet2, CampoSerie, CampoNumero, CampoId, CampoIdRMA,
                         CodigoSerieAnterior);
    if (Buscador.exec() != QDialog::Accepted) return 0;
    if (Buscador.Encontrado) return IdDocumentoEncontrado;
    Aviso(QStringLiteral("No se ha encontrado el documento"));
    return 0;
}
