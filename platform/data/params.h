#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <vector>

namespace data {

// One named parameter of a statement. NULL is an invalid QVariant.
class Param {
public:
    explicit Param(const QString& name, bool output = false) : name_(name), output_(output) {}

    const QString& name() const { return name_; }
    bool isOutput() const { return output_; }
    const QVariant& value() const { return value_; }
    void setValue(const QVariant& value) { value_ = value; }
    bool isNull() const;
    void clear() { value_ = QVariant(); }

    QString asString() const;
    int asInteger() const { return value_.toInt(); }
    qint64 asLargeInt() const { return value_.toLongLong(); }
    double asFloat() const { return value_.toDouble(); }
    bool asBoolean() const { return value_.toBool(); }
    QDateTime asDateTime() const;

private:
    QString name_;
    bool output_;
    QVariant value_;
};

// The parameters of a statement, by name ignoring case, in order of first appearance.
class Params {
public:
    int count() const { return int(items_.size()); }
    Param& at(int index) const { return *items_.at(size_t(index)); }
    Param* find(const QString& name) const;
    // Throws data::Error naming the parameter.
    Param& byName(const QString& name) const;
    bool contains(const QString& name) const { return find(name) != nullptr; }
    QStringList names() const;

    // Makes the list `names`; parameters whose names remain keep their object and value.
    void assign(const QStringList& names, const std::vector<bool>& outputs = {});
    void clearValues();

private:
    std::vector<std::unique_ptr<Param>> items_;
};

}  // namespace data
