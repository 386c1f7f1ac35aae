/*
 * Runs a dataset's SQL: a select whose rows are copied from the engine's buffer into the row
 * store, and insert, update, delete and refresh statements bound from the current row. Opening
 * prepares the select, ties its columns to fields and notes for each column how and where to read
 * it; fetchRows() then follows those notes for every row. Posting an edit first tries an UPDATE of
 * just the changed columns and otherwise runs the full modify statement. Statements are made on
 * first use and kept, so dropStaleStatements() has to run before a kept one is looked up, or it
 * could belong to a lost attachment.
 */
#include "platform/data/sqldataset.h"

#include "platform/data/error.h"
#include "platform/db/database.h"
#include "platform/db/sqllexer.h"
#include "platform/db/statement.h"
#include "platform/db/transaction.h"

#include <ibase.h>

#include <cmath>
#include <cstring>

namespace data {

namespace {

// A negative scale means decimals, whatever the storage type: a SQL_LONG with scale -2 is a Bcd
// field, one with scale 0 an Integer. Types without a case become Unknown instead of failing the
// open.
FieldType typeOf(const db::Column& column) {
    switch (column.type) {
        case SQL_TEXT:
        case SQL_VARYING:
            return FieldType::String;
        case SQL_SHORT:
            return column.scale < 0 ? FieldType::Bcd : FieldType::SmallInt;
        case SQL_LONG:
            return column.scale < 0 ? FieldType::Bcd : FieldType::Integer;
        case SQL_INT64:
            return column.scale < 0 ? FieldType::Bcd : FieldType::LargeInt;
        case SQL_FLOAT:
        case SQL_DOUBLE:
        case SQL_D_FLOAT:
            // dialect 1 keeps NUMERIC(15,2) as a scaled double
            return column.scale < 0 ? FieldType::Bcd : FieldType::Float;
        case SQL_TIMESTAMP:
            return FieldType::DateTime;
        case SQL_TYPE_DATE:
            return FieldType::Date;
        case SQL_TYPE_TIME:
            return FieldType::Time;
        case SQL_BOOLEAN:
            return FieldType::Boolean;
        case SQL_BLOB:
            return column.subType == 1 ? FieldType::Memo : FieldType::Blob;
        default:
            return FieldType::Unknown;
    }
}

// For Bcd the size is the number of decimals, so scale -2 gives 2. For strings it is the column
// length, the same number fetchRows() takes as the byte count of a fixed text.
int sizeOf(const db::Column& column, FieldType type) {
    if (type == FieldType::String) return int(column.length);
    if (type == FieldType::Bcd) return -column.scale;
    return 0;
}

// Octets (CHARACTER SET OCTETS): bytes rather than text.
constexpr unsigned kCharSetOctets = 1;
// ISC_DATE counts days from 17 November 1858, Julian day 2400001.
constexpr qint64 kIscDateJulianDay = 2400001;

// How a column's value goes into the row store: straight from the engine's bytes, or through
// its QVariant (blobs, wide scaled numbers, and what the field converts). A scaled SMALLINT or
// INTEGER becomes the same double the statement's value gives: its integer over ten to its scale.
enum class ColumnRead : unsigned char {
    FixedText,
    FixedBytes,
    VaryingText,
    VaryingBytes,
    Short,
    Long,
    Int64,
    Float,
    Double,
    Timestamp,
    ScaledShort,
    ScaledLong,
    Boolean,
    Value,
    Converted,
};

ColumnRead readFor(const db::Column& c, bool convert) {
    using R = ColumnRead;
    // Tested before the column type, because the direct setters store the column's own type and a
    // field of another type needs its convert().
    if (convert) return R::Converted;
    switch (c.type) {
        case SQL_TEXT:
            return c.charSet == kCharSetOctets ? R::FixedBytes : R::FixedText;
        case SQL_VARYING:
            return c.charSet == kCharSetOctets ? R::VaryingBytes : R::VaryingText;
        case SQL_SHORT:
            return c.scale == 0 ? R::Short : R::ScaledShort;
        case SQL_LONG:
            return c.scale == 0 ? R::Long : R::ScaledLong;
        case SQL_INT64:
            return c.scale == 0 ? R::Int64 : R::Value;
        case SQL_FLOAT:
            return R::Float;
        case SQL_DOUBLE:
        case SQL_D_FLOAT:
            // The scale is not applied here: a double with a negative scale is stored as read, and
            // its scale only affects the field type.
            return R::Double;
        case SQL_TIMESTAMP:
            return R::Timestamp;
        case SQL_BOOLEAN:
            return R::Boolean;
        default:
            return R::Value;
    }
}

// Copies the bytes instead of dereferencing a cast pointer, which would be undefined at a
// misaligned address. T must be trivially copyable.
template <typename T>
T readAs(const unsigned char* at) {
    T v;
    std::memcpy(&v, at, sizeof v);
    return v;
}

// The value a column gives for a field of `type` needs no conversion.
bool naturalType(FieldType column, FieldType field) {
    if (column == field) return true;
    // These types share one stored form: fetchRows() puts SMALLINT and INTEGER alike in with
    // setInt(). LargeInt is left out, so a 64-bit column under an Integer field goes through
    // convert().
    const auto intLike = [](FieldType t) {
        return t == FieldType::SmallInt || t == FieldType::Integer || t == FieldType::Word ||
               t == FieldType::AutoInc;
    };
    return intLike(column) && intLike(field);
}

bool isNullValue(const QVariant& v) {
    // a null QString goes in as NULL, as an invalid value does
    return !v.isValid() || v.isNull() ||
           (v.typeId() == QMetaType::QString && v.toString().isNull());
}

// The edit left the value as it was read.
bool sameValue(const QVariant& read, const QVariant& now) {
    // Nulls are settled before ==, so an invalid value and a null QString count as equal. NULL to
    // 5 is a change, NULL to NULL is none, and NULL to an empty but non-null text is a change.
    const bool readNull = isNullValue(read);
    if (readNull || isNullValue(now)) return readNull == isNullValue(now);
    return read == now;
}

bool isWord(QStringView sql, const db::SqlToken& token, QLatin1StringView word) {
    return token.kind == db::SqlToken::Kind::Word &&
           token.in(sql).compare(word, Qt::CaseInsensitive) == 0;
}

bool isSymbol(QStringView sql, const db::SqlToken& token, QChar symbol) {
    return token.kind == db::SqlToken::Kind::Symbol && token.in(sql).front() == symbol;
}

// The stored `column` still holds what was read into `field` (parameter :OLD_<name>). A
// timestamp is read to the millisecond, the engine keeps a tenth of one more: any value within
// the millisecond read is the one read.
QString stillAsRead(const QString& column, const QString& name, const Field& field) {
    const QString old = QStringLiteral(":OLD_") + name;
    // With 10:00:00.123 read and 10:00:00.1234 stored, plain equality would report a conflict
    // nobody caused; the range from .123 up to but excluding .124 accepts it.
    if (field.dataType() == FieldType::DateTime)
        return QStringLiteral("(%1 IS NOT DISTINCT FROM %2 OR (%1 >= %2 AND %1 < "
                              "DATEADD(MILLISECOND, 1, CAST(%2 AS TIMESTAMP))))")
            .arg(column, old);
    // IS NOT DISTINCT FROM takes two NULLs as equal. With = the test would be unknown for a column
    // read as NULL, and an untouched row would look changed.
    return column + QStringLiteral(" IS NOT DISTINCT FROM ") + old;
}

QString quotedLabels(const QStringList& labels) {
    QStringList quoted;
    for (const QString& label : labels) quoted << u'"' + label + u'"';
    return quoted.join(QStringLiteral(", "));
}

}  // namespace

// The transaction may be null: transaction() then falls back to the database's default one.
SqlDataSet::SqlDataSet(db::Database* database, db::Transaction* transaction)
    : database_(database), transaction_(transaction) {}

SqlDataSet::~SqlDataSet() = default;

void SqlDataSet::setDatabase(db::Database* database) {
    if (database == database_) return;
    if (active())
        fail(QStringLiteral(
            "No se puede cambiar la base de datos con el conjunto de datos abierto."));
    // The kept statements are tied to the old database's transaction. Their texts stay, so each is
    // made again on its next use.
    dropStatements();
    database_ = database;
}

// An explicit transaction wins over the database's own. The last line dereferences database_, so
// it relies on fail() not returning.
db::Transaction& SqlDataSet::transaction() const {
    if (transaction_) return *transaction_;
    if (!database_) fail(QStringLiteral("El conjunto de datos no tiene base de datos."));
    return database_->defaultTransaction();
}

void SqlDataSet::setTransaction(db::Transaction* transaction) {
    if (transaction == transaction_) return;
    if (active())
        fail(
            QStringLiteral("No se puede cambiar la transacción con el conjunto de datos abierto."));
    dropStatements();
    transaction_ = transaction;
}

// Destroys the statements, so no reference or pointer to one may be held across this call.
// Clearing statementsDatabase_ makes the next dropStaleStatements() record the attachment afresh.
void SqlDataSet::dropStatements() {
    select_.reset();
    for (auto& statement : statements_) statement.reset();
    narrowModifies_.clear();
    statementsDatabase_ = nullptr;
}

void SqlDataSet::dropStaleStatements() {
    // With neither set, transaction() would fail, and closing must still be possible; there is
    // nothing to compare with, so everything goes.
    if (!database_ && !transaction_) {
        dropStatements();
        return;
    }
    // a detach takes the statements with it, and the default transaction they point to
    const db::Database& current = transaction().database();
    // The address alone is not enough: the same Database object can detach and attach again, which
    // only its generation number shows.
    if (statementsDatabase_ == &current && statementsGeneration_ == current.attachmentGeneration())
        return;
    dropStatements();
    statementsDatabase_ = &current;
    statementsGeneration_ = current.attachmentGeneration();
}

void SqlDataSet::setSelectSql(const QString& sql) {
    close();
    // values are kept by name from one text to the next: a text not read yet is read now
    settleParams();
    // Replaced only after settleParams(), which parses whatever selectSql_ holds; the other way
    // round a pending old text would be lost unread.
    selectSql_ = sql;
    select_.reset();
    // with no parameters to keep the list is the new text's alone, which can wait for its use
    if (params_.count() == 0)
        paramsPending_ = true;
    else
        params_.assign(db::parseParameters(sql).names);
}

// Does the parse that setSelectSql() put off. Further calls cost one flag test until a new text
// raises the flag again.
void SqlDataSet::settleParams() const {
    if (!paramsPending_) return;
    paramsPending_ = false;
    params_.assign(db::parseParameters(selectSql_).names);
}

void SqlDataSet::setInsertSql(const QString& sql) {
    insertSql_ = sql;
    statements_[kInsert].reset();
    // read once, at the first open that needs it, not on every open
    insertedColumns_.clear();
    hasInsert_ = !sql.trimmed().isEmpty();
    // A blank text counts as parsed already, so insertedColumns() returns an empty set without
    // calling the parser.
    insertParsed_ = !hasInsert_;
}

// Goes by the parameter names of the insert, not its column list: a column filled from a constant
// is not in the set. internalOpen() looks upper-cased column names up here.
const QSet<QString>& SqlDataSet::insertedColumns() {
    if (!insertParsed_) {
        insertParsed_ = true;
        for (const QString& name : db::parseParameters(insertSql_).names)
            insertedColumns_.insert(name);
    }
    return insertedColumns_;
}

void SqlDataSet::setModifySql(const QString& sql) {
    modifySql_ = sql;
    statements_[kModify].reset();
    // These statements and columnWise_ are derived from the old text; left in place, they would go
    // on updating by its table and condition.
    narrowModifies_.clear();
    columnWise_ = {};
    modifyParsed_ = false;
}

// The parse waits for the first edit posted. The reference stays good, but its contents change
// with the next setModifySql().
const SqlDataSet::ColumnWiseModify& SqlDataSet::columnWise() {
    if (!modifyParsed_) {
        modifyParsed_ = true;
        parseModify();
    }
    return columnWise_;
}

// Recognises only UPDATE table SET column = :name, ... WHERE condition. UPDATE T SET A = :A, B =
// :B WHERE ID = :OLD_ID gives table T, the pairs A/A and B/B, and the condition text after WHERE.
// Any other shape, such as SET A = A + 1, returns early with usable still false, and posting uses
// the full statement.
void SqlDataSet::parseModify() {
    columnWise_ = {};
    const QStringView sql(modifySql_);
    std::vector<db::SqlToken> tokens;
    using Kind = db::SqlToken::Kind;
    for (const db::SqlToken& token : db::lexSql(sql))
        if (token.kind != Kind::Blank && token.kind != Kind::LineComment &&
            token.kind != Kind::BlockComment)
            tokens.push_back(token);
    // Gives null past the end, so testing the furthest token needed proves that the nearer ones
    // exist too.
    const auto at = [&](size_t k) -> const db::SqlToken* {
        return k < tokens.size() ? &tokens[k] : nullptr;
    };
    if (!at(2) || !isWord(sql, tokens[0], QLatin1StringView("UPDATE")) ||
        tokens[1].kind != Kind::Word || !isWord(sql, tokens[2], QLatin1StringView("SET")))
        return;
    ColumnWiseModify parsed;
    parsed.table = tokens[1].in(sql).toString();
    size_t i = 3;
    for (;;) {
        const db::SqlToken* column = at(i);
        const db::SqlToken* equals = at(i + 1);
        const db::SqlToken* colon = at(i + 2);
        const db::SqlToken* name = at(i + 3);
        const db::SqlToken* after = at(i + 4);
        // An assignment must have a token after it, so an UPDATE without WHERE is refused here.
        // Blanks were dropped from the list, so the positions tell whether the colon touches its
        // name.
        if (!after || column->kind != Kind::Word || !isSymbol(sql, *equals, u'=') ||
            !isSymbol(sql, *colon, u':') || name->kind != Kind::Word || colon->end != name->start)
            return;
        parsed.sets.emplace_back(column->in(sql).toString(), name->in(sql).toString().toUpper());
        // Steps over column, equals, colon and name onto the token after them. In SET A = :A, B =
        // :B the first pass starts at 3, lands on the comma at 7 and goes on from 8.
        i += 4;
        if (isSymbol(sql, *after, u',')) {
            ++i;
            continue;
        }
        // Anything else after the name means the value is an expression, such as :A + 1, which
        // cannot be taken as one field's value.
        if (!isWord(sql, *after, QLatin1StringView("WHERE"))) return;
        ++i;
        break;
    }
    if (i >= tokens.size()) return;
    // The token before i is WHERE. The condition is cut from the source text rather than rebuilt
    // from tokens, so its comments and spacing survive.
    const qsizetype whereStart = tokens[i - 1].end;
    // the condition is kept as written; a RETURNING or a second statement is not the plain form
    for (size_t k = i; k < tokens.size(); ++k)
        if (isWord(sql, tokens[k], QLatin1StringView("RETURNING")) ||
            isSymbol(sql, tokens[k], u';'))
            return;
    parsed.where = sql.mid(whereStart).toString();
    parsed.usable = true;
    // Assigned only when the whole text has passed, so an early return never leaves a half-filled
    // result.
    columnWise_ = std::move(parsed);
}

void SqlDataSet::setDeleteSql(const QString& sql) {
    deleteSql_ = sql;
    statements_[kDelete].reset();
}

void SqlDataSet::setRefreshSql(const QString& sql) {
    refreshSql_ = sql;
    statements_[kRefresh].reset();
}

// Used by internalInitRecord(); leaving either name blank turns key generation off.
void SqlDataSet::setGenerator(const QString& generator, const QString& keyField, qint64 step) {
    generator_ = generator.trimmed();
    generatorField_ = keyField.trimmed();
    generatorStep_ = step;
}

// One of the three is enough. A missing one shows only when statementFor() is asked for it.
bool SqlDataSet::canModify() const {
    return !insertSql_.trimmed().isEmpty() || !modifySql_.trimmed().isEmpty() ||
           !deleteSql_.trimmed().isEmpty();
}

void SqlDataSet::prepare() {
    if (selectSql_.trimmed().isEmpty()) fail(QStringLiteral("No hay sentencia de selección."));
    // Must come before the test of select_, or a statement from a lost attachment would be found
    // and reused.
    dropStaleStatements();
    if (!select_) select_ = std::make_unique<db::Statement>(transaction(), selectSql_);
    select_->prepare();
    prepared_ = true;
}

void SqlDataSet::unprepare() {
    if (active())
        fail(QStringLiteral("No se puede liberar la sentencia con el conjunto de datos abierto."));
    // Only the flag goes down; the statement stays in select_ for the next prepare().
    prepared_ = false;
}

bool SqlDataSet::prepared() const {
    return prepared_ && select_ && select_->prepared();
}

// Asks for the names the statement uses and takes each value from the parameter list at this
// moment, so changed parameters take effect at the next execution. The reference is good until the
// statements are dropped.
db::Statement& SqlDataSet::boundSelect() {
    prepare();
    for (const QString& name : select_->paramNames())
        select_->setParam(name, params().byName(name).value());
    return *select_;
}

void SqlDataSet::executeSelect() {
    db::Statement& select = boundSelect();
    select.execute();
    // Remembers which run of the transaction the cursor belongs to; fetchRows() refuses to read on
    // once the number has moved.
    generation_ = select.transaction().generation();
    cursorOpen_ = select.isOpen();
}

// The order matters: boundSelect() prepares the statement, which gives the column descriptions;
// bindFields() turns them into slots; the read plan is built from both; only then is the select
// executed.
void SqlDataSet::internalOpen() {
    db::Statement& select = boundSelect();
    // NOT NULL table columns are required, unless the dataset never writes them (display
    // columns of joins)
    std::vector<ColumnInfo> columns;
    const int count = select.columnCount();
    columns.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        const db::Column& c = select.column(i);
        ColumnInfo info;
        info.name = c.alias.isEmpty() ? c.name : c.alias;
        info.type = typeOf(c);
        info.size = sizeOf(c, info.type);
        // Only a column that comes straight from a table has an origin; an expression has none and
        // is never required either.
        if (!c.relation.isEmpty() && !c.name.isEmpty()) info.origin = c.relation + u'.' + c.name;
        // With an insert using :ID and :NAME, a NOT NULL CITY joined from another table is not
        // required. Without an insert statement every NOT NULL table column is.
        info.required = !c.nullable && !c.relation.isEmpty() &&
                        (!hasInsert_ || insertedColumns().contains(info.name.toUpper()));
        columns.push_back(std::move(info));
    }
    columnSlots_ = bindFields(columns);
    // These arrays run parallel to columnSlots_, indexed by the select's column number and not by
    // slot.
    columnReads_.assign(columns.size(), static_cast<unsigned char>(ColumnRead::Value));
    columnLengths_.assign(columns.size(), 0);
    columnDivisors_.assign(columns.size(), 1.0);
    columnOffsets_.assign(columns.size(), 0);
    columnNullOffsets_.assign(columns.size(), 0);
    for (size_t i = 0; i < columns.size(); ++i) {
        // A negative slot means the column has no field. Its entries keep their defaults and
        // fetchRows() skips it.
        if (columnSlots_[i] < 0) continue;
        const db::Column& column = select.column(int(i));
        const bool convert = !naturalType(columns[i].type, field(columnSlots_[i])->dataType());
        columnReads_[i] = static_cast<unsigned char>(readFor(column, convert));
        columnLengths_[i] = column.length;
        columnOffsets_[i] = select.offsetOf(int(i));
        columnNullOffsets_[i] = select.nullOffsetOf(int(i));
        // Scale -2 gives a divisor of 100, so a stored 12345 reads as 123.45.
        if (column.scale < 0) columnDivisors_[i] = std::pow(10.0, -column.scale);
    }
    executeSelect();
    // Counted only once the select has run, so a failed open leaves the transaction's count alone.
    // counted_ lets internalClose() take back exactly one.
    transaction().datasetOpened();
    counted_ = true;
}

void SqlDataSet::internalClose() {
    cursorOpen_ = false;
    if (counted_) {
        // the last dataset of a transaction closing may end it (its auto-stop action)
        counted_ = false;
        // With the database detached there is no live transaction to tell, so the count is
        // skipped.
        if (database_ && database_->attached()) transaction().datasetClosed();
    }
    // the prepared statements stay for the next open; only the cursor goes
    prepared_ = false;
    // Comes before the close, so that a statement of a lost attachment is destroyed rather than
    // asked to close its cursor.
    dropStaleStatements();
    if (select_) select_->close();
}

// Appends up to max rows and returns how many. Fewer than max means the end was reached; later
// calls then return 0 without touching the statement.
int SqlDataSet::fetchRows(std::vector<Row>& into, int max) {
    if (!cursorOpen_) return 0;
    if (select_->transaction().generation() != generation_)
        fail(
            QStringLiteral("El cursor se cerró al terminar su transacción: hay que volver a abrir "
                           "el conjunto de datos."));
    db::Statement& select = *select_;
    const size_t columns = columnSlots_.size();
    int fetched = 0;
    while (fetched < max) {
        if (!select.fetch()) {
            cursorOpen_ = false;
            break;
        }
        const unsigned char* bytes = select.rowBytes();
        RowStore& row = startRow();
        for (size_t c = 0; c < columns; ++c) {
            const int slot = columnSlots_[c];
            // The indicator is a short, 0 for a value present. A null needs no setter because
            // every value of a row being written starts NULL.
            if (slot < 0 || readAs<short>(bytes + columnNullOffsets_[c]) != 0) continue;
            const unsigned char* at = bytes + columnOffsets_[c];
            const auto chars = [](const unsigned char* p) {
                return reinterpret_cast<const char*>(p);
            };
            switch (static_cast<ColumnRead>(columnReads_[c])) {
                case ColumnRead::FixedText:
                    // A CHAR carries no length of its own, so the full column length is taken,
                    // padding included.
                    row.setText(slot, chars(at), qsizetype(columnLengths_[c]));
                    break;
                case ColumnRead::FixedBytes:
                    row.setBytes(slot, chars(at), qsizetype(columnLengths_[c]));
                    break;
                case ColumnRead::VaryingText:
                    // A VARCHAR starts with its length in two bytes and the characters follow: a
                    // length of 3 means the bytes at 2, 3 and 4.
                    row.setText(slot, chars(at + 2), readAs<quint16>(at));
                    break;
                case ColumnRead::VaryingBytes:
                    row.setBytes(slot, chars(at + 2), readAs<quint16>(at));
                    break;
                case ColumnRead::Short:
                    row.setInt(slot, readAs<qint16>(at));
                    break;
                case ColumnRead::Long:
                    row.setInt(slot, readAs<qint32>(at));
                    break;
                case ColumnRead::Int64:
                    row.setLong(slot, readAs<qint64>(at));
                    break;
                case ColumnRead::Float:
                    row.setDouble(slot, double(readAs<float>(at)));
                    break;
                case ColumnRead::Double:
                    row.setDouble(slot, readAs<double>(at));
                    break;
                case ColumnRead::Timestamp: {
                    // A time of 1234567 becomes 123456 ms, that is 00:02:03.456. The digit lost in
                    // the division is what stillAsRead() allows for.
                    const auto ts = readAs<ISC_TIMESTAMP>(at);
                    // ISC_TIME counts ten-thousandths of a second
                    row.setDateTime(slot, qint64(ts.timestamp_date) + kIscDateJulianDay,
                                    int(ts.timestamp_time / 10));
                    break;
                }
                case ColumnRead::ScaledShort:
                    row.setDouble(slot, double(readAs<qint16>(at)) / columnDivisors_[c]);
                    break;
                case ColumnRead::ScaledLong:
                    row.setDouble(slot, double(readAs<qint32>(at)) / columnDivisors_[c]);
                    break;
                case ColumnRead::Boolean:
                    row.setBool(slot, *at != 0);
                    break;
                case ColumnRead::Value:
                    row.setValue(slot, select.value(int(c)));
                    break;
                case ColumnRead::Converted:
                    // Stores the value in the field's type, so later reads and sameValue() meet
                    // that type and not the column's.
                    row.setValue(slot, field(slot)->convert(select.value(int(c))));
                    break;
            }
        }
        into.push_back(finishRow());
        ++fetched;
    }
    return fetched;
}

void SqlDataSet::internalInitRecord() {
    if (generator_.isEmpty() || generatorField_.isEmpty()) return;
    Field* key = findField(generatorField_);
    if (!key) fail(QStringLiteral("Campo '%1' no encontrado.").arg(generatorField_));
    if (!database_) fail(QStringLiteral("El conjunto de datos no tiene base de datos."));
    // The number is taken when the record is started, not when it is posted. Generators stand
    // outside transaction rollback, so a cancelled record leaves a gap.
    setInitialValue(*key, database_->generatorValue(generator_, generatorStep_, &transaction()));
}

db::Statement& SqlDataSet::statementFor(Kind kind) {
    // Indexed by Kind, so the order of the messages must follow that enum.
    static const char* const missing[kKinds] = {
        "No hay sentencia de inserción.", "No hay sentencia de modificación.",
        "No hay sentencia de borrado.", "No hay sentencia de refresco."};
    const QString& sql = kind == kInsert   ? insertSql_
                         : kind == kModify ? modifySql_
                         : kind == kDelete ? deleteSql_
                                           : refreshSql_;
    if (sql.trimmed().isEmpty()) fail(QString::fromUtf8(missing[kind]));
    dropStaleStatements();
    auto& statement = statements_[kind];
    if (!statement) statement = std::make_unique<db::Statement>(transaction(), sql);
    return *statement;
}

// Resolves each name in a fixed order: OLD_ plus a field name, then a field, then a parameter. A
// field therefore hides a parameter of the same name, and a name found nowhere fails before the
// statement is executed.
void SqlDataSet::bindRow(db::Statement& statement) {
    if (!hasCurrentRow()) fail(QStringLiteral("No hay registro actual."));
    // A new row has no earlier values, so :OLD_ names are NULL. During an edit they come from the
    // copy kept of the row; otherwise the current values are what was read, which lets WHERE ID =
    // :OLD_ID work in delete and refresh too.
    const auto oldValue = [&](int slot) -> QVariant {
        if (state() == State::Insert) return QVariant();
        if (state() == State::Edit) return oldValues()[size_t(slot)];
        return currentValue(slot);
    };
    for (const QString& name : statement.paramNames()) {
        if (name.startsWith(QLatin1String("OLD_"))) {
            // Without such a field the name falls through, so a field or parameter really called
            // OLD_something can still be bound.
            if (const Field* field = findField(name.mid(4))) {
                statement.setParam(name, oldValue(field->index()));
                continue;
            }
        }
        if (const Field* field = findField(name)) {
            statement.setParam(name, currentValue(field->index()));
        } else if (const Param* param = params().find(name)) {
            statement.setParam(name, param->value());
        } else {
            fail(QStringLiteral("La sentencia usa :%1, que no es un campo ni un parámetro.")
                     .arg(name));
        }
    }
}

// Needs the statement to stand on a row. Values are collected first and replaced in one call;
// columns without a data field, calculated ones included, are passed over.
bool SqlDataSet::readBack(db::Statement& statement) {
    std::vector<std::pair<int, QVariant>> values;
    for (int i = 0; i < statement.columnCount(); ++i) {
        const db::Column& column = statement.column(i);
        const Field* field = findField(column.alias.isEmpty() ? column.name : column.alias);
        if (field && field->kind() == FieldKind::Data)
            values.emplace_back(field->index(), statement.value(i));
    }
    replaceCurrentValues(values);
    return true;
}

// A true answer makes the narrow UPDATE test the column's old value. A false one would drop that
// test, and a value saved meanwhile by someone else would be overwritten.
bool SqlDataSet::checkedOnModify(const Field&) const {
    return true;
}

// False means the caller must run the full modify statement; true means the edit is dealt with.
// Changing only NAME gives UPDATE T SET NAME = :NAME WHERE (ID = :OLD_ID) AND NAME IS NOT DISTINCT
// FROM :OLD_NAME, so two users changing different columns of one row do not collide.
bool SqlDataSet::postColumnWise() {
    if (!columnWise().usable || !hasCurrentRow()) return false;
    std::vector<WrittenColumn> written;
    for (const auto& [column, name] : columnWise_.sets) {
        const Field* f = findField(name);
        // A value taken from a plain parameter or a calculated field has no old value to compare
        // with, so the whole edit goes to the full statement.
        if (!f || f->kind() != FieldKind::Data) return false;
        const size_t slot = size_t(f->index());
        if (slot >= oldValues().size()) return false;
        if (!sameValue(oldValues()[slot], currentValue(f->index())))
            written.push_back({column, name, f});
    }
    // Nothing changed, so nothing is sent; returning true also keeps the full statement from
    // running.
    if (written.empty()) return true;
    QStringList sets, checks;
    std::vector<WrittenColumn> checked;
    for (const WrittenColumn& w : written) {
        sets << w.column + QStringLiteral(" = :") + w.name;
        if (!checkedOnModify(*w.field)) continue;
        checks << stillAsRead(w.column, w.name, *w.field);
        checked.push_back(w);
    }
    // the condition in parentheses, closed on a line of its own after a possible line comment
    const QString where = QStringLiteral("(") + columnWise_.where + QStringLiteral("\n)");
    // Without the parentheses, a condition of the form A OR B would have the checks tied to B
    // alone, since AND binds tighter.
    QString sql = QStringLiteral("UPDATE ") + columnWise_.table + QStringLiteral(" SET ") +
                  sets.join(QStringLiteral(", ")) + QStringLiteral(" WHERE ") + where;
    if (!checks.isEmpty()) sql += QStringLiteral(" AND ") + checks.join(QStringLiteral(" AND "));
    // Must precede the search: it may empty narrowModifies_, and a pointer found earlier would be
    // left dangling.
    dropStaleStatements();
    db::Statement* statement = nullptr;
    // One statement is kept per set of changed columns, with the SQL text as key. The vector may
    // grow without moving the statements, which are held by pointer.
    for (auto& [text, prepared] : narrowModifies_)
        if (text == sql) statement = prepared.get();
    if (!statement) {
        narrowModifies_.emplace_back(sql, std::make_unique<db::Statement>(transaction(), sql));
        statement = narrowModifies_.back().second.get();
    }
    bindRow(*statement);
    statement->execute();
    const qint64 updated = statement->rowsAffected();
    statement->close();
    // No row matched: it was deleted, or a checked column no longer holds what was read.
    // failConflict() tells which and does not return.
    if (updated == 0) failConflict(checked, where);
    return true;
}

// Repeats the UPDATE's condition as a SELECT with one 0 or 1 per checked column, and always ends
// by throwing ConflictError. No row means deleted; a 1 names a changed column.
void SqlDataSet::failConflict(const std::vector<WrittenColumn>& checked, const QString& where) {
    // which of the checked columns another connection changed, or whether the row is gone
    QStringList tests;
    for (const WrittenColumn& w : checked)
        tests << QStringLiteral("CASE WHEN %1 THEN 0 ELSE 1 END")
                     .arg(stillAsRead(w.column, w.name, *w.field));
    // A SELECT needs at least one column; with nothing checked, the constant still shows whether
    // the row exists.
    if (tests.isEmpty()) tests << QStringLiteral("0");
    const QString sql = QStringLiteral("SELECT ") + tests.join(QStringLiteral(", ")) +
                        QStringLiteral(" FROM ") + columnWise_.table + QStringLiteral(" WHERE ") +
                        where;
    bool found = false;
    QStringList changed;
    try {
        db::Statement probe(transaction(), sql);
        bindRow(probe);
        probe.execute();
        found = probe.fetch();
        // Column k of the probe belongs to checked[k], as both were built in the same order.
        for (size_t k = 0; found && k < checked.size(); ++k)
            if (probe.value(int(k)).toInt() != 0) changed << checked[k].field->displayLabel();
        probe.close();
    } catch (const std::exception&) {
        // the refusal stands; only its detail is lost
        found = true;
    }
    const QString notSaved = QStringLiteral("no se han guardado los cambios.");
    if (!found)
        throw ConflictError(
            QStringLiteral("Otro usuario ha borrado este registro desde que se leyó: ") +
            notSaved);
    // Reached when the probe failed or found no column different, so the message can name none.
    if (changed.isEmpty())
        throw ConflictError(
            QStringLiteral("Otro usuario ha cambiado este registro desde que se leyó: ") +
            notSaved);
    throw ConflictError(
        (changed.size() == 1 ? QStringLiteral("Otro usuario ha cambiado el campo %1")
                             : QStringLiteral("Otro usuario ha cambiado los campos %1"))
            .arg(quotedLabels(changed)) +
        QStringLiteral(" desde que se leyó: ") + notSaved +
        QStringLiteral(" Cancele la edición para ver lo que está guardado."));
}

void SqlDataSet::internalPost(bool inserting) {
    // An insert skips the narrow path altogether, having no old row to compare with.
    if (inserting || !postColumnWise()) {
        db::Statement& statement = statementFor(inserting ? kInsert : kModify);
        bindRow(statement);
        statement.execute();
        // A statement with RETURNING has columns; what the server filled in goes into the current
        // row.
        if (statement.columnCount() > 0 && !statement.atEnd()) readBack(statement);
        statement.close();
    }
    // Runs after the values are read back, so the refresh is bound with a key the insert may just
    // have returned.
    if (refreshAfterPost_ && !refreshSql_.trimmed().isEmpty()) {
        db::Statement& refresh = statementFor(kRefresh);
        bindRow(refresh);
        refresh.execute();
        if (refresh.fetch()) readBack(refresh);
        refresh.close();
    }
}

void SqlDataSet::internalDelete() {
    db::Statement& statement = statementFor(kDelete);
    bindRow(statement);
    statement.execute();
}

// Runs the select again with the fields and read plan of the open. cursorOpen_ goes down first, so
// if the execution throws, fetchRows() returns 0 instead of reading a closed cursor.
void SqlDataSet::internalRefresh() {
    if (select_) select_->close();
    cursorOpen_ = false;
    clearRows();
    executeSelect();
}

// False when there is no current row or the select no longer finds it; the values held stay as
// they were.
bool SqlDataSet::refreshRecord() {
    checkBrowseMode();
    db::Statement& refresh = statementFor(kRefresh);
    if (!hasCurrentRow()) return false;
    bindRow(refresh);
    refresh.execute();
    const bool found = refresh.fetch();
    if (found) readBack(refresh);
    refresh.close();
    return found;
}

// Runs the select text as a command and ignores any rows. An open dataset is closed first, as
// unprepare() refuses while it is active; the statement itself is kept for the next call.
void Query::execSQL() {
    if (active()) close();
    db::Statement& statement = boundSelect();
    statement.execute();
    rowsAffected_ = statement.rowsAffected();
    unprepare();
}

}  // namespace data
