/*
 * Checks the shell's routines for padding, rounding, dates and trimming against literal expected
 * values, so the exact output format is fixed here. Each _data slot fills a table, and Qt Test
 * runs the slot of the same name once per row, which fetches its columns by name. The slots share
 * no state and can run in any order.
 */
#include "shell/rutinastexto.h"

#include <QtTest>

#include <limits>

class TestRutinasTexto : public QObject {
    Q_OBJECT

private slots:
    void rellenar_data() {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<int>("ancho");
        QTest::addColumn<QString>("relleno");
        QTest::addColumn<bool>("izquierda");
        QTest::addColumn<QString>("esperado");
        // Blanks and separators do not count as digits: " 7,5 " leaves 75, then zeros on the left
        // bring it to 4 characters.
        QTest::newRow("numero corto") << " 7,5 " << 4 << "0" << true << "0075";
        QTest::newRow("texto a la derecha") << "abc" << 5 << " " << false << "ABC  ";
        QTest::newRow("texto largo cortado") << "abcdef" << 3 << " " << true << "ABC";
        // Numbers are rounded to 0.02 before the cut: 12.345 / 0.02 = 617.25 goes to 617, so 12.34
        // and "1234"; in the next row 617.95 goes to 618, so "1236".
        QTest::newRow("numero largo a 0,02") << " 12,345 " << 4 << "0" << true << "1234";
        QTest::newRow("numero largo sube") << "12,359" << 4 << "0" << true << "1236";
        QTest::newRow("miles quitados") << "1.234,5" << 5 << "0" << true << "12345";
        // With nothing to pad with, the text comes back shorter than the width asked for.
        QTest::newRow("relleno vacio") << "ab" << 4 << "" << true << "AB";
        QTest::newRow("acentos") << QString::fromUtf8("ñandú") << 6 << " " << false
                                 << QString::fromUtf8("ÑANDÚ ");
        // The tab counts towards the width: two characters, so one "-" completes the three.
        QTest::newRow("tabulador es texto") << "\ta" << 3 << "-" << true << "-\tA";
    }
    void rellenar() {
        QFETCH(QString, texto);
        QFETCH(int, ancho);
        QFETCH(QString, relleno);
        QFETCH(bool, izquierda);
        QFETCH(QString, esperado);
        // Starts with old text, so a result that was appended to instead of replaced would fail.
        QString resultado = QStringLiteral("previo");
        Rellenar(texto, ancho, relleno, resultado, izquierda);
        QCOMPARE(resultado, esperado);
    }

    void redondear_data() {
        QTest::addColumn<double>("valor");
        QTest::addColumn<double>("paso");
        QTest::addColumn<double>("esperado");
        QTest::newRow("7,03 a 0,05") << 7.03 << 0.05 << 7.05;
        QTest::newRow("mitad sube") << 7.0 << 2.0 << 8.0;
        QTest::newRow("abajo") << 6.4 << 2.0 << 6.0;
        QTest::newRow("paso cero") << 3.0 << 0.0 << 3.0;
        // With step 1 a half goes to the even neighbour, 2.5 to 2 and 3.5 to 4. With step 2 it
        // goes up: 7 / 2 = 3.5 gives 4, so 8, and -3.5 gives -3, so -6.
        QTest::newRow("2,5 par abajo") << 2.5 << 1.0 << 2.0;
        QTest::newRow("3,5 par arriba") << 3.5 << 1.0 << 4.0;
        QTest::newRow("0,01 a 0,02") << 0.01 << 0.02 << 0.02;
        QTest::newRow("negativo") << -7.0 << 2.0 << -6.0;
        // A quotient of about 1e302 fits no integer type; the value has to come back unchanged.
        QTest::newRow("desborde") << 1e300 << 0.01 << 1e300;
        QTest::newRow("12,345 a 0,02") << 12.345 << 0.02 << 12.34;
        QTest::newRow("infinito") << std::numeric_limits<double>::infinity() << 1.0
                                  << std::numeric_limits<double>::infinity();
    }
    void redondear() {
        QFETCH(double, valor);
        QFETCH(double, paso);
        QFETCH(double, esperado);
        QCOMPARE(Redondear(valor, paso), esperado);
    }

    void fechas_data() {
        QTest::addColumn<QDate>("fecha");
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("finDia");
        QTest::addColumn<QString>("aammdd");
        QTest::newRow("5 marzo 2021") << QDate(2021, 3, 5) << "3/5/2021" << "3/5/2021 23:59:59"
                                      << "210305";
        QTest::newRow("31 diciembre 1999") << QDate(1999, 12, 31) << "12/31/1999"
                                           << "12/31/1999 23:59:59" << "991231";
        QTest::newRow("1 enero 2000") << QDate(2000, 1, 1) << "1/1/2000" << "1/1/2000 23:59:59"
                                      << "000101";
    }
    void fechas() {
        QFETCH(QDate, fecha);
        QFETCH(QString, sql);
        QFETCH(QString, finDia);
        QFETCH(QString, aammdd);
        QCOMPARE(FechaSQL(fecha), sql);
        QCOMPARE(FechaHoraFinDiaSQL(fecha), finDia);
        QCOMPARE(FechaAAMMDD(fecha), aammdd);
    }

    void quitarEspacios_data() {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QString>("esperado");
        QTest::newRow("vacio") << "" << "";
        QTest::newRow("un blanco") << " " << "";
        QTest::newRow("varios blancos") << "   " << "";
        QTest::newRow("ambos lados") << "  a b  " << "a b";
        // Only blanks are trimmed: the last one goes, the tabs stay.
        QTest::newRow("tabulador queda") << "\ta\t " << "\ta\t";
    }
    void quitarEspacios() {
        QFETCH(QString, texto);
        QFETCH(QString, esperado);
        QCOMPARE(QuitarEspacios(texto), esperado);
    }

    void quitarSaltosLinea() {
        // Line breaks are removed with no blank put in their place, so the words join.
        QCOMPARE(QuitarSaltosLinea(QStringLiteral("Calle\r\nMayor\n1\r")),
                 QStringLiteral("CalleMayor1"));
    }
};

QTEST_GUILESS_MAIN(TestRutinasTexto)
#include "tst_rutinastexto.moc"
