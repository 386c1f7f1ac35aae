#include "platform/db/sqllexer.h"

namespace db {

namespace {

using Kind = SqlToken::Kind;

// The engine classifies bytes, not Unicode: only these ASCII characters build names; any other
// character, accented letters included, is a token of its own.
bool isAsciiLetter(QChar c) {
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}
bool isDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}
bool isHex(QChar c) {
    return isDigit(c) || (c >= u'A' && c <= u'F') || (c >= u'a' && c <= u'f');
}
// The engine counts the braces as letters.
bool startsName(QChar c) {
    return isAsciiLetter(c) || c == u'{' || c == u'}';
}
bool inName(QChar c) {
    return startsName(c) || isDigit(c) || c == u'_' || c == u'$';
}
bool isBlank(QChar c) {
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r';
}

class Lexer {
public:
    explicit Lexer(QStringView s) : s_(s), n_(s.size()) {}

    std::vector<SqlToken> run() {
        std::vector<SqlToken> out;
        for (qsizetype i = 0; i < n_;) {
            const SqlToken t = next(i);
            out.push_back(t);
            i = t.end;
        }
        return out;
    }

private:
    QChar at(qsizetype i) const { return i < n_ ? s_[i] : QChar(); }

    SqlToken next(qsizetype i) const {
        const QChar c = s_[i];
        if (isBlank(c)) {
            qsizetype j = i + 1;
            while (j < n_ && isBlank(s_[j])) ++j;
            return {Kind::Blank, i, j};
        }
        if (c == u'-' && at(i + 1) == u'-') {
            // the engine ends it at a carriage return as well as at a line feed
            qsizetype j = i + 2;
            while (j < n_ && s_[j] != u'\n' && s_[j] != u'\r') ++j;
            return {Kind::LineComment, i, j};
        }
        if (c == u'/' && at(i + 1) == u'*') {
            // not nested: the first "*/" closes it, as in the engine
            const qsizetype close = s_.indexOf(u"*/", i + 2);
            if (close < 0) return {Kind::BlockComment, i, n_, false};
            return {Kind::BlockComment, i, close + 2};
        }
        if (c == u'\'' || c == u'"') return quoted(i);
        if ((c == u'x' || c == u'X') && at(i + 1) == u'\'') {
            if (const qsizetype end = hexText(i); end > 0) return {Kind::Text, i, end};
            // not hex: the x is a name and the quote starts a text of its own
        }
        if ((c == u'q' || c == u'Q') && at(i + 1) == u'\'' && i + 4 < n_) {
            if (const qsizetype end = qText(i); end > 0) return {Kind::Text, i, end};
            // never closed: the q is a name and the quote starts a text of its own
        }
        if (c == u'0' && (at(i + 1) == u'x' || at(i + 1) == u'X') && isHex(at(i + 2))) {
            qsizetype j = i + 2;
            while (j < n_ && isHex(s_[j])) ++j;
            // more than 16 digits is no hex number: a 0, then a name from the x
            if (j - (i + 2) <= 16) return {Kind::Number, i, j};
        }
        if (isDigit(c) || (c == u'.' && isDigit(at(i + 1)))) return number(i);
        if (startsName(c) || c == u'_') {
            qsizetype j = i + 1;
            while (j < n_ && inName(s_[j])) ++j;
            return {Kind::Word, i, j};
        }
        return {Kind::Symbol, i, i + 1};
    }

    SqlToken quoted(qsizetype i) const {
        const QChar quote = s_[i];
        for (qsizetype j = i + 1; j < n_; ++j) {
            if (s_[j] != quote) continue;
            if (at(j + 1) != quote) return {Kind::Text, i, j + 1};
            ++j;  // a doubled quote
        }
        return {Kind::Text, i, n_, false};
    }

    // X'...': hex digits, an even number of them, up to the first quote; 0 when it is not one.
    qsizetype hexText(qsizetype i) const {
        qsizetype j = i + 2;
        while (j < n_ && isHex(s_[j])) ++j;
        if (j >= n_ || s_[j] != u'\'' || (j - (i + 2)) % 2 != 0) return 0;
        return j + 1;
    }

    // q'x...x': the text ends at the first closing delimiter followed by a quote; 0 when none.
    qsizetype qText(qsizetype i) const {
        QChar close = s_[i + 2];
        if (close == u'{')
            close = u'}';
        else if (close == u'(')
            close = u')';
        else if (close == u'[')
            close = u']';
        else if (close == u'<')
            close = u'>';
        for (qsizetype j = i + 3; j + 1 < n_; ++j)
            if (s_[j] == close && s_[j + 1] == u'\'') return j + 2;
        return 0;
    }

    SqlToken number(qsizetype i) const {
        qsizetype j = i;
        while (j < n_ && isDigit(s_[j])) ++j;
        if (at(j) == u'.') {
            ++j;
            while (j < n_ && isDigit(s_[j])) ++j;
        }
        if (at(j) == u'e' || at(j) == u'E') {
            qsizetype k = j + 1;
            if (at(k) == u'+' || at(k) == u'-') ++k;
            if (isDigit(at(k))) {
                while (k < n_ && isDigit(s_[k])) ++k;
                j = k;
            }
        }
        return {Kind::Number, i, j};
    }

    QStringView s_;
    qsizetype n_;
};

}  // namespace

std::vector<SqlToken> lexSql(QStringView sql) {
    return Lexer(sql).run();
}

}  // namespace db

namespace db {

QString outsideTransaction(QStringView sql) {
    QString before;  // the word before, past blanks and comments
    for (const SqlToken& t : lexSql(sql)) {
        if (t.kind == Kind::Blank || t.kind == Kind::LineComment ||
            t.kind == Kind::BlockComment)
            continue;
        const QString word = t.kind == Kind::Word ? t.in(sql).toString().toUpper() : QString();
        if (word == u"GEN_ID" || word == u"RDB$SET_CONTEXT") return word;
        if (before == u"NEXT" && word == u"VALUE") return QStringLiteral("NEXT VALUE FOR");
        if (word == u"AUTONOMOUS") return QStringLiteral("AUTONOMOUS TRANSACTION");
        if (before == u"EXECUTE" && word != u"PROCEDURE")
            return word == u"BLOCK" ? QStringLiteral("EXECUTE BLOCK")
                                    : QStringLiteral("EXECUTE STATEMENT");
        before = word;
    }
    return before == u"EXECUTE" ? QStringLiteral("EXECUTE STATEMENT") : QString();
}

}  // namespace db
