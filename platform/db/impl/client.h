#pragma once

// Internals of the database layer: the client library's master interfaces and a checked status.

#include <firebird/Interface.h>

#include <QString>

namespace db::impl {

Firebird::IMaster* master();
Firebird::IUtil* util();

// A status for one call sequence; check() throws db::Error when the last call failed.
class Status {
public:
    Status();
    ~Status() noexcept;
    Status(const Status&) = delete;
    Status& operator=(const Status&) = delete;

    Firebird::CheckStatusWrapper* operator&() { return &wrapper_; }
    Firebird::CheckStatusWrapper* get() { return &wrapper_; }
    bool failed() const;
    void check(const QString& context = {});
    void clear() { wrapper_.init(); }

private:
    Firebird::IStatus* status_;
    Firebird::CheckStatusWrapper wrapper_;
};

}  // namespace db::impl
