// How datasets keep their rows: every value read back as it was fetched or set (type, value,
// NULL), through edits, cancels, posts, sorts, deletes, unidirectional walks and the store's
// compaction; texts outside Windows-1252, long texts and blobs whole.
#include "platform/data/memorydataset.h"
#include "platform/data/rowstore.h"
#include "platform/data/sqldataset.h"
#include "platform/db/database.h"
#include "platform/db/statement.h"
#include "platform/db/transaction.h"
#include "support/tempdatabase.h"

#include <QPoint>
#include <QtTest>

#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <utility>

using data::FieldType;
using testsupport::TempDatabase;

namespace {

// Executes one SQL text in the caller's transaction and leaves it open: the caller decides when to
// commit.
void run(db::Transaction& tr, const QString& sql) {
    db::Statement s(tr, sql);
    s.setVerbatim(true);
    s.execute();
}

// Equal in type and value: a double to the bit, a text's nullness, a timestamp's zone.
bool same(const QVariant& a, const QVariant& b) {
    // An invalid QVariant stands for NULL, so two invalid ones are equal and an invalid one never
    // equals a value. The type check that follows lets each case below convert both sides with the
    // same call.
    if (a.isValid() != b.isValid()) return false;
    if (!a.isValid()) return true;
    if (a.typeId() != b.typeId()) return false;
    switch (a.typeId()) {
        case QMetaType::Double: {
            const double x = a.toDouble(), y = b.toDouble();
            // Comparing the bits tells 0.0 from -0.0, which the == operator calls equal;
            // valuesSurviveEditing stores -0.0 and needs the difference.
            return std::memcmp(&x, &y, sizeof x) == 0;
        }
        case QMetaType::QString:
            // Qt's == holds a null QString and an empty one equal, so the nullness has to be
            // compared on its own.
            return a.toString().isNull() == b.toString().isNull() && a.toString() == b.toString();
        case QMetaType::QDateTime: {
            const QDateTime x = a.toDateTime(), y = b.toDateTime();
            // QDateTime's own == compares instants: 03:04 at +01:00 would equal 02:04 UTC.
            // Comparing spec, offset, date and time makes a value that came back in another zone
            // count as changed.
            return x.timeSpec() == y.timeSpec() && x.offsetFromUtc() == y.offsetFromUtc() &&
                   x.date() == y.date() && x.time() == y.time();
        }
        default:
            // Values of the remaining types use QVariant's equality. For a QByteArray that makes
            // null and empty the same, unlike texts above.
            return a == b;
    }
}

// Builds the short text of a value for failure messages: its type name and at most 40 characters
// of it, so that a memo or blob of many thousands does not flood the log.
QString shown(const QVariant& v) {
    if (!v.isValid()) return QStringLiteral("NULL");
    QString text = v.toString();
    if (v.typeId() == QMetaType::QByteArray)
        text = QString::fromLatin1(v.toByteArray().left(16).toHex()) +
               QStringLiteral("… (%1 bytes)").arg(v.toByteArray().size());
    // The right side is evaluated before the assignment, so the number in parentheses is the
    // length of the text before this cut.
    if (text.size() > 40) text = text.left(40) + QStringLiteral("… (%1)").arg(text.size());
    return QStringLiteral("%1 %2").arg(QString::fromLatin1(v.typeName()), text);
}

// Each argument is evaluated once, into a_ and e_, and the do-while makes the macro a single
// statement, usable under an if or for without braces. QFAIL returns from the enclosing function,
// so that function must return void; inside a lambda such as check or verify only the lambda is
// left, with the failure recorded.
#define COMPARE_SAME(actual, expected)                                                       \
    do {                                                                                     \
        const QVariant a_ = (actual), e_ = (expected);                                       \
        if (!same(a_, e_))                                                                   \
            QFAIL(qPrintable(QStringLiteral("%1: got %2, expected %3")                       \
                                 .arg(QString::fromLatin1(#actual), shown(a_), shown(e_)))); \
    } while (false)

// The characters of the bytes 0x80-0x9F, the five undefined ones included.
QString highHalf() {
    // The bytes are counted with an int because the loop's values, 128 to 159, do not fit a signed
    // char. The result has 32 characters, one for each byte, and fits column V of 60.
    QByteArray bytes;
    for (int b = 0x80; b < 0xA0; ++b) bytes += char(b);
    QString out;
    for (const char c : bytes) {
        // One code point per byte, in byte order: byte 0x80 gives index 0 and so U+20AC, and byte
        // 0x9F gives index 31. A byte with no character of its own keeps its number as code point,
        // as 0x81 does.
        static const char16_t high[32] = {
            0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
            0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
            0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
        // Where char is signed, byte 0x80 is -128 and the index would be negative; the cast to
        // unsigned char brings it back to 128 before 0x80 is taken off.
        out += QChar(high[static_cast<unsigned char>(c) - 0x80]);
    }
    return out;
}

QByteArray everyByte(int size) {
    QByteArray out(size, Qt::Uninitialized);
    // As 7 and 256 have no common factor, each full run of 256 bytes holds every byte value once.
    // The term i / 256 shifts each run by one, so that a block misplaced by 256 bytes shows: index
    // 0 gives 0, while index 256 gives 1792 + 1, which masks to 1.
    for (int i = 0; i < size; ++i) out[i] = char((i * 7 + i / 256) & 0xFF);
    return out;
}

// A memory table of one field of `type` loaded from every row of `source` (or only its active
// row) through appendRows, its value given as the source field's value or copied from it: the
// values and NULLs read back and the refusal, if any.
struct Cargado {
    std::vector<QVariant> values;
    std::vector<bool> nulls;
    // Empty when the load ended by itself; otherwise the message of the exception that ended it.
    // The values and nulls are read from the table in both cases.
    QString error;
};

// With walk the source is run from its first row to its end; without it the source is not moved at
// all, which is what allows reading a row still being edited. Passing copy as false and then true
// for the same column gives two results that the tests compare.
Cargado cargar(data::DataSet& source, int column, FieldType type, int size, bool copy,
               bool walk = true) {
    data::MemoryDataSet m;
    m.addField("X", type, size);
    m.open();
    if (walk) source.first();
    bool first = true;
    // Called once for each row appendRows asks for. Walking, the first call only tests for the end
    // and later calls advance first, so three rows give true, true, true, false. Not walking,
    // std::exchange gives true once and then false, which loads exactly the active row.
    const auto more = [&] {
        if (!walk) return std::exchange(first, false);
        if (!first) source.next();
        first = false;
        return !source.eof();
    };
    Cargado out;
    try {
        // The two branches differ only in how the value travels: here the source field itself is
        // handed over, in the other its value is first taken out as a QVariant. Any difference in
        // the outcome therefore comes from the copy.
        if (copy)
            m.appendRows([&](data::MemoryDataSet::NewRow& row) {
                if (!more()) return false;
                row.copy(0, *source.field(column));
                return true;
            });
        else
            m.appendRows([&](std::vector<QVariant>& row) {
                if (!more()) return false;
                // The row is written by index without being resized, so it has to arrive with a
                // place for each field of the table.
                row[0] = source.field(column)->value();
                return true;
            });
    } catch (const std::exception& e) {
        // The message is kept rather than thrown on, because a refusal is an expected result that
        // both ways of loading must share.
        out.error = QString::fromUtf8(e.what());
    }
    // Runs after a refusal too, so that the rows accepted before it can be compared.
    for (m.first(); !m.eof(); m.next()) {
        out.values.push_back(m.field(0)->value());
        out.nulls.push_back(m.field(0)->isNull());
    }
    return out;
}

// Field types a copy may land in, with a size that cuts texts.
const std::pair<FieldType, int> kDestinos[] = {
    {FieldType::String, 0},   {FieldType::String, 3},  {FieldType::Memo, 0},
    {FieldType::SmallInt, 0}, {FieldType::Integer, 0}, {FieldType::Word, 0},
    {FieldType::LargeInt, 0}, {FieldType::Float, 0},   {FieldType::Bcd, 2},
    {FieldType::Boolean, 0},  {FieldType::Date, 0},    {FieldType::Time, 0},
    {FieldType::DateTime, 0}, {FieldType::Blob, 0},    {FieldType::Unknown, 0},
};

// Every typed read of a field's value, as text: what it gives (a double to the bit, a text's
// nullness, a timestamp's zone) or the message it refuses with.
QStringList typedReads(const data::Field& f) {
    // The six reads are appended in a fixed order and each adds exactly one entry, so two lists
    // can be compared position by position.
    QStringList out;
    // Each read has its own try: a refusal becomes an entry of the list and the reads after it
    // still run. A blob or a word that cannot be read as a number thus still has its text
    // compared.
    const auto read = [&](const std::function<QString()>& how) {
        try {
            out << how();
        } catch (const std::exception& e) {
            out << QStringLiteral("refused: ") + QString::fromUtf8(e.what());
        }
    };
    read([&] {
        const QString t = f.asString();
        // The quotes keep a text whose content is the word null apart from a null text, and an
        // empty text shows as two quotes.
        return t.isNull() ? QStringLiteral("null") : u'"' + t + u'"';
    });
    read([&] { return QString::number(f.asInteger()); });
    read([&] { return QString::number(f.asLargeInt()); });
    read([&] {
        const double d = f.asFloat();
        quint64 bits = 0;
        // The bits are printed in hexadecimal because a decimal text could round two close doubles
        // to the same digits. With this -0.0 reads 8000000000000000 and 0.0 reads 0.
        std::memcpy(&bits, &d, sizeof d);
        return QString::number(bits, 16);
    });
    read([&] { return f.asBoolean() ? QStringLiteral("true") : QStringLiteral("false"); });
    read([&] {
        const QDateTime t = f.asDateTime();
        // The time spec is appended as a number, so two timestamps with the same clock reading
        // still differ if their specs do.
        return t.isValid() ? t.toString(Qt::ISODateWithMs) + u' ' + QString::number(t.timeSpec())
                           : QStringLiteral("invalid");
    });
    return out;
}

// The repeated phrase stays within Windows-1252, euro sign included. The tail is added after the
// cut, so the result is size plus the tail's length, and a tail such as a Cyrillic letter puts one
// character outside that set at the very end of a long text.
QString longText(int size, const QString& tail = {}) {
    const QString piece = QStringLiteral("Añadir 12 € de portes a la expedición; ");
    QString out;
    while (out.size() < size) out += piece;
    // The cut may fall anywhere in the phrase; its characters take one UTF-16 unit each, so none
    // is split. longText(3) gives the first three letters.
    out.truncate(size);
    return out + tail;
}

}  // namespace

// initTestCase fills one table, TIPOS, that the database tests share, each through its own
// transaction and without writing to it. QtTest runs the slots in the order declared here and
// feeds each test from the slot of the same name ending in _data. The tests of memory tables and
// of the store build their own data.
class TestDataSetStorage : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void fetchedRowsReadAsTheStatementGivesThem_data();
    void fetchedRowsReadAsTheStatementGivesThem();
    void valuesSurviveEditing_data();
    void valuesSurviveEditing();
    void sortMovesWholeRows();
    void manyEditsAndDeletesKeepEveryRow();
    void calculatedFieldsFollowTheirRow();
    void storeKeepsEveryKindInEitherSlot();
    void copiedValuesReadAsGivenOnes_data();
    void copiedValuesReadAsGivenOnes();
    void copiedValuesOfAMemoryTable();
    void typedReadsOfFetchedRows();
    void typedReadsInEveryFieldType_data();
    void typedReadsInEveryFieldType();

private:
    // Made in initTestCase and kept until the test object goes, so it outlives the transactions
    // and queries that the tests build on it.
    std::unique_ptr<TempDatabase> temp_;
};

// Makes 304 rows: IDs 1 to 4 hold NULLs and extremes and are looked up by ID in the tests; IDs 10
// to 309 hold values computed from i = ID - 10. Their dates are 12173 days apart, from year 1 to
// year 9966, and their hours run from midnight to 23:50:47.983. Changing a formula here changes
// numbers the tests expect.
void TestDataSetStorage::initTestCase() {
    temp_ = std::make_unique<TempDatabase>();
    db::Transaction tr(temp_->database());
    // Column D is declared DATE, yet the rows give it a time of day and the tests expect that time
    // back to the millisecond.
    run(tr,
        "CREATE TABLE TIPOS (ID INTEGER NOT NULL PRIMARY KEY, I INTEGER, S SMALLINT, "
        "N2 NUMERIC(15,2), N1 NUMERIC(4,1), DP DOUBLE PRECISION, FL FLOAT, D DATE, B BOOLEAN, "
        "C CHAR(6), V VARCHAR(60), VO VARCHAR(8) CHARACTER SET OCTETS, "
        "CO CHAR(4) CHARACTER SET OCTETS, M BLOB SUB_TYPE 1, BB BLOB SUB_TYPE 0, N9 NUMERIC(9,2))");
    // The table has to be committed before a statement can insert into it; the retaining commit
    // keeps the same transaction going for the inserts below.
    tr.commitRetaining();
    // B is left out of the column list on purpose: the UPDATE at the end fills it by literal.
    db::Statement insert(
        tr,
        "INSERT INTO TIPOS (ID, I, S, N2, N1, DP, FL, D, C, V, VO, CO, M, BB, N9) "
        "VALUES (:ID, :I, :S, :N2, :N1, :DP, :FL, :D, :C, :V, :VO, :CO, :M, :BB, :N9)");
    const auto row = [&](int id, const QVariantList& values) {
        // The statement is reused for every row, so without this a row with fewer values would
        // keep those of the row before it.
        insert.clearParams();
        insert.setParam("ID", id);
        // Values are matched to these names by position, so each list below must follow this
        // order.
        const QStringList names = {"I", "S", "N2", "N1", "DP", "FL", "D",
                                   "C", "V", "VO", "CO", "M",  "BB", "N9"};
        // The loop runs over the values given, not the names: an empty list sets only the ID and
        // leaves all the other parameters unset.
        for (qsizetype i = 0; i < values.size(); ++i) insert.setParam(names[i], values[i]);
        insert.execute();
    };
    const auto utc = [](QDate d, QTime t) { return QDateTime(d, t, Qt::UTC); };
    row(1, {});  // every value NULL
    // Lowest integers, the bytes 0x80-0x9F as text, octets with a zero in front, and a long memo
    // and blob. N9 has two decimals, so -21474836.48 is -2147483648 in hundredths, the lowest
    // 32-bit integer.
    row(2, {std::numeric_limits<qint32>::min(), -32768, 12345.67, -12.3, 1e300, 1.5,
            utc(QDate(2026, 12, 16), QTime(13, 45, 7, 123)), "ab", highHalf(),
            QByteArray("\x00\xff\x80", 3), QByteArray("\x01\x02", 2), longText(40000),
            everyByte(300000), -21474836.48});
    // The highest integers, with 21474836.47 as 2147483647 in hundredths, the first day of year 1
    // and the empty values: empty texts, octets and blobs that must not be taken for NULL.
    row(3, {std::numeric_limits<qint32>::max(), 32767, -0.01, 999.9, -2.5e-300, -0.25,
            utc(QDate(1, 1, 1), QTime(0, 0)), "", "", QByteArray(""), QByteArray(""), "",
            QByteArray(""), 21474836.47});
    // Zeros, which must not be taken for NULL either, the last millisecond of year 9999, octet
    // columns filled to their full width and a blob of one zero byte.
    row(4, {0, 0, 0.0, 0.0, 0.0, 0.0, utc(QDate(9999, 12, 31), QTime(23, 59, 59, 999)), "ñÁü¿¡",
            "ñandú ÁÉÍÓÚ ü ¿¡ «» ° ª º ÿ", QByteArray(8, '\xff'), QByteArray(4, '\0'), highHalf(),
            QByteArray(1, '\0'), -0.07});
    // dates across the whole range, at every kind of hour
    for (int i = 0; i < 300; ++i)
        row(10 + i, {i, i % 100, i * 1.25, i % 999 / 10.0, i / 7.0, i / 4.0,
                     utc(QDate(1, 1, 1).addDays(qint64(i) * 12173),
                         QTime::fromMSecsSinceStartOfDay((i * 287117) % 86400000)),
                     QString::number(i), QStringLiteral("fila %1 €").arg(i), QVariant(), QVariant(),
                     QVariant(), QVariant(), i * 333.33 - 50000});
    // booleans by literal: NULL only in the row of NULLs
    run(tr,
        "UPDATE TIPOS SET B = CASE WHEN I IS NULL THEN NULL WHEN MOD(ID, 2) = 0 THEN TRUE "
        "ELSE FALSE END");
    // Makes the rows visible to the transactions that the tests open for themselves.
    tr.commit();
}

void TestDataSetStorage::fetchedRowsReadAsTheStatementGivesThem_data() {
    QTest::addColumn<bool>("uniDirectional");
    QTest::newRow("buffered") << false;
    QTest::newRow("unidirectional") << true;
}

// Every column type the host's dialect gives, against what the database layer reads itself.
void TestDataSetStorage::fetchedRowsReadAsTheStatementGivesThem() {
    QFETCH(bool, uniDirectional);
    const QString select = QStringLiteral("SELECT * FROM TIPOS ORDER BY ID");
    db::Transaction tr(temp_->database());
    // The expected values come from db::Statement, in the same transaction the query uses below,
    // so both read the same rows and the test depends on no list of literals.
    std::vector<std::vector<QVariant>> expected;
    {
        db::Statement s(tr, select);
        s.execute();
        while (s.fetch()) {
            std::vector<QVariant> values;
            for (int i = 0; i < s.columnCount(); ++i) values.push_back(s.value(i));
            expected.push_back(std::move(values));
        }
    }
    // The 4 special rows and the 300 computed ones; it also keeps the comparisons below from
    // passing on an empty table.
    QCOMPARE(expected.size(), size_t(304));

    data::Query q(&temp_->database(), &tr);
    q.setSelectSql(select);
    q.setUniDirectional(uniDirectional);
    // With 7 rows at a time the 304 rows take 43 full chunks and one of 3, so the walk crosses
    // many chunk borders and ends on a partial one.
    q.setFetchChunk(7);
    q.open();
    size_t n = 0;
    for (; !q.eof(); q.next(), ++n) {
        // Stops a walk that gives too many rows before it is used as an index into expected.
        QVERIFY(n < expected.size());
        QCOMPARE(q.fieldCount(), int(expected[n].size()));
        for (int i = 0; i < q.fieldCount(); ++i) {
            const data::Field& field = *q.field(i);
            COMPARE_SAME(field.value(), expected[n][size_t(i)]);
            QCOMPARE(field.isNull(), !expected[n][size_t(i)].isValid());
            // Reads the row by its number as well while later rows may still be unfetched. A
            // unidirectional query is left out because it does not keep the rows already passed.
            if (!uniDirectional) COMPARE_SAME(q.valueAt(int(n), field), expected[n][size_t(i)]);
        }
    }
    QCOMPARE(n, expected.size());
    if (uniDirectional) {
        QVERIFY(q.recordCount() <= 7);  // no more than the last chunk
        return;
    }
    // every row read again after the whole buffer is there
    for (size_t r = 0; r < expected.size(); ++r)
        for (int i = 0; i < q.fieldCount(); ++i)
            COMPARE_SAME(q.valueAt(int(r), *q.field(i)), expected[r][size_t(i)]);
    // Row 2 is the only one with this text in V, so finding ID 2 shows that the search compares
    // the characters of 0x80-0x9F correctly.
    QVERIFY(q.locate("V", highHalf()));
    QCOMPARE(q.fieldByName("ID").asInteger(), 2);
    // The computed dates end in year 9966, so only row 4 can match.
    QVERIFY(q.locate("D", QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59, 999), Qt::UTC)));
    QCOMPARE(q.fieldByName("ID").asInteger(), 4);
}

void TestDataSetStorage::valuesSurviveEditing_data() {
    // The field type travels as an int and is cast back to FieldType in the test.
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("size");
    QTest::addColumn<QVariant>("first");
    QTest::addColumn<QVariant>("second");
    // The first value must not be NULL: the test checks that the field holding it says so. The
    // second replaces it in an edit, so pairs of very different size or range exercise more.
    const auto add = [](const char* name, FieldType type, int size, const QVariant& first,
                        const QVariant& second) {
        QTest::newRow(name) << int(type) << size << first << second;
    };
    add("text in Windows-1252", FieldType::String, 40, QStringLiteral("Añó ") + highHalf(), "otra");
    // The emoji takes two UTF-16 units, so this text also shows that such pairs stay together.
    add("text outside Windows-1252", FieldType::String, 40, QStringLiteral("Ελλάδα ✓ 😀 €"),
        QStringLiteral("Добрый день"));
    add("empty text", FieldType::String, 10, QStringLiteral(""), "x");
    add("long memo", FieldType::Memo, 0, longText(200000), "corto");
    add("long memo outside Windows-1252", FieldType::Memo, 0, longText(70000, "→ fin"),
        longText(3));
    add("blob", FieldType::Blob, 0, everyByte(1 << 20), QByteArray(1, '\0'));
    add("integer", FieldType::Integer, 0, std::numeric_limits<qint32>::min(),
        std::numeric_limits<qint32>::max());
    add("smallint", FieldType::SmallInt, 0, -32768, 32767);
    add("largeint", FieldType::LargeInt, 0, qlonglong(std::numeric_limits<qint64>::min()),
        qlonglong(std::numeric_limits<qint64>::max()));
    add("float", FieldType::Float, 0, 1.0 / 3, -0.0);
    // The first is the smallest positive double, the second lies close to the lowest one.
    add("float tiny", FieldType::Float, 0, 4.9e-324, -1.7e308);
    add("bcd", FieldType::Bcd, 2, 12345.67, -0.01);
    add("boolean", FieldType::Boolean, 0, true, false);
    add("date", FieldType::Date, 0, QDate(1, 1, 1), QDate(9999, 12, 31));
    // Day 5000000000 is above 4294967295 and so does not fit in 32 bits; the ordinary date that
    // replaces it does.
    add("date far away", FieldType::Date, 0, QDate::fromJulianDay(5000000000LL),
        QDate(2000, 2, 29));
    add("time", FieldType::Time, 0, QTime(23, 59, 59, 999), QTime(0, 0));
    add("timestamp", FieldType::DateTime, 0,
        QDateTime(QDate(2026, 12, 16), QTime(10, 0, 0, 1), Qt::UTC),
        QDateTime(QDate(1, 1, 1), QTime(0, 0), Qt::UTC));
    // Neither a list nor a point has a field type of its own, so these go through a field of type
    // Unknown, which must give back the original QVariant type.
    add("any: list and point", FieldType::Unknown, 0, QStringList{"a", "b"},
        QVariant::fromValue(QPoint(1, 2)));
    // The offset of 3600 seconds has to come back as an offset; the same instant given as 02:04
    // UTC would fail in same(). The second value changes the type within the same field.
    add("any: timestamp with offset", FieldType::Unknown, 0,
        QDateTime(QDate(2026, 1, 2), QTime(3, 4), Qt::OffsetFromUTC, 3600), qlonglong(7));
}

// One field of each type through append, edit and cancel, edit and post, insert and cancel,
// delete, and a NULL beside each value.
void TestDataSetStorage::valuesSurviveEditing() {
    QFETCH(int, type);
    QFETCH(int, size);
    QFETCH(QVariant, first);
    QFETCH(QVariant, second);
    data::MemoryDataSet m;
    data::Field* id = m.addField("ID", FieldType::Integer);
    data::Field* v = m.addField("V", FieldType(type), size);
    // A neighbour placed after the tested field: it is compared after each step, so a change that
    // spilled over from V would show here.
    data::Field* after = m.addField("DESPUES", FieldType::String, 10);
    m.open();
    m.appendRecord({1, first, "uno"});
    m.appendRecord({2, QVariant(), "dos"});
    m.appendRecord({3, second, "tres"});
    // Compares the whole table through valueAt, which takes a row number, so the steps around it
    // can rely on the current row staying where it was. The count is compared first because rows
    // is indexed by it.
    const auto check = [&](const QList<QVariantList>& rows) {
        QCOMPARE(m.recordCount(), int(rows.size()));
        for (int r = 0; r < m.recordCount(); ++r) {
            COMPARE_SAME(m.valueAt(r, *id), rows[r][0]);
            COMPARE_SAME(m.valueAt(r, *v), rows[r][1]);
            COMPARE_SAME(m.valueAt(r, *after), rows[r][2]);
        }
    };
    check({{1, first, "uno"}, {2, QVariant(), "dos"}, {3, second, "tres"}});
    m.first();
    COMPARE_SAME(v->value(), first);
    QVERIFY(!v->isNull());
    m.next();
    QVERIFY(v->isNull());

    // edit and cancel: the row as it was
    m.first();
    m.edit();
    v->setValue(second);
    // While editing, value() gives the new value and oldValue() the one before the edit; after the
    // cancel both give the original again.
    COMPARE_SAME(v->value(), second);
    COMPARE_SAME(v->oldValue(), first);
    m.cancel();
    COMPARE_SAME(v->value(), first);
    COMPARE_SAME(v->oldValue(), first);

    // edit and post, to NULL and from NULL
    m.edit();
    v->clear();
    m.post();
    QVERIFY(v->isNull());
    // Moves to row 2, NULL since it was appended, so that the next edit goes from NULL to a value.
    m.next();
    m.edit();
    v->setValue(first);
    // The old value of a NULL field is an invalid QVariant, not an empty or zero one.
    COMPARE_SAME(v->oldValue(), QVariant());
    m.post();
    COMPARE_SAME(v->value(), first);
    check({{1, QVariant(), "uno"}, {2, first, "dos"}, {3, second, "tres"}});

    // an insert cancelled leaves the others as they were
    m.insert();
    id->setValue(9);
    v->setValue(second);
    m.cancel();
    check({{1, QVariant(), "uno"}, {2, first, "dos"}, {3, second, "tres"}});

    // an insert posted in the middle, then the first row deleted
    m.first();
    m.next();
    // The current row is ID 2, and the new row goes in front of it: the order becomes 1, 4, 2, 3,
    // and once the first row is removed 4, 2, 3.
    m.insert();
    id->setValue(4);
    v->setValue(second);
    after->setValue("cuatro");
    m.post();
    m.first();
    m.remove();
    check({{4, second, "cuatro"}, {2, first, "dos"}, {3, second, "tres"}});
    QVERIFY(m.locate("ID", 2));
    COMPARE_SAME(v->value(), first);
}

// Sorting reorders rows whole: each keeps all its values, NULLs and wide texts included.
void TestDataSetStorage::sortMovesWholeRows() {
    data::MemoryDataSet m;
    m.addField("ID", FieldType::Integer);
    m.addField("NOMBRE", FieldType::String, 30);
    m.addField("IMPORTE", FieldType::Float);
    m.addField("FECHA", FieldType::DateTime);
    m.addField("NOTA", FieldType::Memo);
    m.addField("OTRO", FieldType::Unknown);
    m.open();
    std::map<int, QVariantList> rows;
    const QStringList names = {"Zamora", "ávila", "Ωmega", "Almería", "Cáceres", "Lugo"};
    // NULLs come every 7, 5 and 3 rows in three different fields, so rows have them in varying
    // combinations. Six names with five digits give 30 texts for 240 rows, which makes the second
    // sort field decide among equal names.
    for (int i = 0; i < 240; ++i) {
        QVariantList row = {
            i,
            i % 7 == 0 ? QVariant() : QVariant(names[i % names.size()] + QString::number(i % 5)),
            i % 5 == 0 ? QVariant() : QVariant(i * 0.5),
            QDateTime(QDate(2026, 1, 1).addDays(i), QTime(i % 24, 0), Qt::UTC),
            i % 3 == 0 ? QVariant() : QVariant(longText(i * 13, QStringLiteral("✓"))),
            QStringList{QString::number(i)}};
        // The same row is kept by ID outside the table and is the reference for every later
        // comparison.
        rows[i] = row;
        m.appendRecord(row);
    }
    QVERIFY(m.locate("ID", 100));
    // Taken before either sort, to be followed after both.
    const data::Bookmark hundred = m.bookmark();
    m.sortOnFields("NOMBRE;IMPORTE", true, true);
    QCOMPARE(m.fieldByName("ID").asInteger(), 100);  // the current row stays current
    // Looks up the expected row by the ID found at each position, so it holds for any order and
    // fails if a value was left behind when its row moved.
    const auto verify = [&] {
        QCOMPARE(m.recordCount(), 240);
        for (int r = 0; r < m.recordCount(); ++r) {
            const int key = m.valueAt(r, m.fieldByName("ID")).toInt();
            for (int f = 0; f < m.fieldCount(); ++f)
                COMPARE_SAME(m.valueAt(r, *m.field(f)), rows[key][f]);
        }
    };
    verify();
    QCOMPARE(m.valueAt(239, m.fieldByName("NOMBRE")), QVariant());  // NULL last, descending
    // Ascending this time, with NULL first. IMPORTE is NULL for each fifth row, so ID decides
    // among those and row 0 comes first.
    m.sortOnFields("IMPORTE;ID");
    verify();
    QVERIFY(m.valueAt(0, m.fieldByName("IMPORTE")).isNull());
    QCOMPARE(m.valueAt(0, m.fieldByName("ID")).toInt(), 0);
    m.gotoBookmark(hundred);
    // The bookmark still leads to its row after two sorts. Row 100 has a note, as 100 is not a
    // multiple of 3, and it ends outside Windows-1252.
    COMPARE_SAME(m.fieldByName("NOTA").value(), rows[100][4]);
    // Several rows carry this text (IDs 2, 32, 62 and so on), so the expected value is taken by
    // the ID of whichever was found.
    QVERIFY(m.locate("NOMBRE", names[2] + "2"));
    COMPARE_SAME(m.fieldByName("NOMBRE").value(), rows[m.fieldByName("ID").asInteger()][1]);
}

// Rows edited over and over (each post leaves the old bytes behind) and deleted: the store
// gives their room back and every row keeps its values.
void TestDataSetStorage::manyEditsAndDeletesKeepEveryRow() {
    data::MemoryDataSet m;
    m.addField("ID", FieldType::Integer);
    m.addField("NOTA", FieldType::Memo);
    m.addField("OTRO", FieldType::Unknown);
    m.addField("F", FieldType::Date);
    m.open();
    std::map<int, QVariantList> rows;
    for (int i = 0; i < 150; ++i) {
        rows[i] = {i, longText(1500 + i), QStringList{"fila", QString::number(i)},
                   QDate(2026, 12, 16)};
        m.appendRecord(rows[i]);
    }
    std::vector<data::Bookmark> marks;
    // The table is still in append order here, so the index of a bookmark is also the ID of its
    // row.
    for (m.first(); !m.eof(); m.next()) marks.push_back(m.bookmark());
    for (int round = 1; round <= 8; ++round) {
        for (m.first(); !m.eof(); m.next()) {
            const int key = m.fieldByName("ID").asInteger();
            QVariantList& row = rows[key];
            // Odd rounds end the text outside Windows-1252 and even rounds bring it back inside,
            // with a length that changes each time, so a row is stored in changing forms and
            // sizes.
            row[1] = longText(1500 + key + round, round % 2 ? QStringLiteral("Ж") : QString());
            // The first round turns the list stored at the start into a point, so the type in the
            // field changes as well as the value.
            row[2] = QVariant::fromValue(QPoint(key, round));
            row[3] = QDate(2026, 12, 16).addDays(round);
            m.edit();
            for (int f = 1; f < 4; ++f) m.field(f)->setValue(row[f]);
            m.post();
        }
        // a few rows go every round
        for (int key = round; key < 150; key += 37) {
            // Round 1 removes IDs 1, 38, 75, 112 and 149, and each later round four more. Each
            // removal is repeated in rows, which therefore stays the exact picture of the table:
            // 117 rows at the end.
            if (!rows.count(key) || !m.locate("ID", key)) continue;
            m.remove();
            rows.erase(key);
        }
    }
    QCOMPARE(m.recordCount(), int(rows.size()));
    for (int r = 0; r < m.recordCount(); ++r) {
        const int key = m.valueAt(r, m.fieldByName("ID")).toInt();
        QVERIFY(rows.count(key));
        for (int f = 0; f < m.fieldCount(); ++f)
            COMPARE_SAME(m.valueAt(r, *m.field(f)), rows[key][f]);
    }
    // ID 148 is never removed, as its remainder by 37 is 0 and the rounds start at 1. Its bookmark
    // has to survive eight edits and the removals around it; the one of ID 149, removed in round
    // 1, must no longer be valid.
    m.gotoBookmark(marks[148]);
    QCOMPARE(m.fieldByName("ID").asInteger(), 148);
    COMPARE_SAME(m.fieldByName("NOTA").value(), rows[148][1]);
    QVERIFY(!m.bookmarkValid(marks[149]));
}

// Calculated fields are computed as rows are fetched and kept with the row; an edit computes
// them again and a cancel gives back those of the row as read.
void TestDataSetStorage::calculatedFieldsFollowTheirRow() {
    db::Transaction tr(temp_->database());
    data::Query q(&temp_->database(), &tr);
    // Starts at ID 10 because the rows from there on have both V and D and consecutive IDs.
    q.setSelectSql("SELECT ID, V, D FROM TIPOS WHERE ID >= 10 ORDER BY ID");
    data::Field* etiqueta = q.addCalculatedField("ETIQUETA", FieldType::String, 80);
    data::Field* dia = q.addCalculatedField("DIA", FieldType::Date);
    // The handler reads the row through d and writes the calculated fields through the pointers
    // kept from addCalculatedField.
    q.onCalcFields = [&](data::DataSet& d) {
        etiqueta->setValue(d.fieldByName("V").asString() + u'#' + d.fieldByName("ID").asString());
        dia->setValue(d.fieldByName("D").asDateTime().date());
    };
    q.setFetchChunk(33);
    q.open();
    // Going to the last row brings in all the chunks, so every row has been computed before the
    // count and the comparisons.
    q.last();
    QCOMPARE(q.recordCount(), 300);
    for (int r = 0; r < q.recordCount(); ++r) {
        // IDs are consecutive from 10 and sorted, so position r holds ID 10 + r: position 0 must
        // give the text made from i = 0 and ID 10.
        const int key = 10 + r;
        QCOMPARE(q.valueAt(r, *etiqueta).toString(),
                 QStringLiteral("fila %1 €#%2").arg(key - 10).arg(key));
        QCOMPARE(q.valueAt(r, *dia).toDate(), QDate(1, 1, 1).addDays(qint64(key - 10) * 12173));
    }

    data::MemoryDataSet m;
    m.addField("A", FieldType::String, 20);
    m.addField("N", FieldType::Integer);
    data::Field* doble = m.addCalculatedField("DOBLE", FieldType::String, 40);
    m.onCalcFields = [&](data::DataSet& d) {
        // Depends on both fields, so a change to either one has to show in the result.
        doble->setValue(d.fieldByName("A").asString().repeated(d.fieldByName("N").asInteger()));
    };
    m.open();
    m.appendRecord({"€", 2});
    m.appendRecord({"ω", 3});
    QCOMPARE(doble->asString(), QStringLiteral("ωωω"));
    m.first();
    QCOMPARE(doble->asString(), QStringLiteral("€€"));
    m.edit();
    m.fieldByName("N").setValue(4);
    // The new result is there as soon as N is set, before any post, and the cancel below must
    // bring back the text with two signs.
    QCOMPARE(doble->asString(), QStringLiteral("€€€€"));
    m.cancel();
    QCOMPARE(doble->asString(), QStringLiteral("€€"));
    m.edit();
    m.fieldByName("A").setValue("Ж");
    m.post();
    QCOMPARE(doble->asString(), QStringLiteral("ЖЖ"));
    // The edit of the first row must leave the stored result of the second as it was.
    QCOMPARE(m.valueAt(1, *doble).toString(), QStringLiteral("ωωω"));
}

// The store itself: every kind of value in a narrow (4-byte) and a wide (8-byte) slot, read
// back the same, before and after a compaction that drops released blocks.
void TestDataSetStorage::storeKeepsEveryKindInEitherSlot() {
    // Pairs that are easily confused stand here together: a null and an empty text, int and uint,
    // a UTC timestamp and one with an offset. The Julian day -5000000000 is beyond 32 bits on the
    // negative side.
    const QVariantList kinds = {
        QVariant(),
        true,
        false,
        -7,
        qlonglong(1) << 40,
        2.5,
        QDate(2026, 12, 16),
        QDate::fromJulianDay(-5000000000LL),
        QTime(12, 0, 0, 5),
        QDateTime(QDate(2026, 12, 16), QTime(1, 2, 3), Qt::UTC),
        QDateTime(QDate(2026, 12, 16), QTime(1, 2, 3), Qt::OffsetFromUTC, -7200),
        QStringLiteral("Peñíscola €"),
        QStringLiteral("東京"),
        QString(),
        QStringLiteral(""),
        QByteArray("\0\1", 2),
        QByteArray(),
        QVariant::fromValue(QPoint(3, 4)),
        QVariant(uint(5)),
    };
    data::RowStore store;
    // The first slot is the narrow one and the second the wide one; each kind is packed into both.
    store.setLayout({false, true});
    std::vector<data::RowStore::Block> blocks;
    std::vector<data::RowStore::Block> released;
    for (const QVariant& kind : kinds) {
        const QVariantList values = {kind, kind};
        blocks.push_back(store.pack(std::vector<QVariant>(values.begin(), values.end())));
        // a block left behind between every two kept ones
        released.push_back(store.pack(std::vector<QVariant>{QVariant(longText(9000)), kind}));
    }
    const auto verify = [&] {
        for (qsizetype k = 0; k < kinds.size(); ++k) {
            for (int slot = 0; slot < 2; ++slot) {
                COMPARE_SAME(store.value(blocks[size_t(k)], slot), kinds[k]);
                // Only an invalid QVariant is NULL to the store: a null QString or null QByteArray
                // is a value and must answer false.
                QCOMPARE(store.isNull(blocks[size_t(k)], slot), !kinds[k].isValid());
            }
        }
    };
    verify();
    // The released blocks are not read again; from here on only those in blocks count.
    for (const auto block : released) store.release(block);
    QVERIFY(store.wasteful());
    // The store gets pointers so that it can update each block in place when it moves the data;
    // verify then reads through the same blocks. The vector must not grow while these pointers are
    // in use.
    std::vector<data::RowStore::Block*> used;
    for (auto& block : blocks) used.push_back(&block);
    // Measured after the release and before the compaction, so it still includes the room of the
    // released blocks.
    const size_t before = store.reserved();
    store.compact(used);
    QVERIFY(!store.wasteful());
    QVERIFY(store.reserved() < before / 4);
    // After a compaction no spare room is left: what is reserved is exactly what is used.
    QCOMPARE(store.reserved(), store.used());
    verify();
}

void TestDataSetStorage::copiedValuesReadAsGivenOnes_data() {
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("size");
    // Also supplies the rows of typedReadsInEveryFieldType. The size is part of the name because
    // String appears twice, uncut and cut to 3.
    for (const auto& [type, size] : kDestinos)
        QTest::newRow(qPrintable(QStringLiteral("type %1 size %2").arg(int(type)).arg(size)))
            << int(type) << size;
}

// A fetched value copied packed into a memory row reads back as the same value given through
// QVariant would: every column of every type (NULLs, the bytes 0x80-0x9F, empty and long
// texts, scaled numbers, timestamps) into a field of each type, converted, cut, or refused
// with the same message after the same rows.
void TestDataSetStorage::copiedValuesReadAsGivenOnes() {
    QFETCH(int, type);
    QFETCH(int, size);
    db::Transaction tr(temp_->database());
    data::Query q(&temp_->database(), &tr);
    q.setSelectSql("SELECT * FROM TIPOS ORDER BY ID");
    q.open();
    for (int c = 0; c < q.fieldCount(); ++c) {
        // Each call walks the query from its first row, so one buffered query serves both loads of
        // every column.
        const Cargado given = cargar(q, c, FieldType(type), size, false);
        const Cargado copied = cargar(q, c, FieldType(type), size, true);
        const QString column = q.field(c)->fieldName();
        // Two empty errors are equal too, so this covers both a load that went through and one
        // that was refused with the same words.
        QVERIFY2(copied.error == given.error,
                 qPrintable(column + ": " + copied.error + " / " + given.error));
        // Must come before the loop, which uses the row numbers of given to index copied.
        QVERIFY2(copied.values.size() == given.values.size(), qPrintable(column));
        for (size_t r = 0; r < given.values.size(); ++r) {
            if (!same(copied.values[r], given.values[r]))
                QFAIL(qPrintable(QStringLiteral("%1, row %2: copied %3, given %4")
                                     .arg(column)
                                     .arg(r)
                                     .arg(shown(copied.values[r]), shown(given.values[r]))));
            QCOMPARE(copied.nulls[r], given.nulls[r]);
        }
    }
}

// The same from a memory table's rows: texts outside Windows-1252, dates beyond the packed
// range, integers that do not fit the field, and the row being edited, read as edited.
void TestDataSetStorage::copiedValuesOfAMemoryTable() {
    data::MemoryDataSet source;
    source.addField("T", FieldType::String, 40);
    source.addField("I", FieldType::Integer);
    source.addField("L", FieldType::LargeInt);
    source.addField("B", FieldType::Boolean);
    source.addField("D", FieldType::Date);
    source.addField("H", FieldType::Time);
    source.addField("S", FieldType::DateTime);
    source.addField("F", FieldType::Float);
    source.addField("O", FieldType::Unknown);
    source.open();
    const QDateTime utc(QDate(2026, 12, 16), QTime(13, 45, 7, 123), Qt::UTC);
    // 40000 is above the signed 16-bit limit of 32767 but within 65535, and 1 << 40 is beyond 32
    // bits, so some target fields can hold them and others cannot.
    source.appendRecord({QStringLiteral("Ελλάδα ✓ 😀 €"), 40000, qlonglong(1) << 40, true,
                         QDate::fromJulianDay(5000000000LL), QTime(23, 59, 59, 999), utc, 2.5,
                         QVariant::fromValue(QPoint(1, 2))});
    // -40000 fits no 16-bit integer, signed or not, while -32768 is the lowest signed one. The
    // text has spaces around its number, and the last field holds a timestamp with an offset.
    source.appendRecord({QStringLiteral(" 12 "), -40000, qlonglong(-32768), false,
                         QDate(2026, 2, 28), QTime(0, 0),
                         QDateTime(QDate(1, 1, 1), QTime(0, 0), Qt::UTC), -0.0,
                         QDateTime(QDate(2026, 1, 2), QTime(3, 4), Qt::OffsetFromUTC, 3600)});
    // An empty record gives a row with every field NULL.
    source.appendRecord({});
    source.appendRecord({highHalf(), 7, qlonglong(65535), true, QDate(1, 1, 1), QTime(12, 0), utc,
                         1e300, qlonglong(3)});
    for (int c = 0; c < source.fieldCount(); ++c) {
        // Nine source fields by fifteen targets, each loaded both ways from a new table.
        for (const auto& [type, size] : kDestinos) {
            const QString what = QStringLiteral("%1 into type %2 size %3")
                                     .arg(source.field(c)->fieldName())
                                     .arg(int(type))
                                     .arg(size);
            const Cargado given = cargar(source, c, type, size, false);
            const Cargado copied = cargar(source, c, type, size, true);
            QVERIFY2(copied.error == given.error, qPrintable(what + ": " + copied.error));
            QVERIFY2(copied.values.size() == given.values.size(), qPrintable(what));
            for (size_t r = 0; r < given.values.size(); ++r) {
                QVERIFY2(
                    same(copied.values[r], given.values[r]),
                    qPrintable(what + QStringLiteral(": row %1 copied %2, given %3")
                                          .arg(r)
                                          .arg(shown(copied.values[r]), shown(given.values[r]))));
                QCOMPARE(copied.nulls[r], given.nulls[r]);
            }
        }
    }
    // the row being edited gives its new values, and the table does not move
    source.last();
    source.edit();
    // From here the row differs from what is stored, as nothing is posted; the copies below must
    // take the edited values.
    source.fieldByName("T").setValue(QStringLiteral("editada"));
    source.fieldByName("I").clear();
    // Called without walking: going to the first row would leave the row under edit. The result is
    // the single active row.
    const Cargado texto = cargar(source, 0, FieldType::String, 0, true, false);
    const Cargado numero = cargar(source, 1, FieldType::Float, 0, true, false);
    QCOMPARE(texto.values.size(), size_t(1));
    COMPARE_SAME(texto.values[0], QStringLiteral("editada"));
    // The cleared integer arrives as NULL in a field of another type, not as 0.
    QCOMPARE(numero.nulls, std::vector<bool>{true});
    // Reading the row must neither end the edit nor move the table from its fourth row.
    QCOMPARE(source.state(), data::State::Edit);
    QCOMPARE(source.recNo(), 4);
}

// The fields' typed reads of fetched rows give what the same reads of their values give (the
// row read while being edited, through its values): every column of every type, NULLs, the
// bytes 0x80-0x9F, scaled numbers, timestamps of every kind of hour, blobs; and the known values
// themselves.
void TestDataSetStorage::typedReadsOfFetchedRows() {
    db::Transaction tr(temp_->database());
    // editable, so that a row can be read through its values; nothing is posted
    data::SqlDataSet q(&temp_->database(), &tr);
    q.setSelectSql("SELECT * FROM TIPOS ORDER BY ID");
    q.setModifySql("UPDATE TIPOS SET I = :I WHERE ID = :OLD_ID");
    q.open();
    int r = 0;
    for (; !q.eof(); q.next(), ++r) {
        for (int c = 0; c < q.fieldCount(); ++c) {
            // The order matters: the fields are read first from the row as fetched, then again
            // while editing, when the reads go through the values. The cancel returns the row to
            // its fetched form for the next column.
            const QStringList packed = typedReads(*q.field(c));
            q.edit();
            const QStringList values = typedReads(*q.field(c));
            q.cancel();
            QVERIFY2(packed == values, qPrintable(QStringLiteral("%1, row %2: %3 / %4")
                                                      .arg(q.field(c)->fieldName())
                                                      .arg(r)
                                                      .arg(packed.join(u'|'), values.join(u'|'))));
        }
    }
    QCOMPARE(r, 304);

    const auto utc = [](QDate d, QTime t) { return QDateTime(d, t, Qt::UTC); };
    QVERIFY(q.locate("ID", 1));
    for (const char* name : {"I", "N1", "N2", "N9", "D", "V", "M"}) {
        const data::Field& f = q.fieldByName(name);
        // A NULL is not refused by a typed read: it gives a null text, zero, or an invalid
        // timestamp.
        QVERIFY(f.asString().isNull());
        QCOMPARE(f.asInteger(), 0);
        QCOMPARE(f.asFloat(), 0.0);
        QVERIFY(!f.asDateTime().isValid());
    }
    QVERIFY(q.locate("ID", 2));
    QCOMPARE(q.fieldByName("I").asInteger(), std::numeric_limits<qint32>::min());
    QCOMPARE(q.fieldByName("I").asString(), QStringLiteral("-2147483648"));
    QCOMPARE(q.fieldByName("S").asLargeInt(), qint64(-32768));
    // QCOMPARE allows a tiny difference between doubles; the comparison to the bit is the one made
    // with typedReads above.
    QCOMPARE(q.fieldByName("N2").asFloat(), 12345.67);
    // A number with decimals is rounded, not cut: 12345.67 reads as 12346.
    QCOMPARE(q.fieldByName("N2").asInteger(), 12346);
    QCOMPARE(q.fieldByName("N1").asFloat(), -12.3);
    QCOMPARE(q.fieldByName("N9").asFloat(), -21474836.48);
    // The text of a number has a decimal comma, and below, that of a timestamp puts the day first
    // and leaves out the milliseconds.
    QCOMPARE(q.fieldByName("N9").asString(), QStringLiteral("-21474836,48"));
    QCOMPARE(q.fieldByName("DP").asFloat(), 1e300);
    QCOMPARE(q.fieldByName("FL").asFloat(), 1.5);
    QCOMPARE(q.fieldByName("V").asString(), highHalf());
    QCOMPARE(q.fieldByName("D").asDateTime(), utc(QDate(2026, 12, 16), QTime(13, 45, 7, 123)));
    QCOMPARE(q.fieldByName("D").asString(), QStringLiteral("16/12/2026 13:45:07"));
    // The UPDATE in initTestCase gives TRUE to even IDs, so row 2 is true and row 3, checked
    // further down, is false.
    QVERIFY(q.fieldByName("B").asBoolean());
    // octets read as Windows-1252 text
    QCOMPARE(q.fieldByName("VO").asString(), QString(QChar(0)) + QChar(0xFF) + QChar(0x20AC));
    QCOMPARE(q.fieldByName("M").asString(), longText(40000));
    QVERIFY(q.locate("ID", 4));
    QCOMPARE(q.fieldByName("V").asString(), QStringLiteral("ñandú ÁÉÍÓÚ ü ¿¡ «» ° ª º ÿ"));
    QCOMPARE(q.fieldByName("D").asDateTime(), utc(QDate(9999, 12, 31), QTime(23, 59, 59, 999)));
    // ID 11 is the computed row of i = 1: its date is 12173 days after the first, its time 287117
    // ms or 00:04:47.117, N1 is 0.1 and N9 is 333.33 - 50000.
    QVERIFY(q.locate("ID", 11));
    QCOMPARE(q.fieldByName("D").asDateTime(),
             utc(QDate(1, 1, 1).addDays(12173), QTime::fromMSecsSinceStartOfDay(287117)));
    QCOMPARE(q.fieldByName("N1").asFloat(), 0.1);
    QCOMPARE(q.fieldByName("N9").asFloat(), -49666.67);
    QVERIFY(q.locate("ID", 3));
    QVERIFY(!q.fieldByName("B").asBoolean());
    QCOMPARE(q.fieldByName("I").asLargeInt(), qint64(std::numeric_limits<qint32>::max()));
    QCOMPARE(q.fieldByName("N2").asFloat(), -0.01);
    QCOMPARE(q.fieldByName("D").asDateTime(), utc(QDate(1, 1, 1), QTime(0, 0)));
    // This comparison would also accept a null text, so the next line checks that the empty text
    // of row 3 is not null.
    QCOMPARE(q.fieldByName("V").asString(), QString(""));
    QVERIFY(!q.fieldByName("V").asString().isNull());
}

void TestDataSetStorage::typedReadsInEveryFieldType_data() {
    copiedValuesReadAsGivenOnes_data();
}

// The same with every column loaded into a field of each type (a text read as a number, a
// number as a text, a timestamp as a date...): packed and through the values, the same
// results and the same refusals.
void TestDataSetStorage::typedReadsInEveryFieldType() {
    QFETCH(int, type);
    QFETCH(int, size);
    db::Transaction tr(temp_->database());
    data::Query q(&temp_->database(), &tr);
    q.setSelectSql("SELECT * FROM TIPOS ORDER BY ID");
    q.open();
    for (int c = 0; c < q.fieldCount(); ++c) {
        // A new table for each column, so that a refused load leaves nothing behind for the next
        // one.
        data::MemoryDataSet m;
        m.addField("X", FieldType(type), size);
        m.open();
        q.first();
        bool first = true;
        try {
            m.appendRows([&](data::MemoryDataSet::NewRow& row) {
                // Advances before every row but the first and then tests for the end, so the first
                // row is not skipped and the load stops after the last.
                if (!first) q.next();
                first = false;
                if (q.eof()) return false;
                row.copy(0, *q.field(c));
                return true;
            });
        } catch (const std::exception&) {
            // a value the field refuses ends the load: the rows before it are read
        }
        int r = 0;
        for (m.first(); !m.eof(); m.next(), ++r) {
            const QStringList packed = typedReads(*m.field(0));
            // Editing makes the reads go through the values, and the cancel leaves the table on
            // the same row, so the walk can go on.
            m.edit();
            const QStringList values = typedReads(*m.field(0));
            m.cancel();
            QVERIFY2(packed == values, qPrintable(QStringLiteral("%1, row %2: %3 / %4")
                                                      .arg(q.field(c)->fieldName())
                                                      .arg(r)
                                                      .arg(packed.join(u'|'), values.join(u'|'))));
        }
    }
}

// The tests need only a core application, with no window system.
QTEST_GUILESS_MAIN(TestDataSetStorage)
#include "tst_datasetstorage.moc"
