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

namespace data {
class DataSet;
}

// The document finder over the open delivery notes `DSet1` and returns `DSet2` (field names of
// series code, number, note id and return id), proposing series `CodigoSerieAnterior`. The id
// found; 0 when the finder was cancelled, or, after the notice "No se ha encontrado el
// documento", when it found nothing.
int BuscarDocumento(data::DataSet* DSet1, data::DataSet* DSet2, const QString& CampoSerie,
                    const QString& CampoNumero, const QString& CampoId, const QString& CampoIdRMA,
                    const QString& CodigoSerieAnterior);
