#pragma once

#include <functional>

namespace ui {

// Runs `Trabajo` on a helper thread and waits for it in a local event loop that takes no user
// input, so painting and a busy bar go on while the window cannot be used. The QTimers of the
// program's windows stay stopped for the wait and start again after it: none fires mid-call.
// An exception of the work is raised again here.
void EsperarEnHilo(const std::function<void()>& Trabajo);

// Waits that long in a local event loop that takes no user input, the windows' timers
// stopped as above.
void EsperarSinEntrada(int Milisegundos);

}  // namespace ui
