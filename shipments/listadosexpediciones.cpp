/*
 * Turns the shipment list into paper and hands it on by four routes: a landscape listing, a SEUR
 * load manifest laid out here, a manifest requested from SEUR's service, and a text file with the
 * query's clauses for an external listing program. Both report constructors build their bands
 * once. The caller then fills the public label strings, and Preparar copies them into a binding,
 * adds per-row callbacks and lays the pages out. The header datasets must stay open through that
 * call. Both reports print the rows FilaConBultos accepts, and the manifest's totals are computed
 * beforehand with the same test.
 */
#include "shipments/listadosexpediciones.h"

#include "couriers/comunmensajeria.h"
#include "couriers/seur/configuracionseur.h"
#include "couriers/seur/datosseur.h"
#include "couriers/seur/manifiestoseur.h"
#include "platform/data/dataset.h"
#include "platform/data/field.h"
#include "platform/files/appfolder.h"
#include "platform/host/programs.h"
#include "platform/report/measure.h"
#include "platform/text/formats.h"
#include "platform/text/windows1252.h"
#include "shell/TDatos.h"
#include "shell/TFormPrincipalTransportes.h"
#include "shell/rutinas.h"
#include "shipments/listaexpediciones.h"

#include <QSaveFile>
#include <QScopeGuard>

#include <algorithm>
#include <stdexcept>

namespace {

using report::Align;
using report::Band;
using report::BandKind;
using report::Element;
using report::ElementKind;

// The reports' dataset name and the prefix of each list field's source, so informeApaisado and
// deLista have to share it.
const QString kLista = QStringLiteral("RxExpediciones");

// The common base of the element helpers. Positions and sizes are in millimetres, like the page's
// 210 by 297, and the letter size is in points.
Element elemento(ElementKind Tipo, double X, double Y, double Ancho, double Alto, double Letra,
                 bool Negrita, Align Alineacion) {
    Element e;
    e.kind = Tipo;
    e.x = X;
    e.y = Y;
    e.width = Ancho;
    e.height = Alto;
    e.font.size = Letra;
    e.font.bold = Negrita;
    e.align = Alineacion;
    return e;
}

// A literal.
Element texto(const QString& Texto, double X, double Y, double Ancho, double Letra = 8,
              bool Negrita = false, Align Alineacion = Align::Left) {
    // The height follows from the letter: 8 points give 4 mm and 14 give 7 mm, a little more than
    // the letters themselves take (8 points are about 2.8 mm). Callers that wrap text must set a
    // larger height afterwards.
    Element e = elemento(ElementKind::Text, X, Y, Ancho, Letra * 0.5, Letra, Negrita, Alineacion);
    e.text = Texto;
    return e;
}

// A field of the list, a header dataset, a variable, a label set in code ("#texto.") or a total.
Element campo(const QString& Fuente, double X, double Y, double Ancho, double Letra = 8,
              bool Negrita = false, Align Alineacion = Align::Left, const QString& Mascara = {}) {
    // Same height rule as a literal, so a title and its value placed at the same Y line up.
    Element e = elemento(ElementKind::Field, X, Y, Ancho, Letra * 0.5, Letra, Negrita, Alineacion);
    e.source = Fuente;
    e.mask = Mascara;
    return e;
}

// Joins the field name to the list's: "Bultos" becomes "RxExpediciones.Bultos". The letter is
// fixed at 8 points; the shipment listing shrinks it afterwards with its own lambda.
Element deLista(const char* Campo, double X, double Y, double Ancho, Align Alineacion = Align::Left,
                const QString& Mascara = {}) {
    return campo(kLista + u'.' + QLatin1String(Campo), X, Y, Ancho, 8, false, Alineacion, Mascara);
}

// The name given here is the key Preparar must fill, either once in the binding's texts or for
// each row in beforeRow. Renaming one side alone breaks the link, and the compiler can't notice.
Element etiqueta(const char* Nombre, double X, double Y, double Ancho, double Letra = 8,
                 bool Negrita = false, Align Alineacion = Align::Left) {
    return campo(QStringView(report::kVariableText).toString() + QLatin1String(Nombre), X, Y, Ancho,
                 Letra, Negrita, Alineacion);
}

// A horizontal rule: no height, only a 0.3 mm stroke.
Element linea(double X, double Y, double Ancho) {
    Element e = elemento(ElementKind::Line, X, Y, Ancho, 0, 8, false, Align::Left);
    e.lineWidth = 0.3;
    return e;
}

// Takes the picture from qEmpresa, so that dataset has to be open and registered under this name
// when the report is laid out. The box is 38 mm wide, which is why the header texts beside it
// start at 40 or 45.
Element logotipo() {
    Element e = elemento(ElementKind::Picture, 0, 0, 38, 18, 8, false, Align::Left);
    e.source = QStringLiteral("qEmpresa.LOGOTIPO");
    e.fit = report::PictureFit::Keep;
    return e;
}

// Takes the elements by value, so callers move their vector in and must not use it again. Each
// element's Y counts from the top of its band.
Band banda(BandKind Tipo, double Alto, std::vector<Element> Elementos) {
    Band b;
    b.kind = Tipo;
    b.height = Alto;
    b.elements = std::move(Elementos);
    return b;
}

// The paper size stays that of an upright A4; the orientation turns it, which gives 297 mm across.
// The layouts use 277 of them, the length of the full-width rules.
report::Report informeApaisado(const QString& Nombre) {
    report::Report r;
    r.name = Nombre;
    r.dataset = kLista;
    r.page.paper = QStringLiteral("A4");
    r.page.width = 210;
    r.page.height = 297;
    r.page.orientation = report::Orientation::Landscape;
    return r;
}

// A field the list lacks gives an empty text here, while the figures below go through fieldByName.
// The text is the field's display text, not its raw value.
QString textoCampo(const data::DataSet& Lista, const char* Campo) {
    const data::Field* f = Lista.findField(QLatin1String(Campo));
    return f ? f->displayText() : QString();
}

// Asks for active first, so a closed list is never asked whether it is empty.
bool hayFila(const data::DataSet& Lista) {
    return Lista.active() && !Lista.isEmpty();
}

// The current row of the list while a report reads it.
bool filaActualConBultos(const data::DataSet& Lista) {
    return FilaConBultos(Lista.fieldByName(QStringLiteral("Seleccionar")).value(),
                         Lista.fieldByName(QStringLiteral("Bultos")).value());
}

// Reads the current row, so it is meant for the callbacks that run while the layout walks the
// list.
double numero(const data::DataSet& Lista, const char* Campo) {
    return Lista.fieldByName(QLatin1String(Campo)).asFloat();
}

// Any value other than zero counts as paid. The listing prints it as "Pagados" or "Debidos", the
// manifest as "F" or "D".
bool portesPagados(const data::DataSet& Lista) {
    return Lista.fieldByName(QStringLiteral("Portes")).asInteger() != 0;
}

// Lays the report out with the list's grid left alone while the cursor walks the rows.
report::Document prepararSobreLista(const report::Report& Informe, report::Binding Enlace,
                                    data::DataSet& Lista) {
    // A closed list is passed on as no main dataset at all. The binding is a copy, so the caller's
    // one keeps its pointer.
    if (!Lista.active()) Enlace.main = nullptr;
    Lista.disableControls();
    // The guard turns the controls on again on every way out, also when the layout throws;
    // otherwise the grid would stay frozen.
    const auto sinControles = qScopeGuard([&Lista] { Lista.enableControls(); });
    return report::layout(Informe, Enlace);
}

// qEmpresa and qUsuario for the headers, closed again whatever happens.
struct CabecerasAbiertas {
    // The registry holds pointers to the two datasets and the destructor closes them, so this
    // object must live until Preparar has returned. Both printing functions keep it as a local for
    // that reason.
    TDatos& D;
    report::Registry Registro;
    explicit CabecerasAbiertas(TDatos& Datos) : D(Datos) {
        D.AbrirqUsuario();
        D.AbrirqEmpresa();
        Registro.add(QStringLiteral("qEmpresa"), &D.qEmpresa);
        Registro.add(QStringLiteral("qUsuario"), &D.qUsuario);
    }
    ~CabecerasAbiertas() {
        // Closes only what is still open, in case something else has closed a dataset meanwhile.
        if (D.qUsuario.active()) D.qUsuario.close();
        if (D.qEmpresa.active()) D.qEmpresa.close();
    }
};

void mostrar(const report::Document& Paginas) {
    // The preview comes from a replaceable factory. Where none is set, the pages are laid out and
    // then simply dropped.
    if (Fabricas().MostrarVistaPrevia) Fabricas().MostrarVistaPrevia(Paginas);
}

}  // namespace

// --- shipment list

TQuickReportExpediciones::TQuickReportExpediciones()
    : informe_(informeApaisado(QStringLiteral("Facturación del Transporte"))) {
    // columns across the 277 mm of the landscape sheet, at least 1 mm apart. Those read whole
    // (the document, dates, the postal code, the tracking number, the figures) are as wide as
    // the longest value their column can hold at the detail's 6.5 points takes in the face
    // that prints it: a 4-letter series and a 10-digit number, 10 characters, 35 digits; a
    // title takes up to two lines; names are cut at their column's edge and give up width
    // when the line is full.
    struct Columna {
        // Ancho is a starting width, and X is unknown until the fitting below; both are
        // overwritten with the fitted values before any element is made from them.
        const char* Titulo;
        double Ancho;
        Align Alineacion;
        const char* Mayor;  // the longest values, '|' between; none: a name, cut at the edge
        double X = 0;
    };
    // The detail band picks its columns by position, c[0] to c[12], so inserting or moving an
    // entry means renumbering there too. The starting widths add up to 265 mm, and the twelve gaps
    // of 1 mm bring them to exactly 277.
    Columna c[] = {{"Albarán", 26, Align::Left, "WWWW /8888888888"},
                   {"Fecha Albarán", 14, Align::Left, "28/08/8888"},
                   {"Ref. Albarán", 19, Align::Left, nullptr},
                   {"Cliente", 35, Align::Left, nullptr},
                   {"C.Postal", 15, Align::Left, "8888888888"},
                   {"Localidad", 23, Align::Left, nullptr},
                   {"Provincia", 18, Align::Left, nullptr},
                   {"Tracking", 52, Align::Left, "88888888888888888888888888888888888"},
                   {"Bultos", 9, Align::Right, "88888"},
                   {"Kilos", 17, Align::Right, "88.888,888"},
                   {"Portes", 10, Align::Left, "Pagados|Debidos"},
                   {"Es RMA", 11, Align::Left, "No|Sí"},
                   {"Tipo Servicio", 16, Align::Left, nullptr}};
    // These sizes must equal the ones the elements are printed with, 7 bold for the titles and 6.5
    // for the rows. If they differ, the measured widths no longer guarantee that a value fits.
    report::Font Titulos, Filas;
    Titulos.size = 7;
    Titulos.bold = true;
    Filas.size = 6.5;
    {
        std::vector<report::ColumnFit> Encaje;
        double x = 0;
        // Places the columns one after another before fitting: the first at 0, the second at 26 +
        // 1 = 27, the third at 27 + 14 + 1 = 42.
        for (const Columna& k : c) {
            report::ColumnFit f;
            f.x = x;
            f.width = k.Ancho;
            // A column without a longest value holds names and may be cut, so it is the one that
            // can yield width to the others.
            f.cut = !k.Mayor;
            f.needed = report::wrappedWidth(Titulos, QString::fromUtf8(k.Titulo), 2);
            // The column needs the widest of its title and its possible values. For
            // "Pagados|Debidos" both words are measured and the wider one counts.
            if (k.Mayor)
                for (const QString& v : QString::fromUtf8(k.Mayor).split(u'|'))
                    f.needed = std::max(f.needed, report::textWidth(Filas, v));
            Encaje.push_back(f);
            x += k.Ancho + 1;
        }
        // Works on the whole set at once, since widening one column moves the ones to its right
        // and may narrow a name column.
        report::fitColumns(Encaje, 1, 277);
        // The fitted entries are in the table's order, so the index is enough to copy them back.
        // From here on the titles, the detail and the sums all use the same positions.
        for (size_t i = 0; i < Encaje.size(); ++i) {
            c[i].X = Encaje[i].x;
            c[i].Ancho = Encaje[i].width;
        }
    }
    // the titles' two lines and a detail line in their face's line spacing
    const double AltoTitulos = std::max(6.5, report::linesHeight(Titulos, 2));
    // At least 3.5 mm, and more if the face that really prints needs it, so letters are not
    // clipped under a font with taller lines.
    const double AltoFila = std::max(3.5, report::linesHeight(Filas, 1));
    // The titles start at 22.5, so this rule runs half a millimetre under them. With the minimum
    // of 6.5 mm it lies at 29.5 and the header band is 30.5 high.
    const double BajoTitulos = 23 + AltoTitulos;
    std::vector<Element> cabecera{
        logotipo(),
        texto(QStringLiteral("Expediciones para Agencias de Transporte"), 45, 0, 160, 14, true,
              Align::Center),
        texto(QStringLiteral("Usuario:"), 215, 0, 16),
        campo(QStringLiteral("qUsuario.USUARIO"), 231, 0, 46),
        texto(QStringLiteral("Fecha:"), 215, 4.5, 16),
        campo(QStringView(report::kVariableDate).toString(), 231, 4.5, 18),
        campo(QStringView(report::kVariableTime).toString(), 250, 4.5, 12),
        texto(QStringLiteral("Página"), 215, 9, 16),
        campo(QStringView(report::kVariablePage).toString(), 231, 9, 12),
        texto(QStringLiteral("Fecha Confirmación de la Expedición"), 45, 10, 64, 8, true),
        etiqueta("QRFechaEnvio", 110, 10, 25, 8, true),
        texto(QStringLiteral("Almacén"), 45, 15, 16, 8, true),
        etiqueta("QRLabelCodigoAlmacen", 61, 15, 12),
        etiqueta("QRLabelNombreAlmacen", 73, 15, 70),
        texto(QStringLiteral("Agencia"), 145, 15, 16, 8, true),
        etiqueta("QRLabelCodigoAgencia", 161, 15, 12),
        etiqueta("QRLabelNombreAgencia", 173, 15, 70),
        linea(0, 21.5, 277),
        linea(0, BajoTitulos, 277)};
    // a title wider than its column takes two lines
    for (const Columna& k : c) {
        // The helper would give 7 points a height of 3.5 mm, room for one line only, so the height
        // is replaced and wrapping turned on.
        Element t = texto(QString::fromUtf8(k.Titulo), k.X, 22.5, k.Ancho, 7, true, k.Alineacion);
        t.height = AltoTitulos;
        t.wrap = true;
        cabecera.push_back(t);
    }
    // Overrides the 8 points and 4 mm the helpers put in. Every detail element must pass through
    // it, or it would print larger than the size its column was measured for.
    const auto fila = [AltoFila](Element e) {
        e.font.size = 6.5;
        e.height = AltoFila;
        return e;
    };
    // "Albaran" and "Portes" are labels because their texts are composed for each row in Preparar;
    // the other columns are plain list fields.
    std::vector<Element> detalle{
        fila(etiqueta("Albaran", c[0].X, 0.5, c[0].Ancho)),
        fila(deLista("FechaAlbaran", c[1].X, 0.5, c[1].Ancho, Align::Left,
                     QStringLiteral("dd/mm/yyyy"))),
        fila(deLista("ReferenciaAlbaran", c[2].X, 0.5, c[2].Ancho)),
        fila(deLista("NombreCliente", c[3].X, 0.5, c[3].Ancho)),
        fila(deLista("CPostal", c[4].X, 0.5, c[4].Ancho)),
        fila(deLista("Localidad", c[5].X, 0.5, c[5].Ancho)),
        fila(deLista("Provincia", c[6].X, 0.5, c[6].Ancho)),
        fila(deLista("Tracking", c[7].X, 0.5, c[7].Ancho)),
        fila(deLista("Bultos", c[8].X, 0.5, c[8].Ancho, Align::Right)),
        fila(deLista("Peso", c[9].X, 0.5, c[9].Ancho, Align::Right, QStringLiteral("#,##0.000"))),
        fila(etiqueta("Portes", c[10].X, 0.5, c[10].Ancho)),
        fila(deLista("Es_RMA_Texto", c[11].X, 0.5, c[11].Ancho)),
        fila(deLista("Destinatario_TipoServicio", c[12].X, 0.5, c[12].Ancho))};
    // the sums end where their columns end, the packages' before the kilos' begins
    const QString total = QStringView(report::kVariableTotal).toString();
    // With the starting widths the packages' column ends at 219 and the kilos' at 237. The
    // packages' sum then takes 207 to 219 and the kilos' 219 to 237, so the two can't overlap and
    // a kilo sum has 1 mm more than a row's figure.
    const double finBultos = c[8].X + c[8].Ancho, finKilos = c[9].X + c[9].Ancho;
    std::vector<Element> resumen{linea(0, 1, 277),
                                 texto(QStringLiteral("Totales"), 170, 2.5, 30, 8, true),
                                 campo(total + QStringLiteral("Bultos"), finBultos - 12, 2.5, 12,
                                       8, true, Align::Right, QStringLiteral("0")),
                                 campo(total + QStringLiteral("Kilos"), finBultos, 2.5,
                                       finKilos - finBultos, 8, true, Align::Right,
                                       QStringLiteral("#,###.000")),
                                 texto(QStringLiteral("Nº Total Envíos"), 170, 7.5, 30, 8, true),
                                 campo(total + QStringLiteral("Envios"), finBultos - 12, 7.5, 12,
                                       8, true, Align::Right, QStringLiteral("0"))};
    // The extra millimetre in the detail band's height keeps half a millimetre above and below
    // each row, as the elements start at 0.5.
    informe_.bands = {banda(BandKind::PageHeader, BajoTitulos + 1, std::move(cabecera)),
                      banda(BandKind::Detail, AltoFila + 1, std::move(detalle)),
                      banda(BandKind::Summary, 13, std::move(resumen))};
}

// The label strings are read at this call, so they have to be set before it. The report definition
// itself isn't changed, and the same object can be laid out again.
report::Document TQuickReportExpediciones::Preparar(data::DataSet& Lista,
                                                    const report::Registry& Cabeceras) const {
    // The callbacks below capture the list by reference and read its current row. They are right
    // only because the layout walks this very dataset.
    report::Binding b{&Lista, &Cabeceras, false};
    b.texts = {{QStringLiteral("QRFechaEnvio"), QRFechaEnvio},
               {QStringLiteral("QRLabelCodigoAlmacen"), QRLabelCodigoAlmacen},
               {QStringLiteral("QRLabelNombreAlmacen"), QRLabelNombreAlmacen},
               {QStringLiteral("QRLabelCodigoAgencia"), QRLabelCodigoAgencia},
               {QStringLiteral("QRLabelNombreAgencia"), QRLabelNombreAgencia}};
    // Rows that fail this test stay in the list and are just not printed.
    b.printsRow = [&Lista] { return filaActualConBultos(Lista); };
    // Runs with the cursor on the row about to print. Series "A" and number 123 give "A /123", the
    // same shape as the sample its column was measured with.
    b.beforeRow = [&Lista](report::Texts& t) {
        t[QStringLiteral("Albaran")] = textoCampo(Lista, "SerieAlbaran") + QStringLiteral(" /") +
                                       textoCampo(Lista, "NumeroAlbaran");
        t[QStringLiteral("Portes")] =
            portesPagados(Lista) ? QStringLiteral("Pagados") : QStringLiteral("Debidos");
    };
    // Each function returns what one row adds to its sum, not the sum. A shipment adds 1 to
    // "Envios", and its packages go through BultosEnteros before they are added.
    b.totals = {{QStringLiteral("Bultos"),
                 [&Lista] { return double(BultosEnteros(numero(Lista, "Bultos"))); }},
                {QStringLiteral("Kilos"), [&Lista] { return numero(Lista, "Peso"); }},
                {QStringLiteral("Envios"), [] { return 1.0; }}};
    report::Document d = prepararSobreLista(informe_, b, Lista);
    // The document carries its own title, set here to the same words as the report's name.
    d.title = QStringLiteral("Facturación del Transporte");
    return d;
}

// The labels are filled before Preparar copies them, and the header datasets close when the
// function ends, after the preview call has returned.
void ImprimirListadoNormal(TDatos& Datos, const CabeceraListadoExpediciones& Cabecera) {
    TQuickReportExpediciones Informe;
    CabecerasAbiertas Cabeceras(Datos);
    data::DataSet& Lista = Datos.RxExpediciones;
    // The date is that of the row the cursor is on at this moment; nothing moves to the first row
    // beforehand. An empty or closed list leaves it blank.
    Informe.QRFechaEnvio = hayFila(Lista) ? textoCampo(Lista, "FechaEnvio") : QString();
    Informe.QRLabelNombreAgencia = Cabecera.NombreAgencia;
    Informe.QRLabelCodigoAgencia = Cabecera.CodigoAgencia;
    Informe.QRLabelNombreAlmacen = Cabecera.NombreAlmacen;
    Informe.QRLabelCodigoAlmacen = Cabecera.CodigoAlmacen;
    mostrar(Informe.Preparar(Lista, Cabeceras.Registro));
}

// --- SEUR load manifest

TotalesManifiestoSEUR CalcularTotalesManifiestoSEUR(const data::DataSet& Lista) {
    // Starts from zeros, and a closed list returns them as they are. Rows are read by index, so
    // the cursor doesn't move and the grid shows no scrolling.
    TotalesManifiestoSEUR T;
    if (!Lista.active()) return T;
    const auto f = [&Lista](const char* Campo) -> const data::Field& {
        return Lista.fieldByName(QLatin1String(Campo));
    };
    // The fields are looked up once, before the loop, instead of by name for each row.
    const data::Field& Sel = f("Seleccionar");
    const data::Field& Bultos = f("Bultos");
    const data::Field& Peso = f("Peso");
    const data::Field& Reembolso = f("Valor_Reembolso_SEUR");
    const data::Field& Seguro = f("Valor_Seguro_seur");
    for (int i = 0; i < Lista.recordCount(); ++i) {
        // The same test the manifest uses to decide which rows print, so the totals match the
        // printed lines. Changing it in one place only would make them disagree.
        if (!FilaConBultos(Lista.valueAt(i, Sel), Lista.valueAt(i, Bultos))) continue;
        T.TotalValorReembolso_SEUR += Lista.valueAt(i, Reembolso).toDouble();
        T.TotalValorSeguro_SEUR += Lista.valueAt(i, Seguro).toDouble();
        T.TotalEnvios += 1;
        // Converted row by row, before adding, exactly as the shipment listing does for its own
        // sum.
        T.Totalbultos += BultosEnteros(Lista.valueAt(i, Bultos).toDouble());
        T.TotalKilos += Lista.valueAt(i, Peso).toDouble();
    }
    return T;
}

// Pads the counter with zeros to five digits: code "AB" and counter 42 give "AB-00042". A longer
// counter isn't cut, so 123456 gives "AB-123456".
QString NumeroManifiestoSEUR(const QString& CodigoIntegracion, int Contador) {
    return CodigoIntegracion + u'-' + QString::number(Contador).rightJustified(5, u'0');
}

TQuickReportExpedicionesSeurAmpliado::TQuickReportExpedicionesSeurAmpliado()
    : informe_(informeApaisado(QStringLiteral("Manifiesto de Carga"))) {
    // The company's data comes from qEmpresa, but the two warehouse lines are labels, as Preparar
    // composes them from the list's current row.
    std::vector<Element> cabecera{
        logotipo(),
        campo(QStringLiteral("qEmpresa.NOMBRE"), 40, 0, 95, 9, true),
        campo(QStringLiteral("qEmpresa.DIRECCION"), 40, 5, 95),
        texto(QStringLiteral("CIF/NIF:"), 40, 9, 14),
        campo(QStringLiteral("qEmpresa.NIF"), 54, 9, 40),
        etiqueta("DireccionAlmacen", 40, 13, 95),
        etiqueta("PoblacionAlmacen", 40, 17, 95),
        texto(QStringLiteral("Manifiesto de Carga"), 140, 0, 70, 14, true, Align::Center),
        texto(QStringLiteral("CCC:"), 140, 9, 20, 8, true),
        texto(QStringLiteral("CLIENTE:"), 140, 13, 20, 8, true),
        texto(QStringLiteral("DIRECCIÓN:"), 140, 17, 20, 8, true),
        texto(QStringLiteral("Fecha:"), 222, 0, 22),
        campo(QStringView(report::kVariableDate).toString(), 244, 0, 20),
        texto(QStringLiteral("Página"), 222, 4, 22),
        campo(QStringView(report::kVariablePage).toString(), 244, 4, 12),
        texto(QStringLiteral("Fecha Envío"), 222, 8, 22, 8, true),
        etiqueta("QRFechaEnvio", 244, 8, 25, 8, true),
        texto(QStringLiteral("Nº Documento"), 222, 12, 24, 8, true),
        etiqueta("QRLabelNumeroDocumento", 249, 12, 28, 8, true),
        texto(QStringLiteral("Remit"), 222, 16, 24, 8, true),
        etiqueta("QRLabelCodigoRemitente", 249, 16, 28)};
    // the header's totals, three pairs a line
    const std::pair<const char*, const char*> totales[] = {
        {"TOTAL REEEMBOLSO: ", "QRLabelTotalReembolso"},
        {"TOTAL SEGURO: ", "QRLabelTotalSeguro"},
        {"TOTAL VALOR RS: ", "QRLabelTotaValorRS"},
        {"TOTAL EXP:", "QRLabelTotalEnvios"},
        {"TOTAL BULTOS: ", "QRTotalBultos"},
        {"TOTAL KG: ", "QRTotalKilos"}};
    // The remainder by 3 chooses the pair's column and the division by 3 its line. The fifth pair,
    // with n = 4, goes to x = 92.3 and y = 25.5. A pair takes 70 mm, so the third column ends at
    // 254.6, inside the sheet.
    int n = 0;
    for (const auto& [Titulo, Etiqueta] : totales) {
        const double x = (n % 3) * 92.3;
        const double y = 21.5 + (n / 3) * 4;
        cabecera.push_back(texto(QString::fromUtf8(Titulo), x, y, 40, 7.5, true));
        cabecera.push_back(etiqueta(Etiqueta, x + 40, y, 30, 7.5, false, Align::Right));
        ++n;
    }
    cabecera.push_back(linea(0, 30.5, 277));
    // the figures' columns as wide as their title and longest value take in the face that
    // prints them (the payment a letter after 3 mm); the names are cut and give up width
    struct Columna {
        const char* Titulo;
        double X;
        double Ancho;
        Align Alineacion;
        const char* Mayor = nullptr;
    };
    // Unlike the listing's, these columns carry their starting position, since their gaps aren't
    // even: the kilos end at 222 and the payment starts at 224. The detail again refers to them by
    // index.
    Columna c[] = {{"Referencia", 0, 40, Align::Left},
                   {"Consignatario", 40, 72, Align::Left},
                   {"Destino", 112, 58, Align::Left},
                   {"Servicio", 170, 20, Align::Left},
                   {"Bultos", 190, 13, Align::Right, "88888"},
                   {"Kilos", 203, 19, Align::Right, "88.888,888"},
                   {"Portes", 224, 12, Align::Left, "WW"},
                   {"Reembolso", 236, 20, Align::Right, "8.888.888,88"},
                   {"Seguro", 256, 21, Align::Right, "8.888.888,88"}};
    {
        report::Font Titulos, Valores;
        Titulos.size = Valores.size = 8;
        Titulos.bold = true;
        std::vector<report::ColumnFit> Encaje;
        for (const Columna& k : c) {
            report::ColumnFit f;
            f.x = k.X;
            f.width = k.Ancho;
            f.cut = !k.Mayor;
            f.needed = report::textWidth(Titulos, QString::fromUtf8(k.Titulo));
            // The payment letter is printed 3 mm to the right of its column's edge, so the space
            // before it counts as part of the needed width. The detail's label must use the same 3
            // mm.
            if (k.Mayor)
                f.needed = std::max(f.needed, (QLatin1String(k.Titulo) == "Portes" ? 3 : 0) +
                                                  report::textWidth(Valores, QLatin1String(k.Mayor)));
            Encaje.push_back(f);
        }
        // No minimum gap is asked for here: in the starting table most columns already touch.
        report::fitColumns(Encaje, 0, 277);
        for (size_t i = 0; i < Encaje.size(); ++i) {
            c[i].X = Encaje[i].x;
            c[i].Ancho = Encaje[i].width;
        }
    }
    // Made after the fitting, so each title stands over the values that share its position.
    for (const Columna& k : c)
        cabecera.push_back(
            texto(QString::fromUtf8(k.Titulo), k.X, 31.5, k.Ancho, 8, true, k.Alineacion));
    cabecera.push_back(linea(0, 36.5, 277));
    const QString dinero = QStringLiteral("#,##0.00");
    // A shipment takes four lines, at 0.5, 4.5, 8.5 and 12.5, and a rule at 17 closes it. The
    // lines under the consignee and the destination hang from their columns' X and follow them
    // when the fitting moves them, while the reference line keeps its fixed 0 to 40 mm. The
    // locality gets what the postal code's 14 mm leave of its column.
    std::vector<Element> detalle{
        deLista("ReferenciaAlbaran", c[0].X, 0.5, c[0].Ancho),
        texto(QStringLiteral("Ref. Albarán:"), 0, 4.5, 18, 7),
        etiqueta("RefAlbaran", 18, 4.5, 22, 7),
        deLista("NombreCliente", c[1].X, 0.5, c[1].Ancho),
        deLista("Direccion", c[1].X, 4.5, c[1].Ancho),
        texto(QStringLiteral("TLF."), c[1].X, 8.5, 8),
        deLista("Telefono", c[1].X + 8, 8.5, 40),
        deLista("CPostal", c[2].X, 0.5, 14),
        deLista("Localidad", c[2].X + 14, 0.5, c[2].Ancho - 14),
        deLista("Provincia", c[2].X, 4.5, c[2].Ancho),
        texto(QStringLiteral("País Destino:"), c[2].X, 8.5, 20),
        deLista("CodigoPaisCliente", c[2].X + 20, 8.5, 10),
        deLista("Delegacion_Destino", c[3].X, 4.5, c[3].Ancho),
        deLista("Servicio_Contratado_SEUR", c[3].X, 0.5, c[3].Ancho),
        deLista("Bultos", c[4].X, 0.5, c[4].Ancho, Align::Right),
        deLista("Peso", c[5].X, 0.5, c[5].Ancho, Align::Right, QStringLiteral("#,##0.000")),
        etiqueta("QRPortes", c[6].X + 3, 0.5, c[6].Ancho - 3),
        deLista("Valor_Reembolso_SEUR", c[7].X, 0.5, c[7].Ancho, Align::Right, dinero),
        deLista("Valor_Seguro_seur", c[8].X, 0.5, c[8].Ancho, Align::Right, dinero),
        texto(QStringLiteral("OBS:"), 0, 12.5, 8, 7, true),
        deLista("Notas", 8, 12.5, 269),
        linea(0, 17, 277)};
    std::vector<Element> resumen{
        texto(QStringLiteral("MANIFIESTO DE CARGA de : "), 0, 2, 62, 9, true),
        campo(QStringView(report::kVariableDate).toString(), 62, 2, 30, 9, true),
        texto(QStringLiteral("TOTAL GENERAL "), 0, 8, 40, 9, true)};
    const std::pair<const char*, const char*> generales[] = {
        {"Total Expediciones ", "QRLabelTotalEnviosGeneral"},
        {"Total Bultos", "QRLabelQRTotalBultosGeneral"},
        {"Total KGS", "QRLabelTotalKilosGeneral"},
        {"Total Reembolso", "QRLabelTotalReembolsoGeneral"},
        {"Total Seguro", "QRLabelTotalSeguroGeneral"},
        {"Total Valor RS:", "QRLabelTotaValorRSGeneral"}};
    // Counts from zero again for the second grid, whose lines are 4.5 mm apart: the fourth pair, n
    // = 3, lands at x = 0 and y = 17.5 and ends above the notes' title at 23.
    n = 0;
    for (const auto& [Titulo, Etiqueta] : generales) {
        const double x = (n % 3) * 92.3;
        const double y = 13 + (n / 3) * 4.5;
        resumen.push_back(texto(QString::fromUtf8(Titulo), x, y, 40, 8, true));
        resumen.push_back(etiqueta(Etiqueta, x + 40, y, 30, 8, false, Align::Right));
        ++n;
    }
    resumen.push_back(texto(QStringLiteral("Observaciones"), 0, 23, 40, 8, true));
    // The notes are the one wrapped text here: 8 mm hold two lines of 8 points, and they end at
    // 35.5, before the boxes at 37. Longer notes need a taller box, with everything below moved
    // down.
    Element notas = etiqueta("QRLabelNotas", 0, 27.5, 277);
    notas.height = 8;
    notas.wrap = true;
    resumen.push_back(notas);
    // Two signature boxes of 100 by 20 mm, spanning 20 to 120 and 157 to 257. They end at 57,
    // inside the summary band's 59.
    for (const auto& [Titulo, X] :
         {std::pair{"Cliente ", 20.0}, std::pair{"conforme Conductor", 157.0}}) {
        Element caja = elemento(ElementKind::Box, X, 37, 100, 20, 8, false, Align::Left);
        resumen.push_back(caja);
        resumen.push_back(texto(QString::fromUtf8(Titulo), X + 2, 38, 60, 8, true));
    }
    informe_.bands = {banda(BandKind::PageHeader, 38, std::move(cabecera)),
                      banda(BandKind::Detail, 18, std::move(detalle)),
                      banda(BandKind::Summary, 59, std::move(resumen))};
}

// Each figure goes to two labels, one in the page header and one in the closing summary. It has to
// run before Preparar, which copies the strings as they stand.
void TQuickReportExpedicionesSeurAmpliado::AsignarTotales(const TotalesManifiestoSEUR& T) {
    const QString dinero = QStringLiteral("#,##0.00");
    QRLabelTotalReembolso = QRLabelTotalReembolsoGeneral =
        text::formatNumber(T.TotalValorReembolso_SEUR, dinero);
    QRLabelTotalSeguro = QRLabelTotalSeguroGeneral =
        text::formatNumber(T.TotalValorSeguro_SEUR, dinero);
    // nothing adds to the "Valor RS" totals
    QRLabelTotaValorRS = QRLabelTotaValorRSGeneral = text::formatNumber(0, QStringLiteral("0"));
    QRLabelTotalEnvios = QRLabelTotalEnviosGeneral = QString::number(T.TotalEnvios);
    QRTotalBultos = QRLabelQRTotalBultosGeneral = QString::number(T.Totalbultos);
    // The header shows the kilos with three decimals and the summary with two, so the same total
    // may look rounded at the end.
    QRTotalKilos = text::formatNumber(T.TotalKilos, QStringLiteral("#,##0.000"));
    QRLabelTotalKilosGeneral = text::formatNumber(T.TotalKilos, dinero);
}

report::Document TQuickReportExpedicionesSeurAmpliado::Preparar(
    data::DataSet& Lista, const report::Registry& Cabeceras) const {
    report::Binding b{&Lista, &Cabeceras, false};
    // The warehouse's address is taken from the row the cursor is on before the layout starts to
    // move it. It is therefore one address for the whole manifest, whatever later rows hold.
    const bool fila = hayFila(Lista);
    const auto deFila = [&](const char* Campo) {
        return fila ? textoCampo(Lista, Campo) : QString();
    };
    // Joins the postal code, town and province with single spaces and skips empty ones: "28001",
    // an empty town and "Madrid" give "28001 Madrid". With nothing to join the line is blank.
    QString Poblacion = deFila("CPAlmacenOrigen");
    for (const char* Campo : {"LocalidadAlmacen", "ProvinciaAlmacen"}) {
        const QString t = deFila(Campo);
        if (t.isEmpty()) continue;
        if (!Poblacion.isEmpty()) Poblacion += u' ';
        Poblacion += t;
    }
    // The keys must repeat the names given to etiqueta in the constructor letter by letter. A new
    // label needs an entry here as well as its element.
    b.texts = {{QStringLiteral("QRFechaEnvio"), QRFechaEnvio},
               {QStringLiteral("QRLabelCodigoRemitente"), QRLabelCodigoRemitente},
               {QStringLiteral("QRLabelNumeroDocumento"), QRLabelNumeroDocumento},
               {QStringLiteral("QRLabelNotas"), QRLabelNotas},
               {QStringLiteral("QRLabelTotalReembolso"), QRLabelTotalReembolso},
               {QStringLiteral("QRLabelTotalSeguro"), QRLabelTotalSeguro},
               {QStringLiteral("QRLabelTotaValorRS"), QRLabelTotaValorRS},
               {QStringLiteral("QRLabelTotalEnvios"), QRLabelTotalEnvios},
               {QStringLiteral("QRTotalBultos"), QRTotalBultos},
               {QStringLiteral("QRTotalKilos"), QRTotalKilos},
               {QStringLiteral("QRLabelTotalReembolsoGeneral"), QRLabelTotalReembolsoGeneral},
               {QStringLiteral("QRLabelTotalSeguroGeneral"), QRLabelTotalSeguroGeneral},
               {QStringLiteral("QRLabelTotaValorRSGeneral"), QRLabelTotaValorRSGeneral},
               {QStringLiteral("QRLabelTotalEnviosGeneral"), QRLabelTotalEnviosGeneral},
               {QStringLiteral("QRLabelQRTotalBultosGeneral"), QRLabelQRTotalBultosGeneral},
               {QStringLiteral("QRLabelTotalKilosGeneral"), QRLabelTotalKilosGeneral},
               {QStringLiteral("DireccionAlmacen"), deFila("DireccionAlmacen")},
               {QStringLiteral("PoblacionAlmacen"), Poblacion}};
    b.printsRow = [&Lista] { return filaActualConBultos(Lista); };
    // Here the reference has no space before the slash, "A/123", unlike the shipment listing.
    b.beforeRow = [&Lista](report::Texts& t) {
        t[QStringLiteral("RefAlbaran")] =
            textoCampo(Lista, "SerieAlbaran") + u'/' + textoCampo(Lista, "NumeroAlbaran");
        t[QStringLiteral("QRPortes")] =
            portesPagados(Lista) ? QStringLiteral("F") : QStringLiteral("D");
    };
    return prepararSobreLista(informe_, b, Lista);
}

void ImprimirManifiestoSEUR(TDatos& Datos) {
    data::DataSet& Lista = Datos.RxExpediciones;
    // The shared totals are cleared before the calculation, so if it failed they would hold zeros
    // and not the previous manifest's figures.
    Datos.TotalEnvios = 0;
    Datos.Totalbultos = 0;
    Datos.TotalKilos = 0;
    Datos.TotalValorReembolso_SEUR = 0;
    Datos.TotalValorSeguro_SEUR = 0;
    const TotalesManifiestoSEUR T = CalcularTotalesManifiestoSEUR(Lista);
    Datos.TotalEnvios = T.TotalEnvios;
    Datos.Totalbultos = T.Totalbultos;
    Datos.TotalKilos = T.TotalKilos;
    Datos.TotalValorReembolso_SEUR = T.TotalValorReembolso_SEUR;
    Datos.TotalValorSeguro_SEUR = T.TotalValorSeguro_SEUR;
    // The shipping date and the warehouse's address are read from the current row, so the cursor
    // goes to the first one before either is taken. It is the list's first row, even if that row
    // isn't printed.
    if (hayFila(Lista)) Lista.first();

    TQuickReportExpedicionesSeurAmpliado Informe;
    Informe.AsignarTotales(T);
    CabecerasAbiertas Cabeceras(Datos);
    // Has to come before the client code, the integration code and the notes are read below.
    CargarConfiguracionSEUR();
    Informe.QRFechaEnvio = hayFila(Lista) ? textoCampo(Lista, "FechaEnvio") : QString();
    // what every printed row sets is the same for the whole manifest: the counter is read once
    Informe.QRLabelCodigoRemitente = CodigoClienteSEUR;
    // Built before the layout, so every page's header carries the same document number.
    Informe.QRLabelNumeroDocumento =
        NumeroManifiestoSEUR(CodigoIntegracion_SEUR, Datos.ContadorInternoSEUR(3, 0));
    Informe.QRLabelNotas = ObservacionesEnvioSEUR;
    mostrar(Informe.Preparar(Lista, Cabeceras.Registro));
}

// --- SEUR manifest from SEUR's service

const QString kSinConfiguracionManifiestoSEUR = QStringLiteral(
    "La empresa no tiene configurados los envíos a SEUR: no se ha pedido el manifiesto.");

// Depends on the day passed in and on the company's stored sender data, not on the list or its
// ticks. Without the main window there are no databases to read from, and it returns without a
// message.
void ImprimirManifiestoSEURWebService(const QDateTime& Desde) {
    if (!FormPrincipalTransportes) return;
    TDatosEnvioSEUR Lecturas(&FormPrincipalTransportes->BaseDatosKESTREL,
                             &FormPrincipalTransportes->IBTTransportes);
    const seur::RemitenteSEUR R = Lecturas.LeerRemitente(IdEmpresaMensajeria());
    // Whether a sender row was found must be asked while the query is still open, hence this line
    // before the close. The sender's data was already returned in R, so it stays usable
    // afterwards.
    const bool Configurada = !Lecturas.qDatosRemitente.isEmpty();
    Lecturas.qDatosRemitente.close();
    if (!Configurada) {
        Aviso(kSinConfiguracionManifiestoSEUR);
        return;
    }
    // Reached only with a sender row. Its tax number, franchise and credentials come from that
    // row, the day from the caller.
    seur::PeticionManifiestoSEUR P;
    P.Nif = R.Nif;
    P.Franquicia = R.Franquicia;
    P.Dia = Desde;
    P.Usuario = R.Usuario;
    P.Clave = R.Clave;
    seur::ImprimirManifiestoWebService(seur::LeerInstalacionSEUR(), P,
                                       seur::EntornoProgramaManifiestoSEUR());
}

// --- hand-off to the host's listing program

LineasListadoExpediciones ConstruirLineasListadoExpediciones(const QString& Sentencia,
                                                             int IdEmpresa) {
    // Raised to capitals first, so the three searches below find their words however the sentence
    // was written.
    QString T = text::upperSpanish(Sentencia);
    // Each clause must fit on one line of the file. The breaks are removed without leaving a
    // space, so the query's lines need a blank of their own at the joint to keep words apart.
    T.remove(u'\r').remove(u'\n');
    T.replace(QStringLiteral(":PAREMPRESA"), QString::number(IdEmpresa));
    LineasListadoExpediciones L;
    // For company 7, "select * from T where A = :parempresa order by B" gives "WHERE A = 7 " and
    // "ORDER BY B"; the space before ORDER stays in the first part.
    const qsizetype Where = T.indexOf(QStringLiteral("WHERE"));
    const qsizetype Orden = T.indexOf(QStringLiteral("ORDER BY"));
    // Without an ORDER BY after it, the WHERE part runs to the end of the text. A missing clause
    // leaves its string empty.
    if (Where >= 0) L.Where = T.mid(Where, Orden > Where ? Orden - Where : -1);
    if (Orden >= 0) L.OrderBy = T.mid(Orden);
    return L;
}

// The arguments are told apart by position alone, so their order and number must stay. The first
// six come from the context and the others are constants.
QStringList ArgumentosListadoExpediciones(const ContextoListadoExpediciones& C) {
    return {QString::number(C.IdEmpresa),
            QString::number(C.IdGrupoEmpresas),
            C.BaseDatos,
            QString::number(C.IdUsuario),
            C.Usuario,
            C.Password,
            QStringLiteral("1"),
            QStringLiteral("3300301201"),
            QStringLiteral("0"),
            QStringLiteral("Ruvalo.exe"),
            QStringLiteral("0"),
            QStringLiteral("0"),
            QStringLiteral("2")};
}

// The name carries the user's, so two users listing at the same time from one folder don't
// overwrite each other: "ana" gives "ana_ListadoExpedicion.txt".
QString FicheroListadoExpediciones(const QString& Usuario) {
    return Usuario + QStringLiteral("_ListadoExpedicion.txt");
}

void ListadosDeExpediciones(const QString& SentenciaAlbaranes,
                            const ContextoListadoExpediciones& C) {
    // The user name becomes part of a file name, so it is checked before anything else. If it is
    // refused, no file is written and no program starts.
    if (!ComprobarNombreFichero(C.Usuario, QStringLiteral("El nombre de usuario"))) return;
    const LineasListadoExpediciones L =
        ConstruirLineasListadoExpediciones(SentenciaAlbaranes, C.IdEmpresa);
    const QString Ruta = files::besideExecutable(FicheroListadoExpediciones(C.Usuario));
    // Converted before the file is opened, so a character the code page lacks stops the listing
    // with nothing touched on disk. Both line ends are written even for an empty clause, which
    // keeps the order clause on the second line.
    const QByteArray Bytes = text::toWindows1252OrThrow(
        L.Where + QStringLiteral("\r\n") + L.OrderBy + QStringLiteral("\r\n"),
        QStringLiteral("el fichero del listado"));
    // QSaveFile writes to a temporary file and replaces the real one at commit, so a failure
    // halfway leaves the earlier file whole.
    QSaveFile Fichero(Ruta);
    // The checks run in this order and stop at the first failure; a short write counts as one.
    // Throwing here keeps the program below from starting on a file left by an earlier listing.
    if (!Fichero.open(QIODevice::WriteOnly) || Fichero.write(Bytes) != Bytes.size() ||
        !Fichero.commit())
        throw std::runtime_error(QStringLiteral("No se ha podido escribir el fichero %1: %2")
                                     .arg(Ruta, Fichero.errorString())
                                     .toStdString());
    // Last on purpose: the file with the clauses is complete under its final name before the
    // program starts.
    host::startProgram(kProgramaListados, ArgumentosListadoExpediciones(C));
}
