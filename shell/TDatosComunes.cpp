#include "shell/TDatosComunes.h"

TDatosComunes* DatosComunes = nullptr;

TDatosComunes::TDatosComunes(QObject* parent) : QObject(parent) {
    setObjectName(QStringLiteral("DatosComunes"));
    DatosComunes = this;
}

TDatosComunes::~TDatosComunes() {
    if (DatosComunes == this) DatosComunes = nullptr;
}
