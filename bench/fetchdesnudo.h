#pragma once
// The bare side of the benchmarks that read a list: the object API's own fetch.
#include "platform/db/impl/client.h"
#include "platform/db/transaction.h"

#include <QByteArray>
#include <QElapsedTimer>

#include <cstring>
#include <vector>

namespace bench {

// The bare fetch: prepare, open, fetch every row into one buffer, touch each column.
inline double fetchDesnudo(db::Database& database, const QByteArray& sql, qint64& suma) {
    db::Transaction tr(database, db::TransactionOptions::sharedHost());
    db::impl::Status status;
    QElapsedTimer t;
    t.start();
    Firebird::IStatement* st =
        database.handle()->prepare(&status, tr.handle(), 0, sql.constData(), 1,
                                   Firebird::IStatement::PREPARE_PREFETCH_METADATA);
    status.check();
    Firebird::IMessageMetadata* meta = st->getOutputMetadata(&status);
    const unsigned n = meta->getCount(&status);
    std::vector<unsigned> nulos;
    for (unsigned i = 0; i < n; ++i) nulos.push_back(meta->getNullOffset(&status, i));
    std::vector<unsigned char> buffer(meta->getMessageLength(&status));
    Firebird::IResultSet* cursor = st->openCursor(&status, tr.handle(), nullptr, nullptr, meta, 0);
    status.check();
    while (cursor->fetchNext(&status, buffer.data()) == Firebird::IStatus::RESULT_OK)
        for (unsigned i = 0; i < n; ++i) {
            short nulo = 0;
            std::memcpy(&nulo, buffer.data() + nulos[i], sizeof nulo);
            suma += nulo ? 0 : 1;
        }
    status.check();
    cursor->close(&status);
    meta->release();
    st->free(&status);
    const double r = double(t.nsecsElapsed()) / 1e6;
    tr.commit();
    return r;
}

}  // namespace bench
