/*
 * Lets a window handle key presses ahead of its controls through an event filter on the whole
 * application. The filter sees the events of all windows, so most of its work is to pass on those
 * that are not for this window, or that it has already shown to the handler.
 */
#include "components/controles/teclasventana.h"

#include "platform/ui/guard.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

namespace controles {

namespace {

class FiltroTeclas : public QObject {
public:
    FiltroTeclas(QWidget& Ventana,
                 std::function<void(int& Key, Qt::KeyboardModifiers Shift)> AlPulsar)
        : QObject(&Ventana), ventana_(Ventana), alPulsar_(std::move(AlPulsar)) {
        // Set on the application because a filter on the window alone would miss keys delivered to
        // its controls.
        qApp->installEventFilter(this);
    }
    ~FiltroTeclas() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject* Objeto, QEvent* Evento) override {
        if (Evento->type() != QEvent::KeyPress || !ventana_.isVisible()) return false;
        // Key events also reach objects that are not widgets, such as the native window's QWindow;
        // those are passed on.
        auto* control = qobject_cast<QWidget*>(Objeto);
        if (!control || control->window() != &ventana_) return false;
        QWidget* modal = QApplication::activeModalWidget();
        if (modal && modal != &ventana_) return false;
        // a key goes to the focused control first, then to its parents: take it only once
        QWidget* foco = QApplication::focusWidget();
        if (foco && foco->window() == &ventana_ && foco != control) return false;
        auto* tecla = static_cast<QKeyEvent*>(Evento);
        int key = tecla->key();
        ui::guard([&] { alPulsar_(key, tecla->modifiers()); });
        return key == 0;
    }

private:
    QWidget& ventana_;
    std::function<void(int& Key, Qt::KeyboardModifiers Shift)> alPulsar_;
};

}  // namespace

void VerTeclasAntes(QWidget& Ventana,
                    std::function<void(int& Key, Qt::KeyboardModifiers Shift)> AlPulsar) {
    // The window is its parent and deletes it, which also removes the filter.
    new FiltroTeclas(Ventana, std::move(AlPulsar));
}

}  // namespace controles
