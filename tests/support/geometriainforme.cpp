/*
 * Measures the texts of a laid-out report page to tell whether they fit, where they are cut and
 * which boxes overlap. Boxes are in millimetres and font metrics in dots at 600 dpi, so kPuntosMm
 * converts between them and must also be the scale the font is created with. ParteVisible builds
 * on AnchoTexto, SiguienteAlCorte on ParteVisible, and FalloDeCorte combines them to judge text
 * read from a PDF.
 */
#include "support/geometriainforme.h"

#include "platform/report/render.h"

#include <QFont>
#include <QFontMetricsF>
#include <QImage>

namespace testsupport {

namespace {

// 600 dots an inch over 25.4 mm is about 23.62 dots a millimetre, so a 10 mm box is about 236 dots
// wide.
constexpr double kPuntosMm = 600 / 25.4;

// the face the program maps the family to, as the PDF has it
QFont Fuente(const report::Font& f) {
    return report::qtFont(f, kPuntosMm);
}

}  // namespace

report::Element Elemento(report::ElementKind Tipo, double X, double Y, double Ancho, double Alto) {
    report::Element e;
    e.kind = Tipo;
    e.x = X;
    e.y = Y;
    e.width = Ancho;
    e.height = Alto;
    return e;
}

double AnchoTexto(const report::Primitive& Texto) {
    // A one-pixel image serves as the paint device for the metrics, so they do not depend on a
    // screen.
    static const QImage Lienzo(1, 1, QImage::Format_RGB32);
    return QFontMetricsF(Fuente(Texto.font), &Lienzo).horizontalAdvance(Texto.text) / kPuntosMm;
}

bool TextoEntero(const report::Primitive& Texto) {
    static const QImage Lienzo(1, 1, QImage::Format_RGB32);
    const QFontMetricsF m(Fuente(Texto.font), &Lienzo);
    const double Ancho = Texto.rect.width() * kPuntosMm;
    if (!Texto.wrap) return m.horizontalAdvance(Texto.text) <= Ancho;
    // Wrapping happens only between words, so a single word wider than the box can never fit,
    // however much height there is.
    for (const QString& Palabra : Texto.text.split(u' ', Qt::SkipEmptyParts))
        if (m.horizontalAdvance(Palabra) > Ancho) return false;
    // The height of 1e6 leaves the wrapped text unbounded, so its real height is measured. The
    // half dot, about 0.02 mm, absorbs rounding.
    return m.boundingRect(QRectF(0, 0, Ancho, 1e6), Qt::TextWordWrap, Texto.text).height() <=
           Texto.rect.height() * kPuntosMm + 0.5;
}

QString ParteVisible(const report::Primitive& Texto) {
    report::Primitive Parte = Texto;
    qsizetype n = Texto.text.size();
    // Drops one character at a time from the end until the rest fits; if not even the first one
    // does, n reaches 0 and the result is empty.
    while (n > 0) {
        Parte.text = Texto.text.left(n);
        if (AnchoTexto(Parte) <= Texto.rect.width()) break;
        --n;
    }
    return Texto.text.left(n);
}

QString SiguienteAlCorte(const report::Primitive& Texto) {
    // If "Calle" is what shows of "Calle Mayor", the space is skipped and the result is "Calle M".
    // Stopping at the space would prove nothing, as a reader cannot see it. The min() keeps the
    // length within the text.
    qsizetype n = ParteVisible(Texto).size();
    while (n < Texto.text.size() && Texto.text[n] == u' ') ++n;
    return Texto.text.left(std::min(n + 1, Texto.text.size())).trimmed();
}

QString FalloDeCorte(const QString& Leido, const report::Primitive& Texto) {
    if (AnchoTexto(Texto) <= Texto.rect.width())
        return Leido.contains(Texto.text)
                   ? QString()
                   : QStringLiteral("«%1» cabe y no sale entero").arg(Texto.text);
    const QString Visible = ParteVisible(Texto).trimmed();
    if (Visible.isEmpty() || !Leido.contains(Visible))
        return QStringLiteral("no sale «%1», lo que cabe de «%2» en %3 mm")
            .arg(Visible, Texto.text)
            .arg(Texto.rect.width());
    const QString Pasado = SiguienteAlCorte(Texto);
    if (Leido.contains(Pasado))
        return QStringLiteral("«%1» pasa del borde de su columna (%2 mm)")
            .arg(Pasado)
            .arg(Texto.rect.width());
    return {};
}

QStringList TextosSolapados(const report::Page& Pagina) {
    QStringList Solapes;
    std::vector<const report::Primitive*> Textos;
    for (const report::Primitive& p : Pagina.items)
        if (p.kind == report::Primitive::Kind::Text && !p.text.isEmpty()) Textos.push_back(&p);
    // Starting j after i reports each pair once and never compares a text with itself.
    for (size_t i = 0; i < Textos.size(); ++i)
        for (size_t j = i + 1; j < Textos.size(); ++j)
            if (Textos[i]->rect.intersects(Textos[j]->rect))
                Solapes << QStringLiteral("«%1» y «%2»").arg(Textos[i]->text, Textos[j]->text);
    return Solapes;
}

}  // namespace testsupport
