#pragma once

namespace ui {

// Ends the program once the current event is handled: a queued quit, so it holds also when
// asked before the event loop runs. Nothing happens without an application object.
void quitApplication();

}  // namespace ui
