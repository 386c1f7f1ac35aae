// The dataset base: hook order, navigation, bookmarks, controls, editing edge cases. Each
// behaviour runs on a memory table and on a database dataset, which share it.
#include "platform/data/datasource.h"
#include "platform/data/error.h"
#include "platform/data/memorydataset.h"
#include "platform/data/sqldataset.h"
#include "platform/db/statement.h"
#include "platform/db/transaction.h"
#include "platform/ui/guard.h"
#include "support/tempdatabase.h"

#include <QtTest>

#include <memory>

using testsupport::TempDatabase;

namespace {

// Runs one statement in the caller's transaction and commits nothing; the caller decides when its
// effect becomes permanent.
void run(db::Transaction& tr, const QString& sql) {
    db::Statement s(tr, sql);
    s.execute();
}

// Gives the first column of the first row, or an invalid QVariant when there is no row. Run in the
// transaction of the dataset under test, it also sees what that dataset has stored but not
// committed.
QVariant single(db::Transaction& tr, const QString& sql) {
    db::Statement s(tr, sql);
    s.execute();
    return s.fetch() ? s.value(0) : QVariant();
}

// Logs the steps that store rows, beside the hooks.
template <typename Base>
class Logged : public Base {
public:
    using Base::Base;
    // Has to be set before the first post or delete, because both overrides write through it.
    // make() sets it before it appends any row.
    QStringList* log = nullptr;

protected:
    // The entry is written before the base does its work, so it falls between the before and after
    // hooks. The flag tells a new row from a changed one.
    void internalPost(bool inserting) override {
        *log << (inserting ? "store new row" : "store row");
        Base::internalPost(inserting);
    }
    void internalDelete() override {
        *log << "delete";
        Base::internalDelete();
    }
};

// Assigns a logging handler to each hook below, in place of any handler set earlier. The handlers
// keep a reference to the log, so it has to outlive the dataset; the tests declare the log first
// for that reason. Events before this call leave no hook entries, which lets a test open the
// dataset beforehand and log just the operation it is about.
void recordHooks(data::DataSet& ds, QStringList& log) {
    auto logs = [&log](const char* name) { return [&log, name](data::DataSet&) { log << name; }; };
    ds.beforeOpen = logs("before open");
    ds.afterOpen = logs("after open");
    ds.beforeClose = logs("before close");
    ds.afterClose = logs("after close");
    ds.beforeInsert = logs("before insert");
    ds.afterInsert = logs("after insert");
    ds.beforeEdit = logs("before edit");
    ds.afterEdit = logs("after edit");
    ds.beforePost = logs("before post");
    ds.afterPost = logs("after post");
    ds.beforeCancel = logs("before cancel");
    ds.afterCancel = logs("after cancel");
    ds.beforeDelete = logs("before delete");
    ds.afterDelete = logs("after delete");
    ds.beforeScroll = logs("before scroll");
    ds.afterScroll = logs("after scroll");
    ds.onNewRecord = logs("new record");
}

// Counts what a control would hear.
class CountingLink : public data::DataLink {
public:
    // One counter for each kind of notice. A test sets them back to zero after its own set-up and
    // then compares what arrives.
    int changed = 0, scrolled = 0, active = 0, editing = 0;

protected:
    void activeChanged() override { ++active; }
    void editingChanged() override { ++editing; }
    void dataSetChanged() override { ++changed; }
    void dataSetScrolled(int) override { ++scrolled; }
};

}  // namespace

// One database serves the whole run, while each test, and each data row of it, gets a transaction
// of its own that is rolled back afterwards. A function ending in _data supplies the rows for the
// test of the same name; with addKinds() the same body runs once on a database dataset and once on
// a memory table. Since the two kinds start in different states, the shared bodies call open()
// first and expect that to be harmless on an open table.
class TestDataSet : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void hookOrder_data();
    void hookOrder();
    void overrideActsAroundTheBaseHook();
    void navigation_data();
    void navigation();
    void bookmarks_data();
    void bookmarks();
    void locate_data();
    void locate();
    void fieldLookupIgnoresCase_data();
    void fieldLookupIgnoresCase();
    void insertPlacesRowBeforeCurrentAndCancelReturns_data();
    void insertPlacesRowBeforeCurrentAndCancelReturns();
    void failedNewRecordLeavesNoRow_data();
    void failedNewRecordLeavesNoRow();
    void postErrorHandlerRetries_data();
    void postErrorHandlerRetries();
    void deletingLastRowEndsAtEof_data();
    void deletingLastRowEndsAtEof();
    void dropRowRunsNoHook_data();
    void dropRowRunsNoHook();
    void controlsDisabledAreCounted_data();
    void controlsDisabledAreCounted();
    void inactiveDataSetRefusesWork();

private:
    static void addKinds();
    // The dataset keeps a pointer to the log, and the database kind also uses the current
    // transaction, so both have to outlive it.
    std::unique_ptr<data::DataSet> make(const QString& kind, QStringList& log, bool empty = false);

    // Declared before the transaction, so that the transaction is destroyed first.
    std::unique_ptr<TempDatabase> temp_;
    std::unique_ptr<db::Transaction> tr_;
};

// Runs once, before the first test. The table is committed before rows go into it, and the rows
// are committed so that the transaction of each later test finds them.
void TestDataSet::initTestCase() {
    temp_ = std::make_unique<TempDatabase>();
    db::Transaction setup(temp_->database());
    run(setup, "CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, NOMBRE VARCHAR(20))");
    setup.commit();
    run(setup, "INSERT INTO T (ID, NOMBRE) VALUES (1, 'uno')");
    run(setup, "INSERT INTO T (ID, NOMBRE) VALUES (2, 'dos')");
    run(setup, "INSERT INTO T (ID, NOMBRE) VALUES (3, 'tres')");
    setup.commit();
}

// Qt calls this before each data row as well as before each plain test, so a row in sql mode
// starts from the three committed rows.
void TestDataSet::init() {
    tr_ = std::make_unique<db::Transaction>(temp_->database());
}

// The rollback undoes what the test stored and brings T back to its three rows.
void TestDataSet::cleanup() {
    tr_->rollback();
    tr_.reset();
}

// The text in the column is what make() compares, so the two have to agree; a kind other than
// memory is built as a database dataset.
void TestDataSet::addKinds() {
    QTest::addColumn<QString>("kind");
    QTest::newRow("sql") << "sql";
    QTest::newRow("memory") << "memory";
}

// Three rows (1 uno, 2 dos, 3 tres), or none, fields ID and NOMBRE. A memory table is open
// (its rows live only while it is), a database dataset is not.
std::unique_ptr<data::DataSet> TestDataSet::make(const QString& kind, QStringList& log,
                                                 bool empty) {
    if (kind == "memory") {
        auto ds = std::make_unique<Logged<data::MemoryDataSet>>();
        ds->log = &log;
        ds->addField("ID", data::FieldType::Integer);
        ds->addField("NOMBRE", data::FieldType::String, 20);
        ds->open();
        if (!empty) {
            ds->appendRecord({1, "uno"});
            ds->appendRecord({2, "dos"});
            ds->appendRecord({3, "tres"});
        }
        // Puts the cursor on the first row, where a query stands after opening, and then drops
        // what the set-up has logged.
        ds->first();
        log.clear();
        return ds;
    }
    auto ds = std::make_unique<Logged<data::SqlDataSet>>(&temp_->database(), tr_.get());
    ds->log = &log;
    ds->setSelectSql("SELECT ID, NOMBRE FROM T WHERE ID > :DESDE ORDER BY ID");
    // IDs run from 1 to 3, so a lower limit of 0 selects all of them and 100 selects none. The
    // empty case thus uses the same statement and fields.
    ds->setParam("DESDE", empty ? 100 : 0);
    ds->setInsertSql("INSERT INTO T (ID, NOMBRE) VALUES (:ID, :NOMBRE)");
    // The row is looked up by the ID it had before the edit, so an edit that changes the ID still
    // reaches it.
    ds->setModifySql("UPDATE T SET ID = :ID, NOMBRE = :NOMBRE WHERE ID = :OLD_ID");
    ds->setDeleteSql("DELETE FROM T WHERE ID = :OLD_ID");
    return ds;
}

// Each row names an operation that hookOrder() carries out and the exact sequence of entries it
// must log. The operation texts are matched there by plain comparison, so a new one needs a branch
// in that function too.
void TestDataSet::hookOrder_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QStringList>("expected");
    // An insert changes the current row, so its own hooks interleave with the scroll hooks: new
    // record comes after the old row is left and before the after hooks.
    const QStringList insertSteps{"before insert", "before scroll", "new record", "after insert",
                                  "after scroll"};
    for (const char* kind : {"sql", "memory"}) {
        auto name = [kind](const char* what) { return QByteArray(kind) + ": " + what; };
        if (QByteArray(kind) == "sql") {
            // Opening on a row counts as a scroll, but there is no before scroll since no row was
            // current. With an empty result there is no scroll entry at all.
            QTest::newRow(name("open"))
                << kind << "open" << QStringList{"before open", "after open", "after scroll"};
            QTest::newRow(name("open empty"))
                << kind << "open empty" << QStringList{"before open", "after open"};
        } else {
            // a memory table opens empty
            QTest::newRow(name("open"))
                << kind << "open" << QStringList{"before open", "after open"};
        }
        QTest::newRow(name("close"))
            << kind << "close" << QStringList{"before close", "after close"};
        QTest::newRow(name("insert and post"))
            << kind << "insert and post"
            << (insertSteps + QStringList{"before post", "store new row", "after post"});
        // Cancelling an insert goes back to the earlier row and therefore scrolls; cancelling an
        // edit, further down, stays on its row and does not.
        QTest::newRow(name("cancel an insert"))
            << kind << "cancel an insert"
            << (insertSteps +
                QStringList{"before cancel", "before scroll", "after cancel", "after scroll"});
        // Leaving a modified row posts it first, and the whole post is finished before the scroll
        // begins.
        QTest::newRow(name("edit then move"))
            << kind << "edit then move"
            << QStringList{"before edit", "after edit",    "before post", "store row",
                           "after post",  "before scroll", "after scroll"};
        // With no field changed the move cancels the edit instead of posting it, so no store step
        // appears.
        QTest::newRow(name("unmodified edit then move"))
            << kind << "unmodified edit then move"
            << QStringList{"before edit",  "after edit",    "before cancel",
                           "after cancel", "before scroll", "after scroll"};
        QTest::newRow(name("edit then insert"))
            << kind << "edit then insert"
            << (QStringList{"before edit", "after edit", "before post", "store row", "after post"} +
                insertSteps);
        QTest::newRow(name("cancel an edit"))
            << kind << "cancel an edit"
            << QStringList{"before edit", "after edit", "before cancel", "after cancel"};
        QTest::newRow(name("delete")) << kind << "delete"
                                      << QStringList{"before delete", "before scroll", "delete",
                                                     "after delete", "after scroll"};
        // The pending row was not stored yet, so removing it is a cancel: neither the delete hooks
        // nor the delete step run.
        QTest::newRow(name("delete while inserting"))
            << kind << "delete while inserting"
            << QStringList{"before cancel", "before scroll", "after cancel", "after scroll"};
        // Both scroll hooks run although the cursor has nowhere to go.
        QTest::newRow(name("next on the last row"))
            << kind << "next on the last row" << QStringList{"before scroll", "after scroll"};
        // With no row to edit, edit() turns into an insert and logs the insert steps without the
        // edit hooks.
        QTest::newRow(name("edit of an empty dataset inserts"))
            << kind << "edit of an empty dataset" << insertSteps;
    }
}

void TestDataSet::hookOrder() {
    QFETCH(QString, kind);
    QFETCH(QString, operation);
    QFETCH(QStringList, expected);
    QStringList log;
    const bool empty = operation == "open empty" || operation == "edit of an empty dataset";
    auto ds = make(kind, log, empty);
    // Covers both open cases. The memory table comes open from make(), so it is closed first, and
    // the hooks are set after that so the log holds the opening alone.
    if (operation.startsWith("open")) {
        ds->close();
        log.clear();
        recordHooks(*ds, log);
        ds->open();
        QCOMPARE(log, expected);
        return;
    }
    // The hooks are set after opening, which keeps the opening out of the log. For the memory kind
    // this call finds the table open and has to leave its rows alone, as the counts below rely on
    // three.
    ds->open();
    recordHooks(*ds, log);
    // Taken once and kept: a field follows the cursor, so the same reference reads 1 on the first
    // row and 2 after a move.
    data::Field& id = ds->fieldByName("ID");
    data::Field& nombre = ds->fieldByName("NOMBRE");
    if (operation == "close") {
        ds->close();
    } else if (operation == "insert and post") {
        ds->insert();
        id.setValue(9);
        nombre.setValue("nueve");
        ds->post();
        QCOMPARE(ds->recordCount(), 4);
    } else if (operation == "cancel an insert") {
        ds->insert();
        id.setValue(9);
        ds->cancel();
        QCOMPARE(ds->recordCount(), 3);
        QCOMPARE(id.asInteger(), 1);
    } else if (operation == "edit then move") {
        ds->edit();
        nombre.setValue("UNO");
        ds->next();
        QCOMPARE(id.asInteger(), 2);
        ds->prior();
        QCOMPARE(nombre.asString(), QString("UNO"));
        // The return with prior() to check the value adds two scroll entries. Cutting the log to
        // the seven expected ones leaves the edit, the post and the first move.
        log = log.mid(0, expected.size());
    } else if (operation == "unmodified edit then move") {
        ds->edit();
        ds->next();
        QCOMPARE(ds->state(), data::State::Browse);
    } else if (operation == "edit then insert") {
        ds->edit();
        nombre.setValue("UNO");
        ds->insert();
        QCOMPARE(ds->state(), data::State::Insert);
    } else if (operation == "cancel an edit") {
        ds->edit();
        nombre.setValue("otro");
        ds->cancel();
        QCOMPARE(nombre.asString(), QString("uno"));
    } else if (operation == "delete") {
        ds->remove();
        QCOMPARE(ds->recordCount(), 2);
        QCOMPARE(id.asInteger(), 2);
    } else if (operation == "delete while inserting") {
        ds->insert();
        id.setValue(9);
        // Drops the insert steps, so that what follows is the work of remove() alone.
        log.clear();
        ds->remove();
        QCOMPARE(ds->recordCount(), 3);
        QCOMPARE(ds->state(), data::State::Browse);
    } else if (operation == "next on the last row") {
        ds->last();
        log.clear();
        // The result is the number of rows really moved, 0 here, and the attempt sets eof.
        QCOMPARE(ds->moveBy(1), 0);
        QVERIFY(ds->eof());
    } else if (operation == "edit of an empty dataset") {
        ds->edit();
        QCOMPARE(ds->state(), data::State::Insert);
    }
    QCOMPARE(log, expected);
    // The move alone has run the UPDATE: the query reads the stored row, not the dataset's buffer.
    if (kind == "sql" && operation == "edit then move")
        QCOMPARE(single(*tr_, "SELECT NOMBRE FROM T WHERE ID = 1").toString(), QString("UNO"));
}

void TestDataSet::overrideActsAroundTheBaseHook() {
    // what a component does: its own steps before and after the platform hook
    class Component : public data::MemoryDataSet {
    public:
        QStringList* log = nullptr;

    protected:
        void doOnNewRecord() override {
            *log << "component first";
            // The base calls the form's handler, which sets N to 7. The line after it then puts 0,
            // and this later value is the one the test finds.
            data::MemoryDataSet::doOnNewRecord();
            fieldByName("N").setValue(0);  // after the form's handler
        }
        void doBeforePost() override {
            // Calling the base first lets the form's handler act before the component, the reverse
            // of the order of the first log entry above.
            data::MemoryDataSet::doBeforePost();
            *log << "component last";
        }
    };
    QStringList log;
    Component ds;
    ds.log = &log;
    ds.addField("N", data::FieldType::SmallInt);
    ds.onNewRecord = [&](data::DataSet& d) {
        log << "form";
        d.fieldByName("N").setValue(7);
    };
    ds.beforePost = [&](data::DataSet&) { log << "form before post"; };
    ds.open();
    ds.append();
    QCOMPARE(ds.fieldByName("N").asInteger(), 0);
    ds.post();
    QCOMPARE(log, (QStringList{"component first", "form", "form before post", "component last"}));
}

void TestDataSet::navigation_data() {
    addKinds();
}

void TestDataSet::navigation() {
    QFETCH(QString, kind);
    QStringList log;
    auto ds = make(kind, log);
    ds->open();
    data::Field& id = ds->fieldByName("ID");
    QVERIFY(ds->bof());
    QVERIFY(!ds->eof());
    QCOMPARE(ds->recNo(), 1);
    // From row 1 a move of 5 gets as far as row 3, so the result is 2, and being stopped short
    // sets eof.
    QCOMPARE(ds->moveBy(5), 2);  // stops on the last row
    QVERIFY(ds->eof());
    QVERIFY(!ds->bof());
    QCOMPARE(id.asInteger(), 3);
    QCOMPARE(ds->moveBy(-1), -1);
    QVERIFY(!ds->eof());
    QCOMPARE(id.asInteger(), 2);
    // Leads to row 1. The further step back moves 0 rows and leaves bof set.
    ds->prior();
    QCOMPARE(ds->moveBy(-1), 0);
    QVERIFY(ds->bof());
    ds->setRecNo(3);
    QCOMPARE(id.asInteger(), 3);
    ds->first();
    QVERIFY(ds->bof());
    ds->last();
    QVERIFY(ds->eof());
    QCOMPARE(ds->recNo(), 3);
    QList<int> walked;
    // The walk depends on eof being set when next() fails on the last row, not when that row is
    // reached; otherwise 3 would be missing from the list.
    for (ds->first(); !ds->eof(); ds->next()) walked << id.asInteger();
    QCOMPARE(walked, (QList<int>{1, 2, 3}));

    auto empty = make(kind, log, true);
    empty->open();
    // Without rows both ends are true at once, the record number is 0 and a field reads as an
    // invalid value instead of throwing.
    QVERIFY(empty->bof() && empty->eof() && empty->isEmpty());
    QCOMPARE(empty->recNo(), 0);
    QCOMPARE(empty->moveBy(1), 0);
    QVERIFY(!empty->fieldByName("ID").value().isValid());
}

void TestDataSet::bookmarks_data() {
    addKinds();
}

void TestDataSet::bookmarks() {
    QFETCH(QString, kind);
    QStringList log;
    auto ds = make(kind, log);
    ds->open();
    ds->next();
    // Taken on the row with ID 2, whose position changes from 2 to 3 when a row is inserted ahead
    // of it.
    const data::Bookmark two = ds->bookmark();
    ds->first();
    ds->insert();  // rows before it shift; the bookmark still names row 2
    ds->fieldByName("ID").setValue(0);
    ds->post();
    ds->last();
    ds->gotoBookmark(two);
    QCOMPARE(ds->fieldByName("ID").asInteger(), 2);
    ds->remove();
    // Deleting the row ends its bookmark. bookmarkValid() answers without moving, while
    // gotoBookmark() throws.
    QVERIFY(!ds->bookmarkValid(two));
    try {
        ds->gotoBookmark(two);
        QFAIL("a deleted row's bookmark was accepted");
    } catch (const data::Error& e) {
        QVERIFY(e.message().contains("no encontrado"));
    }
    // A default-built bookmark names no row.
    QVERIFY(!ds->bookmarkValid(data::Bookmark{}));
}

// Several field names are separated by semicolons, and their values then come as a list in the
// same order; a single field takes a plain value.
void TestDataSet::locate_data() {
    QTest::addColumn<QString>("fields");
    QTest::addColumn<QVariant>("values");
    QTest::addColumn<bool>("caseInsensitive");
    QTest::addColumn<bool>("partial");
    QTest::addColumn<int>("found");  // ID of the row found, 0 for none
    auto row = [](const char* name, const char* fields, QVariant values, bool ci, bool partial,
                  int found) {
        QTest::newRow(name) << QString(fields) << values << ci << partial << found;
    };
    row("exact", "NOMBRE", "Gómez", false, false, 2);
    row("case differs", "NOMBRE", "gómez", false, false, 0);
    row("case ignored", "NOMBRE", "GÓMEZ", true, false, 2);
    row("partial", "NOMBRE", "Góm", false, true, 2);
    // The text ends Gómez but does not begin it, so a partial search finds nothing.
    row("partial is a prefix", "NOMBRE", "mez", false, true, 0);
    row("partial without the option", "NOMBRE", "Góm", false, false, 0);
    row("partial and case", "NOMBRE", "gar", true, true, 3);
    // Lugo alone fits rows 2, 3 and 4; the name narrows it to row 3.
    row("two fields", "CIUDAD;NOMBRE", QVariantList{"Lugo", "García"}, false, false, 3);
    row("two fields, field names in any case", "ciudad; nombre", QVariantList{"Lugo", "Pérez"},
        false, false, 4);
    row("integer from text", "ID", "4", false, false, 4);
    row("null value finds null", "CIUDAD", QVariant(), false, false, 1);
    // Blanks at the end of the sought text do not count, so it matches the stored Ruiz.
    row("trailing blanks of fixed text", "NOMBRE", "Ruiz   ", false, false, 1);
    row("nothing", "NOMBRE", "Nadie", true, true, 0);
}

void TestDataSet::locate() {
    QFETCH(QString, fields);
    QFETCH(QVariant, values);
    QFETCH(bool, caseInsensitive);
    QFETCH(bool, partial);
    QFETCH(int, found);
    data::MemoryDataSet ds;
    ds.addField("ID", data::FieldType::Integer);
    ds.addField("NOMBRE", data::FieldType::String, 20);
    ds.addField("CIUDAD", data::FieldType::String, 20);
    ds.open();
    ds.appendRecord({1, "Ruiz", QVariant()});
    ds.appendRecord({2, "Gómez", "Lugo"});
    ds.appendRecord({3, "García", "Lugo"});
    ds.appendRecord({4, "Pérez", "Lugo"});
    // Starting on the last row shows that the search also finds rows before the cursor. Where row
    // 4 itself is the match, the cursor ends where it began and both scroll hooks still run.
    ds.setRecNo(4);
    QStringList log;
    ds.beforeScroll = [&](data::DataSet&) { log << "before scroll"; };
    ds.afterScroll = [&](data::DataSet&) { log << "after scroll"; };
    const bool result =
        ds.locate(fields, values, {.caseInsensitive = caseInsensitive, .partialKey = partial});
    QCOMPARE(result, found != 0);
    // not found: the cursor stays, and only the before-scroll hook ran
    QCOMPARE(ds.fieldByName("ID").asInteger(), found != 0 ? found : 4);
    const QStringList expected =
        found != 0 ? QStringList{"before scroll", "after scroll"} : QStringList{"before scroll"};
    QCOMPARE(log, expected);
}

void TestDataSet::fieldLookupIgnoresCase_data() {
    addKinds();
}

void TestDataSet::fieldLookupIgnoresCase() {
    QFETCH(QString, kind);
    QStringList log;
    auto ds = make(kind, log);
    // The name becomes the prefix of the error text checked at the end.
    ds->setName("tPrueba");
    ds->open();
    // Both lookups lead to the same field object. They differ when the name is missing:
    // findField() gives null, while fieldByName() returns a reference and has to throw.
    QCOMPARE(&ds->fieldByName("nombre"), ds->findField("NOMBRE"));
    QCOMPARE(ds->findField("Nombre")->fieldName(), QString("NOMBRE"));
    QVERIFY(ds->findField("NADA") == nullptr);
    try {
        ds->fieldByName("NADA");
        QFAIL("a missing field was found");
    } catch (const data::Error& e) {
        QCOMPARE(e.message(), QString("tPrueba: Campo 'NADA' no encontrado."));
    }
}

void TestDataSet::insertPlacesRowBeforeCurrentAndCancelReturns_data() {
    addKinds();
}

void TestDataSet::insertPlacesRowBeforeCurrentAndCancelReturns() {
    QFETCH(QString, kind);
    QStringList log;
    auto ds = make(kind, log);
    ds->open();
    data::Field& id = ds->fieldByName("ID");
    ds->next();
    ds->insert();
    // The new row takes position 2 from the row that was current, which moves to 3.
    QCOMPARE(ds->recNo(), 2);
    QVERIFY(id.isNull());
    id.setValue(15);
    ds->post();
    QList<int> order;
    for (ds->first(); !ds->eof(); ds->next()) order << id.asInteger();
    // The posted row stays where it was inserted: 15 stands before 2, although the query orders by
    // ID.
    QCOMPARE(order, (QList<int>{1, 15, 2, 3}));

    // Row 3 holds ID 2 now. The append goes to position 5, after the four rows, and the cancel has
    // to find its way back from there.
    ds->setRecNo(3);
    ds->append();
    QCOMPARE(ds->recNo(), 5);
    ds->cancel();
    QCOMPARE(id.asInteger(), 2);  // back on the row current before the append
    QCOMPARE(ds->recordCount(), 4);
}

void TestDataSet::failedNewRecordLeavesNoRow_data() {
    addKinds();
}

void TestDataSet::failedNewRecordLeavesNoRow() {
    QFETCH(QString, kind);
    QStringList log;
    auto ds = make(kind, log);
    ds->open();
    ds->next();
    // The handler throws while the insert is under way. insert() lets the exception through to the
    // caller, but first drops the new row and returns to row 2 in browse state.
    ds->onNewRecord = [](data::DataSet&) { throw std::runtime_error("falla"); };
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, ds->insert());
    QCOMPARE(ds->state(), data::State::Browse);
    QCOMPARE(ds->recordCount(), 3);
    QCOMPARE(ds->fieldByName("ID").asInteger(), 2);
}

void TestDataSet::postErrorHandlerRetries_data() {
    addKinds();
}

void TestDataSet::postErrorHandlerRetries() {
    QFETCH(QString, kind);
    QStringList log;
    auto ds = make(kind, log);
    ds->open();
    // The table itself accepts a null NOMBRE, so it is the field's own check that fails here, in
    // the same way for both kinds.
    ds->fieldByName("NOMBRE").setRequired(true);
    QStringList errors;
    // The list counts failures across both posts below. The first failure fills in the missing
    // value and asks for a retry; from the second on the handler gives up.
    ds->onPostError = [&](data::DataSet& d, const std::exception& e) {
        errors << QString::fromUtf8(e.what());
        if (errors.size() > 1) return data::ErrorAction::Abort;
        d.fieldByName("NOMBRE").setValue("puesto");
        return data::ErrorAction::Retry;
    };
    ds->append();
    ds->fieldByName("ID").setValue(20);
    ds->post();
    QCOMPARE(errors, QStringList{"El campo 'NOMBRE' debe tener un valor."});
    QCOMPARE(ds->state(), data::State::Browse);
    QCOMPARE(ds->fieldByName("NOMBRE").asString(), QString("puesto"));

    // the second failure ends silently
    ds->append();
    ds->fieldByName("ID").setValue(21);
    // The list already holds the error of the first post, so the handler answers Abort without
    // supplying a value. The row stays pending in insert state, and the caller could still correct
    // or cancel it.
    QVERIFY_THROWS_EXCEPTION(ui::Abort, ds->post());
    QCOMPARE(ds->state(), data::State::Insert);
}

void TestDataSet::deletingLastRowEndsAtEof_data() {
    addKinds();
}

void TestDataSet::deletingLastRowEndsAtEof() {
    QFETCH(QString, kind);
    QStringList log;
    auto ds = make(kind, log);
    ds->open();
    // the usual loop: delete some, step over the others
    for (ds->first(); !ds->eof();) {
        if (ds->fieldByName("ID").asInteger() != 2)
            ds->remove();
        else
            ds->next();
    }
    QCOMPARE(ds->recordCount(), 1);
    QCOMPARE(ds->fieldByName("ID").asInteger(), 2);
    ds->remove();
    QVERIFY(ds->isEmpty() && ds->bof() && ds->eof());
    // With no row left there is nothing to remove, and that is an error, not a silent no-op.
    QVERIFY_THROWS_EXCEPTION(data::Error, ds->remove());
}

void TestDataSet::dropRowRunsNoHook_data() {
    addKinds();
}

void TestDataSet::dropRowRunsNoHook() {
    QFETCH(QString, kind);
    QStringList log;
    auto ds = make(kind, log);
    ds->open();
    ds->append();
    ds->fieldByName("ID").setValue(30);
    ds->post();
    // Names the row with ID 30, so it can be dropped later while the cursor is on another row.
    const data::Bookmark inserted = ds->bookmark();
    ds->first();
    recordHooks(*ds, log);
    log.clear();
    QVERIFY(ds->dropRow(inserted));
    QVERIFY(log.isEmpty());
    QCOMPARE(ds->recordCount(), 3);
    // Dropping a row elsewhere leaves the cursor on its own row. A second drop with the same
    // bookmark returns false, as that row is gone.
    QCOMPARE(ds->fieldByName("ID").asInteger(), 1);
    QVERIFY(!ds->dropRow(inserted));
    if (kind == "sql")  // no statement ran: the row is still stored
        QCOMPARE(single(*tr_, "SELECT COUNT(*) FROM T WHERE ID = 30").toInt(), 1);

    // a pending insert is dropped too
    ds->insert();
    ds->fieldByName("ID").setValue(31);
    log.clear();
    // The pending row had been placed before ID 1. Dropping it ends the insert without the cancel
    // hooks and returns to that row.
    ds->dropCurrentRow();
    QVERIFY(log.isEmpty());
    QCOMPARE(ds->state(), data::State::Browse);
    QCOMPARE(ds->recordCount(), 3);
    QCOMPARE(ds->fieldByName("ID").asInteger(), 1);

    ds->last();
    // Dropping the last row moves to the one before it and sets eof, just as a delete does.
    ds->dropCurrentRow();
    QCOMPARE(ds->fieldByName("ID").asInteger(), 2);
    QVERIFY(ds->eof());
}

void TestDataSet::controlsDisabledAreCounted_data() {
    addKinds();
}

void TestDataSet::controlsDisabledAreCounted() {
    QFETCH(QString, kind);
    QStringList log;
    auto ds = make(kind, log);
    data::DataSource source(ds.get());
    CountingLink link;
    // Linked before the dataset is opened. The counters are then cleared, so notices from the
    // set-up do not count.
    link.setDataSource(&source);
    ds->open();
    link.changed = link.scrolled = link.active = 0;
    ds->disableControls();
    ds->disableControls();
    QVERIFY(ds->controlsDisabled());
    ds->next();
    ds->edit();
    ds->fieldByName("NOMBRE").setValue("x");
    ds->post();
    ds->enableControls();
    // Two disable calls need two enable calls; after the first one the link has still heard
    // nothing.
    QVERIFY(ds->controlsDisabled());
    QCOMPARE(link.changed + link.scrolled + link.editing, 0);
    ds->enableControls();
    QVERIFY(!ds->controlsDisabled());
    // The move, the edit and the post reach the link as one general change, and the move is not
    // reported again as a scroll.
    QCOMPARE(link.changed, 1);
    QCOMPARE(link.scrolled, 0);
    ds->enableControls();  // one too many is harmless
    QVERIFY(!ds->controlsDisabled());
    ds->next();
    QCOMPARE(link.scrolled, 1);
    // closing and opening while disabled tells the link once it is enabled
    ds->disableControls();
    ds->close();
    ds->open();
    // Closing and opening leave the dataset as active as before, yet the link must hear of it: one
    // notice for both, held back until controls are enabled.
    QCOMPARE(link.active, 0);
    ds->enableControls();
    QCOMPARE(link.active, 1);
}

// While closed, moves and inserts throw but a field can still be read and gives an invalid value.
// Once open, the set of fields is fixed.
void TestDataSet::inactiveDataSetRefusesWork() {
    data::MemoryDataSet ds;
    ds.addField("ID", data::FieldType::Integer);
    QVERIFY_THROWS_EXCEPTION(data::Error, ds.next());
    QVERIFY_THROWS_EXCEPTION(data::Error, ds.insert());
    QVERIFY(!ds.fieldByName("ID").value().isValid());
    ds.open();
    QVERIFY_THROWS_EXCEPTION(data::Error, ds.addField("OTRO", data::FieldType::Integer));
    try {
        // The table has just been opened and is in browse state; a value needs edit() or insert()
        // first.
        ds.fieldByName("ID").setValue(1);
        QFAIL("a value was set while browsing");
    } catch (const data::Error& e) {
        QCOMPARE(e.message(),
                 QString("El conjunto de datos no está en modo de edición o inserción."));
    }
}

QTEST_GUILESS_MAIN(TestDataSet)
#include "tst_dataset.moc"
