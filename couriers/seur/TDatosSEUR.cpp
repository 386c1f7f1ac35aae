#include "couriers/seur/TDatosSEUR.h"

TDatosSEUR* DatosSEUR = nullptr;

TDatosSEUR::TDatosSEUR(QObject* parent) : QObject(parent) {
    setObjectName(QStringLiteral("DatosSEUR"));
    DatosSEUR = this;
}

TDatosSEUR::~TDatosSEUR() {
    if (DatosSEUR == this) DatosSEUR = nullptr;
}
