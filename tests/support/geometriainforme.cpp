#include "support/geometriainforme.h"

#include <QFont>
#include <QFontMetricsF>
#include <QImage>

namespace testsupport {

namespace {

constexpr double kPuntosMm = 600 / 25.4;

QFont Fuente(const report::Font& f) {
    QFont font(f.family);
    font.setPixelSize(std::max(1, int(f.size * 25.4 / 72.0 * kPuntosMm + 0.5)));
    font.setBold(f.bold);
    font.setItalic(f.italic);
    return font;
}

}  // namespace

double AnchoTexto(const report::Primitive& Texto) {
    static const QImage Lienzo(1, 1, QImage::Format_RGB32);
    return QFontMetricsF(Fuente(Texto.font), &Lienzo).horizontalAdvance(Texto.text) / kPuntosMm;
}

bool TextoEntero(const report::Primitive& Texto) {
    static const QImage Lienzo(1, 1, QImage::Format_RGB32);
    const QFontMetricsF m(Fuente(Texto.font), &Lienzo);
    const double Ancho = Texto.rect.width() * kPuntosMm;
    if (!Texto.wrap) return m.horizontalAdvance(Texto.text) <= Ancho;
    for (const QString& Palabra : Texto.text.split(u' ', Qt::SkipEmptyParts))
        if (m.horizontalAdvance(Palabra) > Ancho) return false;
    return m.boundingRect(QRectF(0, 0, Ancho, 1e6), Qt::TextWordWrap, Texto.text).height() <=
           Texto.rect.height() * kPuntosMm + 0.5;
}

QStringList TextosSolapados(const report::Page& Pagina) {
    QStringList Solapes;
    std::vector<const report::Primitive*> Textos;
    for (const report::Primitive& p : Pagina.items)
        if (p.kind == report::Primitive::Kind::Text && !p.text.isEmpty()) Textos.push_back(&p);
    for (size_t i = 0; i < Textos.size(); ++i)
        for (size_t j = i + 1; j < Textos.size(); ++j)
            if (Textos[i]->rect.intersects(Textos[j]->rect))
                Solapes << QStringLiteral("«%1» y «%2»").arg(Textos[i]->text, Textos[j]->text);
    return Solapes;
}

}  // namespace testsupport
