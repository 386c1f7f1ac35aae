// The database layer against the embedded engine.
#include "platform/db/catalog.h"
#include "platform/db/database.h"
#include "platform/db/error.h"
#include "platform/db/statement.h"
#include "platform/db/transaction.h"
#include "platform/text/windows1252.h"
#include "support/tempdatabase.h"

#include <ibase.h>

#include <QDateTime>
#include <QDir>
#include <QRandomGenerator>
#include <QtTest>

using testsupport::TempDatabase;

namespace {

// Runs fixed SQL text in the caller's transaction and binds nothing, so any value must already be
// written into the text. The work stays uncommitted: the caller decides between commit and
// rollback.
void run(db::Transaction& tr, const QString& sql) {
    db::Statement s(tr, sql);
    s.setVerbatim(true);
    s.execute();
}

// Gives the first column of the first row and ignores any further rows. With no row it gives an
// invalid QVariant, whose toInt() is 0, so a caller comparing with 0 can't tell a missing row from
// a stored zero.
QVariant single(db::Transaction& tr, const QString& sql) {
    db::Statement s(tr, sql);
    s.execute();
    if (!s.fetch()) return QVariant();
    return s.value(0);
}

}  // namespace

// Qt Test runs the private slots in the order declared here, after initTestCase, and calls a slot
// once for each row its _data partner adds. The tests share one database and its table T, so each
// one must roll back or delete the rows it writes: later tests count and compare rows by ID.
class TestDb : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void parameterParsing_data();
    void parameterParsing();
    void doubleQuotedLiteralIsText();
    void textRoundTripKeepsWindows1252Bytes();
    void characterOutsideWindows1252IsRefused();
    void parameterBesideQuotedTime();
    void markerWithoutValueIsAnErrorEveryTime();
    void repeatedNamesBindTogetherAndValuesSurvivePrepare();
    void typesAndNulls();
    void rowsAffected();
    void commitRetainingKeepsCursorOpen();
    void fullCommitEndsCursorAndTransactionRestarts();
    void lockConflictIsRecognised();
    void largeBlobsRoundTrip();
    void generatorSteps();
    void longStatementCancelledFromAnotherThread();
    void cancelWithNothingRunningIsForgotten();
    void objectTextsOfEachKind_data();
    void objectTextsOfEachKind();
    void storedProcedureOutputs();
    void engineErrorCarriesCodes();
    void longDatabaseNameGivesWholeMessage();
    void attachAheadTakenOnlyByTheSameParameters_data();
    void attachAheadTakenOnlyByTheSameParameters();
    void attachAheadGivesItsErrorAsAPlainAttach();

private:
    // Order matters: members are destroyed in reverse, so tr_ goes before the database it was made
    // on.
    std::unique_ptr<TempDatabase> temp_;
    std::unique_ptr<db::Transaction> tr_;
};

// Builds the schema once for the whole run. A failure here makes Qt Test skip the test functions.
void TestDb::initTestCase() {
    temp_ = std::make_unique<TempDatabase>();
    tr_ = std::make_unique<db::Transaction>(temp_->database());
    // Only ID is required, so a test can insert just the columns it is about and read the others
    // back as NULL.
    run(*tr_, "CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, S VARCHAR(40), C CHAR(5), "
              "N NUMERIC(9,2), M NUMERIC(15,2), D DATE, F DOUBLE PRECISION, "
              "SM SMALLINT, TB BLOB SUB_TYPE 1, BB BLOB SUB_TYPE 0)");
    run(*tr_, "CREATE GENERATOR GENIDT");
    // The outputs are simple to predict from the inputs: A = 21 gives DOBLE = 42, and TXT comes
    // back in ECO with "!" added.
    run(*tr_,
        "CREATE PROCEDURE PRDOBLE (A INTEGER, TXT VARCHAR(20)) RETURNS (DOBLE INTEGER, "
        "ECO VARCHAR(40)) AS BEGIN DOBLE = A * 2; ECO = TXT || \"!\"; SUSPEND; END");
    // The tests open transactions of their own, and one a second attachment, so the schema must be
    // committed before they can use it.
    tr_->commit();
}

// Each row holds the SQL as written, the text expected for the engine with a "?" in place of each
// name, and the names in order of appearance, in upper case.
void TestDb::parameterParsing_data() {
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("parsed");
    QTest::addColumn<QStringList>("names");
    QTest::newRow("plain") << "SELECT * FROM T WHERE ID = :Id AND S = :s"
                           << "SELECT * FROM T WHERE ID = ? AND S = ?" << QStringList{"ID", "S"};
    // The colons of the time lie inside double quotes and must reach the engine untouched. Only
    // :EMPRESA becomes a marker.
    QTest::newRow("quoted time") << "WHERE D <= \"12/31/2024 23:59:59\" AND E = :EMPRESA"
                                 << "WHERE D <= \"12/31/2024 23:59:59\" AND E = ?"
                                 << QStringList{"EMPRESA"};
    // The doubled quote does not end the literal, which runs on to the quote after X, so :X is
    // plain text.
    QTest::newRow("single quotes with doubled quote") << "S = 'a '':X' OR S = :Y"
                                                      << "S = 'a '':X' OR S = ?" << QStringList{"Y"};
    // The line comment ends at the newline, so :SI on the next line counts while the names in both
    // comments stay as they are.
    QTest::newRow("comments") << "-- :NO\nX = :SI /* :TAMPOCO */"
                              << "-- :NO\nX = ? /* :TAMPOCO */" << QStringList{"SI"};
    // Every appearance gets a marker and an entry of its own, even when the names differ only in
    // case: three markers, three entries, two distinct names.
    QTest::newRow("repeated") << ":a + :A + :b" << "? + ? + ?" << QStringList{"A", "A", "B"};
    QTest::newRow("old value") << "WHERE ID = :OLD_ID" << "WHERE ID = ?" << QStringList{"OLD_ID"};
    // This literal ends at }' and not at the quote between the braces. A scan that stopped at the
    // inner quote would take the last one as the start of a new string and swallow :Y.
    QTest::newRow("q-literal holding a quote") << "S = q'{'}' AND T = :Y"
                                               << "S = q'{'}' AND T = ?" << QStringList{"Y"};
    // The prefix also works in upper case and with another pair of delimiters.
    QTest::newRow("q-literal holding a name") << "X = Q'<:NO>' AND Y = :SI"
                                              << "X = Q'<:NO>' AND Y = ?" << QStringList{"SI"};
    QTest::newRow("colon without name") << "X = ':' || :P || ' :1'" << "X = ':' || ? || ' :1'"
                                        << QStringList{"P"};
}

void TestDb::parameterParsing() {
    QFETCH(QString, sql);
    QFETCH(QString, parsed);
    QFETCH(QStringList, names);
    const db::ParsedSql out = db::parseParameters(sql);
    QCOMPARE(out.sql, parsed);
    QCOMPARE(out.names, names);
}

// A "?" of its own has no value to fill it: every execute is the same clear error (the second
// one once read past the values).
void TestDb::markerWithoutValueIsAnErrorEveryTime() {
    db::Transaction tr(temp_->database());
    // One marker comes from the name ID and has a value; the other is bare and has no name through
    // which setParam could reach it.
    db::Statement s(tr, "SELECT ID FROM T WHERE ID = :ID OR ID = ?");
    s.setParam("ID", 1);
    // Three rounds on the same Statement show that a failed execute leaves nothing behind that
    // changes the next one.
    for (int vez = 0; vez < 3; ++vez) {
        try {
            s.execute();
            QFAIL("a statement with a marker and no value ran");
        } catch (const db::Error& e) {
            QVERIFY2(e.message().contains(QStringLiteral("parámetros sin nombre")),
                     qPrintable(e.message()));
        }
        // The failed statement must not count as prepared, or the next execute could skip the
        // check that refused it.
        QVERIFY(!s.prepared());
    }
    tr.rollback();
}

// Firebird reads double quotes as text in SQL dialect 1 and as an identifier in dialect 3, so this
// fails if the connection's dialect changes. It covers both paths: single with its parameter
// parsing, and run with verbatim text.
void TestDb::doubleQuotedLiteralIsText() {
    db::Transaction tr(temp_->database());
    QCOMPARE(single(tr, "SELECT \"hola\" FROM RDB$DATABASE").toString(), QString("hola"));
    run(tr, "INSERT INTO T (ID, S) VALUES (1, \"doble\")");
    QCOMPARE(single(tr, "SELECT S FROM T WHERE ID = 1 AND S = \"doble\"").toString(),
             QString("doble"));
    tr.rollback();
}

void TestDb::textRoundTripKeepsWindows1252Bytes() {
    db::Transaction tr(temp_->database());
    // The accented letters and the euro sign all exist in Windows-1252. The euro sign is the one
    // that tells it from Latin-1, which has none.
    const QString text = QStringLiteral("Expedición Ñandú Ça 10 €");
    db::Statement ins(tr, "INSERT INTO T (ID, S) VALUES (:ID, :S)");
    ins.setParam("ID", 2);
    ins.setParam("S", text);
    ins.execute();
    QCOMPARE(single(tr, "SELECT S FROM T WHERE ID = 2").toString(), text);
    // The cast to OCTETS makes the engine hand over the stored bytes without character set
    // conversion, so a matching error in writing and reading can't hide.
    const QByteArray stored =
        single(tr, "SELECT CAST(S AS VARCHAR(40) CHARACTER SET OCTETS) FROM T WHERE ID = 2")
            .toByteArray();
    // The literal is split after \xD1 and \xC7 because the "a" that follows is a hex digit and
    // would be read as part of the escape.
    QCOMPARE(stored, QByteArray("Expedici\xF3n \xD1" "and\xFA \xC7" "a 10 \x80"));
    // The euro sign is character 24 of the text: 10 letters, a space, 5, a space, 2, a space,
    // "10", a space, then the sign. In Windows-1252 it is the single byte 0x80.
    QCOMPARE(single(tr, "SELECT ASCII_VAL(SUBSTRING(S FROM 24 FOR 1)) FROM T WHERE ID = 2").toInt(),
             0x80);
    tr.rollback();
}

void TestDb::characterOutsideWindows1252IsRefused() {
    db::Transaction tr(temp_->database());
    db::Statement ins(tr, "INSERT INTO T (ID, S) VALUES (3, :NOMBRE)");
    ins.setParam("NOMBRE", QStringLiteral("Łódź"));
    try {
        ins.execute();
        QFAIL("a character outside Windows-1252 was accepted");
    } catch (const text::EncodingError& e) {
        // The message must name both the parameter and the first character that doesn't fit, so
        // that the user can find the field to correct.
        QVERIFY2(e.message().contains("NOMBRE") && e.message().contains(QStringLiteral("Ł")),
                 qPrintable(e.message()));
    }
    // The refusal leaves the transaction usable, and no row was written.
    QCOMPARE(single(tr, "SELECT COUNT(*) FROM T WHERE ID = 3").toInt(), 0);
    tr.rollback();
}

void TestDb::parameterBesideQuotedTime() {
    db::Transaction tr(temp_->database());
    run(tr, "INSERT INTO T (ID, D) VALUES (4, \"12/31/2024 23:59:59\")");
    // The row holds exactly the time in the condition, so <= lets it through only if the quoted
    // text arrived whole and 4 was bound to :ID.
    db::Statement q(tr, "SELECT ID FROM T WHERE D <= \"12/31/2024 23:59:59\" AND ID = :ID");
    q.setParam("ID", 4);
    q.execute();
    QVERIFY(q.fetch());
    QCOMPARE(q.value(0).toInt(), 4);
    tr.rollback();
}

void TestDb::repeatedNamesBindTogetherAndValuesSurvivePrepare() {
    db::Transaction tr(temp_->database());
    // With X = 2 both sides of the OR pick ID 2, since 2 * 10 - 18 = 2, and AND binds tighter than
    // OR. One setParam call, in either case, has to fill both X markers.
    db::Statement q(tr, "SELECT ID FROM T WHERE ID = :X OR ID = :x * 10 - 18 AND 1 = :Y");
    // Here a repeated name is listed once, unlike the list from parseParameters, which has one
    // entry for each marker.
    QCOMPARE(q.paramNames(), (QStringList{"X", "Y"}));
    q.setParam("x", 2);
    q.setParam("Y", 1);
    run(tr, "INSERT INTO T (ID) VALUES (2)");
    q.prepare();  // values set before prepare stay
    q.execute();
    QVERIFY(q.fetch());
    QCOMPARE(q.value(0).toInt(), 2);
    QVERIFY(!q.fetch());
    q.setSql("SELECT ID FROM T WHERE ID = :X");  // a name that stays keeps its value
    q.execute();
    QVERIFY(q.fetch());
    QCOMPARE(q.value(0).toInt(), 2);
    // A name that isn't in the current text is refused, so a misspelt parameter shows up at
    // setParam and not as a missing value later.
    QVERIFY_THROWS_EXCEPTION(db::Error, q.setParam("NADA", 1));
    tr.rollback();
}

void TestDb::typesAndNulls() {
    db::Transaction tr(temp_->database());
    db::Statement ins(tr, "INSERT INTO T (ID, S, C, N, M, D, F, SM) "
                          "VALUES (:ID, :S, :C, :N, :M, :D, :F, :SM)");
    // The milliseconds check that the time of day isn't cut to whole seconds. UTC on both sides
    // keeps the comparison free of the machine's time zone.
    const QDateTime when(QDate(2024, 1, 31), QTime(14, 5, 9, 123), Qt::UTC);
    ins.setParam("ID", 5);
    ins.setParam("S", QString());  // a null QString is NULL
    ins.setParam("C", "ab");
    ins.setParam("N", 1234.56);
    ins.setParam("M", 2.5);
    ins.setParam("D", when);
    ins.setParam("F", 0.1);
    ins.setParam("SM", 7);
    ins.execute();
    db::Statement q(tr, "SELECT S, C, N, M, D, F, SM, TB, ID FROM T WHERE ID = 5");
    q.execute();
    QVERIFY(q.fetch());
    QVERIFY(q.isNull(0));
    QVERIFY(q.value(0).isNull());
    QCOMPARE(q.value(1).toString(), QString("ab   "));  // CHAR keeps its padding
    QCOMPARE(q.value(2).toDouble(), 1234.56);
    QCOMPARE(q.value(3).toDouble(), 2.5);
    QCOMPARE(q.value(4).toDateTime(), when);
    QCOMPARE(q.value(5).toDouble(), 0.1);
    // A SMALLINT comes out as a plain int, so callers need no case of their own for it.
    QCOMPARE(q.value(6).typeId(), QMetaType::Int);
    QCOMPARE(q.value(6).toInt(), 7);
    // TB was not in the INSERT: a NULL blob must read as a null value and not as empty text.
    QVERIFY(q.value(7).isNull());
    QCOMPARE(q.column(8).relation, QString("T"));
    // Column lookup ignores case, and indexes start at 0: S, C, N, M, D puts D at 4.
    QCOMPARE(q.columnIndex("d"), 4);
    QVERIFY(!q.fetch());
    // a plain date becomes midnight
    db::Statement up(tr, "UPDATE T SET D = :D WHERE ID = 5");
    up.setParam("D", QDate(2024, 2, 29));
    up.execute();
    QCOMPARE(single(tr, "SELECT D FROM T WHERE ID = 5").toDateTime(),
             QDateTime(QDate(2024, 2, 29), QTime(0, 0), Qt::UTC));
    tr.rollback();
}

void TestDb::rowsAffected() {
    db::Transaction tr(temp_->database());
    // Of the IDs 10, 11 and 12, the update from 11 on touches two. The count holds only while no
    // other test leaves rows with an ID of 11 or more.
    for (int id = 10; id < 13; ++id) run(tr, QString("INSERT INTO T (ID, S) VALUES (%1, 'x')").arg(id));
    db::Statement up(tr, "UPDATE T SET S = 'y' WHERE ID >= :DESDE");
    up.setParam("DESDE", 11);
    up.execute();
    QCOMPARE(up.rowsAffected(), 2);
    tr.rollback();
}

void TestDb::commitRetainingKeepsCursorOpen() {
    db::Transaction tr(temp_->database());
    for (int id = 100; id < 350; ++id)
        run(tr, QString("INSERT INTO T (ID) VALUES (%1)").arg(id));
    // A full commit before the cursor opens, so that the rollbackRetaining in the loop has none of
    // these rows to undo.
    tr.commit();
    db::Statement q(tr, "SELECT ID FROM T WHERE ID >= 100 ORDER BY ID");
    q.execute();
    int count = 0;
    while (q.fetch()) {
        QCOMPARE(q.value(0).toInt(), 100 + count);
        // The 250 rows bring a commitRetaining after rows 50, 100, 150, 200 and 250, and a
        // rollbackRetaining after row 120. The comparison with 100 + count would show a row lost
        // or repeated at any of those points.
        if (++count % 50 == 0) tr.commitRetaining();
        if (count == 120) tr.rollbackRetaining();
    }
    QCOMPARE(count, 250);
    // These rows were committed, so a rollback can't remove them; left behind, they would spoil
    // the count in tests such as rowsAffected.
    run(tr, "DELETE FROM T WHERE ID >= 100");
    tr.commit();
}

void TestDb::fullCommitEndsCursorAndTransactionRestarts() {
    db::Transaction tr(temp_->database());
    db::Statement q(tr, "SELECT 1 FROM RDB$DATABASE");
    q.execute();
    tr.commit();
    QVERIFY(!tr.active());
    // Fetching must fail and not quietly open a new transaction: the cursor ended with the commit,
    // and only a new execute may start again.
    QVERIFY_THROWS_EXCEPTION(db::Error, q.fetch());
    q.execute();  // used again, the transaction starts by itself
    QVERIFY(tr.active());
    QVERIFY(q.fetch());
    tr.commit();
}

void TestDb::lockConflictIsRecognised() {
    db::Transaction setup(temp_->database());
    run(setup, "INSERT INTO T (ID, S) VALUES (20, 'libre')");
    // The row must be committed for the second attachment to see it.
    setup.commit();

    // Declared before the transaction that uses it, so that an early return from a failed check
    // destroys that transaction first.
    db::Database other;
    temp_->attachAnother(other);
    // Both updates run on this one thread, so the conflict has to come back as an error. With
    // options that wait without limit, mine would wait for theirs, which could never end.
    db::Transaction mine(temp_->database(), db::TransactionOptions::sharedHost());
    db::Transaction theirs(other, db::TransactionOptions::sharedHost());
    run(theirs, "UPDATE T SET S = 'suyo' WHERE ID = 20");
    try {
        run(mine, "UPDATE T SET S = 'mio' WHERE ID = 20");
        QFAIL("the row held by the other attachment was written");
    } catch (const db::Error& e) {
        QVERIFY2(e.isLockConflict(), qPrintable(e.message()));
        // The engine may report the conflict under either code, so callers should ask
        // isLockConflict and not compare a single code.
        QVERIFY(e.code() == db::codes::kLockConflict || e.code() == db::codes::kDeadlock);
        QVERIFY(!e.message().isEmpty());
        QVERIFY(e.sqlCode() < 0);
    }
    mine.rollback();
    // The lock on the row must be released before the cleanup below, or its DELETE would meet the
    // same conflict.
    theirs.rollback();
    other.detach();
    db::Transaction cleanup(temp_->database());
    run(cleanup, "DELETE FROM T WHERE ID = 20");
    cleanup.commit();
}

void TestDb::largeBlobsRoundTrip() {
    db::Transaction tr(temp_->database());
    // One mebibyte is well over the 65,535 bytes that a single blob segment can carry, so writing
    // and reading both have to work in pieces.
    QByteArray binary(1024 * 1024, Qt::Uninitialized);
    // A fixed seed gives the same bytes on every run. They cover the full byte range, zero
    // included, so nothing may treat the data as a C string.
    QRandomGenerator random(42);
    for (char& c : binary) c = char(random.bounded(256));
    QString text;
    // The loop adds whole lines of 25 characters until it reaches the limit: 41,944 lines, or
    // 1,048,600 characters, slightly more than reserved. The accented letters, the euro sign and
    // the line ends must all survive the joins between pieces.
    text.reserve(1024 * 1024);
    while (text.size() < 1024 * 1024) text += QStringLiteral("Línea de expedición € Ñ\r\n");
    db::Statement ins(tr, "INSERT INTO T (ID, TB, BB) VALUES (30, :TB, :BB)");
    ins.setParam("TB", text);
    ins.setParam("BB", binary);
    ins.execute();
    db::Statement q(tr, "SELECT TB, BB FROM T WHERE ID = 30");
    q.execute();
    QVERIFY(q.fetch());
    QCOMPARE(q.value(0).toString(), text);
    QCOMPARE(q.value(1).toByteArray(), binary);
    tr.rollback();
}

void TestDb::generatorSteps() {
    db::Database& database = temp_->database();
    // Later values are compared with this one, so the test doesn't depend on where the generator
    // stands.
    const qint64 first = database.generatorValue("GENIDT");
    QCOMPARE(database.generatorValue("GENIDT"), first + 1);
    // A step of 0 reads the current value without moving it.
    QCOMPARE(database.generatorValue("GENIDT", 0), first + 1);
    // The argument must be a plain generator name; text that carries more SQL is refused with an
    // error.
    QVERIFY_THROWS_EXCEPTION(db::Error, database.generatorValue("X; DROP TABLE T"));
    database.defaultTransaction().commit();
}

// A statement that would run for days stops at the timer's limit with the engine's cancel
// code; the transaction and the attachment go on.
void TestDb::longStatementCancelledFromAnotherThread() {
    db::Database& database = temp_->database();
    db::Transaction tr(database);
    db::OperationTimer timer(database);
    // Joining the table with itself five times without a condition makes the engine count the
    // fifth power of its rows, far more than it can do in 300 milliseconds.
    db::Statement s(tr, "SELECT COUNT(*) FROM RDB$TYPES A, RDB$TYPES B, RDB$TYPES C, "
                        "RDB$TYPES D, RDB$TYPES E");
    bool stopped = false;
    timer.start(300);
    try {
        s.execute();
        // The limit may be reached in execute or in fetch, depending on where the engine does the
        // counting, so both are inside the try.
        s.fetch();
    } catch (const db::Error& e) {
        stopped = db::cancelled(e);
        QVERIFY2(stopped, qPrintable(e.message()));
    }
    // stop() tells whether the limit was reached: true here, false for the quick statement below.
    QVERIFY(timer.stop());
    QVERIFY(stopped);
    // not cancelled again: a quick statement under a fresh count runs to its end
    timer.start(60000);
    db::Statement q(tr, "SELECT COUNT(*) FROM RDB$DATABASE");
    q.execute();
    QVERIFY(q.fetch());
    QCOMPARE(q.value(0).toInt(), 1);
    QVERIFY(!timer.stop());
    tr.commit();
}

// A cancel asked for when nothing runs (the timer firing as a call ends) stops no later call:
// the engine has nothing to cancel, and clearCancel drops whatever it kept.
void TestDb::cancelWithNothingRunningIsForgotten() {
    db::Database& database = temp_->database();
    // The result says whether there was something to cancel.
    QVERIFY(!database.cancelOperation());
    database.clearCancel();
    db::Transaction tr(database);
    db::Statement q(tr, "SELECT COUNT(*) FROM RDB$DATABASE");
    q.execute();
    QVERIFY(q.fetch());
    QCOMPARE(q.value(0).toInt(), 1);
    tr.commit();
}

// What a name runs, from the catalog: the text of a procedure, a function, a view, a package
// or a table's computed columns, and an external function marked as such (it has none).
void TestDb::objectTextsOfEachKind_data() {
    // The kind travels as an int so that the enum needs no registration as a Qt metatype.
    QTest::addColumn<QString>("ddl");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("external");
    // The name is given in lower case here, which checks that the lookup ignores case.
    QTest::newRow("procedure") << "CREATE PROCEDURE PR_TEXTO RETURNS (N INTEGER) AS BEGIN N = 7; "
                                  "SUSPEND; END"
                               << "pr_texto" << int(db::ObjectText::Kind::Procedure) << "N = 7"
                               << false;
    QTest::newRow("function") << "CREATE FUNCTION F_TEXTO RETURNS INTEGER AS BEGIN RETURN 8; END"
                              << "F_TEXTO" << int(db::ObjectText::Kind::Function) << "RETURN 8"
                              << false;
    // The expected text is empty, and every string contains the empty one, so for this row it is
    // the kind and the external flag that decide.
    QTest::newRow("external function")
        << "DECLARE EXTERNAL FUNCTION F_EXTERNA INTEGER RETURNS INTEGER BY VALUE "
           "ENTRY_POINT 'IB_UDF_abs' MODULE_NAME 'ib_udf'"
        << "F_EXTERNA" << int(db::ObjectText::Kind::Function) << "" << true;
    QTest::newRow("view") << "CREATE VIEW V_TEXTO (N) AS SELECT 9 FROM RDB$DATABASE"
                          << "V_TEXTO" << int(db::ObjectText::Kind::View) << "SELECT 9" << false;
    QTest::newRow("computed column")
        << "CREATE TABLE T_CALCULADA (A INTEGER, B COMPUTED BY (A * 10))" << "T_CALCULADA"
        << int(db::ObjectText::Kind::Computed) << "A * 10" << false;
    // Only the package header is created, so the text to find is its declaration and not a body.
    QTest::newRow("package")
        << "CREATE PACKAGE PK_TEXTO AS BEGIN FUNCTION F RETURNS INTEGER; END" << "PK_TEXTO"
        << int(db::ObjectText::Kind::Package) << "FUNCTION F RETURNS INTEGER" << false;
}

void TestDb::objectTextsOfEachKind() {
    QFETCH(QString, ddl);
    QFETCH(QString, name);
    QFETCH(int, kind);
    QFETCH(QString, text);
    QFETCH(bool, external);
    {
        // The block ends the statement and commits the object before the lookup, which reads the
        // catalog in a transaction of its own. The objects stay in the database, so every data row
        // needs a name not used by another.
        db::Transaction ddlTr(temp_->database());
        db::Statement s(ddlTr, ddl);
        s.setVerbatim(true);
        s.execute();
        ddlTr.commit();
    }
    db::Transaction tr(temp_->database());
    const std::vector<db::ObjectText> found = db::objectTexts(tr, name);
    // Exactly one entry: a table must not bring a further entry for its ordinary column, nor a
    // package one for the function inside it.
    QCOMPARE(int(found.size()), 1);
    QCOMPARE(int(found[0].kind), kind);
    QVERIFY2(found[0].text.contains(text), qPrintable(found[0].text));
    QCOMPARE(found[0].external, external);
    QVERIFY(db::objectTexts(tr, QStringLiteral("NO_EXISTE")).empty());
    tr.commit();
}

void TestDb::storedProcedureOutputs() {
    db::Transaction tr(temp_->database());
    db::Statement p(tr, "EXECUTE PROCEDURE PRDOBLE(:A, :TXT)");
    p.setParam("A", 21);
    p.setParam("TXT", QStringLiteral("año"));
    p.execute();
    QCOMPARE(p.type(), db::StatementType::ExecProcedure);
    // EXECUTE PROCEDURE returns its single row with execute, so the outputs are read without a
    // fetch: 21 * 2 = 42.
    QCOMPARE(p.value(0).toInt(), 42);
    QCOMPARE(p.valueByName("ECO").toString(), QStringLiteral("año!"));

    // Inputs come first and outputs after them, each group in declared order: A, TXT, DOBLE, ECO.
    const auto params = db::procedureParameters(tr, "prdoble");
    QCOMPARE(params.size(), size_t(4));
    QCOMPARE(params[0].name, QString("A"));
    QVERIFY(!params[0].output);
    QCOMPARE(params[1].name, QString("TXT"));
    QCOMPARE(params[2].name, QString("DOBLE"));
    QVERIFY(params[2].output);
    QCOMPARE(params[3].type, unsigned(SQL_VARYING));
    tr.rollback();
}

void TestDb::engineErrorCarriesCodes() {
    db::Transaction tr(temp_->database());
    run(tr, "INSERT INTO T (ID) VALUES (40)");
    try {
        run(tr, "INSERT INTO T (ID) VALUES (40)");
        QFAIL("duplicate key accepted");
    } catch (const db::Error& e) {
        QVERIFY(e.hasCode(db::codes::kUniqueKeyViolation));
        // -803 is the engine's SQL code for a duplicate key. The same transaction wrote both rows,
        // so this must not pass for a lock conflict, which a caller might answer by trying again.
        QCOMPARE(e.sqlCode(), -803);
        QVERIFY(e.message().contains("PRIMARY") || e.message().contains("unique"));
        QVERIFY(!e.isLockConflict());
    }
    tr.rollback();
    try {
        // The rollback above ended the transaction, and this statement starts it again by itself.
        // The message has to name the missing table.
        run(tr, "SELECT NADA FROM NINGUNA");
        QFAIL("bad SQL accepted");
    } catch (const db::Error& e) {
        QVERIFY(e.code() != 0);
        QVERIFY(e.message().contains("NINGUNA"));
    }
    tr.rollback();
}

void TestDb::longDatabaseNameGivesWholeMessage() {
    // the engine's text is longer than a first buffer: it comes whole, and nothing after it
    const QString nombre = QString(5000, u'n');
    const QString ruta = QDir(temp_->folder()).filePath(nombre + QStringLiteral(".FDB"));
    db::Database d;
    try {
        d.attach(ruta, QStringLiteral("SYSDBA"), QString());
        QFAIL("a database that does not exist opened");
    } catch (const db::Error& e) {
        QVERIFY(e.code() != 0);
        // The engine repeats the path in its message; finding all of it proves that the text
        // wasn't cut.
        QVERIFY2(e.message().contains(ruta), qPrintable(e.message().right(200)));
        const QStringList lineas = e.message().split(u'\n');
        QVERIFY(lineas.size() >= 2);
        // Bytes left over in a buffer would show up as characters outside printable ASCII. The
        // path is part of the message, so the temporary folder's own path must be ASCII too.
        for (const QChar c : e.message())
            QVERIFY2(c == u'\n' || (c >= u' ' && c.unicode() < 0x7f),
                     qPrintable(e.message().right(200)));
    }
}

namespace {

// The attachments the engine has open on the test database, this test's own included.
int attachments(db::Database& d) {
    // Firebird keeps one snapshot of the monitoring tables for the whole of a transaction, so
    // every count needs a new one; within the same transaction the number would never change.
    db::Transaction t(d);
    const int n = single(t, "SELECT COUNT(*) FROM MON$ATTACHMENTS").toInt();
    t.commit();
    return n;
}

}  // namespace

void TestDb::attachAheadTakenOnlyByTheSameParameters_data() {
    QTest::addColumn<QString>("otroNombre");
    QTest::addColumn<QString>("otroUsuario");
    QTest::addColumn<QString>("otraClave");
    QTest::addColumn<bool>("tomada");
    QTest::newRow("los mismos") << QString() << QString() << QString() << true;
    // the engine takes any name the embedded user gives; the parameters differ all the same
    QTest::newRow("otro usuario") << QString() << QStringLiteral("OTRO") << QString() << false;
    QTest::newRow("otra clave") << QString() << QString() << QStringLiteral("clave") << false;
    // Only the fact that this isn't empty matters: the test then spells the path with "./" in it,
    // and the word itself isn't used.
    QTest::newRow("otro nombre") << QStringLiteral("otro") << QString() << QString() << false;
}

void TestDb::attachAheadTakenOnlyByTheSameParameters() {
    QFETCH(QString, otroNombre);
    QFETCH(QString, otroUsuario);
    QFETCH(QString, otraClave);
    QFETCH(bool, tomada);
    // the same file through another spelling of its folder is another name
    const QString nombre = otroNombre.isEmpty()
                               ? temp_->path()
                               : QDir(temp_->folder()).filePath(QStringLiteral("./PRUEBA.FDB"));
    const QString usuario = otroUsuario.isEmpty() ? QStringLiteral("SYSDBA") : otroUsuario;
    // Later counts are compared with this one, so the attachments already open don't matter.
    const int antes = attachments(temp_->database());
    {
        // Declared first in the block, so it outlives both Database objects and taken() can be
        // asked until the end.
        db::AttachAhead ahead(temp_->path(), QStringLiteral("SYSDBA"), QString());
        db::Database d;
        d.attach(nombre, usuario, otraClave);
        QCOMPARE(ahead.taken(), tomada);
        QVERIFY(d.attached());
        db::Transaction t(d);
        QCOMPARE(single(t, "SELECT COUNT(*) FROM RDB$DATABASE").toInt(), 1);
        t.commit();
        // the one begun, taken or not, and this one
        QCOMPARE(attachments(temp_->database()), antes + (tomada ? 1 : 2));
        // the first attach with its parameters takes it; once taken, they open their own
        db::Database otra;
        otra.attach(temp_->path(), QStringLiteral("SYSDBA"), QString());
        QVERIFY(ahead.taken());
        // Two more in every row. If d took the one begun ahead, otra had to open its own; if d
        // opened its own, otra took the waiting one and added none.
        QCOMPARE(attachments(temp_->database()), antes + 2);
    }
    // what nobody took goes with it, and the one taken with its Database
    QCOMPARE(attachments(temp_->database()), antes);
}

void TestDb::attachAheadGivesItsErrorAsAPlainAttach() {
    // a file that is not there, and a user the engine cannot be given (refused before any
    // attach): the error comes where the attach is asked for, word for word, once
    const QString ruta = QDir(temp_->folder()).filePath(QStringLiteral("NO_EXISTE.FDB"));
    // The two cases fail at different points: the first when the engine looks for the file, the
    // second while the user name is converted, as that character isn't in Windows-1252.
    const std::vector<std::pair<QString, QString>> casos = {
        {ruta, QStringLiteral("SYSDBA")}, {temp_->path(), QStringLiteral("X\u4e2d")}};
    for (const auto& [nombre, usuario] : casos) {
        QString esperado;
        // A plain attach gives the text to expect, so the test holds whatever the wording. It
        // catches std::exception because the two cases need not throw the same type.
        try {
            db::Database d;
            d.attach(nombre, usuario, QString());
            QFAIL("attached");
        } catch (const std::exception& e) {
            esperado = QString::fromUtf8(e.what());
        }
        QVERIFY(!esperado.isEmpty());
        db::AttachAhead ahead(nombre, usuario, QString());
        // One AttachAhead serves both rounds, each with a new Database: the first attach receives
        // the stored error, and the second must fail by itself with the same text.
        for (int vez = 0; vez < 2; ++vez) {
            db::Database d;
            try {
                d.attach(nombre, usuario, QString());
                QFAIL("attached");
            } catch (const std::exception& e) {
                // the first from the thread, the second from an attach of its own
                QCOMPARE(QString::fromUtf8(e.what()), esperado);
            }
            QVERIFY(!d.attached());
            // A failed attach made ahead counts as taken once its error has been handed over, so
            // it is not given out twice.
            QVERIFY(ahead.taken());
        }
    }
}

QTEST_GUILESS_MAIN(TestDb)
#include "tst_db.moc"
