/*
 * Runs SQL through an ODBC driver manager that is loaded at run time. Connection::open() loads its
 * functions and then owns an environment and a connection handle, which close() gives back in
 * reverse order. Each execute() or select() takes a statement handle of its own, binds its
 * parameters through bindAndRun() and frees the handle on leaving. Return codes go through
 * check(), which throws the driver's own messages as an Error. No handle may be used before open()
 * has loaded the functions, as api() does not test for them.
 */
#include "platform/odbc/odbc.h"

#include "platform/dynlib/dynlib.h"

#include <sql.h>
#include <sqlext.h>

#include <memory>
#include <utility>

namespace odbc {

Error::Error(const QString& message) : std::runtime_error(message.toStdString()), message_(message) {}

namespace {

// The driver manager's functions this file calls.
// clang-format off
#define ODBC_FUNCTIONS(X) \
    X(SQLGetDiagRec)      \
    X(SQLAllocHandle)     \
    X(SQLFreeHandle)      \
    X(SQLPrepare)         \
    X(SQLBindParameter)   \
    X(SQLExecute)         \
    X(SQLGetData)         \
    X(SQLNumResultCols)   \
    X(SQLDescribeCol)     \
    X(SQLFetch)           \
    X(SQLSetEnvAttr)      \
    X(SQLSetConnectAttr)  \
    X(SQLDriverConnect)   \
    X(SQLGetInfo)         \
    X(SQLDisconnect)
// clang-format on
struct Odbc {
    // A function called through api() needs its entry in the list above.
    DYNLIB_TABLE(Odbc, ODBC_FUNCTIONS)
};

// A null result tells open() that the driver manager cannot be used, and `error` then holds the
// text it throws.
const Odbc* functions(QString* error = nullptr) {
    return dynlib::functions<Odbc>(RUVALO_SONAME_ODBC, error);
}

// The loaded driver manager: a handle exists only once open() has loaded it.
const Odbc& api() {
    return *functions();
}

// Collects the handle's messages, numbered from 1, until no further record is returned, and joins
// them with spaces. Call it before the handle is freed or used again, since another call on the
// handle replaces its records. A message too long for the buffer is cut but still counts as read.
QString diagnostics(SQLSMALLINT type, SQLHANDLE handle) {
    QStringList parts;
    for (SQLSMALLINT record = 1;; ++record) {
        SQLCHAR state[6] = {};
        SQLINTEGER native = 0;
        SQLCHAR text[1024] = {};
        SQLSMALLINT length = 0;
        const SQLRETURN rc =
            api().SQLGetDiagRec(type, handle, record, state, &native, text, sizeof text, &length);
        if (!SQL_SUCCEEDED(rc)) break;
        parts << QString::fromUtf8(reinterpret_cast<const char*>(text));
    }
    return parts.isEmpty() ? QStringLiteral("El controlador ODBC no dio detalles del error.")
                           : parts.join(QLatin1Char(' '));
}

// SQL_NO_DATA is let through because it is no failure: an UPDATE or DELETE that touches no row may
// return it. Callers that loop until the data ends test for it themselves.
void check(SQLRETURN rc, SQLSMALLINT type, SQLHANDLE handle) {
    if (!SQL_SUCCEEDED(rc) && rc != SQL_NO_DATA) throw Error(diagnostics(type, handle));
}

// Frees its statement handle in every case.
class StatementHandle {
public:
    // No statement handle exists if this fails, so the details are read from the connection. The
    // destructor does not run after a throw here.
    explicit StatementHandle(SQLHDBC dbc) {
        if (!SQL_SUCCEEDED(api().SQLAllocHandle(SQL_HANDLE_STMT, dbc, &handle_)))
            throw Error(diagnostics(SQL_HANDLE_DBC, dbc));
    }
    ~StatementHandle() { api().SQLFreeHandle(SQL_HANDLE_STMT, handle_); }
    StatementHandle(const StatementHandle&) = delete;
    StatementHandle& operator=(const StatementHandle&) = delete;
    SQLHSTMT get() const { return handle_; }

private:
    SQLHSTMT handle_ = SQL_NULL_HSTMT;
};

// The bound values must outlive the execution.
struct Bound {
    // Each vector has one slot per parameter, and only the slot that matches the parameter's type
    // is filled.
    std::vector<QByteArray> texts;
    std::vector<qint64> integers;
    std::vector<double> doubles;
    std::vector<SQLLEN> indicators;
};

// Prepares, binds and then executes, in that order. Binding only hands over addresses; the driver
// reads the values during SQLExecute.
void bindAndRun(SQLHSTMT stmt, const QString& sql, const QVariantList& params, Bound& b) {
    const QByteArray text = sql.toUtf8();
    check(api().SQLPrepare(stmt, (SQLCHAR*)text.constData(), SQL_NTS), SQL_HANDLE_STMT, stmt);
    const auto n = size_t(params.size());
    // Sized in full before the first binding, because growing a vector inside the loop would move
    // values whose addresses the driver already has.
    b.texts.resize(n);
    b.integers.resize(n);
    b.doubles.resize(n);
    b.indicators.resize(n);
    for (size_t i = 0; i < n; ++i) {
        const QVariant& v = params[qsizetype(i)];
        // ODBC counts markers from 1, so params[0] belongs to the first '?'.
        const auto number = SQLUSMALLINT(i + 1);
        SQLRETURN rc;
        if (v.isNull()) {
            // The indicator alone carries the null, so no buffer is passed. The size of 1 is there
            // because a VARCHAR of size 0 can be refused.
            b.indicators[i] = SQL_NULL_DATA;
            rc = api().SQLBindParameter(stmt, number, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 1,
                                        0, nullptr, 0, &b.indicators[i]);
        } else if (v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong) {
            b.integers[i] = v.toLongLong();
            b.indicators[i] = 0;
            rc = api().SQLBindParameter(stmt, number, SQL_PARAM_INPUT, SQL_C_SBIGINT, SQL_BIGINT, 0,
                                        0, &b.integers[i], 0, &b.indicators[i]);
        } else if (v.typeId() == QMetaType::Double) {
            b.doubles[i] = v.toDouble();
            b.indicators[i] = 0;
            rc = api().SQLBindParameter(stmt, number, SQL_PARAM_INPUT, SQL_C_DOUBLE, SQL_DOUBLE, 0,
                                        0, &b.doubles[i], 0, &b.indicators[i]);
        } else {
            // Types not handled above go as their QVariant text. The copy in `b` keeps the bytes
            // alive until execution, and the length counts UTF-8 bytes: "año" has 4. An empty text
            // has length 0 and a declared size of 1, so it is sent as an empty string, not as
            // null.
            b.texts[i] = v.toString().toUtf8();
            b.indicators[i] = SQLLEN(b.texts[i].size());
            rc = api().SQLBindParameter(stmt, number, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR,
                                        SQLULEN(qMax<qsizetype>(1, b.texts[i].size())), 0,
                                        b.texts[i].data(), b.indicators[i], &b.indicators[i]);
        }
        check(rc, SQL_HANDLE_STMT, stmt);
    }
    check(api().SQLExecute(stmt), SQL_HANDLE_STMT, stmt);
}

// Reads one column of the current row and gives a null QVariant for SQL NULL. Some drivers allow
// this only in ascending column order, which is how select() calls it.
QVariant readColumn(SQLHSTMT stmt, SQLUSMALLINT column, SQLSMALLINT type) {
    SQLLEN indicator = 0;
    switch (type) {
    case SQL_TINYINT: case SQL_SMALLINT: case SQL_INTEGER: case SQL_BIGINT: case SQL_BIT: {
        // The driver widens each of these types to 64 bits, so one buffer fits them all.
        qint64 value = 0;
        check(api().SQLGetData(stmt, column, SQL_C_SBIGINT, &value, 0, &indicator), SQL_HANDLE_STMT,
              stmt);
        return indicator == SQL_NULL_DATA ? QVariant() : QVariant(value);
    }
    case SQL_REAL: case SQL_FLOAT: case SQL_DOUBLE: case SQL_NUMERIC: case SQL_DECIMAL: {
        // NUMERIC and DECIMAL pass through a double as well, which holds about 15 significant
        // digits.
        double value = 0;
        check(api().SQLGetData(stmt, column, SQL_C_DOUBLE, &value, 0, &indicator), SQL_HANDLE_STMT,
              stmt);
        return indicator == SQL_NULL_DATA ? QVariant() : QVariant(value);
    }
    default: {
        QByteArray all;
        char buffer[4096];
        // Long texts come in pieces of up to 4095 bytes, as the last byte of the buffer is the
        // terminator. For 5000 bytes the first call reports 5000 and gives 4095, the second
        // reports the remaining 905 and returns SQL_SUCCESS, which ends the loop.
        for (;;) {
            const SQLRETURN rc =
                api().SQLGetData(stmt, column, SQL_C_CHAR, buffer, sizeof buffer, &indicator);
            // Nothing was delivered in this case, so the indicator must not be used.
            if (rc == SQL_NO_DATA) break;
            check(rc, SQL_HANDLE_STMT, stmt);
            if (indicator == SQL_NULL_DATA) return QVariant();
            // The indicator is what was left before this call, not what was delivered, or
            // SQL_NO_TOTAL when the driver cannot tell. From 4096 up the buffer is full.
            const qsizetype got = (indicator == SQL_NO_TOTAL || indicator >= SQLLEN(sizeof buffer))
                                      ? qsizetype(sizeof buffer - 1)
                                      : qsizetype(indicator);
            all.append(buffer, got);
            if (rc == SQL_SUCCESS) break;
        }
        // Decoded only once complete, since a piece may end in the middle of a UTF-8 character.
        return QString::fromUtf8(all);
    }
    }
}

}  // namespace

QString connectionString(const QString& driver, const QString& databaseAttribute,
                         const QString& databaseFile) {
    const auto unsafe = [](const QString& value) {
        return value.contains(QLatin1Char(';')) || value.contains(QLatin1Char('{')) ||
               value.contains(QLatin1Char('}'));
    };
    if (driver.trimmed().isEmpty() || unsafe(driver))
        throw Error(QStringLiteral("Nombre de controlador ODBC no válido: ") + driver);
    // A '=' would end the attribute's name early and turn the rest into part of its value.
    if (databaseAttribute.trimmed().isEmpty() || unsafe(databaseAttribute) ||
        databaseAttribute.contains(QLatin1Char('=')))
        throw Error(QStringLiteral("Atributo de base de datos ODBC no válido: ") + databaseAttribute);
    if (unsafe(databaseFile))
        throw Error(QStringLiteral("La ruta no puede contener ';', '{' ni '}': ") + databaseFile);
    // All three values are put in at once, so a "%2" inside one of them is not replaced.
    // "SQLite3", "Database" and "/d/x.db" give "DRIVER={SQLite3};Database=/d/x.db;".
    return QStringLiteral("DRIVER={%1};%2=%3;").arg(driver, databaseAttribute, databaseFile);
}

Connection::Connection() = default;

Connection::~Connection() { close(); }

// The source is left without handles, so its destructor frees nothing.
Connection::Connection(Connection&& other) noexcept
    : env_(std::exchange(other.env_, nullptr)), dbc_(std::exchange(other.dbc_, nullptr)) {}

Connection& Connection::operator=(Connection&& other) noexcept {
    // Moving onto itself must not reach close(), which would drop the handles about to be kept.
    if (this != &other) {
        close();
        env_ = std::exchange(other.env_, nullptr);
        dbc_ = std::exchange(other.dbc_, nullptr);
    }
    return *this;
}

// Closes any earlier connection first. The new handles stay in local variables until the driver
// has connected, so a failure leaves the object closed.
void Connection::open(const QString& connectionString, bool readOnly) {
    close();
    QString missing;
    if (!functions(&missing)) throw Error(missing);
    SQLHENV env = SQL_NULL_HENV;
    if (!SQL_SUCCEEDED(api().SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env)))
        throw Error(QStringLiteral("No se pudo iniciar ODBC."));
    // ODBC requires the version to be set before a connection handle can be allocated.
    api().SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, (SQLPOINTER)SQL_OV_ODBC3, 0);
    SQLHDBC dbc = SQL_NULL_HDBC;
    if (!SQL_SUCCEEDED(api().SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc))) {
        api().SQLFreeHandle(SQL_HANDLE_ENV, env);
        throw Error(QStringLiteral("No se pudo iniciar ODBC."));
    }
    if (readOnly)
        api().SQLSetConnectAttr(dbc, SQL_ATTR_ACCESS_MODE, (SQLPOINTER)SQL_MODE_READ_ONLY, 0);
    const QByteArray text = connectionString.toUtf8();
    const SQLRETURN rc = api().SQLDriverConnect(dbc, nullptr, (SQLCHAR*)text.constData(), SQL_NTS,
                                                nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT);
    if (!SQL_SUCCEEDED(rc)) {
        // Read before the handles are freed, because the messages go with them.
        const QString message = diagnostics(SQL_HANDLE_DBC, dbc);
        api().SQLFreeHandle(SQL_HANDLE_DBC, dbc);
        api().SQLFreeHandle(SQL_HANDLE_ENV, env);
        throw Error(message);
    }
    env_ = env;
    dbc_ = dbc;
    if (readOnly && dbmsName().startsWith(QLatin1String("SQLite"), Qt::CaseInsensitive)) {
        // the SQLite drivers ignore the access mode; the engine itself refuses changes then
        try {
            execute(QStringLiteral("PRAGMA query_only = 1"));
        } catch (...) {
            // Without this a failed open() would leave a connection that still accepts changes.
            close();
            throw;
        }
    }
}

QString Connection::dbmsName() const {
    if (!dbc_) return {};
    SQLCHAR name[128] = {};
    SQLSMALLINT length = 0;
    // A driver that does not answer gives the same empty name as a closed connection.
    if (!SQL_SUCCEEDED(api().SQLGetInfo(dbc_, SQL_DBMS_NAME, name, sizeof name, &length)))
        return {};
    return QString::fromUtf8(reinterpret_cast<const char*>(name));
}

// The order is fixed: disconnect, free the connection, then free its environment. Clearing the
// members makes a second call do nothing.
void Connection::close() noexcept {
    if (dbc_) {
        api().SQLDisconnect(dbc_);
        api().SQLFreeHandle(SQL_HANDLE_DBC, dbc_);
        dbc_ = nullptr;
    }
    if (env_) {
        api().SQLFreeHandle(SQL_HANDLE_ENV, env_);
        env_ = nullptr;
    }
}

// Autocommit, the ODBC default, is not turned off here, so each change is committed on its own.
// Rows a statement may produce are dropped with its handle.
void Connection::execute(const QString& sql, const QVariantList& params) {
    if (!dbc_) throw Error(QStringLiteral("La conexión ODBC no está abierta."));
    StatementHandle stmt(dbc_);
    Bound bound;
    bindAndRun(stmt.get(), sql, params, bound);
}

Result Connection::select(const QString& sql, const QVariantList& params) {
    if (!dbc_) throw Error(QStringLiteral("La conexión ODBC no está abierta."));
    StatementHandle stmt(dbc_);
    Bound bound;
    bindAndRun(stmt.get(), sql, params, bound);
    SQLSMALLINT count = 0;
    check(api().SQLNumResultCols(stmt.get(), &count), SQL_HANDLE_STMT, stmt.get());
    Result result;
    std::vector<SQLSMALLINT> types(static_cast<size_t>(count));
    // Columns count from 1 and `types` from 0. The types are gathered before the first fetch
    // because readColumn() chooses its buffer by them.
    for (SQLSMALLINT c = 1; c <= count; ++c) {
        SQLCHAR name[256] = {};
        SQLSMALLINT nameLength = 0, type = 0, digits = 0, nullable = 0;
        SQLULEN size = 0;
        check(api().SQLDescribeCol(stmt.get(), SQLUSMALLINT(c), name, sizeof name, &nameLength,
                                   &type, &size, &digits, &nullable),
              SQL_HANDLE_STMT, stmt.get());
        result.columns << QString::fromUtf8(reinterpret_cast<const char*>(name));
        types[size_t(c - 1)] = type;
    }
    for (;;) {
        const SQLRETURN rc = api().SQLFetch(stmt.get());
        if (rc == SQL_NO_DATA) break;
        check(rc, SQL_HANDLE_STMT, stmt.get());
        QVariantList row;
        // Each row gets one value per column in column order, nulls included, so positions match
        // `columns`.
        for (SQLSMALLINT c = 1; c <= count; ++c)
            row << readColumn(stmt.get(), SQLUSMALLINT(c), types[size_t(c - 1)]);
        result.rows.push_back(std::move(row));
    }
    return result;
}

}  // namespace odbc
