#include "output/plantillasestandar.h"

#include "platform/report/measure.h"

#include <algorithm>
#include <cmath>

using namespace report;

namespace plantillas {

namespace {

// Hundredths of a millimetre or a point: sums and products of the layout below land a hair off
// the value meant (11.200000000000001), and the template stores what it is given exactly.
double M(double v) {
    return std::round(v * 100) / 100;
}

// The element's place and size, each to hundredths.
void Situar(Element& e, double x, double y, double w, double h) {
    e.x = M(x);
    e.y = M(y);
    e.width = M(w);
    e.height = M(h);
}

Element Texto(double x, double y, double w, double h, const QString& t, double size = 9,
              bool bold = false) {
    Element e;
    e.kind = ElementKind::Text;
    Situar(e, x, y, w, h);
    e.text = t;
    e.font.size = M(size);
    e.font.bold = bold;
    // a line's box never shorter than the line
    e.height = std::max(e.height, linesHeight(e.font, 1));
    return e;
}

Element Campo(double x, double y, double w, double h, const QString& source, double size = 9,
              bool bold = false, const QString& mask = {}) {
    Element e = Texto(x, y, w, h, {}, size, bold);
    e.kind = ElementKind::Field;
    e.source = source;
    e.mask = mask;
    return e;
}

Element Barras(double x, double y, double w, double h, const QString& source) {
    Element e;
    e.kind = ElementKind::Barcode;
    Situar(e, x, y, w, h);
    e.source = source;
    e.symbology = barcode::Symbology::Code128;
    return e;
}

Element Recuadro(double x, double y, double w, double h) {
    Element e;
    e.kind = ElementKind::Box;
    Situar(e, x, y, w, h);
    e.lineWidth = 0.3;
    return e;
}

Element Linea(double x, double y, double w) {
    Element e;
    e.kind = ElementKind::Line;
    Situar(e, x, y, w, 0);
    e.lineWidth = 0.3;
    return e;
}

// The label's content in a cell of `w` x `h` millimetres (h from about 65); `k` scales the type
// and `envio` is the recipient block's type size.
std::vector<Element> Contenido(const QString& t, double w, double h, double k, double envio) {
    const QString c = t + u'.';
    std::vector<Element> e;
    e.push_back(Recuadro(1, 1, w - 2, h - 2));
    e.push_back(Campo(3, 3, w - 6, 5 * k, QStringLiteral("tEmpresas.NOMBRE"), 9 * k, true));
    e.push_back(Campo(3, 3 + 5 * k, w - 6, 4 * k, QStringLiteral("tEmpresas.DIRECCION"), 7 * k));
    e.push_back(Linea(2, 4 + 10 * k, w - 4));
    e.push_back(Texto(3, 5 + 10 * k, 30 * k, 4 * k, QStringLiteral("Destinatario"), 7 * k, true));
    // room for the ten lines of a client's block, in the line spacing of the face that prints
    // them
    Element destinatario = Campo(3, 5 + 14 * k, w - 6, 0, c + QStringLiteral("ENVIOA"), envio);
    destinatario.wrap = true;
    const double alto = linesHeight(destinatario.font, 10);
    destinatario.height = alto;
    e.push_back(destinatario);
    const double y = 6 + 14 * k + alto;
    e.push_back(Linea(2, y - 1, w - 4));
    // the note's two lines, their boxes scaled with the type so that the widest values fit:
    // a four-letter series, a ten-digit number, a date and thousands of kilos
    e.push_back(Texto(3, y, 12 * k, 4 * k, QStringLiteral("Albaran"), 7 * k, true));
    e.push_back(Campo(4 + 12 * k, y, 10 * k, 4 * k, c + QStringLiteral("SERIEALBARAN"), 7 * k));
    e.push_back(Campo(4 + 22 * k, y, 17 * k, 4 * k, c + QStringLiteral("NUMERO"), 7 * k));
    e.push_back(Campo(w - 3 - 15 * k, y, 15 * k, 4 * k, c + QStringLiteral("FECHAALBARAN"),
                      7 * k, false, QStringLiteral("dd/mm/yyyy")));
    e.push_back(Texto(3, y + 4 * k, 12 * k, 4 * k, QStringLiteral("Bulto"), 7 * k, true));
    e.push_back(
        Campo(4 + 12 * k, y + 4 * k, 6 * k, 4 * k, c + QStringLiteral("NUMEROBULTO"), 7 * k));
    e.push_back(Texto(4 + 18 * k, y + 4 * k, 4 * k, 4 * k, QStringLiteral("de"), 7 * k));
    e.push_back(Campo(4 + 22 * k, y + 4 * k, 8 * k, 4 * k, c + QStringLiteral("BULTOS"), 7 * k,
                      false, QStringLiteral("0")));
    e.push_back(Campo(w - 3 - 24 * k, y + 4 * k, 19 * k, 4 * k, c + QStringLiteral("PESO"), 7 * k,
                      false, QStringLiteral("#,##0.00")));
    e.push_back(Texto(w - 3 - 5 * k, y + 4 * k, 5 * k, 4 * k, QStringLiteral("kg"), 7 * k));
    e.push_back(
        Campo(3, y + 8 * k, w - 6, 4 * k, c + QStringLiteral("NOMBREAGENCIA"), 8 * k, true));
    Element notas =
        Campo(3, y + 12 * k, w - 6, 6 * k, c + QStringLiteral("NOTASTRASANPORTE"), 6 * k);
    notas.wrap = true;
    e.push_back(notas);
    const double b = h - 3 - 20 * k;
    e.push_back(Barras(6, b, w - 12, 14 * k, c + QStringLiteral("TRACKING")));
    Element tracking =
        Campo(3, b + 14 * k, w - 6, 5 * k, c + QStringLiteral("TRACKING"), 9 * k, true);
    tracking.align = Align::Center;
    e.push_back(tracking);
    return e;
}

Report Etiqueta10x15(const QString& Nombre, const QString& Tabla) {
    Report r;
    r.name = Nombre;
    r.dataset = Tabla;
    r.page.width = 100;
    r.page.height = 150;
    r.page.marginLeft = r.page.marginTop = r.page.marginRight = r.page.marginBottom = 0;
    r.page.labelWidth = 100;
    r.page.labelHeight = 150;
    Band d;
    d.kind = BandKind::Detail;
    d.height = 150;
    d.elements = Contenido(Tabla, 100, 150, 1.6, 10.4);
    r.bands.push_back(d);
    return r;
}

}  // namespace

Report EtiquetaAlbaran10x15() {
    return Etiqueta10x15(QStringLiteral("Etiqueta expedicion 10x15"),
                         QStringLiteral("RxMDEtiquetasAlbaranesVenta"));
}

Report HojaEtiquetasA4() {
    Report r;
    r.name = QStringLiteral("Etiquetas A4 2x4");
    r.dataset = QStringLiteral("RxMDEtiquetasAlbaranesVenta");
    r.page.paper = QStringLiteral("A4");
    r.page.marginLeft = r.page.marginRight = 5;
    r.page.marginTop = r.page.marginBottom = 8.5;
    r.page.across = 2;
    r.page.down = 4;
    r.page.labelWidth = 100;
    r.page.labelHeight = 70;
    Band d;
    d.kind = BandKind::Detail;
    d.height = 70;
    d.elements = Contenido(r.dataset, 100, 70, 0.7, 5.6);
    r.bands.push_back(d);
    return r;
}

Report EtiquetaSeur10x15() {
    Report r =
        Etiqueta10x15(QStringLiteral("Etiqueta SEUR"), QStringLiteral("RxMDEtiquetasEnvioSeur"));
    std::vector<Element>& e = r.bands[0].elements;
    const QString c = QStringLiteral("RxMDEtiquetasEnvioSeur.");
    // beside the recipient's heading, and the SEUR lines between the notes and the barcode
    e.push_back(Texto(60, 21, 37, 6.4, QStringLiteral("SEUR"), 14, true));
    e.push_back(Campo(3, 102, 60, 5, c + QStringLiteral("NOMBREPRODUCTO_SEUR"), 9, true));
    e.push_back(Campo(63, 102, 34, 5, c + QStringLiteral("SERVICIO_CONTRATADO_SEUR"), 9));
    e.push_back(Texto(3, 107, 25, 5, QStringLiteral("Expedicion"), 8, true));
    e.push_back(Campo(28, 107, 30, 5, c + QStringLiteral("EXPEDICION"), 8));
    e.push_back(Texto(58, 107, 20, 5, QStringLiteral("Reembolso"), 8, true));
    e.push_back(Campo(78, 107, 19, 5, c + QStringLiteral("VALOR_REEMBOLSO_SEUR"), 8, false,
                      QStringLiteral("#,##0.00")));
    return r;
}

}  // namespace plantillas
