/*
 * Runs work so that no exception leaves it, and routes failures to replaceable handlers. guard
 * drops Abort silently, ends the program on a ScriptError, and passes other errors to handle,
 * which picks the database or the general handler. The setters change the one Handlers object that
 * handle reads.
 */
#include "platform/ui/guard.h"

#include "platform/ui/messageservice.h"
#include "platform/ui/scriptedmessageservice.h"

#include <QtGlobal>

#include <stdexcept>

namespace ui {
namespace {

void showError(const std::exception& e) {
    messages().error(QStringLiteral("Transportes"), QString::fromUtf8(e.what()));
}

struct Handlers {
    // While this is empty, errors go to `general`.
    ErrorClassifier isDatabaseError;
    ErrorHandler database = showError;
    ErrorHandler general = showError;
};

Handlers& handlers() {
    static Handlers h;
    return h;
}

[[noreturn]] void scriptFailed(const ScriptError& e) {
    qFatal("Respuestas preparadas: %s", e.what());
}

void handle(const std::exception& e) noexcept {
    try {
        const Handlers& h = handlers();
        if (h.isDatabaseError && h.isDatabaseError(e))
            h.database(e);
        else
            h.general(e);
    } catch (const Abort&) {
    } catch (const ScriptError& failure) {
        scriptFailed(failure);
    } catch (const std::exception& failure) {
        // A failing handler is only logged: handle is noexcept, so an exception leaving it would
        // end the program.
        qWarning("The error handler failed on \"%s\": %s", e.what(), failure.what());
    } catch (...) {
        qWarning("The error handler failed on \"%s\"", e.what());
    }
}

}  // namespace

const char* Abort::what() const noexcept {
    return "Operación abandonada.";
}

void setDatabaseErrorClassifier(ErrorClassifier isDatabaseError) {
    handlers().isDatabaseError = std::move(isDatabaseError);
}

void setDatabaseErrorHandler(ErrorHandler handler) {
    // An empty handler puts showError back, so handle can call `database` without testing it.
    handlers().database = handler ? std::move(handler) : showError;
}

void setErrorHandler(ErrorHandler handler) {
    handlers().general = handler ? std::move(handler) : showError;
}

void resetErrorHandling() {
    handlers() = Handlers{};
}

bool guard(const std::function<void()>& work) noexcept {
    try {
        work();
        return true;
    } catch (const Abort&) {
    } catch (const ScriptError& failure) {
        scriptFailed(failure);
    } catch (const std::exception& e) {
        handle(e);
    } catch (...) {
        // The handlers take a std::exception, so anything else thrown is wrapped in one.
        handle(std::runtime_error(kUnknownErrorText));
    }
    return false;
}

void disconnectFromChildren(QObject& window) {
    // findChildren searches all levels, so signals from nested children to the window are cut too;
    // their connections to other receivers stay.
    for (QObject* child : window.findChildren<QObject*>()) child->disconnect(&window);
}

}  // namespace ui
