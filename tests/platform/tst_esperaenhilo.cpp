#include "platform/ui/esperaenhilo.h"

#include <QCoreApplication>
#include <QTest>
#include <QThread>
#include <QTimer>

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

QTEST_GUILESS_MAIN(TstEsperaEnHilo)
#include "tst_esperaenhilo.moc"
