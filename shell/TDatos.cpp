#include "shell/TDatos.h"

TDatos* Datos = nullptr;

TDatos::TDatos(QObject* parent)
    : QObject(parent),
      IBTransaccionCodigosPostales(BaseDatosCodigosPostales, db::TransactionOptions::sharedHost()) {
    setObjectName(QStringLiteral("Datos"));
    IBTransaccionCodigosPostales.setAutoStop(db::AutoStop::CommitRetaining);
    Datos = this;
}

TDatos::~TDatos() {
    if (Datos == this) Datos = nullptr;
}
