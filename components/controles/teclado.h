#pragma once

#include "components/controles/eventos.h"

class QFocusEvent;
class QKeyEvent;
class QWidget;

// Enter as Tab and the key events of the entry controls.
namespace controles {

inline bool esEnter(int key) {
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

// Moves the focus to the next (forward) or previous control of the window by typing Tab or
// Shift+Tab.
void enviarTab(bool adelante);

// Posts a Tab key-down to the control's parent (its window when it has none); the focus moves
// forward when the event loop delivers it.
void postearTab(QWidget& control);

// Calls the OnKeyDown handler, when there is one, with the event's key (inside the exception
// guard). False when the handler took the key (set it to 0).
bool avisarTecla(const EventoTecla& handler, QWidget& sender, const QKeyEvent& event);

// Whether the focus left for good: a pop-up menu opening or the window losing the activation
// leaves the control entered, as the focus comes back to it.
bool salidaDeControl(const QFocusEvent& event);

// Calls a notification handler inside the exception guard.
void avisar(const EventoNotificacion& handler, QWidget& sender);

}  // namespace controles
