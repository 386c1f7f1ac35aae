/*
 * Keeps a statement's parameters and converts their values for callers. Lookups scan the list
 * comparing names without case, and assign rebuilds that list for a new set of names. Parameters
 * are held by pointer, so those that assign carries over keep their address as well as their
 * value.
 */
#include "platform/data/params.h"

#include "platform/data/error.h"
#include "platform/text/formats.h"

namespace data {

// A null QString counts as NULL too; an empty but non-null one is a value.
bool Param::isNull() const {
    if (!value_.isValid()) return true;
    return value_.typeId() == QMetaType::QString && value_.toString().isNull();
}

QString Param::asString() const {
    switch (value_.typeId()) {
        case QMetaType::Double:
            return text::shortestNumber(value_.toDouble());
        case QMetaType::QDateTime:
            return text::formatDateTime(value_.toDateTime());
        case QMetaType::QDate:
            return text::formatDate(value_.toDate());
        default:
            return value_.toString();
    }
}

QDateTime Param::asDateTime() const {
    if (value_.typeId() == QMetaType::QDate)
        return QDateTime(value_.toDate(), QTime(0, 0), Qt::UTC);
    return value_.toDateTime();
}

Param* Params::find(const QString& name) const {
    const QString wanted = name.trimmed();
    for (const auto& item : items_)
        if (item->name().compare(wanted, Qt::CaseInsensitive) == 0) return item.get();
    return nullptr;
}

Param& Params::byName(const QString& name) const {
    Param* param = find(name);
    if (!param) throw Error(QStringLiteral("Parámetro '%1' no encontrado.").arg(name));
    return *param;
}

QStringList Params::names() const {
    QStringList out;
    for (const auto& item : items_) out << item->name();
    return out;
}

// The first of several equal names wins, along with its output flag: ID, Name, id gives two
// parameters. Names beyond the end of `outputs` are inputs.
void Params::assign(const QStringList& names, const std::vector<bool>& outputs) {
    std::vector<std::unique_ptr<Param>> old = std::move(items_);
    items_.clear();
    for (qsizetype i = 0; i < names.size(); ++i) {
        const QString& name = names[i];
        bool duplicate = false;
        for (const auto& item : items_)
            if (item->name().compare(name, Qt::CaseInsensitive) == 0) duplicate = true;
        if (duplicate) continue;
        const bool output = size_t(i) < outputs.size() && outputs[size_t(i)];
        std::unique_ptr<Param> param;
        for (auto& previous : old) {
            // Entries already taken are null. One whose direction changed is made anew without its
            // value, and those left in `old` are destroyed on return, so references to them end
            // here.
            if (previous && previous->name().compare(name, Qt::CaseInsensitive) == 0 &&
                previous->isOutput() == output) {
                param = std::move(previous);
                break;
            }
        }
        if (!param) param = std::make_unique<Param>(name, output);
        items_.push_back(std::move(param));
    }
}

void Params::clearValues() {
    for (auto& item : items_) item->clear();
}

}  // namespace data
