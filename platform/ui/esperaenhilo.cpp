#include "platform/ui/esperaenhilo.h"

#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <exception>

namespace ui {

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
    Hilo->start();
    Bucle.exec(QEventLoop::ExcludeUserInputEvents);
    Hilo->wait();
    delete Hilo;
    if (Error) std::rethrow_exception(Error);
}

void EsperarSinEntrada(int Milisegundos) {
    QEventLoop Bucle;
    QTimer::singleShot(Milisegundos, &Bucle, &QEventLoop::quit);
    Bucle.exec(QEventLoop::ExcludeUserInputEvents);
}

}  // namespace ui
