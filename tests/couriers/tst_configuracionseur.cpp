// The SEUR run values: a product or service code as the number the SEUR files use.
#include "couriers/seur/configuracionseur.h"

#include <QtTest>

class TestConfiguracionSEUR : public QObject {
    Q_OBJECT

private slots:
    void codigoNumerico_data();
    void codigoNumerico();
};

void TestConfiguracionSEUR::codigoNumerico_data() {
    QTest::addColumn<QString>("codigo");
    QTest::addColumn<int>("numero");
    QTest::newRow("three digits") << "004" << 4;
    QTest::newRow("longer: the first three") << "0310" << 31;
    QTest::newRow("empty") << "" << 0;
    QTest::newRow("letters") << "ABC" << 0;
    QTest::newRow("a letter among the three") << "12A" << 0;
    QTest::newRow("a sign") << "-12" << 0;
    QTest::newRow("blanks around") << " 7 " << 7;
}

void TestConfiguracionSEUR::codigoNumerico() {
    QFETCH(QString, codigo);
    QFETCH(int, numero);
    QCOMPARE(CodigoNumericoSEUR(codigo), numero);
}

QTEST_GUILESS_MAIN(TestConfiguracionSEUR)
#include "tst_configuracionseur.moc"
