#pragma once

#include <QStringView>

#include <vector>

namespace db {

// One piece of Firebird SQL text, split where the engine's own lexer splits it, so that what
// lies inside a literal or a comment is exactly what the engine will read as one.
struct SqlToken {
    enum class Kind {
        Blank,         // spaces, tabs, carriage returns and line feeds
        LineComment,   // "--" up to the line feed (not included)
        BlockComment,  // "/*" up to "*/"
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
