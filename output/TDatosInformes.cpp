#include "output/TDatosInformes.h"

TDatosInformes* DatosInformes = nullptr;

TDatosInformes::TDatosInformes(QObject* parent) : QObject(parent) {
    setObjectName(QStringLiteral("DatosInformes"));
    DatosInformes = this;
}

TDatosInformes::~TDatosInformes() {
    if (DatosInformes == this) DatosInformes = nullptr;
}
