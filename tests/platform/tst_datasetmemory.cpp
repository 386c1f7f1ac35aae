// The memory table: rows live while it is open, sorting, emptying.
#include "platform/data/error.h"
#include "platform/data/memorydataset.h"

#include <QtTest>

namespace {

QStringList column(data::DataSet& ds, const QString& name) {
    QStringList out;
    const data::Bookmark here = ds.bookmark();
    for (ds.first(); !ds.eof(); ds.next()) out << ds.fieldByName(name).asString();
    if (!here.isNull()) ds.gotoBookmark(here);
    return out;
}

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

private:
    std::unique_ptr<data::MemoryDataSet> ds_;
};

void TestDataSetMemory::init() {
    ds_ = std::make_unique<data::MemoryDataSet>();
    ds_->addField("NOMBRE", data::FieldType::String, 20);
    ds_->addField("N", data::FieldType::Integer);
    ds_->open();
    ds_->appendRecord({"Badajoz", 2});
    ds_->appendRecord({"ávila", 1});
    ds_->appendRecord({"Almería", 2});
    ds_->appendRecord({QVariant(), 3});
    ds_->appendRecord({"Zamora", 1});
}

void TestDataSetMemory::closingEmptiesTheTable() {
    QCOMPARE(ds_->recordCount(), 5);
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
    ds_->append();
    ds_->emptyTable();
    QVERIFY(log.isEmpty());
    QVERIFY(ds_->active() && ds_->isEmpty() && ds_->bof() && ds_->eof());
    QCOMPARE(ds_->state(), data::State::Browse);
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
    QTest::newRow("text descending")
        << "NOMBRE" << true << true << QStringList{"Zamora", "Badajoz", "ávila", "Almería", ""};
    QTest::newRow("number, stable")
        << "N" << true << false << QStringList{"ávila", "Zamora", "Badajoz", "Almería", ""};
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
    ds_->edit();
    ds_->fieldByName("N").setValue(0);
    ds_->sortOnFields("N");
    QCOMPARE(ds_->state(), data::State::Browse);
    QCOMPARE(ds_->fieldByName("NOMBRE").asString(), QString("Almería"));
    QCOMPARE(ds_->recNo(), 1);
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
    ds_->sortOnFields("NOMBRE", true, true);
    QCOMPARE(at("N", 1), QStringLiteral("Zamora"));
    QVERIFY(ds_->bookmarkValid(c42));
    ds_->gotoBookmark(c42);
    QCOMPARE(ds_->fieldByName("N").asInteger(), 142);
    ds_->gotoBookmark(avila);
    QCOMPARE(ds_->fieldByName("NOMBRE").asString(), QStringLiteral("ávila"));
    QCOMPARE(at("N", 103), QStringLiteral("C3"));
}

QTEST_GUILESS_MAIN(TestDataSetMemory)
#include "tst_datasetmemory.moc"
