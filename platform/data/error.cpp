/*
 * Builds the framework's error, keeping its message as a QString too.
 */
#include "platform/data/error.h"

namespace data {

Error::Error(const QString& message)
    : std::runtime_error(message.toStdString()), message_(message) {}

}  // namespace data
