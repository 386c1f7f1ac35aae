/*
 * Handles the keys and focus changes of the entry controls. tomarTecla is called before a
 * control's own key handling and either moves the focus or lets OnKeyDown decide. Entrada follows
 * the focus: entrar on the way in, then saliendo, guardar and salir in that order on the way out,
 * where a false from either of the first two must stop the rest.
 */
#include "components/controles/teclado.h"

#include "components/controles/resaltado.h"
#include "platform/ui/guard.h"
#include "platform/ui/teclas.h"

#include <QCoreApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMetaObject>
#include <QWidget>

namespace controles {

void enviarTab(bool adelante) {
    ui::sendKeys(adelante ? QStringLiteral("{TAB}") : QStringLiteral("+{TAB}"));
}

bool enterComoTab(const QEvent& event) {
    if (event.type() != QEvent::KeyPress) return false;
    const auto& k = static_cast<const QKeyEvent&>(event);
    // The keypad's Enter carries KeypadModifier, so that one is let through; Shift+Enter or
    // Ctrl+Enter is not a plain Enter.
    if (!esEnter(k.key()) || (k.modifiers() & ~Qt::KeypadModifier)) return false;
    enviarTab(true);
    return true;
}

void postearTab(QWidget& control) {
    QWidget* target = control.parentWidget() ? control.parentWidget() : &control;
    QCoreApplication::postEvent(
        target, new QKeyEvent(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier, QStringLiteral("\t")));
}

bool avisarTecla(const EventoTecla& handler, QWidget& sender, const QKeyEvent& event) {
    if (!handler) return true;
    // The handler works on a copy: only a 0 has an effect, and the event keeps its own key.
    int key = event.key();
    ui::guard([&] { handler(sender, key, event.modifiers()); });
    return key != 0;
}

bool salidaDeControl(const QFocusEvent& event) {
    // With these two reasons the highlight stays on and the value is not written yet.
    return event.reason() != Qt::PopupFocusReason && event.reason() != Qt::ActiveWindowFocusReason;
}

void avisar(const EventoNotificacion& handler, QWidget& sender) {
    if (handler) ui::guard([&] { handler(sender); });
}

bool tomarTecla(QWidget& control, QKeyEvent& event, const EventoTecla& onKeyDown, bool enterToTab,
                Avance avance) {
    const int key = event.key();
    const bool flecha = avance.flechas && (key == Qt::Key_Down || key == Qt::Key_Up);
    if (enterToTab && (esEnter(key) || flecha)) {
        avisarTecla(onKeyDown, control, event);
        event.accept();
        const bool adelante = key != Qt::Key_Up;
        if (!avance.posteado)
            enviarTab(adelante);
        else if (adelante)
            postearTab(control);
        return true;
    }
    if (avisarTecla(onKeyDown, control, event)) return false;
    event.accept();
    return true;
}

bool Entrada::entrar(int tag) {
    if (entrado_) return false;
    entrado_ = true;
    if (resaltado_) resaltado_->entrar(tag);
    return true;
}

bool Entrada::saliendo(const QFocusEvent& event) const {
    return entrado_ && salidaDeControl(event);
}

bool Entrada::guardar(const std::function<void()>& escribir) {
    if (ui::guard(escribir)) return true;
    // Queued because the focus is still on its way to another control during the focus-out. As
    // salir() has not run, the control is still entered, and entrar() returns false when the focus
    // comes back. The control is also the call's context, so the call is dropped if the control is
    // destroyed first.
    QWidget* control = &control_;
    QMetaObject::invokeMethod(
        control, [control] { control->setFocus(); }, Qt::QueuedConnection);
    return false;
}

void Entrada::salir() {
    entrado_ = false;
    if (resaltado_) resaltado_->salir();
}

}  // namespace controles
