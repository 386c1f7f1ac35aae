// The check on the functions a courier engine or window is handed: a set one is given back as
// it is, an unset one is a wiring fault named in a logic_error with the file's own opening.
#include "couriers/piezarequerida.h"

#include <QString>
#include <QtTest>

#include <functional>
#include <stdexcept>

class TestPiezaRequerida : public QObject {
    Q_OBJECT

private slots:
    void setFunctionIsGivenBack();
    void unsetFunctionIsNamed_data();
    void unsetFunctionIsNamed();
};

void TestPiezaRequerida::setFunctionIsGivenBack() {
    constexpr PiezaRequerida Requerido("mrw: entorno sin ");
    int Llamadas = 0;
    const std::function<int(int)> Doble = [&](int N) {
        ++Llamadas;
        return 2 * N;
    };
    const auto& Dada = Requerido(Doble, "Doble");
    QCOMPARE(&Dada, &Doble);
    QCOMPARE(Requerido(Doble, "Doble")(21), 42);
    QCOMPARE(Llamadas, 1);
}

void TestPiezaRequerida::unsetFunctionIsNamed_data() {
    QTest::addColumn<QString>("falta");
    QTest::addColumn<QString>("mensaje");

    QTest::newRow("engine") << "cex: entorno sin "
                            << "cex: entorno sin EscribirFichero";
    QTest::newRow("window") << "Correos Express: falta la pieza "
                            << "Correos Express: falta la pieza EscribirFichero";
}

void TestPiezaRequerida::unsetFunctionIsNamed() {
    QFETCH(QString, falta);
    QFETCH(QString, mensaje);

    const QByteArray Falta = falta.toUtf8();
    const PiezaRequerida Requerido(Falta.constData());
    const std::function<void(const QString&)> SinPoner;
    try {
        Requerido(SinPoner, "EscribirFichero");
        QFAIL("no logic_error");
    } catch (const std::logic_error& Error) {
        QCOMPARE(QString::fromUtf8(Error.what()), mensaje);
    }
}

QTEST_GUILESS_MAIN(TestPiezaRequerida)
#include "tst_piezarequerida.moc"
