#include "platform/ui/esperaenhilo.h"

#include <QApplication>
#include <QEventLoop>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <exception>
#include <vector>

namespace ui {

namespace {

// The timers of the program's windows, stopped while a wait lasts and started again after it:
// the loop that waits runs timers, and a window's blink or pending open must not start work
// in the middle of a remote call. A busy bar animates without a QTimer and goes on.
class RelojesRetenidos {
public:
    RelojesRetenidos() {
        if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return;
        for (QWidget* Ventana : QApplication::topLevelWidgets())
            for (QTimer* Reloj : Ventana->findChildren<QTimer*>())
                if (Reloj->isActive()) {
                    Reloj->stop();
                    retenidos_.emplace_back(Reloj);
                }
    }
    ~RelojesRetenidos() {
        for (const QPointer<QTimer>& Reloj : retenidos_)
            if (Reloj && !Reloj->isActive()) Reloj->start();
    }
    RelojesRetenidos(const RelojesRetenidos&) = delete;
    RelojesRetenidos& operator=(const RelojesRetenidos&) = delete;

private:
    std::vector<QPointer<QTimer>> retenidos_;
};

}  // namespace

void EsperarEnHilo(const std::function<void()>& Trabajo) {
    std::exception_ptr Error;
    QEventLoop Bucle;
    QThread* Hilo = QThread::create([&] {
        try {
            Trabajo();
        } catch (...) {
            Error = std::current_exception();
        }
    });
    // Queued to this thread's loop: quit runs only once exec is waiting.
    QObject::connect(Hilo, &QThread::finished, &Bucle, &QEventLoop::quit, Qt::QueuedConnection);
    {
        const RelojesRetenidos Retenidos;
        Hilo->start();
        Bucle.exec(QEventLoop::ExcludeUserInputEvents);
        Hilo->wait();
    }
    delete Hilo;
    if (Error) std::rethrow_exception(Error);
}

void EsperarSinEntrada(int Milisegundos) {
    QEventLoop Bucle;
    QTimer Fin;
    Fin.setSingleShot(true);
    QObject::connect(&Fin, &QTimer::timeout, &Bucle, &QEventLoop::quit);
    const RelojesRetenidos Retenidos;
    Fin.start(Milisegundos);
    Bucle.exec(QEventLoop::ExcludeUserInputEvents);
}

}  // namespace ui
