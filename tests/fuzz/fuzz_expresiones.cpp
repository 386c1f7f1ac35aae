// A fuzzer of the templates' expression language, for a build with AddressSanitizer and
// UndefinedBehaviorSanitizer (-DRUVALO_FUZZ=ON): texts made from the grammar and mutated at
// random are parsed, their references and sums listed, and those that parse evaluated with
// fields of every kind, calculated fields that are other such texts and sums; any memory or
// undefined-behaviour fault ends the run with the sanitizer's report. It needs no fuzzing
// engine: its own generator and mutations, reproducible from the seed.
//
//   fuzz_expresiones [runs] [seed]     (default 1,000,000 runs, seed 1)
#include "platform/report/expression.h"

#include <QDateTime>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

using namespace report;

namespace {

std::mt19937_64 azar;

int entre(int a, int b) {
    return std::uniform_int_distribution<int>(a, b)(azar);
}

const char* const kPiezas[] = {
    "1", "0", "12.5", "3.", ".5", "007", "1e5", "\"a\"", "'b'", "\"di \"\"x\"\"\"", "''", "\"",
    "'", "q.A", "q.B", "q.", ".A", "a.NULO", "C", "D", "E", "IF(", "SUMA(", "FORMATO(",
    "if(", "suma(", "formato(", "SYSTEM(", "(", ")", ",", "+", "-", "*", "/", "&", "=", "<>",
    "<", "<=", ">", ">=", " ", "\t", "\n", "ñ", "€", "\"#,##0.00\"", "\"dd/mm/yyyy\"",
    "\"0.##E+00\"", "\"#.#.#,,,0\"", "\"hh:nn:ss\"", "\"yyyy\"", "_x", "$y", "Á1", "\xf0\x9f\x98\x80"};

// A text from the grammar, nested up to `hondo` levels.
QString generar(int hondo) {
    if (hondo <= 0 || entre(0, 3) == 0) {
        switch (entre(0, 6)) {
            case 0: return QString::number(entre(-5, 100000));
            case 1: return QStringLiteral("%1.%2").arg(entre(0, 999)).arg(entre(0, 99));
            case 2: return QStringLiteral("\"t%1\"").arg(entre(0, 9));
            case 3: return QStringLiteral("q.%1").arg(QChar(u'A' + entre(0, 3)));
            case 4: return QStringLiteral("C");
            case 5: return QStringLiteral("D");
            default: return QString::fromUtf8(kPiezas[entre(0, int(std::size(kPiezas)) - 1)]);
        }
    }
    static const char* const ops[] = {"+", "-", "*", "/", "&", "=", "<>", "<", "<=", ">", ">="};
    switch (entre(0, 6)) {
        case 0: return u'(' + generar(hondo - 1) + u')';
        case 1: return u'-' + generar(hondo - 1);
        case 2:
            return QStringLiteral("IF(%1, %2, %3)")
                .arg(generar(hondo - 1), generar(hondo - 1), generar(hondo - 1));
        case 3: return QStringLiteral("SUMA(%1)").arg(generar(hondo - 1));
        case 4:
            return QStringLiteral("FORMATO(%1, %2)")
                .arg(generar(hondo - 1),
                     QString::fromUtf8(kPiezas[entre(47, 53)]));
        default:
            return generar(hondo - 1) + QString::fromLatin1(ops[entre(0, 10)]) + generar(hondo - 1);
    }
}

// Random edits: a piece inserted, characters dropped or replaced, a span doubled or moved.
QString mutar(QString s) {
    const int veces = entre(1, 6);
    for (int k = 0; k < veces; ++k) {
        const int n = int(s.size());
        const int at = n ? entre(0, n) : 0;
        switch (entre(0, 5)) {
            case 0:
                s.insert(at, QString::fromUtf8(kPiezas[entre(0, int(std::size(kPiezas)) - 1)]));
                break;
            case 1:
                if (n) s.remove(entre(0, n - 1), entre(1, 4));
                break;
            case 2:
                if (n) s[entre(0, n - 1)] = QChar(char16_t(entre(0, 0x2FF)));
                break;
            case 3:
                if (n) {
                    const int a = entre(0, n - 1);
                    s.insert(at, s.mid(a, entre(1, 40)));
                }
                break;
            case 4:
                if (n) s.insert(at, QChar(char16_t(entre(0xD800, 0xDFFF))));  // lone halves
                break;
            default:
                if (n > 1) {
                    const int a = entre(0, n - 1);
                    const QString trozo = s.mid(a, entre(1, 20));
                    s.remove(a, trozo.size());
                    s.insert(entre(0, int(s.size())), trozo);
                }
        }
    }
    return s;
}

QVariant valorDeCampo(const QString& origen) {
    switch (qHash(origen) % 6) {
        case 0: return 1234.5;
        case 1: return 0.0;
        case 2: return QStringLiteral("Peña");
        case 3: return QDateTime(QDate(2026, 1, 31), QTime(10, 5), Qt::UTC);
        case 4: return true;
        default: return {};
    }
}

}  // namespace

int main(int argc, char** argv) {
    const long runs = argc > 1 ? std::atol(argv[1]) : 1000000;
    azar.seed(argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 1);
    std::vector<QString> corpus;
    for (int i = 0; i < 64; ++i) corpus.push_back(generar(entre(1, 8)));
    long parsed = 0, refused = 0;
    for (long run = 0; run < runs; ++run) {
        QString text;
        const int how = entre(0, 9999);
        if (how == 0) {
            // now and then deep beyond the limit, with and without parentheses
            const int n = entre(90, 5000);
            text = entre(0, 1) ? QString(n, u'(') + u'1' + QString(n, u')')
                               : QStringLiteral("1") + QStringLiteral("+1").repeated(n);
        } else if (how < 4000) {
            text = generar(entre(0, 12));
        } else {
            text = mutar(corpus[size_t(entre(0, int(corpus.size()) - 1))]);
        }
        try {
            const Expression e = Expression::parse(text);
            ++parsed;
            // short texts only, so that mutations do not grow them without end
            if (text.size() <= 400) {
                if (corpus.size() < 4096) corpus.push_back(text);
                else corpus[size_t(entre(0, 4095))] = text;
            }
            (void)e.references();
            for (const ExprNode* s : e.sums()) (void)sumReferences(*s);
            // calculated fields are other texts of the corpus, a few levels deep
            int nivel = 0;
            ExprContext cx;
            cx.field = valorDeCampo;
            cx.sum = [](const ExprNode&) -> QVariant { return entre(0, 1) ? QVariant(2.5) : QVariant(); };
            cx.calculated = [&](const QString&) -> QVariant {
                if (nivel >= 3) return {};
                ++nivel;
                QVariant v;
                try {
                    v = evaluate(Expression::parse(corpus[size_t(entre(0, int(corpus.size()) - 1))]), cx);
                } catch (const ExpressionError&) {
                }
                --nivel;
                return v;
            };
            const QVariant v = evaluate(e, cx);
            (void)expressionText(v);
            (void)expressionText(v, QString::fromUtf8(kPiezas[entre(47, 53)]));
            for (const ExprNode* s : e.sums()) (void)evaluateSumArgument(*s, cx);
        } catch (const ExpressionError& error) {
            ++refused;
            if (error.position() < 1 || error.position() > text.size() + 1) {
                std::fprintf(stderr, "position %d outside the text of %lld characters\n",
                             error.position(), qlonglong(text.size()));
                return 1;
            }
        }
    }
    std::printf("%ld runs: %ld parsed, %ld refused, no fault\n", runs, parsed, refused);
    return 0;
}
