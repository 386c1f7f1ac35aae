#pragma once

// Mode "SEUR" (one shipment's thermal-printer label files): its query reads the shipment with
// the list's columns, so the list can be filled from it. Puts the mode's job in the window
// factories; called once at start-up.
void RegistrarEtiquetasSEURFichero();
