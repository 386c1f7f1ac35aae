// The memory table: rows live while it is open, sorting, emptying.
#include "platform/data/datasource.h"
#include "platform/data/error.h"
#include "platform/data/memorydataset.h"

#include <QtTest>

namespace {

// The walk moves the dataset's own cursor, so the bookmark taken first brings it back to the row
// it was on; a null bookmark is not gone back to. Values are read with asString, so a NULL comes
// out as empty text, as the "" entries in the expected lists show.
QStringList column(data::DataSet& ds, const QString& name) {
    QStringList out;
    const data::Bookmark here = ds.bookmark();
    for (ds.first(); !ds.eof(); ds.next()) out << ds.fieldByName(name).asString();
    if (!here.isNull()) ds.gotoBookmark(here);
    return out;
}

// Records the row ranges a grid would be told of.
class RowsLink : public data::DataLink {
public:
    QStringList inserted;
    int resets = 0;

protected:
    // Both ends are included and count from 0, so "5-104" stands for 100 rows.
    void rowsInserted(int first, int last) override {
        inserted << QString("%1-%2").arg(first).arg(last);
    }
    void rowsReset() override { ++resets; }
};

}  // namespace

class TestDataSetMemory : public QObject {
    Q_OBJECT

private slots:
    void init();
    void closingEmptiesTheTable();
    void emptyTableRunsNoDeleteHook();
    void sort_data();
    void sort();
    void sortKeepsCurrentRowAndPostsFirst();
    void tableWithoutFieldsDoesNotOpen();
    void locateFollowsInsertDeletePostAndSort();
    void appendRowsAsALoad();
    void appendRowsKeepsTheRowsBeforeAnError();
    void appendRowsTellsViewsOncePerChunk();
    void appendRowsGivenOrCopied();

private:
    // Built anew by init() before each test function and each data row, so rows, hooks or a sort
    // left by one test do not reach the next.
    std::unique_ptr<data::MemoryDataSet> ds_;
};

// N holds 2, 1, 2, 3, 1 in that order. The repeated keys are what the stable sort and the "first
// match" of locate are checked with, so changing a value or the order of the rows changes
// expectations in several tests.
void TestDataSetMemory::init() {
    ds_ = std::make_unique<data::MemoryDataSet>();
    ds_->addField("NOMBRE", data::FieldType::String, 20);
    ds_->addField("N", data::FieldType::Integer);
    ds_->open();
    ds_->appendRecord({"Badajoz", 2});
    ds_->appendRecord({"ávila", 1});
    ds_->appendRecord({"Almería", 2});
    // The row without a name is told from the others by its 3. It shows where NULL sorts and that
    // a NULL can be searched for.
    ds_->appendRecord({QVariant(), 3});
    ds_->appendRecord({"Zamora", 1});
}

void TestDataSetMemory::closingEmptiesTheTable() {
    QCOMPARE(ds_->recordCount(), 5);
    // The address is kept, not a value: a caller holding a field across close and open must still
    // hold the same object.
    data::Field* nombre = &ds_->fieldByName("NOMBRE");
    ds_->close();
    ds_->open();
    QVERIFY(ds_->isEmpty());
    QCOMPARE(&ds_->fieldByName("NOMBRE"), nombre);  // the fields stay
}

void TestDataSetMemory::emptyTableRunsNoDeleteHook() {
    QStringList log;
    ds_->beforeDelete = [&](data::DataSet&) { log << "before delete"; };
    ds_->afterDelete = [&](data::DataSet&) { log << "after delete"; };
    // The append leaves an unposted row pending. emptyTable() has to give it up as well, which the
    // Browse state checked below shows.
    ds_->append();
    ds_->emptyTable();
    QVERIFY(log.isEmpty());
    QVERIFY(ds_->active() && ds_->isEmpty() && ds_->bof() && ds_->eof());
    QCOMPARE(ds_->state(), data::State::Browse);
    // A count of 1 afterwards means that neither the five old rows nor the pending one came back.
    ds_->appendRecord({"otra", 9});
    QCOMPARE(ds_->recordCount(), 1);
}

void TestDataSetMemory::sort_data() {
    QTest::addColumn<QString>("fields");
    QTest::addColumn<bool>("caseInsensitive");
    QTest::addColumn<bool>("descending");
    QTest::addColumn<QStringList>("order");
    // NULL first, accented letters in their Spanish place, equal keys keep their order
    QTest::newRow("text") << "NOMBRE" << true << false
                          << QStringList{"", "Almería", "ávila", "Badajoz", "Zamora"};
    // The exact reverse of the ascending order, so NULL goes from first to last.
    QTest::newRow("text descending")
        << "NOMBRE" << true << true << QStringList{"Zamora", "Badajoz", "ávila", "Almería", ""};
    // With N = 1, ávila was added before Zamora; with N = 2, Badajoz before Almería. A sort that
    // is not stable could swap either pair.
    QTest::newRow("number, stable")
        << "N" << true << false << QStringList{"ávila", "Zamora", "Badajoz", "Almería", ""};
    // The second field settles the ties of the first: within N = 2 Almería now comes before
    // Badajoz, the other way round from the row above.
    QTest::newRow("two fields") << "N;NOMBRE" << true << false
                                << QStringList{"ávila", "Zamora", "Almería", "Badajoz", ""};
}

void TestDataSetMemory::sort() {
    QFETCH(QString, fields);
    QFETCH(bool, caseInsensitive);
    QFETCH(bool, descending);
    QFETCH(QStringList, order);
    ds_->sortOnFields(fields, caseInsensitive, descending);
    QCOMPARE(column(*ds_, "NOMBRE"), order);
}

void TestDataSetMemory::sortKeepsCurrentRowAndPostsFirst() {
    ds_->locate("NOMBRE", "Almería");
    // The sort meets a pending edit that changes its own key from 2 to 0. Had it sorted on the
    // stored 2, Almería would come after the rows with 1; record number 1 shows that the post came
    // first.
    ds_->edit();
    ds_->fieldByName("N").setValue(0);
    ds_->sortOnFields("N");
    QCOMPARE(ds_->state(), data::State::Browse);
    QCOMPARE(ds_->fieldByName("NOMBRE").asString(), QString("Almería"));
    QCOMPARE(ds_->recNo(), 1);
    // A field name the table does not have is an error, not a sort that does nothing.
    QVERIFY_THROWS_EXCEPTION(data::Error, ds_->sortOnFields("NADA"));
}

void TestDataSetMemory::tableWithoutFieldsDoesNotOpen() {
    data::MemoryDataSet empty;
    QVERIFY_THROWS_EXCEPTION(data::Error, empty.open());
    QVERIFY(!empty.active());
}

void TestDataSetMemory::locateFollowsInsertDeletePostAndSort() {
    // enough rows for the bookmarks' map too
    for (int i = 0; i < 100; ++i) ds_->appendRecord({QStringLiteral("C%1").arg(i), 100 + i});
    const auto at = [&](const QString& fields, const QVariant& values) {
        return ds_->locate(fields, values) ? ds_->fieldByName("NOMBRE").asString()
                                           : QStringLiteral("<none>");
    };
    QCOMPARE(at("N", 2), QStringLiteral("Badajoz"));
    QCOMPARE(at("N", 150), QStringLiteral("C50"));
    QCOMPARE(at("NOMBRE", "Zamora  "), QStringLiteral("Zamora"));  // trailing blanks
    QCOMPARE(at("NOMBRE;N", QVariantList({QVariant(), 3})), QString());
    QCOMPARE(at("N", 99), QStringLiteral("<none>"));

    // an insert before the first match is the new first
    ds_->first();
    // insert() puts the row before the current one, so the first() above makes it the top row,
    // ahead of Badajoz, which also has N = 2.
    ds_->insert();
    ds_->fieldByName("NOMBRE").setValue("Nuevo");
    ds_->fieldByName("N").setValue(2);
    ds_->post();
    const data::Bookmark nuevo = ds_->bookmark();
    QCOMPARE(at("N", 2), QStringLiteral("Nuevo"));
    // and deleted, the old first again
    ds_->remove();
    QVERIFY(!ds_->bookmarkValid(nuevo));
    QCOMPARE(at("N", 2), QStringLiteral("Badajoz"));

    // a post moves the row to its new key
    ds_->edit();
    ds_->fieldByName("N").setValue(7);
    ds_->post();
    QCOMPARE(at("N", 2), QStringLiteral("Almería"));
    QCOMPARE(at("N", 7), QStringLiteral("Badajoz"));
    QCOMPARE(at("NOMBRE;N", QVariantList({"Badajoz", 2})), QStringLiteral("<none>"));

    // a sort changes which row comes first; bookmarks still find their rows
    QCOMPARE(at("N", 1), QStringLiteral("ávila"));
    const data::Bookmark avila = ds_->bookmark();
    QVERIFY(ds_->locate("NOMBRE", "C42"));
    const data::Bookmark c42 = ds_->bookmark();
    // Descending by name puts Zamora before ávila, so the first row with N = 1 is now the other
    // one.
    ds_->sortOnFields("NOMBRE", true, true);
    QCOMPARE(at("N", 1), QStringLiteral("Zamora"));
    QVERIFY(ds_->bookmarkValid(c42));
    ds_->gotoBookmark(c42);
    // C42 was added with 100 + 42.
    QCOMPARE(ds_->fieldByName("N").asInteger(), 142);
    ds_->gotoBookmark(avila);
    QCOMPARE(ds_->fieldByName("NOMBRE").asString(), QStringLiteral("ávila"));
    QCOMPARE(at("N", 103), QStringLiteral("C3"));
}

void TestDataSetMemory::appendRowsAsALoad() {
    data::MemoryDataSet m;
    m.addField("NOMBRE", data::FieldType::String, 5);
    m.addField("N", data::FieldType::Integer);
    m.addField("F", data::FieldType::Float);
    m.addCalculatedField("DOBLE", data::FieldType::Integer);
    // Runs for loaded rows too, which is how DOBLE gets its values below although the callback
    // gives another one.
    m.onCalcFields = [](data::DataSet& ds) {
        ds.fieldByName("DOBLE").setValue(ds.fieldByName("N").asInteger() * 2);
    };
    m.open();
    m.appendRecord({"antes", 1, 0.5});
    // Set after the first row is in: the load must still fill N, while this flag is on.
    m.fieldByName("N").setReadOnly(true);
    QStringList hooks;
    m.beforeInsert = [&](data::DataSet&) { hooks << "before insert"; };
    m.onNewRecord = [&](data::DataSet&) { hooks << "new record"; };
    m.beforePost = [&](data::DataSet&) { hooks << "before post"; };
    m.afterPost = [&](data::DataSet&) { hooks << "after post"; };
    m.afterScroll = [&](data::DataSet&) { hooks << "after scroll"; };
    m.fieldByName("N").onChange = [&](data::Field&) { hooks << "change"; };
    m.first();
    m.edit();
    m.fieldByName("F").setValue(9.0);  // a pending edit is posted first
    // Drops what first(), edit() and the change logged, so that the list checked below holds just
    // the calls made by appendRows().
    hooks.clear();
    int n = 0;
    bool nulos = true;
    const int added = m.appendRows([&](std::vector<QVariant>& v) {
        // Returning false ends the load and the row offered in that call is not added, so four
        // calls give three rows.
        if (n == 3) return false;
        // The vector has one place for each field in the order they were added, the calculated one
        // included, hence 4.
        nulos = nulos && v.size() == 4 && !v[0].isValid() && !v[1].isValid() && !v[3].isValid();
        v[0] = QString("Fila número %1").arg(n);  // cut to the field's size
        v[1] = QString::number(10 + n);           // converted, read-only or not
        // Row 1 leaves this place alone. It must be stored as NULL and not take over the 0.25 of
        // the row before, see the "" in the F column below.
        if (n != 1) v[2] = n + 0.25;
        v[3] = 99;  // calculated: computed, not taken
        ++n;
        return true;
    });
    QCOMPARE(added, 3);
    QVERIFY(nulos);  // each row starts from NULLs
    // The two post hooks belong to the edit that was pending. The three loaded rows run no insert,
    // post or change hook, and the cursor's move is told once for the whole load.
    QCOMPARE(hooks, (QStringList{"before post", "after post", "after scroll"}));
    QCOMPARE(m.state(), data::State::Browse);
    QCOMPARE(m.recordCount(), 4);
    // The cursor ends on the last row added, not past it.
    QCOMPARE(m.recNo(), 4);
    QVERIFY(!m.eof() && !m.bof());
    // "Fila número 2" cut to five characters keeps the blank after "Fila".
    QCOMPARE(m.fieldByName("NOMBRE").value(), QVariant(QString("Fila ")));
    QCOMPARE(m.fieldByName("N").value(), QVariant(12));
    QCOMPARE(m.fieldByName("DOBLE").asInteger(), 24);
    QCOMPARE(column(m, "F"), (QStringList{"9", "0,25", "", "2,25"}));
    // Twice N for each row: 1, 10, 11 and 12. The 99 given by the callback shows nowhere.
    QCOMPARE(column(m, "DOBLE"), (QStringList{"2", "20", "22", "24"}));
    // the rows are ordinary rows afterwards
    m.prior();
    m.edit();
    m.fieldByName("F").setValue(1.5);
    m.post();
    QCOMPARE(m.fieldByName("N").asInteger(), 11);
    QCOMPARE(m.fieldByName("F").asFloat(), 1.5);
    QVERIFY(m.locate("N", 10));
    QCOMPARE(m.recNo(), 2);
    // nothing to add: the cursor stays
    QCOMPARE(m.appendRows([](std::vector<QVariant>&) { return false; }), 0);
    QCOMPARE(m.recNo(), 2);
}

void TestDataSetMemory::appendRowsKeepsTheRowsBeforeAnError() {
    const int before = ds_->recordCount();
    int n = 0;
    QVERIFY_THROWS_EXCEPTION(data::Error, ds_->appendRows([&](std::vector<QVariant>& v) {
        v[0] = QString("fila %1").arg(n);
        // The third row fails to convert. The two before it stay, so the count goes from 5 to 7
        // and the cursor is on "fila 1".
        v[1] = n == 2 ? QVariant("dos") : QVariant(n);  // no integer: refused
        ++n;
        return true;
    }));
    QCOMPARE(ds_->recordCount(), before + 2);
    QCOMPARE(ds_->fieldByName("NOMBRE").asString(), QString("fila 1"));
    QCOMPARE(ds_->state(), data::State::Browse);
    // An exception thrown by the callback itself reaches the caller with its own type.
    QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                             ds_->appendRows([](std::vector<QVariant>&) -> bool {
                                 throw std::runtime_error("sin filas");
                             }));
    QCOMPARE(ds_->recordCount(), before + 2);
    // a closed table takes none
    ds_->close();
    // This callback would give rows without end, so the refusal cannot depend on the callback
    // stopping.
    QVERIFY_THROWS_EXCEPTION(data::Error,
                             ds_->appendRows([](std::vector<QVariant>&) { return true; }));
}

void TestDataSetMemory::appendRowsTellsViewsOncePerChunk() {
    data::DataSource source;
    source.setDataSet(ds_.get());
    RowsLink link;
    link.setDataSource(&source);
    // Sets how many added rows are told at a time: 250 rows make groups of 100, 100 and 50. The
    // five rows of init() take positions 0 to 4, so the first group begins at 5.
    ds_->setFetchChunk(100);
    int n = 0;
    const auto fill = [&](std::vector<QVariant>& v) {
        v[1] = n;
        // True for 250 calls and false on the next, which leaves n at 251; it has to go back to 0
        // before the second load.
        return ++n <= 250;
    };
    QCOMPARE(ds_->appendRows(fill), 250);
    QCOMPARE(link.inserted, (QStringList{"5-104", "105-204", "205-254"}));
    // with controls disabled they hear one reset when enabled again
    link.inserted.clear();
    n = 0;
    ds_->disableControls();
    ds_->appendRows(fill);
    QVERIFY(link.inserted.isEmpty());
    // Compared as a difference, so resets heard earlier in the test do not matter.
    const int resets = link.resets;
    ds_->enableControls();
    QCOMPARE(link.resets, resets + 1);
    QCOMPARE(ds_->recordCount(), 505);
}

// Rows made through NewRow: each starts from NULLs whatever the last one set, a value given
// after a copy replaces it and the other way round, and a copy reads its source's row as the
// row is stored.
void TestDataSetMemory::appendRowsGivenOrCopied() {
    data::MemoryDataSet m;
    m.addField("A", data::FieldType::String, 10);
    m.addField("B", data::FieldType::Integer);
    m.addField("C", data::FieldType::Float);
    m.open();
    int n = 0;
    bool nulos = true;
    // Starts as a valid value, so that finding it invalid at the end proves the read in the last
    // row took place.
    QVariant leido = 0;
    const int added = m.appendRows([&](data::MemoryDataSet::NewRow& v) {
        if (n == 4) return false;
        for (int i = 0; i < 3; ++i) nulos = nulos && !v[i].isValid();
        // The source moves with each new row, so a copy has to take the value the source row has
        // at that moment.
        ds_->setRecNo(n + 1);  // NOMBRE: Badajoz, ávila, Almería, NULL; N: 2, 1, 2, 3
        if (n == 0) {
            v.copy(0, ds_->fieldByName("NOMBRE"));
            v.copy(1, ds_->fieldByName("N"));
            v[2] = 0.5;
        } else if (n == 1) {
            v.copy(0, ds_->fieldByName("NOMBRE"));
            // Row 1 ends as "dado", 1 and 1.0: in each column the last thing done counts, whether
            // it was a copy or a value.
            v[0] = "dado";  // replaces the copy
            v[1] = 7;
            v.copy(1, ds_->fieldByName("N"));  // replaces the value
            v.copy(2, ds_->fieldByName("N"));  // an integer as a float
        } else if (n == 3) {
            v.copy(0, ds_->fieldByName("NOMBRE"));
            v[1] = 9;
            v.copy(1, ds_->fieldByName("N"));
            // The copy of 3 had already replaced the 9. Reading the place as a value gives NULL
            // and drops the copy, so B is stored as NULL and not as 3 or 9.
            leido = v[1];  // NULL: reading replaces the copy too
        }
        ++n;
        // Reached for n = 2 with nothing set: the row is still added, with NULL in each column.
        return true;
    });
    QCOMPARE(added, 4);
    QVERIFY(nulos);
    QVERIFY(!leido.isValid());
    QCOMPARE(column(m, "A"), (QStringList{"Badajoz", "dado", "", ""}));
    QCOMPARE(column(m, "B"), (QStringList{"2", "1", "", ""}));
    QCOMPARE(column(m, "C"), (QStringList{"0,5", "1", "", ""}));
    // Rows count from 0 here, so this is the "dado" row. The integer copied into C is stored as a
    // double, the type of the column it went to.
    QCOMPARE(m.valueAt(1, m.fieldByName("C")).typeId(), QMetaType::Double);
    for (int r = 2; r < 4; ++r)
        for (int i = 0; i < 3; ++i) QVERIFY(!m.valueAt(r, *m.field(i)).isValid());
    // the copy fails as the value would: a text into an integer
    ds_->first();
    QVERIFY_THROWS_EXCEPTION(data::Error, m.appendRows([&](data::MemoryDataSet::NewRow& v) {
        v.copy(1, ds_->fieldByName("NOMBRE"));
        return true;
    }));
    QCOMPARE(m.recordCount(), 4);
}

// Runs without a GUI application object. The moc file is included after it because the Q_OBJECT
// class is declared in this source file and not in a header.
QTEST_GUILESS_MAIN(TestDataSetMemory)
#include "tst_datasetmemory.moc"
