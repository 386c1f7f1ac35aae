/*
 * Runs a dialog's real event loop while a queued action drives it, then turns the dialog's result
 * into an answer index.
 */
#include "support/dialogosreales.h"

#include <QDialog>
#include <QTest>
#include <QTimer>

namespace testsupport {

int DialogosReales::runDialog(QDialog& Dialogo, const QString& Titulo, const QString& Texto,
                              const QStringList& Respuestas) {
    if (acciones_.empty()) return MensajesDelegados::runDialog(Dialogo, Titulo, Texto, Respuestas);
    std::function<void(QDialog&)> Accion = std::move(acciones_.front());
    acciones_.pop_front();
    mostrados_ << Dialogo.windowTitle();
    QTimer::singleShot(0, &Dialogo, [&Dialogo, Accion] {
        if (QTest::qWaitForWindowExposed(&Dialogo)) Accion(Dialogo);
        if (Dialogo.isVisible()) Dialogo.done(0);
    });
    const int r = Dialogo.exec();
    // Results count from 1: with two answers, 2 gives index 1, while 0 or 3 gives -1.
    return r >= 1 && r <= Respuestas.size() ? r - 1 : -1;
}

}  // namespace testsupport
