/*
 * Pins the exact text that the number, date and letter-case functions in the text namespace give
 * and accept, with Spanish separators and day-first dates. Most tests come in pairs: a _data slot
 * fills a table of inputs and expected results, and the slot of the same name runs once per row,
 * calls the function and compares. The tests without a table check cases that need set-up of their
 * own, such as time offsets, a sweep over a whole code page, or another default locale. Only the
 * locale test changes state shared by the process, and it puts that state back.
 */
#include "platform/text/formats.h"
#include "platform/text/windows1252.h"

#include <QLocale>
#include <QTimeZone>
#include <QtTest>

#include <optional>

namespace {

// One row of a data table, the columns in order.
template <typename... Values>
void row(const char* name, const Values&... values) {
    (QTest::newRow(name) << ... << values);
}

}  // namespace

// Qt Test finds the tests through the private slots, so a _data slot must keep the exact name of
// its test plus the suffix, or its rows are not used.
class TestFormats : public QObject {
    Q_OBJECT

private slots:
    void formatNumber_data();
    void formatNumber();
    void shortestForm_data();
    void shortestForm();
    void dates();
    void wallClockIsKept();
    void parseDate_data();
    void parseDate();
    void parseNumber_data();
    void parseNumber();
    void upperSpanish_data();
    void upperSpanish();
    void upperSpanishStaysInWindows1252();
    void ignoresDefaultLocale();
};

// Masks use comma for grouping and point for decimals, while the results use the reverse. Qt Test
// checks value types against the columns at run time, so a double column needs 999.0 and not 999;
// plain literals are stored as QString.
void TestFormats::formatNumber_data() {
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("mask");
    QTest::addColumn<QString>("expected");

    // ties written in decimal round up, whatever the binary value is
    row("tie 0.125", 0.125, "#,##0.00", "0,13");
    // The double nearest to 2.675 lies slightly below it, so rounding the binary value would give
    // 2,67. 1.005 in the next row is the same kind of case.
    row("tie 2.675", 2.675, "#,##0.00", "2,68");
    row("tie 1.005", 1.005, "0.00", "1,01");
    // Negative ties move away from zero: -0.125 gives -0,13, just as -0.5 gives -1 below.
    row("tie negative", -0.125, "#,##0.00", "-0,13");
    row("tie to integer 0.5", 0.5, "0", "1");
    row("tie to integer 2.5", 2.5, "0", "3");
    row("tie to integer -0.5", -0.5, "0", "-1");
    row("below tie", 0.124999, "0.00", "0,12");
    // Rounding has to come before grouping: 999.995 becomes 1000.00, and only then is there a
    // fourth integer digit that needs a separator.
    row("carry into new group", 999.995, "#,##0.00", "1.000,00");
    row("carry 9.9999", 9.9999, "0.000", "10,000");

    row("thousands", 1234567.891, "#,##0.00", "1.234.567,89");
    row("thousands negative", -1234567.891, "#,##0.00", "-1.234.567,89");
    row("thousands 999", 999.0, "#,##0", "999");
    row("thousands 1000", 1000.0, "#,##0", "1.000");
    row("thousands rounds", 1234.5, "#,##0", "1.235");
    row("thousands large", 1e15, "#,##0", "1.000.000.000.000.000");
    // The comma only switches grouping on; its place in the mask does not set the group size,
    // which stays at three digits.
    row("comma mid mask", 1234.5, "#,###0.000", "1.234,500");
    row("comma mid mask large", 12345678.0, "#,###0.000", "12.345.678,000");
    row("comma grouping #,#.#", 1234567.0, "#,#.#", "1.234.567");
    row("comma grouping 0,0.0", 1234567.0, "0,0.0", "1.234.567,0");
    row("no grouping without comma", 1234567.891, "0.00", "1234567,89");

    row("0.000", 12.3, "0.000", "12,300");
    row("leading zeros", 12.3, "000.000", "012,300");
    row("0 rounds", 12.5, "0", "13");
    row("#.## integer", 1234.0, "#.##", "1234");
    // A # before the point prints no zero for an empty integer part, and decimals under # drop
    // trailing zeros, along with the separator when none remain.
    row("#.## half", 0.5, "#.##", ",5");
    row("#.## rounds", 1.235, "#.##", "1,24");
    row("#.## one decimal", 12.3, "#.##", "12,3");
    row("#,##0.## trims zeros", 1234.10, "#,##0.##", "1.234,1");
    row("#,##0.## integer", 5.0, "#,##0.##", "5");

    row("zero #,##0.00", 0.0, "#,##0.00", "0,00");
    row("zero 0.000", 0.0, "0.000", "0,000");
    row("zero #,###0.000", 0.0, "#,###0.000", "0,000");
    row("zero 0", 0.0, "0", "0");
    row("zero 0.00", 0.0, "0.00", "0,00");
    row("zero #,##0", 0.0, "#,##0", "0");
    row("zero #,##0.##", 0.0, "#,##0.##", "0");
    // With no 0 in the mask no digit is required, so zero leaves neither a digit nor a separator.
    row("zero #.## is empty", 0.0, "#.##", "");
    row("negative zero", -0.0, "0.00", "0,00");
    // The sign depends on the rounded value: -0.001 at two decimals is zero, so no minus remains.
    row("negative rounds to zero", -0.001, "0.00", "0,00");
    row("negative rounds to zero grouped", -0.004, "#,##0.00", "0,00");
    row("small positive to zero", 0.0001, "0.00", "0,00");

    // Semicolons split the mask into positive, negative and zero sections. The negative section
    // supplies its own marks, here brackets, so no minus is added.
    row("negative section", -1234.0, "#,##0.00;(#,##0.00)", "(1.234,00)");
    row("negative section unused", 1234.0, "#,##0.00;(#,##0.00)", "1.234,00");
    row("negative section zero", -0.001, "#,##0.00;(#,##0.00)", "0,00");
    row("zero section", 0.0, "#,##0.00;;Cero", "Cero");
    // The section is chosen after rounding: 0.001 becomes 0.00 at two decimals and so takes the
    // zero section.
    row("zero section after rounding", 0.001, "#,##0.00;;Cero", "Cero");
    // An empty negative section falls back to the first one, with the minus sign put in front.
    row("empty negative section", -5.0, "#,##0.00;;Cero", "-5,00");
    // The decimals come from the section in use: two from the second section give 1,12, where the
    // first would keep only one.
    row("own decimals in negative section", -1.123, "00.0;(0.00)", "(1,12)");

    row("literal suffix", 5.0, "0 kg", "5 kg");
    row("quoted point is text", 5.25, "0.0 \"Kg.\"", "5,3 Kg.");
    // A quoted semicolon does not split the mask, so -2 still uses the single section and keeps
    // its minus.
    row("quoted semicolon", -2.0, "0'; x'", "-2; x");
}

void TestFormats::formatNumber() {
    QFETCH(double, value);
    QFETCH(QString, mask);
    QFETCH(QString, expected);
    QCOMPARE(text::formatNumber(value, mask), expected);
}

void TestFormats::shortestForm_data() {
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("expected");

    row("2.5", 2.5, "2,5");
    row("3", 3.0, "3");
    row("0.1", 0.1, "0,1");
    // The sum is stored as about 0.30000000000000004; limiting it to 15 significant digits and
    // trimming zeros leaves 0,3.
    row("0.1 + 0.2", 0.1 + 0.2, "0,3");
    row("negative", -2.5, "-2,5");
    row("no grouping", 1234567.891, "1234567,891");
    row("15 digits", 123456789012345.0, "123456789012345");
    row("one third", 1.0 / 3, "0,333333333333333");
    row("zero", 0.0, "0");
    row("negative zero", -0.0, "0");
    row("small fixed", 0.0001, "0,0001");
    row("large scientific", 1e20, "1E20");
    row("small scientific", 1.5e-7, "1,5E-7");
}

// An empty mask and shortestNumber must agree, so each row goes through both calls.
void TestFormats::shortestForm() {
    QFETCH(double, value);
    QFETCH(QString, expected);
    QCOMPARE(text::formatNumber(value, QString()), expected);
    QCOMPARE(text::shortestNumber(value), expected);
}

// The display functions put the day first and the sql ones the month. The 999 milliseconds are cut
// off, not rounded up to second 09. Invalid dates give empty text; QString equality does not tell
// null from empty.
void TestFormats::dates() {
    const QDate date(2024, 3, 5);
    const QDateTime dateTime(QDate(2024, 12, 31), QTime(23, 59, 8, 999));
    QCOMPARE(text::formatDate(date), QStringLiteral("05/03/2024"));
    QCOMPARE(text::formatDateTime(dateTime), QStringLiteral("31/12/2024 23:59:08"));
    QCOMPARE(text::sqlDate(date), QStringLiteral("03/05/2024"));
    QCOMPARE(text::sqlDateTime(dateTime), QStringLiteral("12/31/2024 23:59:08"));
    QCOMPARE(text::formatDate(QDate(999, 1, 2)), QStringLiteral("02/01/0999"));
    QCOMPARE(text::formatDate(QDate()), QString());
    QCOMPARE(text::sqlDate(QDate()), QString());
    QCOMPARE(text::formatDateTime(QDateTime()), QString());
}

void TestFormats::wallClockIsKept() {
    // a value stored with another offset is shown as it was stored, not moved to local time
    const QDateTime east(QDate(2024, 1, 1), QTime(0, 30), QTimeZone(5 * 3600));
    const QDateTime utc(QDate(2024, 6, 30), QTime(23, 0), QTimeZone::utc());
    QCOMPARE(text::formatDateTime(east), QStringLiteral("01/01/2024 00:30:00"));
    QCOMPARE(text::sqlDateTime(utc), QStringLiteral("06/30/2024 23:00:00"));
}

void TestFormats::parseDate_data() {
    QTest::addColumn<QString>("input");
    QTest::addColumn<QDate>("expected");  // invalid: refused

    row("d/m/yyyy", "5/3/2024", QDate(2024, 3, 5));
    row("dd/mm/yyyy", "05/03/2024", QDate(2024, 3, 5));
    row("dd/mm/yy 20xx", "05/03/24", QDate(2024, 3, 5));
    row("yy 49", "1/1/49", QDate(2049, 1, 1));
    // Two-digit years switch century between 49 and 50: 49 is read as 2049, 50 as 1950.
    row("yy 50", "1/1/50", QDate(1950, 1, 1));
    row("yy 99", "31/12/99", QDate(1999, 12, 31));
    row("blanks around", " 5/3/2024 ", QDate(2024, 3, 5));
    row("dashes", "5-3-2024", QDate(2024, 3, 5));
    row("leap day", "29/02/2024", QDate(2024, 2, 29));
    // Impossible days are refused, not rolled over into the next month.
    row("no leap day", "29/02/2023", QDate());
    row("31 April", "31/04/2024", QDate());
    row("month 13", "1/13/2024", QDate());
    // The order is fixed: 31 is taken as the month and refused, with no second try as month first.
    row("month first is not day first", "12/31/2024", QDate());
    row("ISO", "2024-03-05", QDate());
    row("three-digit year", "5/3/202", QDate());
    row("mixed separators", "5/3-2024", QDate());
    row("empty", "", QDate());
    row("text", "hoy", QDate());
    row("points", "5.3.2024", QDate(2024, 3, 5));
    row("three-digit day", "123/3/2024", QDate());
    row("three-digit month", "5/103/2024", QDate());
    row("five-digit year", "5/3/20245", QDate());
    row("one-digit year", "5/3/4", QDate());
    row("no year", "5/3/", QDate());
    row("no month", "5//2024", QDate());
    row("text after", "5/3/2024 x", QDate());
    // These are Arabic-Indic digits, which QChar::isDigit accepts, so a digit test based on it
    // would let them through.
    row("other digits", QString::fromUtf8("٥/٣/٢٠٢٤"), QDate());
}

// A failed QCOMPARE returns from the function, so the result is read only when a date was both
// expected and found.
void TestFormats::parseDate() {
    QFETCH(QString, input);
    QFETCH(QDate, expected);
    const std::optional<QDate> result = text::parseDate(input);
    QCOMPARE(result.has_value(), expected.isValid());
    if (result) QCOMPARE(*result, expected);
}

void TestFormats::parseNumber_data() {
    QTest::addColumn<QString>("input");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<double>("expected");

    row("Spanish grouped", "1.234,56", true, 1234.56);
    row("Spanish plain", "1234,56", true, 1234.56);
    row("point decimal", "1234.56", true, 1234.56);
    // A single point is ambiguous. It groups thousands when one to three digits other than a lone
    // 0 precede it and exactly three follow; so 1.234 is 1234, but 0.125 and 1234.567 are
    // decimals.
    row("point thousands", "1.234", true, 1234.0);
    row("point one decimal", "1.5", true, 1.5);
    row("point four decimals", "1.2345", true, 1.2345);
    row("leading zero is decimal", "0.125", true, 0.125);
    row("long group is decimal", "1234.567", true, 1234.567);
    row("two groups", "1.234.567", true, 1234567.0);
    row("two groups and comma", "1.234.567,5", true, 1234567.5);
    row("negative", "-1.234,5", true, -1234.5);
    row("plus", "+7", true, 7.0);
    row("blanks", "  42 ", true, 42.0);
    row("comma first", ",5", true, 0.5);
    row("integer", "12", true, 12.0);
    // With a comma present, points can only group, and 34 is not a group of three. The 0.0 in
    // refused rows is filler that is never compared.
    row("bad grouping", "12.34,5", false, 0.0);
    row("two commas", "1,2,3", false, 0.0);
    row("two points not grouped", "1.2.3", false, 0.0);
    row("blank inside", "1 234", false, 0.0);
    row("exponent", "1e5", false, 0.0);
    row("sign only", "-", false, 0.0);
    row("comma only", ",", false, 0.0);
    row("empty", "", false, 0.0);
    row("text", "abc", false, 0.0);
}

void TestFormats::parseNumber() {
    QFETCH(QString, input);
    QFETCH(bool, valid);
    QFETCH(double, expected);
    const std::optional<double> result = text::parseNumber(input);
    QCOMPARE(result.has_value(), valid);
    if (result) QCOMPARE(*result, expected);
}

void TestFormats::upperSpanish_data() {
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("expected");

    row("acute", QStringLiteral("camión ágil éxito índice único"),
        QStringLiteral("CAMIÓN ÁGIL ÉXITO ÍNDICE ÚNICO"));
    row("eñe", QStringLiteral("niño"), QStringLiteral("NIÑO"));
    row("diaeresis", QStringLiteral("pingüino"), QStringLiteral("PINGÜINO"));
    row("cedilla", QStringLiteral("açaí"), QStringLiteral("AÇAÍ"));
    row("grave and circumflex", QStringLiteral("àèìòù âêô"), QStringLiteral("ÀÈÌÒÙ ÂÊÔ"));
    row("high Windows-1252 letters", QStringLiteral("ÿ š œ ž"), QStringLiteral("Ÿ Š Œ Ž"));
    // Full Unicode upper case would turn ß into SS and µ into a Greek capital that Windows-1252
    // lacks, so both stay as they are.
    row("no upper case in Windows-1252", QStringLiteral("straße µm"), QStringLiteral("STRAßE µM"));
    row("already upper and signs", QStringLiteral("Nº 12 - 5 € ÷ ª"),
        QStringLiteral("Nº 12 - 5 € ÷ ª"));
    row("dotless i", QStringLiteral("iı"), QStringLiteral("II"));
    row("capital outside Windows-1252", QStringLiteral("ƒ ˆ ˜ ‰"), QStringLiteral("ƒ ˆ ˜ ‰"));
}

void TestFormats::upperSpanish() {
    QFETCH(QString, input);
    QFETCH(QString, expected);
    QCOMPARE(text::upperSpanish(input), expected);
}

// Sweeps the code page from 0x20 up, so letters missing from the table above are covered too, in
// both directions. The counter is an int because a char could not pass 0xFF to end the loop.
void TestFormats::upperSpanishStaysInWindows1252() {
    QByteArray todos;
    for (int b = 0x20; b <= 0xFF; ++b) todos += char(b);
    const QString texto = text::fromWindows1252(todos);
    QString fuera;
    QVERIFY2(text::toWindows1252(text::upperSpanish(texto), &fuera).has_value(), qPrintable(fuera));
    QVERIFY2(text::toWindows1252(text::lowerSpanish(texto), &fuera).has_value(), qPrintable(fuera));
}

// The default locale is restored before the first check, since a failing check returns at once and
// would leave Turkish set for later code. US English swaps point and comma, and Turkish rules turn
// i into a dotted capital İ.
void TestFormats::ignoresDefaultLocale() {
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const QString number = text::formatNumber(1234.5, QStringLiteral("#,##0.00"));
    const std::optional<double> parsed = text::parseNumber(QStringLiteral("1.234,5"));
    QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey));
    const QString upper = text::upperSpanish(QStringLiteral("ii"));
    QLocale::setDefault(saved);

    QCOMPARE(number, QStringLiteral("1.234,50"));
    QVERIFY(parsed.has_value());
    QCOMPARE(*parsed, 1234.5);
    QCOMPARE(upper, QStringLiteral("II"));
}

QTEST_GUILESS_MAIN(TestFormats)
#include "tst_formats.moc"
