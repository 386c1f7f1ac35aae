#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

#include <stdexcept>
#include <vector>

// A small client of the unixODBC driver manager: one connection, statements run at once and
// read whole. Used for the read-only courier lookup files.
namespace odbc {

class Error : public std::runtime_error {
public:
    explicit Error(const QString& message);
    const QString& message() const { return message_; }

private:
    QString message_;
};

// A connection string of exactly two attributes: the driver (braced) and the database file.
// Throws Error when a value holds ';', '{' or '}', which would let it add attributes of its own.
QString connectionString(const QString& driver, const QString& databaseAttribute,
                         const QString& databaseFile);

struct Result {
    QStringList columns;
    std::vector<QVariantList> rows;  // integers qint64, floating point double, the rest QString
};

class Connection {
public:
    Connection();
    ~Connection();
    Connection(Connection&& other) noexcept;
    Connection& operator=(Connection&& other) noexcept;
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // No prompt; `readOnly` asks the driver for read-only access (for SQLite, whose drivers
    // ignore that, the engine is told to refuse changes). Throws Error.
    void open(const QString& connectionString, bool readOnly);
    void close() noexcept;
    bool isOpen() const { return dbc_ != nullptr; }
    // The database product the driver reports; empty when closed.
    QString dbmsName() const;

    // Runs a statement with '?' markers bound in order (null, integers, doubles, text).
    void execute(const QString& sql, const QVariantList& params = {});
    Result select(const QString& sql, const QVariantList& params = {});

private:
    void* env_ = nullptr;
    void* dbc_ = nullptr;
};

}  // namespace odbc
