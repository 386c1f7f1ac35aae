#include "platform/ui/esperaenhilo.h"

#include <QApplication>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <atomic>
#include <stdexcept>

class TstEsperaEnHilo : public QObject {
    Q_OBJECT

private slots:
    // The work runs elsewhere while this thread's timers go on; it ends only when a timer of
    // this thread has fired three times, so a blocked loop would never let it finish.
    void ElBucleSigueDuranteElTrabajo() {
        std::atomic<int> Pasos{0};
        QTimer Reloj;
        Reloj.setInterval(1);
        connect(&Reloj, &QTimer::timeout, [&] { ++Pasos; });
        Reloj.start();
        const Qt::HANDLE Principal = QThread::currentThreadId();
        Qt::HANDLE Trabajador = nullptr;
        ui::EsperarEnHilo([&] {
            Trabajador = QThread::currentThreadId();
            while (Pasos.load() < 3) QThread::yieldCurrentThread();
        });
        QVERIFY(Pasos.load() >= 3);
        QVERIFY(Trabajador != Principal);
    }

    // The waiting window's own timers hold still for the call: a 50 ms one does not fire
    // during a 300 ms call and runs again once it is over; a timer of no window goes on.
    void LosRelojesDeLaVentanaEsperanLaLlamada() {
        QWidget Ventana;
        Ventana.show();
        auto* Parpadeo = new QTimer(&Ventana);
        Parpadeo->setInterval(50);
        int Disparos = 0;
        connect(Parpadeo, &QTimer::timeout, [&] { ++Disparos; });
        Parpadeo->start();
        QTimer Suelto;
        Suelto.setInterval(10);
        int Sueltos = 0;
        connect(&Suelto, &QTimer::timeout, [&] { ++Sueltos; });
        Suelto.start();
        ui::EsperarEnHilo([] { QThread::msleep(300); });
        QCOMPARE(Disparos, 0);
        QVERIFY(Sueltos > 0);
        QVERIFY(Parpadeo->isActive());
        QCOMPARE(Parpadeo->interval(), 50);
        QTRY_VERIFY(Disparos > 0);
        // the wait between resends holds them too
        Disparos = 0;
        ui::EsperarSinEntrada(300);
        QCOMPARE(Disparos, 0);
        QVERIFY(Parpadeo->isActive());
    }

    void LaExcepcionLlegaAlLlamador() {
        try {
            ui::EsperarEnHilo([] { throw std::runtime_error("sin respuesta"); });
            QFAIL("the exception was lost");
        } catch (const std::runtime_error& E) {
            QCOMPARE(QByteArray(E.what()), QByteArrayLiteral("sin respuesta"));
        }
    }

    void TrabajoInmediato() {
        int Veces = 0;
        ui::EsperarEnHilo([&] { ++Veces; });
        QCOMPARE(Veces, 1);
    }
};

QTEST_MAIN(TstEsperaEnHilo)
#include "tst_esperaenhilo.moc"
