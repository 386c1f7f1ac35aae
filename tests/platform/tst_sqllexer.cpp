// The SQL lexer: where texts and comments begin and end, checked against the embedded engine's
// own reading of the same texts.
#include "platform/db/error.h"
#include "platform/db/sqllexer.h"
#include "platform/db/statement.h"
#include "platform/db/transaction.h"
#include "support/tempdatabase.h"

#include <QtTest>

using db::SqlToken;

namespace {

// The tokens as "<kind letter><text>" joined by "¦", blanks left out; an open one ends in "…".
QString Describe(const QString& sql) {
    QStringList out;
    for (const SqlToken& t : db::lexSql(sql)) {
        QString letter;
        // There is no default case: a kind added to the enum and not listed here would appear
        // without a letter.
        switch (t.kind) {
            case SqlToken::Kind::Blank:
                // Goes on to the next token, so the blank never reaches the list.
                continue;
            case SqlToken::Kind::LineComment:
                letter = u'C';
                break;
            case SqlToken::Kind::BlockComment:
                letter = u'C';
                break;
            case SqlToken::Kind::Text:
                letter = u'T';
                break;
            case SqlToken::Kind::Word:
                letter = u'W';
                break;
            case SqlToken::Kind::Number:
                letter = u'N';
                break;
            case SqlToken::Kind::Symbol:
                letter = u'S';
                break;
        }
        // For the text X = 'abc the last token is open, and the whole result reads WX¦S=¦T'abc….
        out << letter + t.in(sql).toString() + (t.closed ? QString() : QStringLiteral("…"));
    }
    return out.join(u'¦');
}

}  // namespace

class TestSqlLexer : public QObject {
    Q_OBJECT

private slots:
    void tokens_data();
    void tokens();
    void everyCharacterOnce();
    void engineReadsTheSame_data();
    void engineReadsTheSame();
};

void TestSqlLexer::tokens_data() {
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("tokens");
    // A parameter is not a token of its own: the colon is a symbol and P a plain word. The dot in
    // A.B is a symbol too.
    QTest::newRow("plain") << "A.B = :P"
                           << "WA¦S.¦WB¦S=¦S:¦WP";
    QTest::newRow("doubled quotes") << "'it''s' \"a\"\"b\""
                                    << "T'it''s'¦T\"a\"\"b\"";
    QTest::newRow("open quote") << "X = 'abc"
                                << "WX¦S=¦T'abc…";
    // The text opens with a brace, so it ends only at a closing brace followed by a quote; the
    // quote in the middle is content.
    QTest::newRow("q braces") << "q'{'}' )"
                              << "Tq'{'}'¦S)";
    // In Q'[a]]' the first bracket is followed by another bracket, not by a quote, so it is
    // content and the second one closes.
    QTest::newRow("Q brackets angles parentheses") << "Q'[a]]' q'<b>' q'(c))'"
                                                   << "TQ'[a]]'¦Tq'<b>'¦Tq'(c))'";
    // A character without a pair closes itself. In q'x'y'x' the delimiter is x and the content is
    // 'y' with its quotes.
    QTest::newRow("q any delimiter") << "q'x'y'x' q'!a!'"
                                     << "Tq'x'y'x'¦Tq'!a!'";
    // No closing brace and quote follow, so the q is read as a name and an ordinary text starts at
    // the quote.
    QTest::newRow("q never closed") << "q'{a' = 1"
                                    << "Wq¦T'{a'¦S=¦N1";
    QTest::newRow("q inside a name") << "Aq'{x}'"
                                     << "WAq¦T'{x}'";
    // A number cannot go on with a q, so it ends there and the q opens a text; in the row before,
    // the q belongs to the name Aq.
    QTest::newRow("q after a number") << "1q'{x}'"
                                      << "N1¦Tq'{x}'";
    QTest::newRow("q after a hex number") << "0xAq'{x}'"
                                          << "N0xA¦Tq'{x}'";
    QTest::newRow("q after a dollar") << "$q'{x}'"
                                      << "S$¦Tq'{x}'";
    // An accented letter is a symbol here and not the start of a name, so the q after it stands
    // alone. A brace, two rows down, does start a name.
    QTest::newRow("q after an accented letter") << "ñq'{x}'"
                                                << "Sñ¦Tq'{x}'";
    QTest::newRow("q after a brace is a name") << "}q'{x}'"
                                               << "W}q¦T'{x}'";
    QTest::newRow("introducer") << "_q'{x}'"
                                << "W_q¦T'{x}'";
    QTest::newRow("too short for q") << "q'{}"
                                     << "Wq¦T'{}…";
    // Hex text has no doubled quotes: it ends at the first quote after 41, and the two that remain
    // are an empty text.
    QTest::newRow("hex text") << "X'41'''"
                              << "TX'41'¦T''";
    // Hex digits go in pairs. A single 4 does not make a hex text, so the x is left as a name.
    QTest::newRow("odd hex is a name and a text") << "x'4'"
                                                  << "Wx¦T'4'";
    // An e counts as an exponent only with digits after it: 1.5e-3 is one number, while 1e is a
    // number and a name.
    QTest::newRow("numbers") << "1.5e-3 .5 12abc 1e"
                             << "N1.5e-3¦N.5¦N12¦Wabc¦N1¦We";
    // The comment stops before the line feed, which belongs to the blank that follows.
    QTest::newRow("line comment") << "1 -- ) ' \n2"
                                  << "N1¦C-- ) ' ¦N2";
    QTest::newRow("block comment") << "1 /* ' */ 2 /* x"
                                   << "N1¦C/* ' */¦N2¦C/* x…";
    QTest::newRow("comment marks inside texts") << "'--' \"/*\""
                                                << "T'--'¦T\"/*\"";
}

void TestSqlLexer::tokens() {
    QFETCH(QString, sql);
    QFETCH(QString, tokens);
    QCOMPARE(Describe(sql), tokens);
}

void TestSqlLexer::everyCharacterOnce() {
    const QString sql = QStringLiteral("SELECT q'{a}' || \"b\" -- c\nFROM /* d */ T WHERE 0x1F=1.");
    qsizetype at = 0;
    for (const SqlToken& t : db::lexSql(sql)) {
        // Each token starts where the one before ended and is not empty. With the final check
        // against the length, this means no gap and no overlap, blanks included.
        QCOMPARE(t.start, at);
        QVERIFY(t.end > t.start);
        at = t.end;
    }
    QCOMPARE(at, sql.size());
    QVERIFY(db::lexSql(QString()).empty());
}

// Each expression is read by the engine as "SELECT <expression> FROM RDB$DATABASE"; the value
// it gives (or a fragment of its error) shows where it saw the literals end.
void TestSqlLexer::engineReadsTheSame_data() {
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QString>("tokens");
    // A leading "!" marks an expected error, and the rest is a fragment of its message. Without
    // the mark it is the exact value returned.
    QTest::addColumn<QString>("engine");
    QTest::newRow("first closing brace before a quote") << "q'{a}}' || 'x'"
                                                        << "Tq'{a}}'¦S|¦S|¦T'x'"
                                                        << "a}x";
    // The delimiter is x and the content is ax: the middle x is followed by another x, so only the
    // last one closes.
    QTest::newRow("closing delimiter doubled") << "q'xaxx' || '!'"
                                               << "Tq'xaxx'¦S|¦S|¦T'!'"
                                               << "ax!";
    QTest::newRow("quote inside") << "q'{'}' || '!'"
                                  << "Tq'{'}'¦S|¦S|¦T'!'"
                                  << "'!";
    // Here the "!" is the value itself, an empty text joined to '!'. No error is thrown, so the
    // whole column is compared and the mark has no effect.
    QTest::newRow("empty") << "q'{}' || '!'"
                           << "Tq'{}'¦S|¦S|¦T'!'"
                           << "!";
    QTest::newRow("space delimiter") << "q' a ' || '!'"
                                     << "Tq' a '¦S|¦S|¦T'!'"
                                     << "a!";
    QTest::newRow("parentheses") << "Q'(a))' || '!'"
                                 << "TQ'(a))'¦S|¦S|¦T'!'"
                                 << "a)!";
    // The engine gives back a"b, so for this connection double quotes enclose a text and not a
    // name.
    QTest::newRow("double quotes are text") << "\"a\"\"b\""
                                            << "T\"a\"\"b\""
                                            << "a\"b";
    // The engine takes q for a column it does not know and names it in upper case, hence the Q in
    // the fragment.
    QTest::newRow("never closed is a name") << "q'{a' || 'b'"
                                            << "Wq¦T'{a'¦S|¦S|¦T'b'"
                                            << "!Q";
    QTest::newRow("q after a number") << "1q'{a}'"
                                      << "N1¦Tq'{a}'"
                                      << "!q'{a}'";
    QTest::newRow("braces in a name") << "1 AS A{B"
                                      << "N1¦WAS¦WA{B"
                                      << "1";
    // The hex pair 41 is the letter A, and the four quotes are a text with a single quote in it.
    QTest::newRow("hex text then a text") << "X'41' || ''''"
                                          << "TX'41'¦S|¦S|¦T''''"
                                          << "A'";
    // where a line comment ends: a carriage return, a line feed or both
    QTest::newRow("line comment to a carriage return") << "'a' --x\r|| 'b'"
                                                       << "T'a'¦C--x¦S|¦S|¦T'b'"
                                                       << "ab";
    QTest::newRow("line comment to a line feed") << "'a' --x\n|| 'b'"
                                                 << "T'a'¦C--x¦S|¦S|¦T'b'"
                                                 << "ab";
    QTest::newRow("line comment to CR LF") << "'a' --x\r\n|| 'b'"
                                           << "T'a'¦C--x¦S|¦S|¦T'b'"
                                           << "ab";
    QTest::newRow("carriage return then a line comment") << "'a' --x\r--y\r|| 'b'"
                                                         << "T'a'¦C--x¦C--y¦S|¦S|¦T'b'"
                                                         << "ab";
    // The first closing mark ends the comment even though two were opened; otherwise 'b' would be
    // lost.
    QTest::newRow("block comments do not nest") << "'a' /* /* */ || 'b' /* */"
                                                << "T'a'¦C/* /* */¦S|¦S|¦T'b'¦C/* */"
                                                << "ab";
    QTest::newRow("block comment across a carriage return") << "'a' /* \r */ || 'b'"
                                                            << "T'a'¦C/* \r */¦S|¦S|¦T'b'"
                                                            << "ab";
    QTest::newRow("a line comment inside a block comment") << "'a' /* -- */ || 'b'"
                                                           << "T'a'¦C/* -- */¦S|¦S|¦T'b'"
                                                           << "ab";
    QTest::newRow("text across a carriage return") << "'a\r--' || 'b'"
                                                   << "T'a\r--'¦S|¦S|¦T'b'"
                                                   << "a\r--b";
    // The open comment also takes in the FROM added after the expression, so the engine runs out
    // of text. The two rows that follow end the same way, through a line comment and an open text.
    QTest::newRow("block comment never closed") << "'a' /* || 'b'"
                                                << "T'a'¦C/* || 'b'…"
                                                << "!Unexpected end of command";
    QTest::newRow("line comment to the end") << "'a' --x"
                                             << "T'a'¦C--x"
                                             << "!Unexpected end of command";
    QTest::newRow("text never closed") << "'a' || 'b"
                                       << "T'a'¦S|¦S|¦T'b…"
                                       << "!Unexpected end of command";
}

void TestSqlLexer::engineReadsTheSame() {
    QFETCH(QString, expression);
    QFETCH(QString, tokens);
    QFETCH(QString, engine);
    QCOMPARE(Describe(expression), tokens);

    // Static, so the database is made once, for the first row, and shared by the rest; each row
    // opens its own transaction.
    static testsupport::TempDatabase temp;
    db::Transaction tr(temp.database());
    QString got;
    try {
        db::Statement s(
            tr, QStringLiteral("SELECT ") + expression + QStringLiteral(" FROM RDB$DATABASE"));
        s.setVerbatim(true);
        s.execute();
        QVERIFY(s.fetch());
        got = s.value(0).toString();
    } catch (const db::Error& e) {
        // An error in a row that expects a value fails here and shows the engine's message.
        QVERIFY2(engine.startsWith(u'!'), qPrintable(e.message()));
        QVERIFY2(e.message().contains(engine.mid(1)), qPrintable(e.message()));
        return;
    }
    // Reached only when the engine gave a value. A row that expects an error fails here, as its
    // marked fragment is not what came back.
    QCOMPARE(got, engine);
}

QTEST_GUILESS_MAIN(TestSqlLexer)
#include "tst_sqllexer.moc"
