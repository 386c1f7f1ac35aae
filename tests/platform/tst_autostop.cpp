// A transaction's stop action runs when the last dataset working on it closes.
#include "platform/data/sqldataset.h"
#include "platform/db/statement.h"
#include "platform/db/transaction.h"
#include "support/tempdatabase.h"

#include <QtTest>

// Checks from a second attachment whether closing datasets has committed the pending insert of the
// transaction they share. The count seen there stays 0 after the first close and becomes 1 after
// the second.
class TestAutoStop : public QObject {
    Q_OBJECT

private slots:
    void commitRetainingWhenLastDataSetCloses();
};

void TestAutoStop::commitRetainingWhenLastDataSetCloses() {
    testsupport::TempDatabase temp;
    {
        // The table is committed in a transaction of its own first, so that the insert below can
        // use it and the witness can see it.
        db::Transaction ddl(temp.database());
        db::Statement s(ddl, "CREATE TABLE T (ID INTEGER)");
        s.execute();
        ddl.commit();
    }
    db::Transaction shared(temp.database(), db::TransactionOptions::sharedHost());
    shared.setAutoStop(db::AutoStop::CommitRetaining);
    db::Statement ins(shared, "INSERT INTO T (ID) VALUES (1)");
    ins.execute();

    db::Database witness;
    temp.attachAnother(witness);
    // Each call starts a new transaction on the witness, so the count shows what is committed at
    // that moment.
    auto seen = [&] {
        db::Transaction tr(witness, db::TransactionOptions::sharedHost());
        db::Statement q(tr, "SELECT COUNT(*) FROM T");
        q.execute();
        q.fetch();
        return q.value(0).toInt();
    };

    data::Query a(&temp.database(), &shared), b(&temp.database(), &shared);
    a.setSelectSql("SELECT ID FROM T");
    b.setSelectSql("SELECT ID FROM T");
    a.open();
    b.open();
    QCOMPARE(shared.openDatasets(), 2);
    a.close();
    QCOMPARE(seen(), 0);  // one dataset still open: nothing committed
    b.close();
    QCOMPARE(seen(), 1);
    QVERIFY(shared.active());  // retaining: the transaction goes on
    shared.commit();
    witness.detach();
}

QTEST_GUILESS_MAIN(TestAutoStop)
#include "tst_autostop.moc"
