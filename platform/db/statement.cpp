/*
 * Turns SQL with named parameters into prepared engine statements and carries values between
 * QVariant and the engine's raw message buffers. Setting the SQL splits out the names; prepare()
 * runs on demand, records the attachment used and lays out one output row; execute() encodes the
 * values into an input message and then opens a cursor or runs the statement once; fetch() refills
 * the row buffer that value() decodes. Generation numbers on the transaction and the attachment
 * tell whether a cursor or a prepared handle still belongs to something alive. The last function
 * uses all this to read a procedure's parameters from the system tables.
 */
#include "platform/db/statement.h"

#include "platform/db/database.h"
#include "platform/db/error.h"
#include "platform/db/impl/client.h"
#include "platform/db/sqllexer.h"
#include "platform/db/transaction.h"
#include "platform/text/windows1252.h"

#include <QDateTime>

#include <cmath>
#include <cstring>

namespace db {

// ---------------------------------------------------------------------------------------------
// Parameter parsing

ParsedSql parseParameters(const QString& sql) {
    ParsedSql out;
    // every parameter starts with a colon: without one there is nothing to find
    if (!sql.contains(u':')) {
        out.sql = sql;
        return out;
    }
    out.sql.reserve(sql.size());
    auto isNameStart = [](QChar c) { return c.isLetter() || c == u'_'; };
    // Digits and '$' count only after the first character, so ":A$1" is a name while ":1" stays
    // plain text.
    auto isNameChar = [](QChar c) { return c.isLetterOrNumber() || c == u'_' || c == u'$'; };
    // Literals and comments go through as they are; a name runs to the end of the SQL around it.
    const auto code = [&](qsizetype from, qsizetype to) {
        for (qsizetype i = from; i < to;) {
            // The bound is the end of this run, not of the SQL, so a colon right before a literal
            // or comment is copied and never joined to it. A colon with no name start after it is
            // copied too.
            if (sql[i] == u':' && i + 1 < to && isNameStart(sql[i + 1])) {
                qsizetype j = i + 1;
                while (j < to && isNameChar(sql[j])) ++j;
                // For ":id" at position 10, j stops at 13 and mid(11, 2) gives "id", stored as
                // "ID". A name used twice is listed twice, once per '?'; setSql() folds the
                // repeats.
                out.names << sql.mid(i + 1, j - i - 1).toUpper();
                out.sql += u'?';
                i = j;
            } else {
                out.sql += sql[i++];
            }
        }
    };
    qsizetype from = 0;
    for (const SqlToken& t : lexSql(sql)) {
        // Skipping a token without moving "from" lets the plain SQL between two opaque tokens go
        // through code() as one run, so a name is not cut at a token border.
        if (!t.opaque()) continue;
        code(from, t.start);
        out.sql += t.in(sql);
        from = t.end;
    }
    // The tail after the last opaque token, or the whole text when there was none.
    code(from, sql.size());
    return out;
}

// ---------------------------------------------------------------------------------------------
// Engine messages

namespace {

using Firebird::IMessageMetadata;

// Engine interfaces are given back with release(), not delete, so unique_ptr needs this deleter.
template <typename T>
struct Releaser {
    void operator()(T* p) const noexcept {
        if (p) p->release();
    }
};
template <typename T>
using Ref = std::unique_ptr<T, Releaser<T>>;

constexpr unsigned kCharSetOctets = 1;
constexpr unsigned kCharSetIso8859_1 = 21;

// The engine counts fractions in ten-thousandths of a second: 1234 becomes 123 ms and the last
// digit is dropped. UTC is only a label that keeps the clock reading from being shifted by a local
// time zone.
QDateTime decodeTimestamp(const ISC_TIMESTAMP& ts) {
    unsigned y = 0, m = 0, d = 0, hh = 0, mm = 0, ss = 0, frac = 0;
    impl::util()->decodeDate(ts.timestamp_date, &y, &m, &d);
    impl::util()->decodeTime(ts.timestamp_time, &hh, &mm, &ss, &frac);
    return QDateTime(QDate(int(y), int(m), int(d)), QTime(int(hh), int(mm), int(ss), int(frac / 10)),
                     Qt::UTC);
}

// The reverse of decodeTimestamp: 123 ms is sent as 1230 ten-thousandths. Date and time come in
// separately, so no time zone plays a part.
ISC_TIMESTAMP encodeTimestamp(const QDate& date, const QTime& time) {
    ISC_TIMESTAMP ts;
    ts.timestamp_date = impl::util()->encodeDate(unsigned(date.year()), unsigned(date.month()),
                                                 unsigned(date.day()));
    ts.timestamp_time = impl::util()->encodeTime(unsigned(time.hour()), unsigned(time.minute()),
                                                 unsigned(time.second()), unsigned(time.msec()) * 10);
    return ts;
}

Column describe(impl::Status& status, IMessageMetadata* meta, unsigned i) {
    Column c;
    c.name = QString::fromUtf8(meta->getField(&status, i));
    c.alias = QString::fromUtf8(meta->getAlias(&status, i));
    c.relation = QString::fromUtf8(meta->getRelation(&status, i));
    // The low bit of an engine type only says that nulls are allowed: 497 and 496 are both
    // SQL_LONG. Clearing it lets value() switch on the plain constants.
    c.type = meta->getType(&status, i) & ~1u;
    c.subType = meta->getSubType(&status, i);
    c.scale = meta->getScale(&status, i);
    c.length = meta->getLength(&status, i);
    c.charSet = meta->getCharSet(&status, i);
    c.nullable = meta->isNullable(&status, i);
    status.check();
    return c;
}

// execute() opens a cursor for the two select types and runs the others directly, so a kind
// missing here is handled as a non-select.
StatementType typeOf(unsigned engineType) {
    switch (engineType) {
    case isc_info_sql_stmt_select: return StatementType::Select;
    case isc_info_sql_stmt_select_for_upd: return StatementType::SelectForUpdate;
    case isc_info_sql_stmt_insert: return StatementType::Insert;
    case isc_info_sql_stmt_update: return StatementType::Update;
    case isc_info_sql_stmt_delete: return StatementType::Delete;
    case isc_info_sql_stmt_ddl: return StatementType::Ddl;
    case isc_info_sql_stmt_exec_procedure: return StatementType::ExecProcedure;
    default: return StatementType::Other;
    }
}

}  // namespace

// The engine side of a Statement. columns, offsets and nullOffsets share one index and are filled
// together by prepare() and emptied together by reset(); the raw pointers are owned here and must
// be released exactly once.
struct Statement::Impl {
    Firebird::IStatement* statement = nullptr;
    Ref<IMessageMetadata> inMeta;
    Ref<IMessageMetadata> outMeta;
    std::vector<Column> columns;
    std::vector<unsigned> offsets, nullOffsets;
    // Holds one row in the layout of outMeta; each successful fetch overwrites the previous one.
    std::vector<unsigned char> outBuffer;
    Firebird::IResultSet* cursor = nullptr;
    // The transaction's generation when the cursor was opened. The number grows whenever a
    // transaction ends, so a difference means the cursor's own transaction is over, even if a new
    // one is active on the same object.
    uint64_t cursorGeneration = 0;
    // the attachment the statement was prepared on
    const Database* database = nullptr;
    // The Database pointer stays the same across a reconnect; this number is what tells the two
    // attachments apart.
    quint64 attachmentGeneration = 0;
    // True while outBuffer holds a current row; isNull(), value() and rowBytes() all depend on it.
    bool rowValid = false;
    StatementType type = StatementType::Unknown;
    // one status for every fetch: the engine makes a new one for each otherwise
    impl::Status fetchStatus;

    ~Impl() { reset(); }

    // Closes the cursor through the engine only while the transaction that opened it is still
    // running; otherwise just the reference is let go. Either way the pointer ends up null, so a
    // second call does nothing.
    void dropCursor(Transaction& tr) {
        if (!cursor) return;
        if (tr.generation() == cursorGeneration && tr.active()) {
            impl::Status status;
            cursor->close(&status);  // releases on success
            // A failed close has not given up the reference, so it must be released here or it
            // would leak.
            if (status.failed()) cursor->release();
        } else {
            // the transaction ended and took the cursor with it
            cursor->release();
        }
        cursor = nullptr;
    }

    // The attachment is gone and took the engine's objects with it: let the handles go without
    // asking the engine.
    void abandon() {
        if (cursor) cursor->release();
        cursor = nullptr;
        if (statement) statement->release();
        // Must be null before reset(), which would otherwise call free() on a handle already
        // released.
        statement = nullptr;
        reset();
    }

    // Returns to the unprepared state. A cursor still here is released without being closed, so
    // callers with a live transaction run dropCursor() first. Calling it again is harmless, since
    // each pointer is nulled once released.
    void reset() {
        if (cursor) {
            cursor->release();
            cursor = nullptr;
        }
        inMeta.reset();
        outMeta.reset();
        columns.clear();
        offsets.clear();
        nullOffsets.clear();
        outBuffer.clear();
        rowValid = false;
        if (statement) {
            impl::Status status;
            // Like a cursor's close, free() gives up the reference when it succeeds; only a
            // failure leaves it to be released by hand.
            statement->free(&status);
            if (status.failed()) statement->release();
            statement = nullptr;
        }
        type = StatementType::Unknown;
    }
};

// Only the transaction's address is kept, so the transaction has to outlive the statement or be
// replaced through setTransaction(). Nothing is sent to the engine yet.
Statement::Statement(Transaction& transaction, const QString& sql)
    : d_(std::make_unique<Impl>()), transaction_(&transaction) {
    if (!sql.isEmpty()) setSql(sql);
}

// The cursor goes first, while the transaction can still be asked about it; destroying d_
// afterwards frees the statement. An exception leaving this noexcept destructor would end the
// program, hence the catch.
Statement::~Statement() noexcept {
    try {
        d_->dropCursor(*transaction_);
    } catch (...) {
    }
}

// Rebuilds the names, the slots and the values. With A=1 and B=2 set, new SQL using :B, :C, :B
// gives names B, C, slots 0, 1, 0 and values 2, null: B keeps its value, A is dropped and C starts
// as null.
void Statement::setSql(const QString& sql) {
    unprepare();
    sql_ = sql;
    // keep the values of names that are still there
    const QStringList oldNames = paramNames_;
    const std::vector<QVariant> oldValues = paramValues_;
    paramNames_.clear();
    paramSlots_.clear();
    paramValues_.clear();
    // Without names the lists stay empty; prepare() sizes them once the engine has counted the
    // markers.
    if (verbatim_) return;
    const ParsedSql parsed = parseParameters(sql);
    for (const QString& name : parsed.names) {
        qsizetype index = paramNames_.indexOf(name);
        if (index < 0) {
            index = paramNames_.size();
            paramNames_ << name;
            const qsizetype old = oldNames.indexOf(name);
            paramValues_.push_back(old >= 0 ? oldValues[size_t(old)] : QVariant());
        }
        paramSlots_.push_back(int(index));
    }
}

// Running setSql() again rebuilds the parameter lists under the new mode. Turning verbatim on
// therefore drops the values set by name.
void Statement::setVerbatim(bool verbatim) {
    if (verbatim_ == verbatim) return;
    verbatim_ = verbatim;
    setSql(sql_);
}

void Statement::setTransaction(Transaction& transaction) {
    if (&transaction == transaction_) return;
    // The cursor must be dropped against the old transaction: dropCursor() compares generation
    // numbers, and two transactions can easily have the same one. The statement itself stays
    // prepared.
    close();
    transaction_ = &transaction;
}

// True when the handle was prepared on another Database or on an earlier attachment of the same
// one. It is also true before the first prepare, when database is still null.
bool Statement::stale() const {
    const Database& database = transaction_->database();
    return d_->database != &database || d_->attachmentGeneration != database.attachmentGeneration();
}

bool Statement::prepared() const {
    return d_->statement != nullptr && !stale();
}

// A stale handle is let go without asking the engine; a live one has its cursor closed before the
// statement is freed. Parameter values are not touched.
void Statement::unprepare() {
    if (!d_->statement) return;
    if (stale()) {
        d_->abandon();
    } else {
        d_->dropCursor(*transaction_);
        d_->reset();
    }
    eof_ = true;
}

// Does nothing when a current handle exists, so the other methods can call it freely. Otherwise it
// asks the transaction for its handle, which starts the transaction if none is running, so even
// asking for a column count can do that.
void Statement::prepare() {
    if (d_->statement) {
        if (!stale()) return;
        d_->abandon();
        eof_ = true;
    }
    const QString text = verbatim_ ? sql_ : parseParameters(sql_).sql;
    const QByteArray bytes = text::toWindows1252OrThrow(text, QStringLiteral("la sentencia SQL"));
    impl::Status status;
    Firebird::IAttachment* attachment = transaction_->database().handle();
    // Length 0 means the text ends at its null byte, and 1 is the SQL dialect. The prefetch flag
    // brings the type and both metadata sets back with the prepare itself, sparing the getters
    // below further trips to the server.
    d_->statement = attachment->prepare(&status, transaction_->handle(), 0, bytes.constData(), 1,
                                        Firebird::IStatement::PREPARE_PREFETCH_METADATA);
    if (status.failed()) {
        // Cleared before check() throws, so that the next call prepares again instead of taking
        // this for a prepared statement.
        d_->statement = nullptr;
        status.check(text);
    }
    d_->database = &transaction_->database();
    d_->attachmentGeneration = d_->database->attachmentGeneration();
    d_->type = typeOf(d_->statement->getType(&status));
    d_->inMeta.reset(d_->statement->getInputMetadata(&status));
    d_->outMeta.reset(d_->statement->getOutputMetadata(&status));
    status.check();
    const unsigned count = d_->outMeta->getCount(&status);
    // Pushing back relies on the three vectors being empty, which reset() and abandon() guarantee.
    for (unsigned i = 0; i < count; ++i) {
        d_->columns.push_back(describe(status, d_->outMeta.get(), i));
        d_->offsets.push_back(d_->outMeta->getOffset(&status, i));
        d_->nullOffsets.push_back(d_->outMeta->getNullOffset(&status, i));
    }
    d_->outBuffer.assign(d_->outMeta->getMessageLength(&status), 0);
    status.check();
    // In verbatim mode marker i simply takes value i, and resize() keeps values that are already
    // set. In named mode the marker count must match the slots: "A = :X AND B = ?" has two markers
    // but one slot and is refused.
    if (verbatim_) {
        const unsigned inputs = d_->inMeta->getCount(&status);
        paramValues_.resize(inputs);
        paramSlots_.clear();
        for (unsigned i = 0; i < inputs; ++i) paramSlots_.push_back(int(i));
    } else if (d_->inMeta->getCount(&status) != paramSlots_.size()) {
        // a "?" of its own: the values could never fill its markers, so it stays unprepared and
        // every later use fails the same way
        d_->reset();
        throw Error(QStringLiteral("La sentencia tiene parámetros sin nombre: %1").arg(sql_));
    }
}

StatementType Statement::type() {
    prepare();
    return d_->type;
}

bool Statement::hasParam(const QString& name) const {
    return paramNames_.contains(name, Qt::CaseInsensitive);
}

// Names are stored in upper case, so the lookup converts first. One call serves every marker with
// that name, and the value stays for later executions until it is changed.
void Statement::setParam(const QString& name, const QVariant& value) {
    const qsizetype index = paramNames_.indexOf(name.toUpper());
    if (index < 0) throw Error(QStringLiteral("Parámetro desconocido: %1").arg(name));
    paramValues_[size_t(index)] = value;
}

// The index counts distinct names, not markers: with :A, :B, :A index 1 is B and index 2 is out of
// range. Verbatim SQL has to be prepared first, because only the engine knows how many values
// there are.
void Statement::setParam(int index, const QVariant& value) {
    if (verbatim_) prepare();
    if (index < 0 || size_t(index) >= paramValues_.size())
        throw Error(QStringLiteral("Parámetro %1 fuera de rango").arg(index));
    paramValues_[size_t(index)] = value;
}

// An unknown name gives the same invalid QVariant as a null value; hasParam() tells them apart.
QVariant Statement::param(const QString& name) const {
    const qsizetype index = paramNames_.indexOf(name.toUpper());
    return index < 0 ? QVariant() : paramValues_[size_t(index)];
}

void Statement::clearParams() {
    for (QVariant& v : paramValues_) v = QVariant();
}

namespace {

// The value of one parameter in the engine's message, with the type it travels as.
struct Encoded {
    unsigned type = 0;
    int subType = 0;
    int scale = 0;
    unsigned charSet = 0;
    QByteArray bytes;  // the data bytes as the message holds them (VARYING without its length)
    bool null = false;
};

// Bytes go in unchanged, even for a text blob. A string depends on the subtype: "é" is one
// Windows-1252 byte in a text blob (subtype 1) but two UTF-8 bytes in any other.
QByteArray blobBytes(const QVariant& value, int subType, const QString& what) {
    if (value.typeId() == QMetaType::QByteArray) return value.toByteArray();
    if (subType == 1) return text::toWindows1252OrThrow(value.toString(), what);
    return value.toByteArray();
}

// Stores the data as a new blob and returns its id, which is what the message carries. The id
// belongs to this transaction, so the statement must run in the same one.
ISC_QUAD writeBlob(Transaction& tr, const QByteArray& data) {
    impl::Status status;
    ISC_QUAD id{};
    Firebird::IBlob* blob =
        tr.database().handle()->createBlob(&status, tr.handle(), &id, 0, nullptr);
    status.check();
    constexpr qsizetype kChunk = 32768;
    // A segment's length has to fit in 16 bits, hence the chunks: 70000 bytes go as 32768, 32768
    // and 4464. Empty data writes no segment but still yields a blob, which is not the same as
    // null.
    for (qsizetype at = 0; at < data.size(); at += kChunk) {
        const qsizetype size = std::min(kChunk, data.size() - at);
        blob->putSegment(&status, unsigned(size), data.constData() + at);
        if (status.failed()) {
            blob->cancel(&status);
            status.check();
        }
    }
    blob->close(&status);
    status.check();
    return id;
}

QByteArray readBlob(Transaction& tr, const ISC_QUAD& id) {
    impl::Status status;
    ISC_QUAD copy = id;
    Firebird::IBlob* blob = tr.database().handle()->openBlob(&status, tr.handle(), &copy, 0, nullptr);
    status.check();
    QByteArray out;
    char buffer[32768];
    for (;;) {
        unsigned got = 0;
        const int result = blob->getSegment(&status, sizeof buffer, buffer, &got);
        // RESULT_SEGMENT means that the segment did not fit in the buffer and its rest comes with
        // the next call: 40000 bytes arrive as 32768 and then 7232. Joining the pieces drops the
        // segment borders.
        if (result == Firebird::IStatus::RESULT_OK || result == Firebird::IStatus::RESULT_SEGMENT) {
            out.append(buffer, got);
            continue;
        }
        if (result == Firebird::IStatus::RESULT_NO_DATA) break;
        blob->close(&status);
        status.check();
        break;
    }
    blob->close(&status);
    status.check();
    return out;
}

// Copies the value's memory as it stands, in the machine's own byte order, so it only suits plain
// types without pointers.
template <typename T>
QByteArray rawBytes(const T& v) {
    return QByteArray(reinterpret_cast<const char*>(&v), sizeof v);
}

// Chooses the message type from the value, not from the column, and leaves the conversion to the
// engine. Blobs are the exception, since a blob column is sent an id. Nulls are settled first, so
// a null for a blob column creates no blob.
Encoded encode(Transaction& tr, const QVariant& value, unsigned declaredType, int declaredSubType,
               const QString& what) {
    Encoded e;
    // A QVariant that holds a null QString need not report isNull() itself. An empty string that
    // is not null still goes in as empty text.
    const bool nullText = value.typeId() == QMetaType::QString && value.toString().isNull();
    if (value.isNull() || !value.isValid() || nullText) {
        e.null = true;
        e.type = SQL_LONG;  // any type does for a null
        e.bytes = rawBytes(qint32(0));
        return e;
    }
    if (declaredType == SQL_BLOB) {
        e.type = SQL_BLOB;
        e.subType = declaredSubType;
        e.bytes = rawBytes(writeBlob(tr, blobBytes(value, declaredSubType, what)));
        return e;
    }
    switch (value.typeId()) {
    case QMetaType::Bool:
        e.type = SQL_INT64;
        e.bytes = rawBytes(qint64(value.toBool() ? 1 : 0));
        return e;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
        e.type = SQL_INT64;
        e.bytes = rawBytes(qint64(value.toLongLong()));
        return e;
    case QMetaType::Double:
    case QMetaType::Float:
        e.type = SQL_DOUBLE;
        e.bytes = rawBytes(value.toDouble());
        return e;
    case QMetaType::QDateTime: {
        const QDateTime dt = value.toDateTime();
        e.type = SQL_TIMESTAMP;
        e.bytes = rawBytes(encodeTimestamp(dt.date(), dt.time()));
        return e;
    }
    case QMetaType::QDate:
        e.type = SQL_TIMESTAMP;
        e.bytes = rawBytes(encodeTimestamp(value.toDate(), QTime(0, 0)));
        return e;
    case QMetaType::QByteArray:
        e.type = SQL_VARYING;
        // Marked as OCTETS so that the engine takes the bytes as they are instead of as text in
        // some character set.
        e.charSet = kCharSetOctets;
        e.bytes = value.toByteArray();
        return e;
    default:
        e.type = SQL_VARYING;
        e.charSet = kCharSetIso8859_1;
        e.bytes = text::toWindows1252OrThrow(value.toString(), what);
        return e;
    }
}

}  // namespace

// Prepares if needed, drops the cursor and row of the previous run, builds the input message and
// starts the statement. The old cursor must go first, because the new one takes its place in
// d_->cursor.
void Statement::execute() {
    prepare();
    d_->dropCursor(*transaction_);
    d_->rowValid = false;
    eof_ = true;
    rowsAffected_ = 0;

    impl::Status status;
    Firebird::ITransaction* tr = transaction_->handle();

    // The input message, typed after the values (the engine converts to the declared types).
    Ref<IMessageMetadata> inMeta;
    std::vector<unsigned char> inBuffer;
    const unsigned inputs = d_->inMeta->getCount(&status);
    // Keeps paramSlots_[i] within range in the loop below.
    if (inputs > paramSlots_.size())
        throw Error(QStringLiteral("La sentencia tiene más parámetros que valores: %1").arg(sql_));
    if (inputs > 0) {
        std::vector<Encoded> values;
        values.reserve(inputs);
        // All values are encoded before the builder exists: encode() can throw on text or blobs,
        // and the builder is a raw pointer released by hand.
        for (unsigned i = 0; i < inputs; ++i) {
            const int slot = paramSlots_[i];
            const QString what = verbatim_ ? QStringLiteral("el parámetro %1").arg(i + 1)
                                           : QStringLiteral("el campo %1").arg(paramNames_[slot]);
            const unsigned declared = d_->inMeta->getType(&status, i) & ~1u;
            const int declaredSub = d_->inMeta->getSubType(&status, i);
            values.push_back(encode(*transaction_, paramValues_[size_t(slot)], declared,
                                    declaredSub, what));
        }
        Firebird::IMetadataBuilder* builder = d_->inMeta->getBuilder(&status);
        status.check();
        for (unsigned i = 0; i < inputs; ++i) {
            const Encoded& e = values[i];
            // Setting the low bit makes the field nullable, 496 becoming 497 for SQL_LONG, so that
            // the null flag written below counts.
            builder->setType(&status, i, e.type | 1u);
            builder->setSubType(&status, i, e.subType);
            builder->setScale(&status, i, e.scale);
            builder->setCharSet(&status, i, e.charSet);
            // An empty string still declares one byte of room; its real length, 0, goes into the
            // prefix.
            builder->setLength(&status, i,
                               e.type == SQL_VARYING ? unsigned(std::max<qsizetype>(e.bytes.size(), 1))
                                                     : unsigned(e.bytes.size()));
        }
        inMeta.reset(builder->getMetadata(&status));
        builder->release();
        status.check();
        // Offsets and size must come from the metadata just built, since the types and lengths may
        // differ from those in d_->inMeta.
        inBuffer.assign(inMeta->getMessageLength(&status), 0);
        for (unsigned i = 0; i < inputs; ++i) {
            const Encoded& e = values[i];
            unsigned char* data = inBuffer.data() + inMeta->getOffset(&status, i);
            auto* null = reinterpret_cast<short*>(inBuffer.data() + inMeta->getNullOffset(&status, i));
            *null = e.null ? -1 : 0;
            if (e.null) continue;
            // A VARYING starts with a two-byte length: "ABC" is stored as 3 followed by the three
            // letters. Other types are copied at their fixed size.
            if (e.type == SQL_VARYING) {
                const auto len = static_cast<unsigned short>(e.bytes.size());
                std::memcpy(data, &len, sizeof len);
                std::memcpy(data + sizeof len, e.bytes.constData(), size_t(e.bytes.size()));
            } else {
                std::memcpy(data, e.bytes.constData(), size_t(e.bytes.size()));
            }
        }
        status.check();
    }

    const bool select =
        d_->type == StatementType::Select || d_->type == StatementType::SelectForUpdate;
    if (select) {
        // Passing outMeta makes each row arrive in the layout that offsets and outBuffer were
        // built from.
        d_->cursor = d_->statement->openCursor(&status, tr, inMeta.get(),
                                               inBuffer.empty() ? nullptr : inBuffer.data(),
                                               d_->outMeta.get(), 0);
        if (status.failed()) {
            d_->cursor = nullptr;
            status.check(sql_);
        }
        d_->cursorGeneration = transaction_->generation();
        // Not at the end yet even if the result is empty; only the first fetch() finds that out.
        eof_ = false;
        return;
    }
    const bool outputs = !d_->columns.empty();
    d_->statement->execute(&status, tr, inMeta.get(), inBuffer.empty() ? nullptr : inBuffer.data(),
                           outputs ? d_->outMeta.get() : nullptr,
                           outputs ? d_->outBuffer.data() : nullptr);
    status.check(sql_);
    rowsAffected_ = qint64(d_->statement->getAffectedRecords(&status));
    // The statement has already run by now, so failing to get the count is not raised as an error.
    status.clear();
    if (outputs) {
        // the single output row is current at once; fetch() returns it once more for loops
        d_->rowValid = true;
        eof_ = false;
    }
}

// Moves to the next row and returns false at the end. Without a cursor it serves the single output
// row: the first call returns true and sets eof_ but leaves the row readable, the second clears
// it. So atEnd() is already true while that row is being read.
bool Statement::fetch() {
    if (!d_->cursor) {
        // the row of EXECUTE PROCEDURE / RETURNING: one pass through a fetch loop
        if (d_->rowValid && !eof_) {
            eof_ = true;
            return true;
        }
        d_->rowValid = false;
        eof_ = true;
        return false;
    }
    // The cursor cannot be read once its transaction has ended, even if another was started since,
    // so this is reported as an error instead of looking like the end of the rows.
    if (transaction_->generation() != d_->cursorGeneration || !transaction_->active()) {
        d_->dropCursor(*transaction_);
        throw Error(QStringLiteral("El cursor se cerró al terminar su transacción."));
    }
    impl::Status& status = d_->fetchStatus;
    status.clear();
    const int result = d_->cursor->fetchNext(&status, d_->outBuffer.data());
    status.check(sql_);
    if (result == Firebird::IStatus::RESULT_OK) {
        d_->rowValid = true;
        return true;
    }
    d_->rowValid = false;
    eof_ = true;
    // The cursor is closed as soon as the rows run out, so isOpen() turns false without a call to
    // close().
    d_->dropCursor(*transaction_);
    return false;
}

// Drops the cursor and the current row only; the prepared handle and the parameter values stay,
// ready for another execute().
void Statement::close() {
    d_->dropCursor(*transaction_);
    d_->rowValid = false;
    eof_ = true;
}

bool Statement::isOpen() const { return d_->cursor != nullptr; }

int Statement::columnCount() {
    prepare();
    return int(d_->columns.size());
}

// An index out of range throws std::out_of_range. The reference is valid until the statement is
// unprepared.
const Column& Statement::column(int index) {
    prepare();
    return d_->columns.at(size_t(index));
}

// Compares aliases, not column names, and the first match wins when two columns share one.
int Statement::columnIndex(const QString& name) {
    prepare();
    for (size_t i = 0; i < d_->columns.size(); ++i)
        if (d_->columns[i].alias.compare(name, Qt::CaseInsensitive) == 0) return int(i);
    return -1;
}

// With no current row every column counts as null, so value() returns before it touches the
// buffer.
bool Statement::isNull(int index) const {
    if (!d_->rowValid) return true;
    const auto* null =
        reinterpret_cast<const short*>(d_->outBuffer.data() + d_->nullOffsets.at(size_t(index)));
    return *null != 0;
}

// Decodes one column of the current row. The numbers are copied out with memcpy because a cast
// pointer into a byte buffer would break the language's aliasing rules.
QVariant Statement::value(int index) const {
    if (isNull(index)) return QVariant();
    const Column& c = d_->columns.at(size_t(index));
    const unsigned char* data = d_->outBuffer.data() + d_->offsets[size_t(index)];
    // Scales are negative powers of ten: raw 12345 with scale -2 is 12345 / 100 = 123.45. With
    // scale 0 the integer stays exact, while a double holds only about 15 digits.
    auto scaled = [&](qint64 raw) -> QVariant {
        if (c.scale == 0) return raw;
        return double(raw) / std::pow(10.0, -c.scale);
    };
    switch (c.type) {
    // A fixed-length column has no length prefix, so its full declared length is taken.
    case SQL_TEXT:
        if (c.charSet == kCharSetOctets)
            return QByteArray(reinterpret_cast<const char*>(data), int(c.length));
        return text::fromWindows1252(reinterpret_cast<const char*>(data), c.length);
    case SQL_VARYING: {
        unsigned short len = 0;
        std::memcpy(&len, data, sizeof len);
        const char* bytes = reinterpret_cast<const char*>(data + sizeof len);
        if (c.charSet == kCharSetOctets) return QByteArray(bytes, len);
        return text::fromWindows1252(bytes, len);
    }
    case SQL_SHORT: {
        qint16 v;
        std::memcpy(&v, data, sizeof v);
        return c.scale == 0 ? QVariant(int(v)) : scaled(v);
    }
    case SQL_LONG: {
        qint32 v;
        std::memcpy(&v, data, sizeof v);
        return c.scale == 0 ? QVariant(int(v)) : scaled(v);
    }
    case SQL_INT64: {
        qint64 v;
        std::memcpy(&v, data, sizeof v);
        return scaled(v);
    }
    case SQL_FLOAT: {
        float v;
        std::memcpy(&v, data, sizeof v);
        return double(v);
    }
    case SQL_DOUBLE:
    case SQL_D_FLOAT: {
        double v;
        std::memcpy(&v, data, sizeof v);
        return v;
    }
    case SQL_TIMESTAMP: {
        ISC_TIMESTAMP ts;
        std::memcpy(&ts, data, sizeof ts);
        return decodeTimestamp(ts);
    }
    case SQL_TYPE_DATE: {
        ISC_DATE v;
        std::memcpy(&v, data, sizeof v);
        unsigned y = 0, m = 0, d = 0;
        impl::util()->decodeDate(v, &y, &m, &d);
        return QDate(int(y), int(m), int(d));
    }
    case SQL_TYPE_TIME: {
        ISC_TIME v;
        std::memcpy(&v, data, sizeof v);
        unsigned hh = 0, mm = 0, ss = 0, frac = 0;
        impl::util()->decodeTime(v, &hh, &mm, &ss, &frac);
        return QTime(int(hh), int(mm), int(ss), int(frac / 10));
    }
    case SQL_BOOLEAN:
        return *data != 0;
    // The row holds only the blob's id. The content is read from the server on every call, through
    // the current transaction, so keep the result instead of asking twice.
    case SQL_BLOB: {
        ISC_QUAD id;
        std::memcpy(&id, data, sizeof id);
        const QByteArray bytes = readBlob(*transaction_, id);
        if (c.subType == 1) return text::fromWindows1252(bytes);
        return bytes;
    }
    default:
        // A type without a case looks like a null here; isNull() still tells the difference.
        return QVariant();
    }
}

const unsigned char* Statement::rowBytes() const {
    return d_->rowValid ? d_->outBuffer.data() : nullptr;
}

// Does not prepare by itself: before prepare() the list is empty and at() throws.
unsigned Statement::offsetOf(int index) const { return d_->offsets.at(size_t(index)); }

unsigned Statement::nullOffsetOf(int index) const { return d_->nullOffsets.at(size_t(index)); }

QVariant Statement::valueByName(const QString& name) {
    const int index = columnIndex(name);
    if (index < 0) throw Error(QStringLiteral("Columna desconocida: %1").arg(name));
    return value(index);
}

// ---------------------------------------------------------------------------------------------

namespace {

// RDB$FIELDS.RDB$FIELD_TYPE codes to the engine's message types.
unsigned messageType(int blrType) {
    switch (blrType) {
    case 7: return SQL_SHORT;
    case 8: return SQL_LONG;
    case 10: return SQL_FLOAT;
    case 12: return SQL_TYPE_DATE;
    case 13: return SQL_TYPE_TIME;
    case 14: return SQL_TEXT;
    case 16: return SQL_INT64;
    case 23: return SQL_BOOLEAN;
    case 27: return SQL_DOUBLE;
    case 35: return SQL_TIMESTAMP;
    case 37: return SQL_VARYING;
    case 261: return SQL_BLOB;
    default: return 0;
    }
}

}  // namespace

// Runs in the caller's transaction, starting it if needed and leaving it open. Inputs (type 0)
// sort before outputs (type 1), each in position order. An unknown procedure gives an empty list,
// just like one without parameters.
std::vector<ProcedureParameter> procedureParameters(Transaction& transaction,
                                                    const QString& procedure) {
    Statement q(transaction,
                QStringLiteral("SELECT P.RDB$PARAMETER_NAME, P.RDB$PARAMETER_TYPE, "
                               "P.RDB$PARAMETER_NUMBER, F.RDB$FIELD_TYPE, F.RDB$FIELD_SCALE "
                               "FROM RDB$PROCEDURE_PARAMETERS P "
                               "JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = P.RDB$FIELD_SOURCE "
                               "WHERE P.RDB$PROCEDURE_NAME = :PROCEDIMIENTO "
                               "ORDER BY P.RDB$PARAMETER_TYPE, P.RDB$PARAMETER_NUMBER"));
    q.setParam(QStringLiteral("PROCEDIMIENTO"), procedure.trimmed().toUpper());
    q.execute();
    std::vector<ProcedureParameter> out;
    while (q.fetch()) {
        ProcedureParameter p;
        // System names can come padded with blanks, which would spoil later comparisons.
        p.name = q.value(0).toString().trimmed();
        p.output = q.value(1).toInt() == 1;
        p.position = q.value(2).toInt();
        p.type = messageType(q.value(3).toInt());
        p.scale = q.value(4).toInt();
        out.push_back(p);
    }
    return out;
}

}  // namespace db
