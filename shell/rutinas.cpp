/*
 * Defines the run-wide variables, zero or empty until other code sets them.
 */
#include "shell/rutinas.h"

int IdExpedicionParametro = 0;
int IdAgenciaParametro = 0;
int IdAlmacenParametro = 0;
QString CodigoAlmacenParametro;
QString ObservacionesEnvioSEUR;
int IdDocumentoEncontrado = 0;
int DocumentoEsAlbaran = 0;
