#pragma once

// The shared-routines unit: its run variables, and (through the headers it includes) the
// message and exception routines, the text, dataset and window routines and the settings,
// version and help routines.

#include "shell/mensajes.h"
#include "shell/rutinasdatos.h"
#include "shell/rutinassistema.h"
#include "shell/rutinastexto.h"
#include "shell/rutinasventanas.h"

#include <QString>

// Written once by the start-up from the command line.
extern int IdExpedicionParametro;       // argument 9 in mode "Expediciones": the client
extern int IdAgenciaParametro;          // argument 10
extern int IdAlmacenParametro;          // argument 11
extern QString CodigoAlmacenParametro;  // argument 12
extern QString ObservacionesEnvioSEUR;  // mode "SEUR": the delivery note's notes

// The id the document finder found last, and whether it is a delivery note (1) or a customer
// return (0).
extern int IdDocumentoEncontrado;
extern int DocumentoEsAlbaran;
