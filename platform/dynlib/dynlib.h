#pragma once

#include <QString>

#include <mutex>
#include <optional>

// The C libraries few sessions call (printing, barcodes, spreadsheets, ODBC) are opened when
// first used rather than at every start: each file that calls one keeps a table of exactly the
// functions it uses, typed as the library's own header declares them.
namespace dynlib {

// A library being opened and its functions looked up; the first failure is kept as the user's
// message.
class Library {
public:
    explicit Library(const char* soname);
    // Closes the library unless keep() was called.
    ~Library();
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;

    // Sets `slot` to the function `name`, null when the library or the function is missing.
    template <typename F>
    void resolve(F& slot, const char* name) {
        slot = reinterpret_cast<F>(address(name));
    }
    // Empty while the library and every function looked up are there.
    const QString& error() const { return error_; }
    // Leaves the library open for the rest of the process.
    void keep() { kept_ = true; }

private:
    void* address(const char* name);

    const char* soname_;
    void* handle_ = nullptr;
    bool kept_ = false;
    QString error_;
};

// The functions of one library as a table, loaded once for the process at the first call of
// get(), from any thread. `Table` is built from a Library& and resolves each of its members.
template <typename Table>
class Functions {
public:
    explicit Functions(const char* soname) : soname_(soname) {}

    // The table; null when the library or one of its functions is missing, `error` then set to
    // the message naming it.
    const Table* get(QString* error = nullptr) const {
        std::call_once(once_, [this] {
            Library library(soname_);
            const Table table(library);
            if (library.error().isEmpty()) {
                table_.emplace(table);
                library.keep();
            } else {
                error_ = library.error();
            }
        });
        if (!table_ && error) *error = error_;
        return table_ ? &*table_ : nullptr;
    }

private:
    const char* soname_;
    mutable std::once_flag once_;
    mutable std::optional<Table> table_;
    mutable QString error_;
};

// The process's one table of `Table`, the functions of the library `soname`; null, with `error`
// set, while the library or one of its functions is missing. A Table is one library's.
template <typename Table>
const Table* functions(const char* soname, QString* error = nullptr) {
    static const Functions<Table> loaded(soname);
    return loaded.get(error);
}

}  // namespace dynlib

// The body of a table of the functions `list` names, `list(X)` applying X to each name: one
// member per function, typed by decltype of the header's declaration, and a constructor that
// looks each one up under the same spelling. One list, so no member goes unresolved.
// clang-format off
#define DYNLIB_TABLE(Table, list)                                    \
    explicit Table(dynlib::Library& library) { list(DYNLIB_LOOKUP) } \
    list(DYNLIB_MEMBER)
// clang-format on
#define DYNLIB_LOOKUP(name) library.resolve(name, #name);
#define DYNLIB_MEMBER(name) decltype(&::name) name = nullptr;
