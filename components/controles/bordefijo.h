#pragma once

#include <QWidget>

namespace controles {

// A dialog with a fixed border: its title with the close box and nothing more. The hints are
// given explicitly, so the window manager offers neither minimising nor maximising.
inline void BordeDialogoFijo(QWidget& Dialogo) {
    Dialogo.setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
}

// The flags a fixed border leaves out.
inline bool TieneBotonesDeTamano(const QWidget& Dialogo) {
    return Dialogo.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint |
                                    Qt::WindowMinMaxButtonsHint);
}

}  // namespace controles
