// Fetching delivery notes through the database layer, and through the program's query component
// walked to the end, against a bare client loop over the same statement. Prints the times and
// their ratios to the bare loop, the floor the layers can reach.
//
//   bench_fetch            N = 10,000 and 100,000
//   bench_fetch --smoke    N = 1,000, to check that it runs
#include "components/TvdIBQuery.h"
#include "fixtures/hostdatabase.h"
#include "fixtures/sampledata.h"
#include "platform/db/database.h"
#include "platform/db/impl/client.h"
#include "platform/db/statement.h"
#include "platform/db/transaction.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

const char* const kSelect =
    "SELECT IDALBARANESVENTA, EMPRESA, NUMERO, FECHAALBARAN, REFERENCIAALBARAN, CLIENTE, "
    "FORMAENVIO, IMPORTEALBARAN, PORTES, NOMBRECLIENTE, DOMICILIOCLIENTE, LOCALIDADCLIENTE, "
    "CODIGOPOSTALCLIENTE FROM ALBARANESVENTA ORDER BY IDALBARANESVENTA";

// Every value turned into what the program works with, so the work cannot be skipped.
double layerLoop(db::Database& database, qint64& checksum) {
    db::Transaction tr(database, db::TransactionOptions::sharedHost());
    QElapsedTimer timer;
    timer.start();
    db::Statement q(tr, QString::fromLatin1(kSelect));
    q.execute();
    const int columns = q.columnCount();
    while (q.fetch()) {
        for (int i = 0; i < columns; ++i) {
            const QVariant v = q.value(i);
            checksum += v.isNull() ? 0 : 1;
        }
    }
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    tr.commit();
    return ms;
}

// The program's query component, opened and walked row by row to the end as the list windows
// do, reading every field.
double queryLoop(db::Database& database, qint64& checksum) {
    db::Transaction tr(database, db::TransactionOptions::sharedHost());
    QElapsedTimer timer;
    timer.start();
    TvdIBQuery q(&database, &tr);
    q.setSelectSql(QString::fromLatin1(kSelect));
    q.open();
    const int fields = q.fieldCount();
    while (!q.eof()) {
        for (int i = 0; i < fields; ++i) checksum += q.field(i)->isNull() ? 0 : 1;
        q.next();
    }
    q.close();
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    tr.commit();
    return ms;
}

// The same rows with the client's object API alone: prepare, open, fetch into one buffer, and
// read each column's null flag and first byte.
double bareLoop(db::Database& database, qint64& checksum) {
    db::Transaction tr(database, db::TransactionOptions::sharedHost());
    db::impl::Status status;
    QElapsedTimer timer;
    timer.start();
    Firebird::IStatement* statement = database.handle()->prepare(
        &status, tr.handle(), 0, kSelect, 1, Firebird::IStatement::PREPARE_PREFETCH_METADATA);
    status.check();
    Firebird::IMessageMetadata* meta = statement->getOutputMetadata(&status);
    const unsigned count = meta->getCount(&status);
    std::vector<unsigned> offsets, nulls;
    for (unsigned i = 0; i < count; ++i) {
        offsets.push_back(meta->getOffset(&status, i));
        nulls.push_back(meta->getNullOffset(&status, i));
    }
    std::vector<unsigned char> buffer(meta->getMessageLength(&status));
    Firebird::IResultSet* cursor = statement->openCursor(&status, tr.handle(), nullptr, nullptr, meta, 0);
    status.check();
    while (cursor->fetchNext(&status, buffer.data()) == Firebird::IStatus::RESULT_OK) {
        for (unsigned i = 0; i < count; ++i) {
            short null = 0;
            std::memcpy(&null, buffer.data() + nulls[i], sizeof null);
            checksum += null ? 0 : 1;
            checksum += buffer[offsets[i]] & 1;
        }
    }
    status.check();
    cursor->close(&status);
    meta->release();
    statement->free(&status);
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    tr.commit();
    return ms;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const bool smoke = app.arguments().contains(QStringLiteral("--smoke"));
    const std::vector<int> sizes = smoke ? std::vector<int>{1000} : std::vector<int>{10000, 100000};

    fixtures::HostDatabase host;
    int present = 0;
    std::printf("%-10s %12s %12s %8s %16s %8s\n", "notes", "db:: (ms)", "bare (ms)", "ratio",
                "TvdIBQuery (ms)", "ratio");
    for (int n : sizes) {
        fixtures::insertSampleDeliveryNotes(host.database(), n - present);
        present = n;
        qint64 a = 0, b = 0, c = 0;
        // one warm-up each, then the better of three runs
        layerLoop(host.database(), a);
        bareLoop(host.database(), b);
        queryLoop(host.database(), c);
        double layer = 1e300, bare = 1e300, query = 1e300;
        for (int run = 0; run < 3; ++run) {
            layer = std::min(layer, layerLoop(host.database(), a));
            bare = std::min(bare, bareLoop(host.database(), b));
            query = std::min(query, queryLoop(host.database(), c));
        }
        std::printf("%-10d %12.1f %12.1f %8.2f %16.1f %8.2f\n", n, layer, bare, layer / bare,
                    query, query / bare);
    }
    return 0;
}
