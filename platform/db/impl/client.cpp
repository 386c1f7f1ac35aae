/*
 * Keeps one master and one utility interface for the whole process, and turns a failed engine call
 * into a thrown Error.
 */
#include "platform/db/impl/client.h"

#include "platform/db/error.h"

namespace db::impl {

Firebird::IMaster* master() {
    static Firebird::IMaster* const instance = Firebird::fb_get_master_interface();
    return instance;
}

Firebird::IUtil* util() {
    static Firebird::IUtil* const instance = master()->getUtilInterface();
    return instance;
}

Status::Status() : status_(master()->getStatus()), wrapper_(status_) {}

Status::~Status() noexcept { status_->dispose(); }

bool Status::failed() const {
    return (wrapper_.getState() & Firebird::IStatus::STATE_ERRORS) != 0;
}

void Status::check(const QString& context) {
    if (!failed()) return;
    Error error = Error::fromStatus(&wrapper_, context);
    // Cleared only after the error has been built from it, so the same Status can serve another
    // call.
    wrapper_.init();
    throw error;
}

}  // namespace db::impl
