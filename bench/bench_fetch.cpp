// Fetching delivery notes through the database layer, and through the program's query component
// walked to the end, against a bare client loop over the same statement. Prints the times and
// their ratios to the bare loop, the floor the layers can reach, and what a row held in the
// query costs in memory against its values' own bytes.
//
// The bare loop prepares, opens and fetches into one buffer and reads each column's null flag
// and first byte: it converts nothing (no text decoding, no dates, no values kept). The db::
// loop converts every value to what the program works with and keeps none. The query keeps
// every row (packed as fetched, decoded when read) and is timed from its open, through the walk
// that asks every field whether it is NULL, to its close, which frees the rows. Figures are
// medians of six rounds; goals: the query at 100,000 notes within 1.2x the bare loop, and its
// rows within 3x their values' bytes (the raw bytes: numbers and dates at their width, text at
// its length, NULLs nothing; the query's: the heap it holds once every row is in, measured with
// no chunks left over from earlier rounds). The rounds after the first reuse the chunks their
// predecessors let go, as a list opened again does; "fresh" is one run on an empty pool, which
// pays for the system's fresh pages as a process's first list does. Last, a walk that reads
// every value as the program's users read it (each field in its own type: text, integer,
// float, date and time) against a bare client loop decoding the same values from its buffer
// into the same types; goal 1.2x at 100,000 notes.
//
//   bench_fetch            N = 10,000 and 100,000
//   bench_fetch --smoke    N = 1,000, to check that it runs
#include "components/TvdIBQuery.h"
#include "fixtures/hostdatabase.h"
#include "fixtures/sampledata.h"
#include "platform/data/rowpool.h"
#include "platform/db/database.h"
#include "platform/db/impl/client.h"
#include "platform/db/statement.h"
#include "platform/db/transaction.h"
#include "platform/data/field.h"
#include "platform/text/windows1252.h"

#include "medidas.h"

#include <ibase.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>

#include <cmath>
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
// do, reading every field. `bytes`: the heap the open query holds at the end.
double queryLoop(db::Database& database, qint64& checksum, size_t* bytes = nullptr) {
    db::Transaction tr(database, db::TransactionOptions::sharedHost());
    const size_t before = bench::bytesEnUso();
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
    if (bytes) *bytes = bench::bytesEnUso() - before;
    q.close();
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    tr.commit();
    return ms;
}

// The same rows with the client's object API alone: prepare, open, fetch into one buffer, and
// read each column's null flag and first byte. `raw`: the bytes of the values themselves
// (numbers and dates at their width, text at its length, NULLs nothing).
double bareLoop(db::Database& database, qint64& checksum, qint64* raw = nullptr) {
    db::Transaction tr(database, db::TransactionOptions::sharedHost());
    db::impl::Status status;
    QElapsedTimer timer;
    timer.start();
    Firebird::IStatement* statement = database.handle()->prepare(
        &status, tr.handle(), 0, kSelect, 1, Firebird::IStatement::PREPARE_PREFETCH_METADATA);
    status.check();
    Firebird::IMessageMetadata* meta = statement->getOutputMetadata(&status);
    const unsigned count = meta->getCount(&status);
    std::vector<unsigned> offsets, nulls, lengths, types;
    for (unsigned i = 0; i < count; ++i) {
        offsets.push_back(meta->getOffset(&status, i));
        nulls.push_back(meta->getNullOffset(&status, i));
        lengths.push_back(meta->getLength(&status, i));
        types.push_back(meta->getType(&status, i) & ~1u);
    }
    std::vector<unsigned char> buffer(meta->getMessageLength(&status));
    Firebird::IResultSet* cursor =
        statement->openCursor(&status, tr.handle(), nullptr, nullptr, meta, 0);
    status.check();
    while (cursor->fetchNext(&status, buffer.data()) == Firebird::IStatus::RESULT_OK) {
        for (unsigned i = 0; i < count; ++i) {
            short null = 0;
            std::memcpy(&null, buffer.data() + nulls[i], sizeof null);
            checksum += null ? 0 : 1;
            checksum += buffer[offsets[i]] & 1;
            if (raw && !null) {
                unsigned short length = 0;
                if (types[i] == SQL_VARYING)
                    std::memcpy(&length, buffer.data() + offsets[i], sizeof length);
                *raw += types[i] == SQL_VARYING ? length : lengths[i];
            }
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

// What a user of the value adds to the checksum: texts their length, numbers their value,
// dates their day.
inline qint64 huella(const QString& t) { return t.size(); }
inline qint64 huella(qint64 v) { return v; }
inline qint64 huella(double v) { return qint64(v); }
inline qint64 huella(const QDateTime& v) { return v.date().day(); }

// The query walked as its users read it: every field's value in the field's own type
// (asString, asLargeInt, asFloat, asDateTime), to the end, then closed.
double queryValues(db::Database& database, qint64& checksum) {
    db::Transaction tr(database, db::TransactionOptions::sharedHost());
    QElapsedTimer timer;
    timer.start();
    TvdIBQuery q(&database, &tr);
    q.setSelectSql(QString::fromLatin1(kSelect));
    q.open();
    std::vector<const data::Field*> fields;
    for (int i = 0; i < q.fieldCount(); ++i) fields.push_back(q.field(i));
    while (!q.eof()) {
        for (const data::Field* f : fields) {
            if (f->isNull()) continue;
            const data::FieldType type = f->dataType();
            if (data::isIntegerType(type))
                checksum += huella(f->asLargeInt());
            else if (data::isFloatType(type))
                checksum += huella(f->asFloat());
            else if (type == data::FieldType::DateTime || type == data::FieldType::Date)
                checksum += huella(f->asDateTime());
            else
                checksum += huella(f->asString());
        }
        q.next();
    }
    q.close();
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    tr.commit();
    return ms;
}

// The same values read bare from the client's buffer: texts decoded from Windows-1252 into
// QString, integers and doubles as they are, scaled numbers over their divisor (computed once),
// timestamps into QDateTime from their day count and ten-thousandths of a second.
double bareValues(db::Database& database, qint64& checksum) {
    db::Transaction tr(database, db::TransactionOptions::sharedHost());
    db::impl::Status status;
    QElapsedTimer timer;
    timer.start();
    Firebird::IStatement* statement = database.handle()->prepare(
        &status, tr.handle(), 0, kSelect, 1, Firebird::IStatement::PREPARE_PREFETCH_METADATA);
    status.check();
    Firebird::IMessageMetadata* meta = statement->getOutputMetadata(&status);
    const unsigned count = meta->getCount(&status);
    std::vector<unsigned> offsets, nulls, types;
    std::vector<int> scales;
    std::vector<double> divisors;
    for (unsigned i = 0; i < count; ++i) {
        offsets.push_back(meta->getOffset(&status, i));
        nulls.push_back(meta->getNullOffset(&status, i));
        types.push_back(meta->getType(&status, i) & ~1u);
        scales.push_back(meta->getScale(&status, i));
        divisors.push_back(std::pow(10.0, -scales.back()));
    }
    std::vector<unsigned char> buffer(meta->getMessageLength(&status));
    Firebird::IResultSet* cursor =
        statement->openCursor(&status, tr.handle(), nullptr, nullptr, meta, 0);
    status.check();
    // ISC_DATE counts days from 17 November 1858, Julian day 2400001
    constexpr qint64 kIscDateJulianDay = 2400001;
    while (cursor->fetchNext(&status, buffer.data()) == Firebird::IStatus::RESULT_OK) {
        for (unsigned i = 0; i < count; ++i) {
            short null = 0;
            std::memcpy(&null, buffer.data() + nulls[i], sizeof null);
            if (null) continue;
            const unsigned char* data = buffer.data() + offsets[i];
            switch (types[i]) {
                case SQL_VARYING: {
                    unsigned short length = 0;
                    std::memcpy(&length, data, sizeof length);
                    checksum += huella(text::fromWindows1252(
                        reinterpret_cast<const char*>(data + sizeof length), length));
                    break;
                }
                case SQL_LONG: {
                    qint32 v;
                    std::memcpy(&v, data, sizeof v);
                    checksum += scales[i] == 0 ? huella(qint64(v)) : huella(v / divisors[i]);
                    break;
                }
                case SQL_SHORT: {
                    qint16 v;
                    std::memcpy(&v, data, sizeof v);
                    checksum += scales[i] == 0 ? huella(qint64(v)) : huella(v / divisors[i]);
                    break;
                }
                case SQL_INT64: {
                    qint64 v;
                    std::memcpy(&v, data, sizeof v);
                    checksum += scales[i] == 0 ? huella(v) : huella(double(v) / divisors[i]);
                    break;
                }
                case SQL_DOUBLE: {
                    double v;
                    std::memcpy(&v, data, sizeof v);
                    checksum += huella(v);
                    break;
                }
                case SQL_TIMESTAMP: {
                    ISC_TIMESTAMP ts;
                    std::memcpy(&ts, data, sizeof ts);
                    checksum += huella(QDateTime(
                        QDate::fromJulianDay(qint64(ts.timestamp_date) + kIscDateJulianDay),
                        QTime::fromMSecsSinceStartOfDay(int(ts.timestamp_time / 10)), Qt::UTC));
                    break;
                }
                default:
                    checksum += 1;
            }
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
    std::printf("%-10s %12s %12s %8s %16s %8s %11s %8s %10s %10s %8s\n", "notes", "db:: (ms)",
                "bare (ms)", "ratio", "TvdIBQuery (ms)", "ratio", "fresh (ms)", "ratio",
                "query B/row", "raw B/row", "ratio");
    for (int n : sizes) {
        fixtures::insertSampleDeliveryNotes(host.database(), n - present);
        present = n;
        qint64 a = 0, b = 0, c = 0;
        const std::vector<double> t = bench::medianasPorRondas({
            [&] { return layerLoop(host.database(), a); },
            [&] { return bareLoop(host.database(), b); },
            [&] { return queryLoop(host.database(), c); },
        });
        const double layer = t[0], bare = t[1], query = t[2];
        qint64 raw = 0;
        size_t bytes = 0;
        bareLoop(host.database(), b, &raw);
        // the chunks earlier rounds left for reuse would hide the rows' own bytes
        data::dropPooledRowChunks();
        const double fresh = queryLoop(host.database(), c, &bytes);
        const double porFila = double(bytes) / n, crudo = double(raw) / n;
        std::printf("%-10d %12.1f %12.1f %8.2f %16.1f %8.2f %11.1f %8.2f %10.0f %10.0f %8.2f\n", n,
                    layer, bare, layer / bare, query, query / bare, fresh, fresh / bare, porFila,
                    crudo, porFila / crudo);
        std::printf("           goals: query <= 1.2x bare (%s), bytes <= 3x raw (%s)\n",
                    bench::cumple(query / bare, 1.2), bench::cumple(porFila / crudo, 3.0));
        // every value read, as users read it, against the same values read bare
        qint64 v1 = 0, v2 = 0;
        const bench::Rondas r = bench::rondasPorLados({
            [&] { return queryValues(host.database(), v1); },
            [&] { return bareValues(host.database(), v2); },
        });
        const double ratio = r[0].mediana / r[1].mediana;
        std::printf("           every value read (ms, min / median / max): query %s, bare %s, "
                    "ratio %.2f  goal <= 1.2x: %s%s\n",
                    r[0].texto().c_str(), r[1].texto().c_str(), ratio, bench::cumple(ratio, 1.2),
                    v1 == v2 ? "" : "  (VALUES DIFFER)");
        std::fflush(stdout);
    }
    return 0;
}
