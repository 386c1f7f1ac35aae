#pragma once
// Reading a courier's document queries: a field's value by its name, as text, integer or number.
#include "platform/data/dataset.h"

#include <QString>

namespace mensajeria {

inline QString Texto(const data::DataSet& Q, const char* Campo) {
    return Q.fieldByName(QString::fromLatin1(Campo)).asString();
}
inline int Entero(const data::DataSet& Q, const char* Campo) {
    return Q.fieldByName(QString::fromLatin1(Campo)).asInteger();
}
inline double Numero(const data::DataSet& Q, const char* Campo) {
    return Q.fieldByName(QString::fromLatin1(Campo)).asFloat();
}

}  // namespace mensajeria
