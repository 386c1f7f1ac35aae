#pragma once

#include <Qt>

#include <functional>

class QWidget;

namespace controles {

// A window that sees the keys of its controls before they do. `AlPulsar` gets each key pressed
// in `Ventana` (or in one of its controls) while no other modal window is above it, once, as
// the focused control would; setting Key to 0 swallows the key. Runs inside the exception guard;
// ends with the window.
void VerTeclasAntes(QWidget& Ventana,
                    std::function<void(int& Key, Qt::KeyboardModifiers Shift)> AlPulsar);

}  // namespace controles
