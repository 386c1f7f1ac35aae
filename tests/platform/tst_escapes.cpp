// The escape decoder of raw label texts.
#include "platform/print/escapes.h"

#include <QtTest>

// Feeds raw texts to print::decodeEscapes and checks both its result and the bytes it leaves. Each
// table row pairs a text with the expected return value and output. True means the whole text was
// decoded; false means it stopped at a malformed escape, with the bytes decoded before that point
// still in the output.
class TestEscapes : public QObject {
    Q_OBJECT

private slots:
    void decodificar_data();
    void decodificar();
};

void TestEscapes::decodificar_data() {
    QTest::addColumn<QString>("texto");
    QTest::addColumn<bool>("completo");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("letra y tres escapes") << "A\\065\\x41\\X41" << true << QByteArray("AAAA");
    QTest::newRow("ESC decimal") << "\\027" << true << QByteArray("\x1b");
    QTest::newRow("ESC hexadecimal") << "\\x1B" << true << QByteArray("\x1b");
    QTest::newRow("hexadecimal en minúsculas") << "\\xff" << true << QByteArray("\xff");
    // Decimal escapes wrap to one byte: 256 - 256 = 0, and 999 - 3 * 256 = 231, which is 0xE7.
    QTest::newRow("256 es 0") << "\\256" << true << QByteArray(1, '\0');
    QTest::newRow("999 es 231") << "\\999" << true << QByteArray("\xe7");
    QTest::newRow("dos cifras al final") << "^XA\\09" << true << QByteArray("^XA\x09");
    QTest::newRow("una cifra hexadecimal al final") << "\\x9" << true << QByteArray("\x09");
    QTest::newRow("el escape toma tres caracteres") << "\\0650" << true << QByteArray("A0");
    QTest::newRow("barra invertida escrita") << "C:\\092x" << true << QByteArray("C:\\x");
    // A plain character gives the low byte of its code unit: U+20AC becomes 0xAC and U+00F1
    // becomes 0xF1.
    QTest::newRow("euro") << QString::fromUtf8("€") << true << QByteArray("\xac");
    QTest::newRow("eñe") << QString::fromUtf8("ñ") << true << QByteArray("\xf1");
    QTest::newRow("vacío") << "" << true << QByteArray();
    QTest::newRow("letras") << "^XA\\ab" << false << QByteArray("^XA");
    QTest::newRow("signo") << "A\\-12" << false << QByteArray("A");
    QTest::newRow("dólar") << "AB\\$41" << false << QByteArray("AB");
    QTest::newRow("blanco") << "\\ 12" << false << QByteArray();
    QTest::newRow("barra sola al final") << "XZ\\" << false << QByteArray("XZ");
    QTest::newRow("x sin cifras") << "Q\\x" << false << QByteArray("Q");
    QTest::newRow("hexadecimal no válido") << "\\x4G" << false << QByteArray();
    QTest::newRow("lo posterior no se envía") << "\\065\\6a\\065" << false << QByteArray("A");
}

void TestEscapes::decodificar() {
    QFETCH(QString, texto);
    QFETCH(bool, completo);
    QFETCH(QByteArray, bytes);
    // Starts with junk so that a decoder that appended, or left the output alone for an empty
    // text, would fail.
    QByteArray salida = "basura";
    QCOMPARE(print::decodeEscapes(texto, salida), completo);
    QCOMPARE(salida, bytes);
}

QTEST_APPLESS_MAIN(TestEscapes)
#include "tst_escapes.moc"
