#pragma once

#include <QString>

#include <stdexcept>

namespace data {

// A failure of the dataset framework itself: a field that does not exist, an operation the
// dataset's state forbids, a value that does not fit its field. Engine failures stay db::Error.
class Error : public std::runtime_error {
public:
    explicit Error(const QString& message);
    const QString& message() const { return message_; }

private:
    QString message_;
};

// A modify refused because another connection changed one of the columns it writes since the
// row was read, or deleted the row: nothing was written. The message is for the user.
class ConflictError : public Error {
public:
    using Error::Error;
};

}  // namespace data
