// Database datasets against the embedded engine: the buffered cursor across retaining commits,
// the write statements, generator keys, refresh, fields from the select, queries and
// procedures.
#include "platform/data/error.h"
#include "platform/data/sqldataset.h"
#include "platform/data/storedproc.h"
#include "platform/db/database.h"
#include "platform/db/error.h"
#include "platform/db/statement.h"
#include "platform/db/transaction.h"
#include "support/tempdatabase.h"

#include <QtTest>

#include <memory>

using testsupport::TempDatabase;

namespace {

// For texts with no parameters to bind. It does not commit: the change belongs to the caller's
// transaction, so the setup commits it and tests on tr_ lose it at the rollback.
void run(db::Transaction& tr, const QString& sql) {
    db::Statement s(tr, sql);
    s.setVerbatim(true);
    s.execute();
}

// Gives the first column of the first row. An invalid QVariant stands both for "no row" and for a
// NULL, so a test that has to tell them apart also asks for a COUNT(*).
QVariant single(db::Transaction& tr, const QString& sql) {
    db::Statement s(tr, sql);
    s.execute();
    return s.fetch() ? s.value(0) : QVariant();
}

}  // namespace

class TestDataSetSql : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void fetchesInChunksAcrossRetainingCommits();
    void fullCommitMakesFurtherFetchingAClearError();
    void locateFetchesUntilFound();
    void writeStatementsUseOldValues();
    void modifyKeepsOtherConnectionsColumns_data();
    void modifyKeepsOtherConnectionsColumns();
    void modifyRefusedWhenTheColumnChanged_data();
    void modifyRefusedWhenTheColumnChanged();
    void modifyComparesWhatWasRead_data();
    void modifyComparesWhatWasRead();
    void modifyOfADeletedRowIsRefused();
    void editWithoutChangesWritesNothing();
    void modifyNotOfThePlainFormRunsAsWritten();
    void emptyTextToNonTextFieldStoresNull();
    void generatorKeyIsDrawnBeforeNewRecordHandler();
    void refreshAfterPostReadsTriggerValues();
    void refreshRecordAndRefresh();
    void returningColumnsComeBack();
    void parametersByNameKeptAcrossReopen();
    void parametersFollowEachTextSet_data();
    void parametersFollowEachTextSet();
    void writeTextsSetAgainAreTheOnesUsed();
    void persistentFieldsKeptAcrossReopen();
    void missingPersistentFieldIsNamed();
    void fieldsFromTheSelect_data();
    void fieldsFromTheSelect();
    void requiredOnlyWhenWritten();
    void defaultFieldsSurviveReopen();
    void queryIsReadOnlyAndRunsStatements();
    void uniDirectionalQueryKeepsOnlyCurrentRow();
    void storedProcedureParametersFromMetadata();
    void reopensAfterTheDatabaseReconnects();
    void keptStatementsPrepareAgainAfterReconnect();

private:
    std::unique_ptr<data::SqlDataSet> editable(const QString& select = {});
    // One clerk's dataset over row 80 of T, with every column written by its modify.
    std::unique_ptr<data::SqlDataSet> clerk(db::Transaction& tr);
    // Row 80 again, with `column` holding `value` (or the SQL `literal`).
    void seedRow(const QString& column, const QVariant& value, const QString& literal = {});
    QVariant stored(const QString& column);

    // Declared before the transaction on purpose of order: members are destroyed last to first, so
    // tr_ goes before the database it works on.
    std::unique_ptr<TempDatabase> temp_;
    std::unique_ptr<db::Transaction> tr_;
};

// Runs once, so all the tests share one database. What is committed here, 250 rows in MUCHAS and
// rows 1 and 2 in T, is what each test counts on finding; a test that commits a change to them
// would break the ones after it.
void TestDataSetSql::initTestCase() {
    temp_ = std::make_unique<TempDatabase>();
    db::Transaction setup(temp_->database());
    run(setup, "CREATE TABLE MUCHAS (ID INTEGER NOT NULL PRIMARY KEY, TXT VARCHAR(10))");
    run(setup,
        "CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, NOMBRE VARCHAR(20) NOT NULL, "
        "N INTEGER, CODIGO VARCHAR(12), IMPORTE NUMERIC(15,2), PESO NUMERIC(9,3), "
        "SM SMALLINT, F DOUBLE PRECISION, D DATE, NOTAS BLOB SUB_TYPE 1, B BLOB SUB_TYPE 0)");
    run(setup, "CREATE GENERATOR GENIDT");
    run(setup, "SET GENERATOR GENIDT TO 100");
    // The datasets that insert and update T do not write CODIGO, so a value seen in that field can
    // only have come back from the engine. 'C-' and the key make it predictable: row 40 gets C-40.
    run(setup,
        "CREATE TRIGGER T_CODIGO FOR T BEFORE INSERT OR UPDATE AS "
        "BEGIN NEW.CODIGO = 'C-' || NEW.ID; END");
    // One input added to the other and a text built from the first give two outputs of different
    // types to read back.
    run(setup,
        "CREATE PROCEDURE PRSUMA (A INTEGER, B NUMERIC(9,2)) RETURNS (SUMA NUMERIC(9,2), "
        "TEXTO VARCHAR(20)) AS BEGIN SUMA = A + B; TEXTO = 'ok ' || A; END");
    // The tables have to be committed before rows can be put in them. The same transaction object
    // is then used again for the inserts.
    setup.commit();
    // One statement executed 250 times with new values. 250 rows make two full chunks of 100 and a
    // partial one, which the fetching tests count on.
    db::Statement ins(setup, "INSERT INTO MUCHAS (ID, TXT) VALUES (:ID, :TXT)");
    for (int id = 1; id <= 250; ++id) {
        ins.setParam("ID", id);
        ins.setParam("TXT", QString("fila %1").arg(id));
        ins.execute();
    }
    run(setup, "INSERT INTO T (ID, NOMBRE, N) VALUES (1, 'uno', 10)");
    run(setup, "INSERT INTO T (ID, NOMBRE, N) VALUES (2, 'dos', 20)");
    setup.commit();
}

// Each test gets a transaction of its own and leaves its changes uncommitted there, unless it
// needs two connections.
void TestDataSetSql::init() {
    tr_ =
        std::make_unique<db::Transaction>(temp_->database(), db::TransactionOptions::sharedHost());
}

void TestDataSetSql::cleanup() {
    // Rolled back before the delete below: a test may have left an uncommitted change to row 80 in
    // this transaction, and the delete, made from another one, would run into it.
    tr_->rollback();
    tr_.reset();
    // the row the two-connection tests write and commit
    db::Transaction tr(temp_->database());
    run(tr, "DELETE FROM T WHERE ID = 80");
    tr.commit();
}

// The usual dataset over T for the tests. It selects CODIGO but writes it in no statement. An
// empty select means the default one, ordered by ID, so the first row is 1 and the second 2.
std::unique_ptr<data::SqlDataSet> TestDataSetSql::editable(const QString& select) {
    auto ds = std::make_unique<data::SqlDataSet>(&temp_->database(), tr_.get());
    ds->setSelectSql(select.isEmpty() ? "SELECT ID, NOMBRE, N, CODIGO FROM T ORDER BY ID" : select);
    ds->setInsertSql("INSERT INTO T (ID, NOMBRE, N) VALUES (:ID, :NOMBRE, :N)");
    // :ID takes the new value and :OLD_ID the one the row had when read, so the key itself can be
    // changed.
    ds->setModifySql("UPDATE T SET ID = :ID, NOMBRE = :NOMBRE, N = :N WHERE ID = :OLD_ID");
    ds->setDeleteSql("DELETE FROM T WHERE ID = :OLD_ID");
    ds->setRefreshSql("SELECT ID, NOMBRE, N, CODIGO FROM T WHERE ID = :ID");
    return ds;
}

void TestDataSetSql::fetchesInChunksAcrossRetainingCommits() {
    data::SqlDataSet ds(&temp_->database(), tr_.get());
    ds.setSelectSql("SELECT ID, TXT FROM MUCHAS ORDER BY ID");
    ds.open();
    // The open reads one chunk. recordCount() tells the rows fetched so far, not those the select
    // would give.
    QCOMPARE(ds.recordCount(), 100);
    data::Field& id = ds.fieldByName("ID");
    int expected = 1;
    // The bound on expected stops the walk even if eof never came; 251 at the end means that
    // exactly 250 rows went by.
    for (; expected <= 250 && !ds.eof(); ++expected) {
        QCOMPARE(id.asInteger(), expected);
        QCOMPARE(ds.recNo(), expected);
        // At row 60 just the first chunk has been read, so rows 101 on are fetched after this
        // commit. The rollback at row 150 does the same for the third chunk, rows 201 to 250.
        if (expected == 60) tr_->commitRetaining();
        if (expected == 150) tr_->rollbackRetaining();
        // Going past row 100 brought in the second chunk, and no more than that.
        if (expected == 120) QCOMPARE(ds.recordCount(), 200);
        ds.next();
    }
    QCOMPARE(expected, 251);
    QCOMPARE(ds.recordCount(), 250);
    QVERIFY(ds.allFetched());
    // back over the buffered rows
    for (int back = 250; back >= 1; --back) {
        QCOMPARE(id.asInteger(), back);
        QCOMPARE(ds.fieldByName("TXT").asString(), QString("fila %1").arg(back));
        ds.prior();
    }
    // The prior() made on row 1 had nowhere to go and set bof.
    QVERIFY(ds.bof());

    ds.close();
    ds.open();
    // A reopened dataset starts with one chunk again; last() then has to fetch the rest to know
    // which row is last.
    QCOMPARE(ds.recordCount(), 100);
    ds.last();
    QCOMPARE(ds.recordCount(), 250);
    QCOMPARE(id.asInteger(), 250);
    ds.first();
    QCOMPARE(id.asInteger(), 1);
    // Gives the number of rows moved: from row 1, 149 further is row 150.
    QCOMPARE(ds.moveBy(149), 149);
    QCOMPARE(id.asInteger(), 150);
}

void TestDataSetSql::fullCommitMakesFurtherFetchingAClearError() {
    data::SqlDataSet ds(&temp_->database(), tr_.get());
    ds.setSelectSql("SELECT ID FROM MUCHAS ORDER BY ID");
    ds.open();
    // Unlike the retaining commit, this one ends the cursor. The 100 rows already read are in the
    // buffer and can still be visited.
    tr_->commit();
    ds.setRecNo(100);  // the fetched rows stay
    QCOMPARE(ds.fieldByName("ID").asInteger(), 100);
    try {
        // Row 100 is the last one buffered, so this step has to ask the engine for more.
        ds.next();
        QFAIL("fetched from a cursor whose transaction ended");
    } catch (const data::Error& e) {
        QVERIFY2(e.message().contains("volver a abrir"), qPrintable(e.message()));
    }
    // It needs the remaining rows too, so it fails the same way. The failed calls do not spoil the
    // buffer: first() still works after them.
    QVERIFY_THROWS_EXCEPTION(data::Error, ds.last());
    ds.first();
    QCOMPARE(ds.fieldByName("ID").asInteger(), 1);
    ds.close();
    ds.open();  // the transaction starts again
    ds.last();
    QCOMPARE(ds.recordCount(), 250);
}

void TestDataSetSql::locateFetchesUntilFound() {
    data::SqlDataSet ds(&temp_->database(), tr_.get());
    ds.setSelectSql("SELECT ID, TXT FROM MUCHAS ORDER BY ID");
    ds.open();
    // Row 241 is in the third chunk, so the search has to read on past what the open fetched. The
    // capitals match "fila 241" because of the option.
    QVERIFY(ds.locate("TXT", "FILA 241", {.caseInsensitive = true}));
    QCOMPARE(ds.fieldByName("ID").asInteger(), 241);
    QCOMPARE(ds.recNo(), 241);
    // lookup() gives a value from another row and leaves the cursor where it was, on 241.
    QCOMPARE(ds.lookup("ID", 7, "TXT").toString(), QString("fila 7"));
    QCOMPARE(ds.recNo(), 241);
}

void TestDataSetSql::writeStatementsUseOldValues() {
    auto ds = editable();
    ds->open();
    data::Field& id = ds->fieldByName("ID");
    // the key changes: the update finds the row by its old value
    ds->edit();
    QCOMPARE(id.oldValue().toInt(), 1);
    id.setValue(11);
    ds->fieldByName("NOMBRE").setValue("once");
    QCOMPARE(id.oldValue().toInt(), 1);
    ds->post();
    QCOMPARE(id.oldValue().toInt(), 11);
    QCOMPARE(single(*tr_, "SELECT NOMBRE FROM T WHERE ID = 11").toString(), QString("once"));
    QCOMPARE(single(*tr_, "SELECT COUNT(*) FROM T WHERE ID = 1").toInt(), 0);

    ds->append();
    id.setValue(3);
    ds->fieldByName("NOMBRE").setValue("tres");
    ds->post();
    QCOMPARE(single(*tr_, "SELECT NOMBRE FROM T WHERE ID = 3").toString(), QString("tres"));

    // a changed but unposted key does not mislead the delete
    ds->locate("ID", 2);
    // The field holds 99 when the row is removed, but the delete uses :OLD_ID, which is 2.
    // Deleting by the field's value would find no row and leave 2 in the table.
    ds->edit();
    id.setValue(99);
    ds->remove();
    QCOMPARE(single(*tr_, "SELECT COUNT(*) FROM T WHERE ID IN (2, 99)").toInt(), 0);
    // What is left is 11, once row 1, and 3.
    QCOMPARE(single(*tr_, "SELECT COUNT(*) FROM T").toInt(), 2);

    // an engine failure leaves the edit pending
    ds->locate("ID", 3);
    ds->edit();
    // Row 11 exists by now, so the engine refuses the repeated primary key. Its own db::Error
    // comes through, the edit is kept so that the user can correct it, and cancel() brings the 3
    // back.
    id.setValue(11);
    QVERIFY_THROWS_EXCEPTION(db::Error, ds->post());
    QCOMPARE(ds->state(), data::State::Edit);
    ds->cancel();
    QCOMPARE(id.asInteger(), 3);
}

// It opens at once, so the row is read at the moment of the call. Tests with two clerks make both
// before either writes, so that the second one works on values that have gone out of date.
std::unique_ptr<data::SqlDataSet> TestDataSetSql::clerk(db::Transaction& tr) {
    auto ds = std::make_unique<data::SqlDataSet>(&temp_->database(), &tr);
    ds->setSelectSql("SELECT ID, NOMBRE, N, IMPORTE, PESO, SM, F, D, NOTAS, B FROM T WHERE ID = 80");
    // The text names nine columns, yet the tests expect a post to write and compare just those
    // that were changed. The comment at its end is part of the case: it must not stop the text
    // from being taken as a plain update.
    ds->setModifySql(
        "UPDATE T SET NOMBRE = :NOMBRE, N = :N, IMPORTE = :IMPORTE, PESO = :PESO, SM = :SM, "
        "F = :F, D = :D, NOTAS = :NOTAS, B = :B WHERE ID = :OLD_ID -- the row read");
    ds->open();
    return ds;
}

// Committed in a transaction of its own, so datasets opened later on other transactions see it. D,
// NOTAS and B start as NULL and the numbers as 1. With an empty column the row is left like that;
// otherwise a literal, if there is one, goes before the value.
void TestDataSetSql::seedRow(const QString& column, const QVariant& value,
                             const QString& literal) {
    db::Transaction tr(temp_->database());
    // Deletes the row first, so a test or a data row can seed again without a repeated key.
    run(tr, "DELETE FROM T WHERE ID = 80");
    run(tr, "INSERT INTO T (ID, NOMBRE, N, IMPORTE, PESO, SM, F) "
            "VALUES (80, 'ochenta', 1, 1, 1, 1, 1)");
    if (!column.isEmpty()) {
        if (!literal.isEmpty()) {
            // Pasted into the text and not bound, so that the engine works the value out itself,
            // as with 10.0 / 3.
            run(tr, QString("UPDATE T SET %1 = %2 WHERE ID = 80").arg(column, literal));
        } else {
            db::Statement s(tr, QString("UPDATE T SET %1 = :V WHERE ID = 80").arg(column));
            s.setParam("V", value);
            s.execute();
        }
    }
    tr.commit();
}

// Sees committed data only, so a test commits, retaining or not, before it calls this. NULL and a
// missing row both give an invalid value.
QVariant TestDataSetSql::stored(const QString& column) {
    // read on a transaction of its own, as another workstation would
    db::Transaction tr(temp_->database());
    const QVariant v = single(tr, QString("SELECT %1 FROM T WHERE ID = 80").arg(column));
    tr.commit();
    return v;
}

void TestDataSetSql::modifyKeepsOtherConnectionsColumns_data() {
    QTest::addColumn<QString>("first");
    QTest::addColumn<QVariant>("firstValue");
    QTest::addColumn<QString>("second");
    QTest::addColumn<QVariant>("secondValue");
    QTest::newRow("price, then name") << "IMPORTE" << QVariant(7.5) << "NOMBRE"
                                      << QVariant(QString("Zona Año €"));
    QTest::newRow("name, then price") << "NOMBRE" << QVariant(QString("Zona Año €"))
                                      << "IMPORTE" << QVariant(7.5);
    QTest::newRow("weight, then number") << "PESO" << QVariant(2.125) << "N" << QVariant(9);
    // The milliseconds are part of the case: they must be stored and read back for the comparison
    // with firstValue to hold.
    QTest::newRow("date, then float")
        << "D" << QVariant(QDateTime(QDate(2024, 2, 29), QTime(9, 30, 1, 250), Qt::UTC)) << "F"
        << QVariant(0.1);
    QTest::newRow("notes, then small int") << "NOTAS" << QVariant(QString("Línea 1\r\nLínea 2"))
                                           << "SM" << QVariant(3);
    // The length is given because the first byte is zero and would end the text. The second change
    // sets a NULL, which has to be written as a change like any other.
    QTest::newRow("bytes, then NULL") << "B" << QVariant(QByteArray("\x00\x80\xFF", 3)) << "N"
                                      << QVariant();
}

// Two connections change different columns of one row, each from what it read: both stay.
void TestDataSetSql::modifyKeepsOtherConnectionsColumns() {
    QFETCH(QString, first);
    QFETCH(QVariant, firstValue);
    QFETCH(QString, second);
    QFETCH(QVariant, secondValue);
    seedRow({}, {});
    db::Transaction trA(temp_->database(), db::TransactionOptions::sharedHost());
    db::Transaction trB(temp_->database(), db::TransactionOptions::sharedHost());
    // Both read the row now. When b posts, its copy of the first column is already old.
    auto a = clerk(trA);
    auto b = clerk(trB);
    a->edit();
    a->fieldByName(first).setValue(firstValue);
    a->post();
    // Committed before b posts; otherwise b would be updating a row with another transaction's
    // change still pending.
    trA.commitRetaining();
    b->edit();
    b->fieldByName(second).setValue(secondValue);
    // If this wrote each column the modify names, it would put back the first column as b had read
    // it. Both values found below show that it does not.
    b->post();
    trB.commitRetaining();
    QCOMPARE(stored(first), firstValue);
    QCOMPARE(stored(second), secondValue);
    // what neither changed is as it was
    QCOMPARE(stored("NOMBRE").toString(),
             first == "NOMBRE" || second == "NOMBRE" ? QString("Zona Año €") : QString("ochenta"));
    // SM is 1 from the seed unless this data row changed it to 3.
    QCOMPARE(stored("SM").toInt(), second == "SM" ? 3 : 1);
}

// Each row gives what both clerks read, what the first one saves and what the second one then
// tries to save over it.
void TestDataSetSql::modifyRefusedWhenTheColumnChanged_data() {
    QTest::addColumn<QString>("column");
    QTest::addColumn<QVariant>("seed");
    QTest::addColumn<QVariant>("firstValue");
    QTest::addColumn<QVariant>("secondValue");
    QTest::newRow("text") << "NOMBRE" << QVariant(QString("Año")) << QVariant(QString("Años €"))
                          << QVariant(QString("otro"));
    // Here the value read is NULL, and in the next row it is the one stored that is NULL. An SQL
    // "=" is not true for either, so the comparison has to deal with NULL apart.
    QTest::newRow("text set from NULL") << "NOTAS" << QVariant() << QVariant(QString("€ nota"))
                                        << QVariant(QString("otra"));
    QTest::newRow("text set to NULL") << "NOTAS" << QVariant(QString("nota")) << QVariant()
                                      << QVariant(QString("otra"));
    QTest::newRow("scaled number") << "IMPORTE" << QVariant(1.0) << QVariant(7.5)
                                   << QVariant(2.0);
    QTest::newRow("float") << "F" << QVariant(0.1) << QVariant(0.2) << QVariant(0.3);
    QTest::newRow("integer from NULL") << "N" << QVariant() << QVariant(4) << QVariant(5);
    // The first change moves the time by one millisecond, from 8:00:00.000 to 8:00:00.001, and
    // that is enough to refuse the second.
    QTest::newRow("date") << "D" << QVariant(QDateTime(QDate(2024, 1, 1), QTime(8, 0), Qt::UTC))
                          << QVariant(QDateTime(QDate(2024, 1, 1), QTime(8, 0, 0, 1), Qt::UTC))
                          << QVariant(QDateTime(QDate(2025, 1, 1), QTime(8, 0), Qt::UTC));
    // "abc" begins with the "ab" that was read, so comparing just the start would miss the change.
    QTest::newRow("bytes") << "B" << QVariant(QByteArray("ab")) << QVariant(QByteArray("abc"))
                           << QVariant(QByteArray("x"));
}

// The same column changed by the other connection since this one read it: the save is refused,
// the other's value stays and the edit stays pending.
void TestDataSetSql::modifyRefusedWhenTheColumnChanged() {
    QFETCH(QString, column);
    QFETCH(QVariant, seed);
    QFETCH(QVariant, firstValue);
    QFETCH(QVariant, secondValue);
    seedRow(column, seed);
    db::Transaction trA(temp_->database(), db::TransactionOptions::sharedHost());
    db::Transaction trB(temp_->database(), db::TransactionOptions::sharedHost());
    auto a = clerk(trA);
    auto b = clerk(trB);
    a->edit();
    a->fieldByName(column).setValue(firstValue);
    a->post();
    trA.commitRetaining();
    b->edit();
    b->fieldByName(column).setValue(secondValue);
    // SM was not touched by the other clerk and could be saved alone. It is changed here to show
    // that a refused save is refused whole.
    b->fieldByName("SM").setValue(9);
    try {
        b->post();
        QFAIL("the save was not refused");
    } catch (const data::ConflictError& e) {
        // The full text is compared because it is what the user reads: it names the column and
        // says how to go on.
        QCOMPARE(e.message(), QString("Otro usuario ha cambiado el campo \"%1\" desde que se "
                                      "leyó: no se han guardado los cambios. Cancele la edición "
                                      "para ver lo que está guardado.")
                                  .arg(column));
    }
    QCOMPARE(b->state(), data::State::Edit);
    // Commits after the refusal, so that anything written before it was noticed would show in the
    // values read next.
    trB.commitRetaining();
    QCOMPARE(stored(column), firstValue);
    // nothing of the refused save was written
    QCOMPARE(stored("SM").toInt(), 1);
    // read again, the same change goes through
    b->cancel();
    b->close();
    b->open();
    b->edit();
    b->fieldByName(column).setValue(secondValue);
    b->post();
    trB.commitRetaining();
    QCOMPARE(stored(column), secondValue);
}

// Each row stores something that could change between being read and being sent back to be
// compared. A difference there would refuse a save that nobody else had touched.
void TestDataSetSql::modifyComparesWhatWasRead_data() {
    QTest::addColumn<QString>("column");
    QTest::addColumn<QVariant>("seed");
    QTest::addColumn<QString>("literal");
    QTest::addColumn<QVariant>("value");
    const QVariant text("nuevo");
    // These signs exist in Windows-1252 but not in Latin-1, so a conversion through the latter
    // would lose them.
    QTest::newRow("Windows-1252 text") << "NOMBRE" << QVariant(QString("Año € ‰ “x” Œ")) << ""
                                       << text;
    // Windows-1252 gives no character to 0x81; the byte still has to survive the way out and back.
    QTest::newRow("undefined byte") << "NOMBRE" << QVariant(QString(QChar(0x81)) + "x") << ""
                                    << text;
    // A VARCHAR keeps its trailing blanks, so the value compared must have them too.
    QTest::newRow("trailing blanks") << "NOMBRE" << QVariant(QString("ab   ")) << "" << text;
    // An empty text is not a NULL, and NOMBRE does not admit NULL: the two must not be mixed up in
    // the comparison.
    QTest::newRow("empty text") << "NOMBRE" << QVariant(QString("")) << "" << text;
    QTest::newRow("NULL integer") << "N" << QVariant() << "" << QVariant(5);
    QTest::newRow("NULL scaled") << "IMPORTE" << QVariant() << "" << QVariant(3.25);
    // 0.07 has no exact form as a double, while the column holds it exactly with two decimals. The
    // value read has to meet the stored one again all the same.
    QTest::newRow("scaled 0.07") << "IMPORTE" << QVariant(0.07) << "" << QVariant(1.0);
    QTest::newRow("scaled large") << "IMPORTE" << QVariant(1234567.89) << "" << QVariant(1.0);
    QTest::newRow("scaled by SQL") << "IMPORTE" << QVariant() << "10.0 / 3" << QVariant(1.0);
    QTest::newRow("three decimals") << "PESO" << QVariant(2.125) << "" << QVariant(1.0);
    QTest::newRow("one thousandth") << "PESO" << QVariant(0.001) << "" << QVariant(1.0);
    QTest::newRow("double 0.1") << "F" << QVariant(0.1) << "" << QVariant(2.0);
    // A third has no short decimal form, so a comparison made through a text with too few digits
    // would fail.
    QTest::newRow("double by SQL") << "F" << QVariant() << "1.0e0 / 3" << QVariant(2.0);
    QTest::newRow("small int") << "SM" << QVariant(7) << "" << QVariant(8);
    QTest::newRow("date with milliseconds")
        << "D" << QVariant(QDateTime(QDate(2024, 1, 31), QTime(14, 5, 9, 123), Qt::UTC)) << ""
        << QVariant(QDateTime(QDate(2025, 1, 1), QTime(0, 0), Qt::UTC));
    // The literal has four decimals in its seconds and a QDateTime stops at milliseconds, so the
    // value read cannot carry the last 4. The save must go through even so.
    QTest::newRow("date by SQL") << "D" << QVariant() << "'31-JAN-2024 14:05:09.1234'"
                                 << QVariant(QDateTime(QDate(2025, 1, 1), QTime(0, 0), Qt::UTC));
    QTest::newRow("NULL date") << "D" << QVariant() << ""
                               << QVariant(QDateTime(QDate(2025, 1, 1), QTime(0, 0), Qt::UTC));
    // 6000 characters, to have a text blob well beyond a short one.
    QTest::newRow("long notes") << "NOTAS" << QVariant(QString("€ñ").repeated(3000)) << ""
                                << text;
    QTest::newRow("NULL notes") << "NOTAS" << QVariant() << "" << text;
    QTest::newRow("bytes") << "B" << QVariant(QByteArray("\x00\x81\xFF", 3)) << ""
                           << QVariant(QByteArray("z"));
}

// Whatever a column held as it was read, a change of it by the only connection is saved: the
// value read compares equal to the one stored.
void TestDataSetSql::modifyComparesWhatWasRead() {
    QFETCH(QString, column);
    QFETCH(QVariant, seed);
    QFETCH(QString, literal);
    QFETCH(QVariant, value);
    seedRow(column, seed, literal);
    db::Transaction tr(temp_->database(), db::TransactionOptions::sharedHost());
    auto ds = clerk(tr);
    ds->edit();
    ds->fieldByName(column).setValue(value);
    // With nobody else writing, a ConflictError here can only mean that the value read did not
    // compare equal to the one stored.
    ds->post();
    tr.commitRetaining();
    QCOMPARE(stored(column), value);
}

void TestDataSetSql::modifyOfADeletedRowIsRefused() {
    seedRow({}, {});
    db::Transaction trA(temp_->database(), db::TransactionOptions::sharedHost());
    db::Transaction trB(temp_->database(), db::TransactionOptions::sharedHost());
    // b reads the row before it is deleted; opened later it would find nothing to edit.
    auto b = clerk(trB);
    run(trA, "DELETE FROM T WHERE ID = 80");
    trA.commit();
    b->edit();
    b->fieldByName("NOMBRE").setValue("tarde");
    // The refusal leaves the edit pending, which is why the same post can be made again below to
    // look at the message.
    QVERIFY_THROWS_EXCEPTION(data::ConflictError, b->post());
    try {
        b->post();
    } catch (const data::ConflictError& e) {
        QCOMPARE(e.message(), QString("Otro usuario ha borrado este registro desde que se leyó: "
                                      "no se han guardado los cambios."));
    }
    trB.commit();
    // The ID is gone: the refused save did not bring the row back.
    QVERIFY(!stored("ID").isValid());
}

// A value set again to what it held is no change: nothing is written over the other's.
void TestDataSetSql::editWithoutChangesWritesNothing() {
    seedRow({}, {});
    db::Transaction trA(temp_->database(), db::TransactionOptions::sharedHost());
    db::Transaction trB(temp_->database(), db::TransactionOptions::sharedHost());
    // b reads 'ochenta' and 1 before the other transaction changes both.
    auto b = clerk(trB);
    run(trA, "UPDATE T SET NOMBRE = 'cambiado', N = 2 WHERE ID = 80");
    trA.commit();
    b->edit();
    // Equal to what b read, although no longer to what is stored. With no changed column there is
    // nothing to write and nothing to compare, so the post neither fails nor undoes the other's
    // values.
    b->fieldByName("NOMBRE").setValue("ochenta");
    b->fieldByName("N").setValue(1);
    b->post();
    trB.commit();
    QCOMPARE(stored("NOMBRE").toString(), QString("cambiado"));
    QCOMPARE(stored("N").toInt(), 2);
}

// A modify that computes its values is run as it is written, every column it names.
void TestDataSetSql::modifyNotOfThePlainFormRunsAsWritten() {
    seedRow({}, {});
    db::Transaction trA(temp_->database(), db::TransactionOptions::sharedHost());
    db::Transaction trB(temp_->database(), db::TransactionOptions::sharedHost());
    auto b = clerk(trB);
    // The "+ 0" takes the text out of the plain column = :parameter form. It can be set on the
    // open dataset, and the next post uses it.
    b->setModifySql("UPDATE T SET NOMBRE = :NOMBRE, N = :N + 0 WHERE ID = :OLD_ID");
    run(trA, "UPDATE T SET N = 2 WHERE ID = 80");
    trA.commit();
    b->edit();
    b->fieldByName("NOMBRE").setValue("escrito");
    b->post();
    trB.commit();
    QCOMPARE(stored("NOMBRE").toString(), QString("escrito"));
    // N goes back to the 1 that b had read, over the other's 2: a text of this kind is run without
    // comparing columns.
    QCOMPARE(stored("N").toInt(), 1);
}

void TestDataSetSql::emptyTextToNonTextFieldStoresNull() {
    auto ds = editable();
    ds->open();
    ds->edit();
    // An edit box that is cleared gives empty text, which for an integer means no value and not 0.
    ds->fieldByName("N").setAsString("");
    QVERIFY(ds->fieldByName("N").isNull());
    ds->post();
    QVERIFY(!single(*tr_, "SELECT N FROM T WHERE ID = 1").isValid());
    // The query above gives an invalid value for a missing row as well; the count confirms that
    // the row is there with a NULL.
    QCOMPARE(single(*tr_, "SELECT COUNT(*) FROM T WHERE ID = 1 AND N IS NULL").toInt(), 1);
}

void TestDataSetSql::generatorKeyIsDrawnBeforeNewRecordHandler() {
    auto ds = editable();
    ds->setGenerator("GENIDT", "ID");
    ds->open();
    // A step of 0 reads the generator without moving it. The test counts from this value because a
    // rollback does not undo what was drawn, so a fixed number would depend on the tests run
    // before.
    const qint64 before = temp_->database().generatorValue("GENIDT", 0, tr_.get());
    QVariant seen;
    ds->onNewRecord = [&](data::DataSet& d) {
        // Noted inside the handler, to show that the key is already in the field when the
        // program's code runs and can be used there.
        seen = d.fieldByName("ID").value();
        d.fieldByName("NOMBRE").setValue("nuevo");
    };
    ds->append();
    QCOMPARE(seen.toLongLong(), before + 1);
    QVERIFY(!ds->modified());  // the new row's defaults are not an edit
    ds->post();
    QCOMPARE(single(*tr_, QString("SELECT NOMBRE FROM T WHERE ID = %1").arg(before + 1)).toString(),
             QString("nuevo"));
    // the key is drawn even when the row is given up
    ds->append();
    ds->cancel();
    // Two appends drew two numbers. The cancelled one is not given back, so gaps in the keys are
    // to be expected.
    QCOMPARE(temp_->database().generatorValue("GENIDT", 0, tr_.get()), before + 2);
}

void TestDataSetSql::refreshAfterPostReadsTriggerValues() {
    for (const bool refresh : {false, true}) {
        auto ds = editable();
        ds->setRefreshAfterPost(refresh);
        ds->open();
        ds->append();
        // Both rounds run in the same transaction, so the second row needs a key of its own.
        ds->fieldByName("ID").setValue(refresh ? 40 : 41);
        ds->fieldByName("NOMBRE").setValue("x");
        ds->post();
        // The trigger fills the column in both cases. Without the refresh the buffer does not know
        // about it and the field stays empty; with it the field shows C-40.
        QCOMPARE(ds->fieldByName("CODIGO").asString(), refresh ? QString("C-40") : QString());
    }
}

void TestDataSetSql::refreshRecordAndRefresh() {
    auto ds = editable();
    ds->open();
    ds->next();
    // Changed behind the dataset's back, in the same transaction: the buffer keeps showing 'dos'
    // until it is told to read the row again.
    run(*tr_, "UPDATE T SET NOMBRE = 'cambiado' WHERE ID = 2");
    QCOMPARE(ds->fieldByName("NOMBRE").asString(), QString("dos"));
    QVERIFY(ds->refreshRecord());
    QCOMPARE(ds->fieldByName("NOMBRE").asString(), QString("cambiado"));
    QCOMPARE(ds->fieldByName("CODIGO").asString(), QString("C-2"));

    run(*tr_, "INSERT INTO T (ID, NOMBRE) VALUES (0, 'cero')");
    // The rows go from 1 and 2 to 0 and 2. Row 2 was current and second, and it is so again after
    // the refresh.
    run(*tr_, "DELETE FROM T WHERE ID = 1");
    ds->refresh();  // the rows again, the position kept
    QCOMPARE(ds->recordCount(), 2);
    QCOMPARE(ds->recNo(), 2);
    QCOMPARE(ds->fieldByName("ID").asInteger(), 2);
    ds->first();
    QCOMPARE(ds->fieldByName("ID").asInteger(), 0);

    run(*tr_, "DELETE FROM T WHERE ID = 0");
    // The refresh select finds no row. That is told by the result and not by an exception, and the
    // buffered values remain readable.
    QVERIFY(!ds->refreshRecord());  // gone: the row stays as it was
    QCOMPARE(ds->fieldByName("NOMBRE").asString(), QString("cero"));
}

void TestDataSetSql::returningColumnsComeBack() {
    auto ds = editable();
    // Here the value made by the trigger comes back with the insert itself, through RETURNING, and
    // goes into the field of the same name.
    ds->setInsertSql("INSERT INTO T (ID, NOMBRE) VALUES (:ID, :NOMBRE) RETURNING CODIGO");
    ds->open();
    ds->append();
    ds->fieldByName("ID").setValue(50);
    ds->fieldByName("NOMBRE").setValue("cincuenta");
    ds->post();
    QCOMPARE(ds->fieldByName("CODIGO").asString(), QString("C-50"));
}

void TestDataSetSql::parametersByNameKeptAcrossReopen() {
    data::SqlDataSet ds(&temp_->database(), tr_.get());
    ds.setSelectSql("SELECT ID FROM MUCHAS WHERE ID BETWEEN :Desde AND :HASTA ORDER BY ID");
    // The names are kept in capitals however the text writes them, and are then found in any case,
    // as "desde" and "Hasta" show.
    QCOMPARE(ds.params().names(), (QStringList{"DESDE", "HASTA"}));
    ds.paramByName("desde").setValue(10);
    ds.setParam("Hasta", 12);
    ds.open();
    // 10, 11 and 12. The same count after the reopen shows that the values were not lost with the
    // close.
    QCOMPARE(ds.recordCount(), 3);
    ds.close();
    ds.open();
    QCOMPARE(ds.recordCount(), 3);
    ds.close();
    ds.setSelectSql("SELECT ID FROM MUCHAS WHERE ID >= :DESDE ORDER BY ID");  // DESDE stays
    QCOMPARE(ds.paramByName("DESDE").asInteger(), 10);
    QVERIFY(!ds.params().contains("HASTA"));
    try {
        ds.paramByName("HASTA");
        QFAIL("a parameter the statement lost was found");
    } catch (const data::Error& e) {
        QVERIFY(e.message().contains("HASTA"));
    }
    ds.open();
    QCOMPARE(ds.fieldByName("ID").asInteger(), 10);
    // setting the SQL closes an open dataset
    ds.setSelectSql("SELECT ID FROM MUCHAS");
    QVERIFY(!ds.active());
}

// Texts set one after the other, before or after a value is given: each text's parameters
// are those of the text, and a value stays only while every text set since then names it.
void TestDataSetSql::parametersFollowEachTextSet_data() {
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<int>("valueAfter");  // the text after which DESDE := 7, -1 never
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QVariant>("desde");
    const QString desde = "SELECT ID FROM MUCHAS WHERE ID >= :Desde ORDER BY ID";
    const QString hasta = "SELECT ID FROM MUCHAS WHERE ID <= :HASTA ORDER BY ID";
    const QString ambos = "SELECT ID FROM MUCHAS WHERE ID BETWEEN :DESDE AND :Hasta ORDER BY ID";
    const QString ninguno = "SELECT ID FROM MUCHAS ORDER BY ID";
    QTest::newRow("two texts before any use") << QStringList{desde, hasta} << -1
                                              << QStringList{"HASTA"} << QVariant();
    QTest::newRow("no parameters, then some") << QStringList{ninguno, ambos} << -1
                                              << QStringList{"DESDE", "HASTA"} << QVariant();
    QTest::newRow("value, then a text that keeps it")
        << QStringList{ambos, desde} << 0 << QStringList{"DESDE"} << QVariant(7);
    // The middle text does not name DESDE, so its 7 is dropped there and does not come back with
    // the last text.
    QTest::newRow("value, a text without it, the text again")
        << QStringList{desde, hasta, desde} << 0 << QStringList{"DESDE"} << QVariant();
    QTest::newRow("value, a text without parameters, the text again")
        << QStringList{desde, ninguno, desde} << 0 << QStringList{"DESDE"} << QVariant();
    // Given on the second text, which names DESDE, and still named by the third: the 7 stays.
    QTest::newRow("three texts, the value given on the second")
        << QStringList{hasta, ambos, desde} << 1 << QStringList{"DESDE"} << QVariant(7);
}

void TestDataSetSql::parametersFollowEachTextSet() {
    QFETCH(QStringList, texts);
    QFETCH(int, valueAfter);
    QFETCH(QStringList, names);
    QFETCH(QVariant, desde);
    data::SqlDataSet ds(&temp_->database(), tr_.get());
    for (qsizetype i = 0; i < texts.size(); ++i) {
        // The value is set between two texts, at the step the data row asks for, because the order
        // of the calls is what is being checked.
        ds.setSelectSql(texts[i]);
        if (i == valueAfter) ds.setParam("DESDE", 7);
    }
    QCOMPARE(ds.params().names(), names);
    if (names.contains("DESDE")) QCOMPARE(ds.paramByName("DESDE").value(), desde);
    // the open reads with what the parameters hold
    if (names.contains("DESDE") && !desde.isValid()) ds.setParam("DESDE", 248);
    if (names.contains("HASTA")) ds.setParam("HASTA", 249);
    ds.open();
    // The first row tells which values were used: 7 if the early one stayed, 248 if it was given
    // again, and 1 when the text has no lower limit.
    QCOMPARE(ds.fieldByName("ID").asInteger(), desde.isValid() ? 7 : names.contains("DESDE") ? 248 : 1);
}

// Write texts set again: the last ones set are the ones used, for the columns a post writes
// and for which columns the open requires.
void TestDataSetSql::writeTextsSetAgainAreTheOnesUsed() {
    // Committed from outside, so row 80 is there for tr_ to read and update. The updates
    // themselves are undone in cleanup(), and the row is deleted after that.
    seedRow({}, {});
    auto ds = std::make_unique<data::SqlDataSet>(&temp_->database(), tr_.get());
    ds->setSelectSql("SELECT ID, NOMBRE, N FROM T WHERE ID = 80");
    ds->setInsertSql("INSERT INTO T (ID, NOMBRE, N) VALUES (:ID, :NOMBRE, :N)");
    ds->setModifySql("UPDATE T SET NOMBRE = :NOMBRE, N = :N WHERE ID = :OLD_ID");
    ds->open();
    // NOMBRE is NOT NULL in the table and the insert writes it; both are needed for the field to
    // be required.
    QVERIFY(ds->fieldByName("NOMBRE").required());
    ds->edit();
    ds->fieldByName("N").setValue(5);
    ds->post();
    QCOMPARE(single(*tr_, "SELECT N FROM T WHERE ID = 80").toInt(), 5);

    // the new modify writes the name only
    ds->setModifySql("UPDATE T SET NOMBRE = :NOMBRE WHERE ID = :OLD_ID");
    ds->edit();
    ds->fieldByName("NOMBRE").setValue("cambiado");
    // The field accepts the 6, but the new modify has no N in it, so the table keeps the 5 of the
    // first post.
    ds->fieldByName("N").setValue(6);
    ds->post();
    QCOMPARE(single(*tr_, "SELECT NOMBRE FROM T WHERE ID = 80").toString(), QString("cambiado"));
    QCOMPARE(single(*tr_, "SELECT N FROM T WHERE ID = 80").toInt(), 5);

    // the insert text last set before the first open decides which columns it requires
    const auto requeridos = [&](const QStringList& inserts) {
        data::SqlDataSet otro(&temp_->database(), tr_.get());
        for (const QString& insert : inserts) otro.setInsertSql(insert);
        otro.setSelectSql("SELECT ID, NOMBRE, N FROM T WHERE ID = 80");
        otro.open();
        QStringList nombres;
        for (int i = 0; i < otro.fieldCount(); ++i)
            if (otro.field(i)->required()) nombres << otro.field(i)->fieldName();
        return nombres;
    };
    const QString conNombre = "INSERT INTO T (ID, NOMBRE, N) VALUES (:ID, :NOMBRE, :N)";
    const QString sinNombre = "INSERT INTO T (ID, N) VALUES (:ID, :N)";
    // NOMBRE drops out because the last insert does not write it. N is in both texts and appears
    // in neither result, as it admits NULL.
    QCOMPARE(requeridos({conNombre, sinNombre}), (QStringList{"ID"}));
    QCOMPARE(requeridos({sinNombre, conNombre}), (QStringList{"ID", "NOMBRE"}));
    // no insert at all: every NOT NULL column of the table is
    QCOMPARE(requeridos({sinNombre, QString()}), (QStringList{"ID", "NOMBRE"}));
}

void TestDataSetSql::persistentFieldsKeptAcrossReopen() {
    auto ds = editable("SELECT ID, NOMBRE, N, CODIGO FROM T ORDER BY ID");
    // Fields added before the open are the ones the dataset has: the open ties them to the
    // select's columns by name and adds none for the rest. They keep the order they were added in,
    // not that of the select.
    data::Field* nombre = ds->addField("NOMBRE", data::FieldType::String, 20);
    data::Field* id = ds->addField("ID", data::FieldType::Integer);
    nombre->setDisplayLabel("Nombre");
    nombre->setRequired(true);
    data::Field* doble = ds->addCalculatedField("DOBLE", data::FieldType::Integer);
    ds->onCalcFields = [&](data::DataSet& d) {
        d.fieldByName("DOBLE").setValue(d.fieldByName("ID").asInteger() * 2);
    };
    // The second round is a reopen: the same objects, with their label, must be tied again to the
    // new rows.
    for (int round = 0; round < 2; ++round) {
        ds->open();
        QCOMPARE(ds->fieldNames(),
                 (QStringList{"NOMBRE", "ID", "DOBLE"}));  // N, CODIGO not declared
        QCOMPARE(&ds->fieldByName("NOMBRE"), nombre);
        QCOMPARE(&ds->fieldByName("ID"), id);
        QCOMPARE(nombre->displayLabel(), QString("Nombre"));
        QVERIFY(nombre->isPersistent());
        QCOMPARE(nombre->origin(), QString("T.NOMBRE"));
        QCOMPARE(nombre->asString(), QString("uno"));
        QCOMPARE(doble->asInteger(), 2);
        ds->close();
    }
    // a row written through persistent fields only
    ds->open();
    ds->append();
    id->setValue(60);
    nombre->setValue("sesenta");
    // The calculated value follows the edit at once, 60 * 2, without waiting for the post.
    QCOMPARE(doble->asInteger(), 120);  // calculated again as the field changes
    // Set while the new row is pending, and used by the post that follows. It names just the two
    // columns this dataset has fields for.
    ds->setInsertSql("INSERT INTO T (ID, NOMBRE) VALUES (:ID, :NOMBRE)");
    ds->post();
    QCOMPARE(single(*tr_, "SELECT NOMBRE FROM T WHERE ID = 60").toString(), QString("sesenta"));
}

void TestDataSetSql::missingPersistentFieldIsNamed() {
    data::SqlDataSet ds(&temp_->database(), tr_.get());
    ds.setName("tPrueba");
    ds.setSelectSql("SELECT ID FROM T");
    ds.addField("NOMBRE", data::FieldType::String, 20);
    try {
        ds.open();
        QFAIL("opened without a declared field's column");
    } catch (const data::Error& e) {
        // The message begins with the name given by setName(), which tells the user or the
        // maintainer which dataset has the wrong select.
        QCOMPARE(e.message(), QString("tPrueba: Campo 'NOMBRE' no encontrado."));
    }
    // The failed open leaves the dataset closed, not halfway open.
    QVERIFY(!ds.active());
}

void TestDataSetSql::fieldsFromTheSelect_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("size");
    QTest::addColumn<QString>("origin");
    QTest::addColumn<QVariant>("value");
    // The type travels as an int, so the enum does not have to be declared to the test's data
    // table.
    auto row = [](const char* name, data::FieldType type, int size, const char* origin,
                  QVariant value) {
        QTest::newRow(name) << QString(name) << int(type) << size << QString(origin) << value;
    };
    row("ID", data::FieldType::Integer, 0, "T.ID", 70);
    row("NOMBRE", data::FieldType::String, 20, "T.NOMBRE", "setenta");
    // For a scaled number the size is its count of decimals, 2 for NUMERIC(15,2) and 3 for
    // NUMERIC(9,3); for a text it is the length.
    row("IMPORTE", data::FieldType::Bcd, 2, "T.IMPORTE", 1234.56);
    row("PESO", data::FieldType::Bcd, 3, "T.PESO", 2.125);
    row("SM", data::FieldType::SmallInt, 0, "T.SM", 7);
    row("F", data::FieldType::Float, 0, "T.F", 0.1);
    row("D", data::FieldType::DateTime, 0, "T.D",
        QDateTime(QDate(2024, 1, 31), QTime(14, 5, 9), Qt::UTC));
    row("NOTAS", data::FieldType::Memo, 0, "T.NOTAS", "Línea 1\r\nLínea 2");
    // The length is given because the bytes begin with a zero.
    row("B", data::FieldType::Blob, 0, "T.B", QByteArray("\x00\x01\xFF", 3));
    // 21 is the one character of 'x' plus the 20 of NOMBRE. An expression comes from no table
    // column, so its origin is empty.
    row("EXPRESION", data::FieldType::String, 21, "", "xsetenta");
}

void TestDataSetSql::fieldsFromTheSelect() {
    QFETCH(QString, name);
    QFETCH(int, type);
    QFETCH(int, size);
    QFETCH(QString, origin);
    QFETCH(QVariant, value);
    run(*tr_, "INSERT INTO T (ID, NOMBRE) VALUES (70, 'setenta')");
    data::SqlDataSet ds(&temp_->database(), tr_.get());
    ds.setSelectSql("SELECT T.*, 'x' || NOMBRE AS EXPRESION FROM T WHERE ID = 70");
    // Both %1 are replaced by the name, so each data row writes just the column it checks. For
    // EXPRESION the text is set but not run, as the test returns before any edit.
    ds.setModifySql(QString("UPDATE T SET %1 = :%1 WHERE ID = :OLD_ID").arg(name));
    ds.open();
    data::Field& field = ds.fieldByName(name);
    QCOMPARE(int(field.dataType()), type);
    QCOMPARE(field.size(), size);
    QCOMPARE(field.origin(), origin);
    QVERIFY(!field.isPersistent());
    if (origin.isEmpty()) {
        QCOMPARE(field.value(), value);
        return;
    }
    // what a field holds goes back and forth unchanged
    ds.edit();
    field.setValue(value);
    ds.post();
    // Closed and opened again so that the value compared comes from the database and not from the
    // buffer that was just edited.
    ds.close();
    ds.open();
    QCOMPARE(field.value(), value);
}

void TestDataSetSql::requiredOnlyWhenWritten() {
    // NOT NULL table columns are required only when the insert writes them: a joined display
    // column never blocks a post
    auto ds = editable(
        "SELECT T.ID, T.NOMBRE, T.N, M.TXT FROM T LEFT JOIN MUCHAS M ON M.ID = T.N "
        "ORDER BY T.ID");
    ds->open();
    QVERIFY(ds->fieldByName("ID").required());
    QVERIFY(ds->fieldByName("NOMBRE").required());
    QVERIFY(!ds->fieldByName("N").required());
    QVERIFY(!ds->fieldByName("TXT").required());
    ds->append();
    // NOMBRE is left out. The post is refused with the field's name, the new row stays pending,
    // and once the name is given the same post goes through.
    ds->fieldByName("ID").setValue(80);
    try {
        ds->post();
        QFAIL("posted without a required value");
    } catch (const data::Error& e) {
        QCOMPARE(e.message(), QString("El campo 'NOMBRE' debe tener un valor."));
    }
    QCOMPARE(ds->state(), data::State::Insert);
    ds->fieldByName("NOMBRE").setValue("ochenta");
    ds->post();
    QCOMPARE(single(*tr_, "SELECT NOMBRE FROM T WHERE ID = 80").toString(), QString("ochenta"));
}

void TestDataSetSql::defaultFieldsSurviveReopen() {
    auto ds = editable();
    ds->open();
    data::Field* nombre = &ds->fieldByName("NOMBRE");
    nombre->setDisplayLabel("Nombre");
    ds->close();
    ds->open();
    // These fields were made by the open and not declared, yet a reopen with the same select keeps
    // the objects and the label put on them.
    QCOMPARE(&ds->fieldByName("NOMBRE"), nombre);
    QCOMPARE(nombre->displayLabel(), QString("Nombre"));
    ds->close();
    // The new select has no NOMBRE, so that field leaves the list; the pointer taken above is not
    // used from here on.
    ds->setSelectSql("SELECT ID FROM T");
    ds->open();
    QCOMPARE(ds->fieldNames(), QStringList{"ID"});
}

void TestDataSetSql::queryIsReadOnlyAndRunsStatements() {
    data::Query q(&temp_->database(), tr_.get());
    q.setSelectSql("SELECT ID, NOMBRE FROM T ORDER BY ID");
    q.open();
    QVERIFY(!q.canModify());
    QVERIFY_THROWS_EXCEPTION(data::Error, q.edit());
    QVERIFY_THROWS_EXCEPTION(data::Error, q.insert());
    QVERIFY_THROWS_EXCEPTION(data::Error, q.remove());
    QCOMPARE(q.recordCount(), 2);

    data::Query statement(&temp_->database(), tr_.get());
    // A text that gives no rows goes through the same setter and is run with execSQL() instead of
    // open().
    statement.setSelectSql("UPDATE T SET N = :N WHERE ID >= :DESDE");
    statement.setParam("N", 5);
    statement.setParam("DESDE", 1);
    statement.execSQL();
    QCOMPARE(statement.rowsAffected(), 2);
    // The two rows of T, 5 each.
    QCOMPARE(single(*tr_, "SELECT SUM(N) FROM T").toInt(), 10);
}

void TestDataSetSql::uniDirectionalQueryKeepsOnlyCurrentRow() {
    data::Query q(&temp_->database(), tr_.get());
    q.setSelectSql("SELECT ID FROM MUCHAS ORDER BY ID");
    q.setUniDirectional(true);
    q.open();
    int count = 0;
    for (; !q.eof(); q.next()) {
        QCOMPARE(q.fieldByName("ID").asInteger(), ++count);
        // Leaves room for a chunk of 100 and one row more. A dataset that buffered the rows as
        // usual would pass this limit while fetching the third chunk at the latest.
        QVERIFY(q.recordCount() <= 101);
    }
    QCOMPARE(count, 250);
    // The record number goes on counting the rows that went by, although they are no longer held.
    QCOMPARE(q.recNo(), 250);
    // The rows already passed are gone, so going back is refused, and so is changing the mode
    // while the query is open.
    QVERIFY_THROWS_EXCEPTION(data::Error, q.prior());
    QVERIFY_THROWS_EXCEPTION(data::Error, q.first());
    QVERIFY_THROWS_EXCEPTION(data::Error, q.setUniDirectional(false));
}

void TestDataSetSql::storedProcedureParametersFromMetadata() {
    data::StoredProc proc(&temp_->database(), tr_.get());
    proc.setProcedureName("PRSUMA");
    // Asked of the database by the procedure's name, without a prepare() first: the inputs and
    // then the outputs, each in the order declared.
    QCOMPARE(proc.params().names(), (QStringList{"A", "B", "SUMA", "TEXTO"}));
    QVERIFY(!proc.paramByName("a").isOutput());
    QVERIFY(proc.paramByName("suma").isOutput());
    proc.prepare();
    proc.setParam("A", 2);
    proc.setParam("B", 0.5);
    proc.execProc();
    proc.unprepare();  // outputs stay readable
    QCOMPARE(proc.paramByName("SUMA").asFloat(), 2.5);
    QCOMPARE(proc.paramByName("TEXTO").asString(), QString("ok 2"));
    // Runs again after the unprepare(), with no new prepare() by the caller. B was not set again
    // and keeps its 0.5, hence 40.5.
    proc.setParam("A", 40);
    proc.execProc();
    QCOMPARE(proc.paramByName("SUMA").asFloat(), 40.5);

    // Giving a name that does not exist raises nothing yet; the engine's error comes when the
    // procedure is run.
    proc.setProcedureName("PRNOEXISTE");
    QVERIFY_THROWS_EXCEPTION(db::Error, proc.execProc());
}

void TestDataSetSql::reopensAfterTheDatabaseReconnects() {
    data::SqlDataSet ds(&temp_->database());  // on the database's default transaction
    ds.setSelectSql("SELECT ID FROM T ORDER BY ID");
    ds.open();
    ds.close();
    temp_->database().detach();
    // The database object is the same one, attached anew, so the dataset's pointer to it is still
    // good. What has to be made again is whatever the dataset kept from the old attachment.
    temp_->attachAnother(temp_->database());
    ds.open();
    QCOMPARE(ds.fieldByName("ID").asInteger(), 1);
    ds.close();
    // cleanup() ends tr_ only, so the default transaction that this dataset started is ended here.
    temp_->database().defaultTransaction().rollback();
}

void TestDataSetSql::keptStatementsPrepareAgainAfterReconnect() {
    // a transaction object that outlives the attachment, as the program's data modules keep
    db::Transaction tr(temp_->database(), db::TransactionOptions::sharedHost());
    db::Statement s(tr, "SELECT TXT FROM MUCHAS WHERE ID = :ID");
    // Closes the statement after reading, so that it can be executed again with another value
    // while it stays prepared.
    const auto leer = [&](int id) {
        s.setParam("ID", id);
        s.execute();
        const QString texto = s.fetch() ? s.value(0).toString() : QStringLiteral("<none>");
        s.close();
        return texto;
    };
    QCOMPARE(leer(7), QStringLiteral("fila 7"));
    data::Query q(&temp_->database(), &tr);
    q.setSelectSql("SELECT ID, TXT FROM MUCHAS WHERE ID = :ID");
    q.setParam("ID", 3);
    q.open();
    QCOMPARE(q.fieldByName("TXT").asString(), QStringLiteral("fila 3"));
    q.close();
    tr.commit();
    QVERIFY(s.prepared());  // across close and commit

    temp_->database().detach();
    // The prepared statement belonged to the attachment that has just gone; the object notices it
    // without being told.
    QVERIFY(!s.prepared());
    temp_->attachAnother(temp_->database());
    // No call prepares it here: the execute finds it unprepared and does that first, on the new
    // attachment.
    QCOMPARE(leer(8), QStringLiteral("fila 8"));
    QVERIFY(s.prepared());
    q.setParam("ID", 4);
    q.open();
    QCOMPARE(q.fieldByName("TXT").asString(), QStringLiteral("fila 4"));
    // One row for ID 4: the query has no rows left over from before the reconnection.
    QCOMPARE(q.recordCount(), 1);
    q.close();
    // once more, with the statement of the reattached database kept
    q.setParam("ID", 5);
    q.open();
    QCOMPARE(q.fieldByName("TXT").asString(), QStringLiteral("fila 5"));
    q.close();
    tr.commit();
}

QTEST_GUILESS_MAIN(TestDataSetSql)
#include "tst_datasetsql.moc"
