#pragma once

#include <QString>
#include <QStringView>

#include <vector>

namespace db {

// One piece of Firebird SQL text, split where the engine's own lexer splits it, so that what
// lies inside a literal or a comment is exactly what the engine will read as one.
struct SqlToken {
    enum class Kind {
        Blank,         // spaces, tabs, carriage returns and line feeds
        LineComment,   // "--" up to the first carriage return or line feed (not included)
        BlockComment,  // "/*" up to the first "*/" (they do not nest)
        Text,          // '...' and, in dialect 1, "..." (a doubled quote stands for one),
                       // q'x...x' (q'{...}', q'(...)', q'[...]', q'<...>' close with the
                       // matching bracket) and X'hex'
        Word,          // a name or keyword
        Number,        // digits with a point and an exponent, or 0x and hex digits
        Symbol,        // any other single character
    };

    Kind kind;
    qsizetype start;
    qsizetype end;       // one past the last character
    bool closed = true;  // false: a text or block comment left open at the end

    QStringView in(QStringView sql) const { return sql.mid(start, end - start); }
    // A literal or a comment: nothing in it is SQL.
    bool opaque() const {
        return kind == Kind::Text || kind == Kind::LineComment || kind == Kind::BlockComment;
    }
};

// The whole text as tokens, one after another, covering every character.
std::vector<SqlToken> lexSql(QStringView sql);

}  // namespace db

namespace db {

// The first construct of `sql`, outside literals and comments, whose effect a rollback does not
// undo or that runs code of its own: "GEN_ID", "NEXT VALUE FOR" (generators stand outside
// transactions), "RDB$SET_CONTEXT" (the connection's variables), "EXECUTE STATEMENT" and
// "EXECUTE BLOCK" (text or blocks the lexer cannot see into), "AUTONOMOUS TRANSACTION".
// "EXECUTE PROCEDURE" is not one: what the procedure does is its own text's. Empty when none.
QString outsideTransaction(QStringView sql);

}  // namespace db
