#include "components/controles/teclado.h"

#include "platform/ui/guard.h"
#include "platform/ui/teclas.h"

#include <QCoreApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QWidget>

namespace controles {

void enviarTab(bool adelante) {
    ui::sendKeys(adelante ? QStringLiteral("{TAB}") : QStringLiteral("+{TAB}"));
}

void postearTab(QWidget& control) {
    QWidget* target = control.parentWidget() ? control.parentWidget() : &control;
    QCoreApplication::postEvent(
        target, new QKeyEvent(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier, QStringLiteral("\t")));
}

bool avisarTecla(const EventoTecla& handler, QWidget& sender, const QKeyEvent& event) {
    if (!handler) return true;
    int key = event.key();
    ui::guard([&] { handler(sender, key, event.modifiers()); });
    return key != 0;
}

bool salidaDeControl(const QFocusEvent& event) {
    return event.reason() != Qt::PopupFocusReason && event.reason() != Qt::ActiveWindowFocusReason;
}

void avisar(const EventoNotificacion& handler, QWidget& sender) {
    if (handler) ui::guard([&] { handler(sender); });
}

}  // namespace controles
