#pragma once

#include "shell/registromensajerias.h"

#include <QDateTime>
#include <QString>

#include <optional>

// Working folders beside the executable: "SEUR_XML", "CORREOS_EXPRESS", "TIPSA_XML", "MRW".
QString CarpetaMensajeria(Mensajeria mensajeria);

// A send in flight. Before a courier's recording call leaves, a note of it (shipment, courier,
// time) is written into the courier's folder as "ENVIO_PENDIENTE_<shipment>.TXT" and synced to
// disk; it is removed once the courier's answer is written back and committed, or once the
// courier refused the send. A note found later means the program stopped in between: the
// courier may have recorded the shipment, and its number was never written back.

// The note's full path.
QString FicheroEnvioPendiente(Mensajeria mensajeria, int IdExpedicion);
// Writes the note durably (a file beside it, synced, renamed over, the folder synced) and
// creates no folder; raises std::runtime_error naming the file when it cannot.
void AnotarEnvioPendiente(Mensajeria mensajeria, int IdExpedicion, const QDateTime& Cuando);
// Removes the note and syncs the folder; false when a note stays (none there is true).
bool QuitarEnvioPendiente(Mensajeria mensajeria, int IdExpedicion);
// When the shipment's note says it was sent (the file's own time when its text cannot be
// read); none without a note.
std::optional<QDateTime> LeerEnvioPendiente(Mensajeria mensajeria, int IdExpedicion);
