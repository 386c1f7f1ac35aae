#pragma once

#include "platform/data/field.h"

#include <QtGlobal>

namespace data {

// Whether a field of an integer type holds `n` (LargeInt holds every qint64): the one range
// both a conversion and a packed copy check.
bool fitsIntegerType(FieldType type, qint64 n);

}  // namespace data
