/*
 * Registers the job that prints one shipment's SEUR labels: it narrows the list's statement to
 * that shipment, provided it has a carrier, and then calls ImprimirEtiquetasSEUR.
 */
#include "shipments/etiquetasseurfichero.h"

#include "couriers/seur/etiquetastecseur.h"
#include "shell/TDatos.h"
#include "shell/rutinasventanas.h"
#include "shipments/seleccionexpediciones.h"

void RegistrarEtiquetasSEURFichero() {
    Fabricas().ImprimirEtiquetasSEUR = [](int IdAlbaranAux, double PesoTotalExpedicion) {
        // Datos is tested when the job runs, not at registration; without it nothing is printed.
        if (!Datos) return;
        TvdIBQuery& q = Datos->vdIBQuery1ExpedicionSEUR;
        q.close();
        q.setSelectSql((SentenciaListaAlbaranes()
                        << QStringLiteral("WHERE (AUX.IDALBARANESVENTA_AUX = :ParAlbaran_Aux)")
                        << QStringLiteral("AND (AUX.AGENCIATRANSPORTE IS NOT NULL)"))
                           .join(u'\n'));
        ImprimirEtiquetasSEUR(IdAlbaranAux, PesoTotalExpedicion);
    };
}
