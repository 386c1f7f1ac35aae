/*
 * Turns a shared library's name into function addresses, with failures recorded as a message
 * rather than thrown, so a caller can look up a whole table and test error() once at the end.
 */
#include "platform/dynlib/dynlib.h"

#include <dlfcn.h>

namespace dynlib {

Library::Library(const char* soname) : soname_(soname) {
    // RTLD_NOW makes unresolved symbols fail here instead of at a later call.
    handle_ = ::dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    if (!handle_)
        error_ = QStringLiteral(
                     "No se ha podido cargar la biblioteca %1: no está instalada o no se puede "
                     "abrir.")
                     .arg(QString::fromUtf8(soname));
}

Library::~Library() {
    if (handle_ && !kept_) ::dlclose(handle_);
}

void* Library::address(const char* name) {
    if (!handle_) return nullptr;
    void* found = ::dlsym(handle_, name);
    // A later missing name still yields null but leaves the first message in place.
    if (!found && error_.isEmpty())
        error_ = QStringLiteral(
                     "La biblioteca %1 no tiene la función %2: la versión instalada no es la que "
                     "el programa necesita.")
                     .arg(QString::fromUtf8(soname_), QString::fromUtf8(name));
    return found;
}

}  // namespace dynlib
