// The table model over a dataset, always under QAbstractItemModelTester.
#include "platform/data/datasetmodel.h"
#include "platform/data/datasource.h"
#include "platform/data/memorydataset.h"
#include "platform/data/sqldataset.h"
#include "platform/db/statement.h"
#include "platform/db/transaction.h"
#include "platform/ui/guard.h"
#include "support/tempdatabase.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QtTest>

namespace {

// data() without a role asks for the display text, so these are formatted values, top row first.
// An invalid value becomes an empty string.
QStringList columnTexts(const QAbstractItemModel& model, int column) {
    QStringList out;
    for (int row = 0; row < model.rowCount(); ++row)
        out << model.index(row, column).data().toString();
    return out;
}

}  // namespace

// Each test starts from a new chain of memory dataset, data source, model and tester, then works
// on one end and reads the other. The query test builds its own chain beside it.
class TestDataModel : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void columnsAreVisibleFieldsWithLabelsAndFormats();
    void followsEditingOfTheDataSet();
    void currentRowFollowsBothWays();
    void setDataGoesThroughAutoEdit();
    void controlsDisabledResetOnce();
    void fetchesMoreRowsOfAQuery();
    void emptiesWhenItsSourceOrDataSetGoes();

private:
    // In order of dependency: each object is built on a pointer to the one before it, so they have
    // to go in reverse order.
    std::unique_ptr<data::MemoryDataSet> ds_;
    std::unique_ptr<data::DataSource> source_;
    std::unique_ptr<data::DataSetModel> model_;
    std::unique_ptr<QAbstractItemModelTester> tester_;
};

// The tester is attached while the dataset is still closed, so the opening and the three appends
// are checked as model changes too. The third row has a null amount, and the cursor is left on the
// first.
void TestDataModel::init() {
    ds_ = std::make_unique<data::MemoryDataSet>();
    ds_->addField("ID", data::FieldType::Integer)->setVisible(false);
    ds_->addField("NOMBRE", data::FieldType::String, 20)->setDisplayLabel("Nombre");
    ds_->addField("IMPORTE", data::FieldType::Float)->setDisplayFormat("#,##0.00");
    source_ = std::make_unique<data::DataSource>(ds_.get());
    model_ = std::make_unique<data::DataSetModel>(source_.get());
    tester_ = std::make_unique<QAbstractItemModelTester>(model_.get());
    ds_->open();
    ds_->appendRecord({1, "uno", 1234.5});
    ds_->appendRecord({2, "dos", 2.0});
    ds_->appendRecord({3, "tres", QVariant()});
    ds_->first();
}

// Takes the chain down from its dependent end. Resetting a pointer that a test has already emptied
// does nothing.
void TestDataModel::cleanup() {
    tester_.reset();
    model_.reset();
    source_.reset();
    ds_.reset();
}

void TestDataModel::columnsAreVisibleFieldsWithLabelsAndFormats() {
    // Three fields less the hidden ID: NOMBRE is column 0 and IMPORTE is column 1.
    QCOMPARE(model_->columnCount(), 2);
    QCOMPARE(model_->rowCount(), 3);
    QCOMPARE(model_->headerData(0, Qt::Horizontal).toString(), QString("Nombre"));
    // IMPORTE was given no label, so its field name serves as the heading.
    QCOMPARE(model_->headerData(1, Qt::Horizontal).toString(), QString("IMPORTE"));
    // The format groups thousands with a dot and uses a decimal comma: 1234.5 gives 1.234,50. The
    // null amount gives empty text, not zero.
    QCOMPARE(columnTexts(*model_, 1), (QStringList{"1.234,50", "2,00", ""}));
    QCOMPARE(model_->index(0, 1).data(Qt::UserRole).toDouble(), 1234.5);
    QCOMPARE(
        model_->index(0, 1).data(Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignRight,
        Qt::AlignRight);
    QCOMPARE(model_->fieldAt(0), ds_->findField("NOMBRE"));
    // showing a hidden field is a new layout
    ds_->fieldByName("ID").setVisible(true);
    QCOMPARE(model_->columnCount(), 3);
    QCOMPARE(columnTexts(*model_, 0), (QStringList{"1", "2", "3"}));
}

void TestDataModel::followsEditingOfTheDataSet() {
    // The insert goes before the current row 2, so the pending row is model row 1. Its value shows
    // before any post, and cancel takes the row out again.
    ds_->setRecNo(2);
    ds_->insert();
    QCOMPARE(model_->rowCount(), 4);
    ds_->fieldByName("NOMBRE").setValue("nuevo");
    QCOMPARE(model_->index(1, 0).data().toString(), QString("nuevo"));
    ds_->cancel();
    QCOMPARE(columnTexts(*model_, 0), (QStringList{"uno", "dos", "tres"}));
    ds_->append();
    ds_->fieldByName("NOMBRE").setValue("cuatro");
    ds_->post();
    ds_->first();
    ds_->edit();
    ds_->fieldByName("NOMBRE").setValue("UNO");
    QCOMPARE(model_->index(0, 0).data().toString(), QString("UNO"));
    ds_->cancel();
    ds_->setRecNo(2);
    // The four rows are uno, dos, tres and cuatro here, and the cursor is on dos.
    ds_->remove();
    QCOMPARE(columnTexts(*model_, 0), (QStringList{"uno", "tres", "cuatro"}));
    ds_->sortOnFields("NOMBRE");
    QCOMPARE(columnTexts(*model_, 0), (QStringList{"cuatro", "tres", "uno"}));
    ds_->dropCurrentRow();
    QCOMPARE(model_->rowCount(), 2);
    ds_->emptyTable();
    QCOMPARE(model_->rowCount(), 0);
    // Closing takes the columns away but keeps the field definitions, since reopening brings the
    // two visible ones back.
    ds_->close();
    QCOMPARE(model_->columnCount(), 0);
    ds_->open();
    QCOMPARE(model_->columnCount(), 2);
    // A disabled source empties the model although the dataset itself stays open.
    source_->setEnabled(false);
    QCOMPARE(model_->rowCount(), 0);
    source_->setEnabled(true);
    QCOMPARE(model_->columnCount(), 2);
}

void TestDataModel::currentRowFollowsBothWays() {
    QSignalSpy spy(model_.get(), &data::DataSetModel::currentRowChanged);
    QCOMPARE(model_->currentRow(), 0);
    ds_->last();
    QCOMPARE(model_->currentRow(), 2);
    QCOMPARE(spy.count(), 1);
    // The signal carries the new row first and the previous one second.
    QCOMPARE(spy.takeFirst(), (QVariantList{2, 0}));
    QStringList scrolls;
    ds_->afterScroll = [&](data::DataSet& d) { scrolls << d.fieldByName("NOMBRE").asString(); };
    // The move reaches the dataset and scrolls it once; the notice that comes back to the model
    // does not start a second move.
    model_->setCurrentRow(1);
    QCOMPARE(ds_->fieldByName("NOMBRE").asString(), QString("dos"));
    QCOMPARE(scrolls, QStringList{"dos"});
    QCOMPARE(model_->currentRow(), 1);
    // The new row takes index 1 itself, and after the cancel dos is at index 1 again, so the
    // number stays the same throughout.
    ds_->insert();
    QCOMPARE(model_->currentRow(), 1);
    ds_->cancel();
    QCOMPARE(model_->currentRow(), 1);
    ds_->close();
    QCOMPARE(model_->currentRow(), -1);
}

void TestDataModel::setDataGoesThroughAutoEdit() {
    const QModelIndex importe = model_->index(1, 1);
    QVERIFY(model_->flags(importe) & Qt::ItemIsEditable);
    QCOMPARE(importe.data(Qt::EditRole).toString(), QString("2,00"));
    // The dataset is on row 1 at this point. setData moves it to row 2, puts it in edit state and
    // reads 3,5 with a decimal comma; posting is left to the caller.
    QVERIFY(model_->setData(importe, "3,5"));
    QCOMPARE(ds_->state(), data::State::Edit);
    QCOMPARE(ds_->recNo(), 2);
    QCOMPARE(ds_->fieldByName("IMPORTE").asFloat(), 3.5);
    ds_->post();
    // a refused value is reported, not thrown
    QStringList errors;
    ui::setErrorHandler([&](const std::exception& e) { errors << QString::fromUtf8(e.what()); });
    QVERIFY(!model_->setData(importe, "x"));
    ui::resetErrorHandling();
    QCOMPARE(errors, QStringList{"'x' no es un valor decimal válido"});
    ds_->cancel();
    // Without auto edit the cell loses its editable flag and setData returns false, so the 3.5
    // posted above stays.
    source_->setAutoEdit(false);
    QVERIFY(!(model_->flags(importe) & Qt::ItemIsEditable));
    QVERIFY(!model_->setData(importe, "4"));
    QCOMPARE(ds_->fieldByName("IMPORTE").asFloat(), 3.5);
}

void TestDataModel::controlsDisabledResetOnce() {
    QSignalSpy resets(model_.get(), &QAbstractItemModel::modelReset);
    QSignalSpy inserted(model_.get(), &QAbstractItemModel::rowsInserted);
    ds_->disableControls();
    for (int i = 0; i < 10; ++i) ds_->appendRecord({10 + i, QString("r%1").arg(i), i});
    ds_->first();
    ds_->remove();
    QCOMPARE(model_->rowCount(), 3);  // nothing seen yet
    ds_->enableControls();
    // Ten appends and one delete arrive as one reset with no row signals: 3 + 10 - 1 = 12 rows,
    // starting with dos because uno was removed.
    QCOMPARE(resets.count(), 1);
    QCOMPARE(inserted.count(), 0);
    QCOMPARE(model_->rowCount(), 12);
    QCOMPARE(model_->index(0, 0).data().toString(), QString("dos"));
}

void TestDataModel::fetchesMoreRowsOfAQuery() {
    testsupport::TempDatabase temp;
    db::Transaction tr(temp.database());
    {
        // The table is committed before the insert statement is built on it. The 250 rows stay
        // uncommitted, and the query sees them because it shares the transaction.
        db::Statement create(tr, "CREATE TABLE MUCHAS (ID INTEGER NOT NULL PRIMARY KEY)");
        create.execute();
        tr.commit();
        db::Statement ins(tr, "INSERT INTO MUCHAS (ID) VALUES (:ID)");
        for (int id = 1; id <= 250; ++id) {
            ins.setParam("ID", id);
            ins.execute();
        }
    }
    data::Query q(&temp.database(), &tr);
    q.setSelectSql("SELECT ID FROM MUCHAS ORDER BY ID");
    data::DataSource source(&q);
    data::DataSetModel model(&source);
    QAbstractItemModelTester tester(&model);
    q.open();
    // the tester asks for more rows too: the model always shows what the buffer holds
    QVERIFY(model.rowCount() >= 100);
    QCOMPARE(model.rowCount(), q.recordCount());
    while (model.canFetchMore(QModelIndex())) {
        const int before = model.rowCount();
        model.fetchMore(QModelIndex());
        // A fetch adds 100 rows or what is left: from 100 the count goes to 200, then to 250 and
        // not 300.
        QCOMPARE(model.rowCount(), std::min(before + 100, 250));
    }
    QVERIFY(q.allFetched());
    q.close();
    q.open();
    q.setRecNo(230);  // moving fetches too
    QCOMPARE(model.rowCount(), q.recordCount());
    QVERIFY(model.rowCount() >= 230);
    // Record numbers count from 1 and model rows from 0, so record 230 is row 229.
    QCOMPARE(model.currentRow(), 229);
    QCOMPARE(model.index(229, 0).data().toString(), QString("230"));
    q.close();
    tr.rollback();
}

void TestDataModel::emptiesWhenItsSourceOrDataSetGoes() {
    source_.reset();
    QCOMPARE(model_->rowCount(), 0);
    QCOMPARE(model_->columnCount(), 0);
    QVERIFY(model_->dataSource() == nullptr);
    data::DataSource other(ds_.get());
    model_->setDataSource(&other);
    QCOMPARE(model_->rowCount(), 3);
    ds_.reset();
    QCOMPARE(model_->rowCount(), 0);
    QVERIFY(!model_->headerData(0, Qt::Horizontal).isValid());
    // The model outlives the local source, so it is detached before that source goes out of scope.
    model_->setDataSource(nullptr);
}

QTEST_MAIN(TestDataModel)
#include "tst_datamodel.moc"
