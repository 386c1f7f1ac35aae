#pragma once

#include "components/controles/eventos.h"

#include <functional>

class QEvent;
class QFocusEvent;
class QKeyEvent;
class QWidget;

// Enter as Tab, the key events of the entry controls and their entering and leaving.
namespace controles {

class Resaltado;

inline bool esEnter(int key) {
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

// Moves the focus to the next (forward) or previous control of the window by typing Tab or
// Shift+Tab.
void enviarTab(bool adelante);

// A plain Enter pressed (on a button, say) moves the focus on like Tab: true when it did, and
// the event is taken.
bool enterComoTab(const QEvent& event);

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

// Which keys move the focus on with EnterToTab, besides Enter, and how.
struct Avance {
    // Down moves forward and Up back.
    bool flechas = false;
    // A Tab posted to the parent moves the focus forward, and Up moves it nowhere; without it,
    // Tab or Shift+Tab is typed at once.
    bool posteado = false;
};

// The keys an entry control handles before its own. With EnterToTab, Enter (and the arrows of
// `avance`) moves the focus on after OnKeyDown was told, whatever it did with the key; any other
// key goes to OnKeyDown, which takes it by setting it to 0. True when the key was taken (it is
// accepted then): the control does nothing more with it.
bool tomarTecla(QWidget& control, QKeyEvent& event, const EventoTecla& onKeyDown, bool enterToTab,
                Avance avance = {});

// Whether an entry control is entered: from the focus coming in until it leaves for good (see
// salidaDeControl), the control's highlight (when it has one) on meanwhile.
class Entrada {
public:
    Entrada(QWidget& control, Resaltado* resaltado) : control_(control), resaltado_(resaltado) {}
    Entrada(const Entrada&) = delete;
    Entrada& operator=(const Entrada&) = delete;

    bool entrado() const { return entrado_; }

    // A focus-in: false when the control was entered already; else it is entered, its
    // highlight on (`tag` is the control's Tag).
    bool entrar(int tag);
    // A focus-out that leaves the entered control for good; it stays entered until salir().
    bool saliendo(const QFocusEvent& event) const;
    // Writes the control's value (`escribir`, inside the exception guard). A value refused, the
    // error shown, brings the focus back to the control, as the user must mend it: false.
    bool guardar(const std::function<void()>& escribir);
    // The control is left, its highlight off.
    void salir();

private:
    QWidget& control_;
    Resaltado* resaltado_;
    bool entrado_ = false;
};

}  // namespace controles
