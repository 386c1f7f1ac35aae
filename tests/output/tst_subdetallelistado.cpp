// A sub-detail over a fresh host database: under each row of the caller's label table, every
// line of its delivery note from a template query bound to the row's note id, with the sums of
// each note and of the whole listing, printed and previewed to PDF and read back with
// pdftotext; a note without lines prints nothing under it; a long note goes on to the next
// page with its lines whole and in order; the band's query chosen in the designer, refused
// when missing; export and import byte for byte.
#include "output/TDatosInformes.h"
#include "output/TFormEdicionListado.h"
#include "output/TFormVistaPrevia.h"
#include "platform/files/inifile.h"
#include "platform/print/printing.h"
#include "platform/report/model.h"
#include "platform/report/render.h"
#include "support/entornoexpediciones.h"
#include "support/etiquetaspdf.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QtTest>

#include <map>
#include <set>

using testsupport::EntornoExpediciones;

namespace {

// Note 4 has no lines; note 5 has enough to fill more than a page.
constexpr int kSinLineas = 4;
constexpr int kLargo = 5;

// A missing or unreadable file gives the marker text instead of an empty array, so a comparison
// with the expected bytes fails visibly and cannot be taken for an empty file.
QByteArray leer(const QString& fichero) {
    QFile f(fichero);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<no existe>");
}

// Two decimals, decimal comma and thousands point, from a whole number of cents.
QString importe(qint64 centimos) {
    // Works on integers so no rounding enters the expected text. The points go in from right to
    // left, which keeps the positions still to be visited valid: 1234567 cents gives "12345", the
    // loop inserts at 2, and the result is "12.345,67".
    QString entero = QString::number(centimos / 100);
    for (int i = int(entero.size()) - 3; i > 0; i -= 3) entero.insert(i, u'.');
    // The cents are padded to two digits, so 60005 cents ends in ",05" and not in ",5".
    return entero + u',' + QStringLiteral("%1").arg(centimos % 100, 2, 10, QLatin1Char('0'));
}

report::Element campo(double x, double y, double ancho, const QString& expresion) {
    report::Element e;
    e.kind = report::ElementKind::Field;
    e.x = x;
    e.y = y;
    e.width = ancho;
    e.height = 5;
    e.expression = expresion;
    return e;
}

// Sets only what all the bands here share; a query, a group field or an alignment has to be
// assigned afterwards on the returned band.
report::Band banda(report::BandKind tipo, double alto, std::vector<report::Element> elementos) {
    report::Band b;
    b.kind = tipo;
    b.height = alto;
    b.elements = std::move(elementos);
    return b;
}

const QString kTabla = QStringLiteral("RxMDEtiquetasAlbaranesVenta");

// The caller's label rows drive the detail; under each, the lines of its note.
report::Report plantillaLineas() {
    // The tests reach the bands of this report by position: 0 detail, 1 sub-detail header, 2
    // sub-detail, 3 sub-detail footer, 4 summary. A change in that order means changing the
    // indexes in the tests too.
    report::Report r;
    r.name = QStringLiteral("Albaranes con sus líneas");
    r.dataset = kTabla;
    report::Query q;
    q.name = QStringLiteral("qLineas");
    // The order by line id must stay the same as in esperado(), because the texts are compared as
    // ordered lists. It also makes the id in the sub-detail footer that of the note's last line.
    q.sql = QStringLiteral(
        "SELECT L.IDLINEASALBARANVENTA, A.NOMBRE, L.IMPORTE\r\n"
        "FROM LINEASALBARANVENTA L LEFT JOIN ARTICULOS A ON A.IDARTICULOS = L.ARTICULO\r\n"
        "WHERE L.ALBARANVENTA = :ALBARAN\r\n"
        "ORDER BY L.IDLINEASALBARANVENTA");
    // The parameter takes its value from a field of the caller's table, which is what ties the
    // lines to the row being printed.
    q.params = {{QStringLiteral("ALBARAN"), report::ParamKind::Field,
                 kTabla + QStringLiteral(".ALBARANVENTA")}};
    r.queries = {q};
    report::Element cabecera;
    cabecera.kind = report::ElementKind::Text;
    cabecera.x = 10;
    cabecera.width = 60;
    cabecera.height = 5;
    cabecera.text = QStringLiteral("Líneas:");
    report::Element suma;
    suma.kind = report::ElementKind::Field;
    suma.x = 140;
    suma.width = 40;
    suma.height = 5;
    // This sum is declared with a source, the sum flag and a mask, while the summary band writes
    // SUMA() inside an expression. The template therefore exercises both ways of totalling the
    // same column.
    suma.source = QStringLiteral("qLineas.IMPORTE");
    suma.sum = true;
    suma.mask = QStringLiteral("#,##0.00");
    suma.align = report::Align::Right;
    r.bands = {
        banda(
            report::BandKind::Detail, 7,
            {campo(0, 1, 100,
                   QStringLiteral("\"Albarán \" & ") + kTabla + QStringLiteral(".ALBARANVENTA"))}),
        banda(report::BandKind::SubDetailHeader, 6, {cabecera}),
        banda(report::BandKind::SubDetail, 6,
              {campo(10, 0, 120,
                     QStringLiteral(
                         "\"Línea \" & qLineas.IDLINEASALBARANVENTA & \" \" & qLineas.NOMBRE")),
               campo(140, 0, 40, QStringLiteral("FORMATO(qLineas.IMPORTE, \"#,##0.00\")"))}),
        banda(report::BandKind::SubDetailFooter, 6,
              {campo(10, 0, 120,
                     QStringLiteral("\"Suma del albarán \" & ") + kTabla +
                         QStringLiteral(".ALBARANVENTA & \" hasta la línea \" & "
                                        "qLineas.IDLINEASALBARANVENTA")),
               suma}),
        banda(report::BandKind::Summary, 12,
              {campo(0, 0, 150,
                     QStringLiteral("\"Total líneas: \" & FORMATO(SUMA(qLineas.IMPORTE), "
                                    "\"#,##0.00\")")),
               campo(0, 6, 150, QStringLiteral("\"Albaranes: \" & SUMA(1)"))})};
    // Only the sub-detail band names the query. Its header and footer are left without one, and
    // the export test counts on the attribute appearing once.
    r.bands[2].query = q.name;
    // Element 1 is the amount. It is aligned right like the sum in the footer; campo() leaves the
    // default alignment.
    r.bands[2].elements[1].align = report::Align::Right;
    return r;
}

// The lines of the listing's own texts, blanks collapsed, in the order printed.
QStringList lineasListado(const QString& texto) {
    // Text that starts with none of the prefixes is dropped. Because of its trailing blank, "Línea
    // " does not match the heading "Líneas:", and simplified() closes the wide gap between a
    // description and its right-aligned amount, so both compare as one text.
    QStringList out;
    for (const QString& l : texto.split(u'\n')) {
        const QString s = l.simplified();
        for (const char* inicio :
             {"Albarán ", "Líneas:", "Línea ", "Suma del albarán ", "Total líneas", "Albaranes:"})
            if (s.startsWith(QString::fromUtf8(inicio))) {
                out << s;
                break;
            }
    }
    return out;
}

}  // namespace

// One database serves the whole run, while the report module is built anew for each test and each
// data row. The inserted lines are shared and must not be changed by a test; templates live only
// in an unposted edit of the listings table, which cleanup() cancels.
class TestSubdetalleListado : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void lineasDeCadaAlbaranEnPdf_data();
    void lineasDeCadaAlbaranEnPdf();
    void saltoDePaginaConLineasEnteras();
    void sumasDelSubdetalleEnLosGrupos();
    void consultaDeLaBandaEnElDisenador();
    void subdetalleSinConsultaRechazado_data();
    void subdetalleSinConsultaRechazado();
    void exportarEImportarMismosBytes();

private:
    data::DataSet& tabla() { return Datos->tListados; }
    data::Field& blob() { return tabla().fieldByName(QStringLiteral("LISTADO")); }
    void conPlantilla(const report::Report& plantilla);
    void conAlbaranes(const QList<int>& albaranes);
    // What the listing must print for those notes, read by the test from the database.
    QStringList esperado(const QList<int>& albaranes);
    // Returns the notices and errors recorded since the previous call, and moves the mark forward.
    QStringList nuevos();

    std::unique_ptr<EntornoExpediciones> entorno_;
    std::unique_ptr<TDatosInformes> informes_;
    QString carpeta_;
    // Number of recorded messages already consumed by nuevos().
    qsizetype vistos_ = 0;
};

void TestSubdetalleListado::initTestCase() {
    entorno_ = std::make_unique<EntornoExpediciones>();
    carpeta_ = qEnvironmentVariable("RUVALO_DIR");
    // several lines on notes 1 to 3, none on note 4, sixty more on note 5; the amounts have
    // cents so that a sum in the wrong place shows
    entorno_->ejecutar(
        QStringLiteral("DELETE FROM LINEASALBARANVENTA WHERE ALBARANVENTA = %1").arg(kSinLineas));
    // The id runs on across the notes: note 1 gets 200 and 201, note 2 gets 202 to 204, note 3
    // gets 205 to 208. The amounts step by quarters, for example 615,00, 618,25, 621,50 and 624,75
    // on note 3; quarters are exact in binary, so turning them into whole cents loses nothing.
    int id = 200;
    for (int albaran : {1, 2, 3})
        for (int i = 0; i < albaran + 1; ++i, ++id)
            entorno_->ejecutar(
                QStringLiteral("INSERT INTO LINEASALBARANVENTA (IDLINEASALBARANVENTA, "
                               "ALBARANVENTA, ARTICULO, CANTIDADSTOCK1, CANTIDADSTOCK2, IMPORTE) "
                               "VALUES (%1, %2, %3, 1, 0, %4)")
                    .arg(id)
                    .arg(albaran)
                    .arg(1 + i % 2)
                    .arg(QString::number(id * 3 + 0.25 * (i % 4), 'f', 2)));
    // Ids 1000 to 1059 all begin with "10", which the page break test uses to recognise lines of
    // this note. The amounts go from 1000,00 to 2003,50, so the thousands point is printed as
    // well.
    for (int i = 0; i < 60; ++i)
        entorno_->ejecutar(
            QStringLiteral("INSERT INTO LINEASALBARANVENTA (IDLINEASALBARANVENTA, ALBARANVENTA, "
                           "ARTICULO, CANTIDADSTOCK1, CANTIDADSTOCK2, IMPORTE) VALUES (%1, %2, "
                           "%3, 1, 0, %4)")
                .arg(1000 + i)
                .arg(kLargo)
                .arg(1 + i % 2)
                .arg(QString::number(1000 + 17 * i + 0.5 * (i % 2), 'f', 2)));
    files::IniFile ini(QDir(carpeta_).filePath("Ruvalo.ini"));
    // Sends print jobs to the capture backend, where the tests can read them back through
    // print::capturedJobs().
    ini.writeString("Impresion", "Sistema", "Captura");
    ini.writeString("Impresion", "Impresoras", "Oficina");
    // The parameter has to be in place before init() opens the table.
    Datos->tListados.setParam(QStringLiteral("GrupoEmpresas"), 1);
}

void TestSubdetalleListado::cleanupTestCase() {
    entorno_.reset();
}

void TestSubdetalleListado::init() {
    // A new module per test means no rows of the label table and no preview pointer carry over
    // from the one before.
    informes_ = std::make_unique<TDatosInformes>();
    informes_->PrepararTipoListado(kTipoEtiquetasAlbaranes);
    Datos->tListados.close();
    Datos->tListados.open();
    // Emptying the folder lets a test expect exactly one job, or none, without counting those of
    // earlier tests.
    QDir(print::captureFolder()).removeRecursively();
    // Called for its side effect: messages recorded up to here are marked as seen and do not count
    // against the test.
    nuevos();
}

void TestSubdetalleListado::cleanup() {
    // conPlantilla() leaves the row in edit mode on purpose; cancelling restores the stored
    // listing for the next test, also after a failed check.
    if (tabla().editing()) tabla().cancel();
    informes_.reset();
    // An answer left over means that a dialog the test prepared for was never shown.
    QVERIFY(entorno_->mensajes().remainingAnswers().isEmpty());
}

// Puts the template in the edit buffer of listing 1 without posting it. A second call in the same
// test comes after a cancel(). A failed QVERIFY here returns only from this helper; the calling
// test goes on.
void TestSubdetalleListado::conPlantilla(const report::Report& plantilla) {
    QVERIFY(tabla().locate(QStringLiteral("IDLISTADOS"), 1));
    tabla().edit();
    blob().setValue(report::write(plantilla));
}

void TestSubdetalleListado::conAlbaranes(const QList<int>& albaranes) {
    TvdRxMemoryData& t = informes_->RxMDEtiquetasAlbaranesVenta;
    t.close();
    t.open();
    // One row per note, in the order given, which is the order esperado() follows. Only the first
    // field, the note id, is filled.
    for (int albaran : albaranes) t.appendRecord({albaran});
}

// Builds the expected text independently of the report engine, with its own query and sums in
// whole cents. For the single note 4 it gives "Albarán 4", "Total líneas: 0,00" and "Albaranes:
// 1".
QStringList TestSubdetalleListado::esperado(const QList<int>& albaranes) {
    QStringList out;
    qint64 total = 0;
    for (int albaran : albaranes) {
        out << QStringLiteral("Albarán %1").arg(albaran);
        const QStringList lineas = entorno_->filas(
            QStringLiteral("SELECT L.IDLINEASALBARANVENTA, A.NOMBRE, "
                           "CAST(L.IMPORTE * 100 AS INTEGER) FROM LINEASALBARANVENTA L "
                           "JOIN ARTICULOS A ON A.IDARTICULOS = L.ARTICULO WHERE "
                           "L.ALBARANVENTA = %1 ORDER BY 1")
                .arg(albaran));
        // A note without lines has no heading and no sum, but its own row is already in the list
        // and it still counts in the final number of notes.
        if (lineas.isEmpty()) continue;
        out << QStringLiteral("Líneas:");
        qint64 suma = 0;
        QString ultima;
        for (const QString& fila : lineas) {
            const QStringList v = fila.split(u'|');
            // Passing the three values in a single arg() call replaces them in one pass, so a
            // percent sign in an article name would not be taken for a placeholder.
            out << QStringLiteral("Línea %1 %2 %3")
                       .arg(v.at(0), v.at(1), importe(v.at(2).toLongLong()));
            suma += v.at(2).toLongLong();
            ultima = v.at(0);
        }
        // The first arg() uses up %1; the second then fills the lowest placeholders left, %2 and
        // %3.
        out << QStringLiteral("Suma del albarán %1 hasta la línea %2 %3")
                   .arg(albaran)
                   .arg(ultima, importe(suma));
        total += suma;
    }
    out << QStringLiteral("Total líneas: ") + importe(total);
    out << QStringLiteral("Albaranes: %1").arg(albaranes.size());
    return out;
}

QStringList TestSubdetalleListado::nuevos() {
    const QList<ui::Message>& todos = entorno_->mensajes().recorded();
    QStringList textos;
    // Other kinds of message are skipped but still counted as seen, since the mark moves to the
    // end of the whole list.
    for (qsizetype i = vistos_; i < todos.size(); ++i)
        if (todos[i].kind == ui::MessageKind::Notice || todos[i].kind == ui::MessageKind::Error)
            textos << todos[i].text;
    vistos_ = todos.size();
    return textos;
}

void TestSubdetalleListado::lineasDeCadaAlbaranEnPdf_data() {
    QTest::addColumn<QList<int>>("albaranes");
    // The empty note stands between two with lines, so lines or sums carried over from note 1
    // would show under note 4 or note 2.
    QTest::newRow("varios, uno sin líneas entre ellos") << QList<int>{3, 1, kSinLineas, 2};
    QTest::newRow("solo uno sin líneas") << QList<int>{kSinLineas};
    QTest::newRow("el largo entre otros") << QList<int>{2, kLargo, kSinLineas, 1};
}

void TestSubdetalleListado::lineasDeCadaAlbaranEnPdf() {
    QFETCH(QList<int>, albaranes);
    conAlbaranes(albaranes);
    conPlantilla(plantillaLineas());
    const QStringList debe = esperado(albaranes);

    // printed: the capture backend holds the job's PDF
    informes_->ImprimirXCopias = 1;
    informes_->ImprimirListado(blob());
    // An empty list means that printing raised no notice and no error. The call also moves the
    // mark, so the check after the preview sees only the preview's messages.
    QCOMPARE(nuevos(), QStringList());
    const auto trabajos = print::capturedJobs(print::captureFolder());
    QCOMPARE(trabajos.size(), 1);
    const QString textoImpreso = testsupport::TextoPdf(trabajos[0].data, true);
    QCOMPARE(lineasListado(textoImpreso), debe);

    // previewed and saved as PDF from the preview: the same pages
    informes_->PrevisualizarListado(blob());
    QCOMPARE(nuevos(), QStringList());
    QVERIFY(informes_->UltimaVistaPrevia);
    TFormVistaPrevia& vista = *informes_->UltimaVistaPrevia;
    // The destination is set directly on the window before GuardarFichero() is called, and the
    // file is then read back from the same path.
    vista.FFichero = QDir(carpeta_).filePath(QStringLiteral("vista.pdf"));
    QVERIFY(vista.GuardarFichero());
    const QString textoVista = testsupport::TextoPdf(leer(vista.FFichero), true);
    QCOMPARE(lineasListado(textoVista), debe);
    // pdftotext ends a page with a form feed, so equal counts mean that both PDFs have the same
    // number of pages.
    QCOMPARE(textoVista.count(u'\f'), textoImpreso.count(u'\f'));
    // The preview window is still alive after PrevisualizarListado() returns; the test deletes it
    // before cleanup() destroys the module.
    delete informes_->UltimaVistaPrevia.data();
}

void TestSubdetalleListado::saltoDePaginaConLineasEnteras() {
    // The long note goes first so that the first page break falls among its lines; note 3 after it
    // shows that the listing carries on normally.
    const QList<int> albaranes = {kLargo, 3};
    conAlbaranes(albaranes);
    const report::Report r = plantillaLineas();
    const report::Document paginas = informes_->PrepararPaginas(r);
    QVERIFY(paginas.pages.size() >= 2);
    // every printed row of the sub-detail on one page, whole, and the pages in their order
    std::map<int, std::set<size_t>> paginasDe;
    // Collects, for each record number, the pages on which something of it was drawn. A record
    // split by a page break would end up with two pages in its set. Items with a negative record
    // are left out.
    for (size_t p = 0; p < paginas.pages.size(); ++p)
        for (const report::Primitive& i : paginas.pages[p].items)
            if (i.record >= 0) paginasDe[i.record].insert(p);
    const int lineas = entorno_
                           ->valor(QStringLiteral("SELECT COUNT(*) FROM LINEASALBARANVENTA "
                                                  "WHERE ALBARANVENTA IN (%1, 3)")
                                       .arg(kLargo))
                           .toInt();
    // Guards the test itself: with fewer lines the page break might not occur where the later
    // checks look for it.
    QVERIFY(lineas > 60);
    // Detail rows and sub-detail rows both take record numbers, so the count is the two notes plus
    // all their lines. A lost row would make it smaller.
    QCOMPARE(int(paginasDe.size()), int(albaranes.size()) + lineas);
    size_t anterior = 0;
    // The map is walked in ascending record number, which is the printing order, so the page may
    // stay the same or grow but not go back.
    for (const auto& [registro, en] : paginasDe) {
        QCOMPARE(en.size(), size_t(1));
        QVERIFY(*en.begin() >= anterior);
        anterior = *en.begin();
    }
    // read back: no line of the note cut between pages, none lost, in order
    const QString texto = testsupport::TextoPdf(report::toPdf(paginas), true);
    // Skipping empty parts drops the piece after the last form feed, which is not a page.
    const QStringList porPagina = texto.split(u'\f', Qt::SkipEmptyParts);
    QVERIFY(porPagina.size() >= 2);
    // The first page must end, and the second must begin, with a line of the long note. This
    // proves that the break falls between two of its lines and that no heading or sum is printed
    // around it.
    QVERIFY(lineasListado(porPagina.at(0)).last().startsWith(QStringLiteral("Línea 10")));
    QVERIFY(lineasListado(porPagina.at(1)).first().startsWith(QStringLiteral("Línea 10")));
    QCOMPARE(lineasListado(texto), esperado(albaranes));
}

void TestSubdetalleListado::sumasDelSubdetalleEnLosGrupos() {
    // the notes grouped by warehouse: a group footer sums the lines of its notes and counts
    // its notes, the summary sums every line
    const QList<std::pair<int, int>> filas = {{1, 7}, {3, 7}, {kSinLineas, 7}, {2, 8}};
    TvdRxMemoryData& t = informes_->RxMDEtiquetasAlbaranesVenta;
    t.close();
    t.open();
    for (const auto& [albaran, almacen] : filas) t.appendRecord({albaran, almacen});
    report::Report r = plantillaLineas();
    const QString almacen = kTabla + QStringLiteral(".ALMACEN");
    report::Band cabecera = banda(report::BandKind::GroupHeader, 6,
                                  {campo(0, 0, 80, QStringLiteral("\"Almacén \" & ") + almacen)});
    cabecera.groupField = almacen;
    // The two sums advance at different rates: SUMA(qLineas.IMPORTE) adds once per line, SUMA(1)
    // once per note. If the second followed the lines, note 3 alone would add four or more to the
    // count.
    report::Band pie = banda(
        report::BandKind::GroupFooter, 6,
        {campo(0, 0, 180,
               QStringLiteral("\"Suma almacén \" & ") + almacen +
                   QStringLiteral(" & \": \" & FORMATO(SUMA(qLineas.IMPORTE), \"#,##0.00\") & "
                                  "\" en \" & SUMA(1) & \" albaranes\""))});
    pie.groupField = almacen;
    r.bands.insert(r.bands.begin(), cabecera);
    // The position before the last places the footer after the sub-detail bands and ahead of the
    // summary, which stays at the end.
    r.bands.insert(r.bands.end() - 1, pie);
    const QStringList leido = testsupport::LineasPdf(report::toPdf(informes_->PrepararPaginas(r)));
    QStringList pies;
    for (const QString& l : leido)
        if (l.startsWith(QStringLiteral("Suma almacén "))) pies << l;
    // Takes the note ids as a comma-separated text for the IN clause and gives the sum already
    // formatted as it is printed.
    auto suma = [&](const QString& albaranes) {
        return importe(entorno_
                           ->valor(QStringLiteral("SELECT CAST(SUM(IMPORTE) * 100 AS INTEGER) "
                                                  "FROM LINEASALBARANVENTA WHERE ALBARANVENTA "
                                                  "IN (%1)")
                                       .arg(albaranes))
                           .toLongLong());
    };
    QCOMPARE(
        pies,
        (QStringList{
            QStringLiteral("Suma almacén 7: %1 en 3 albaranes")
                .arg(suma(QStringLiteral("1, 3, %1").arg(kSinLineas))),
            QStringLiteral("Suma almacén 8: %1 en 1 albaranes").arg(suma(QStringLiteral("2")))}));
    // Note 4 can be left out of this sum because its lines were deleted in initTestCase(); the
    // count below does include it.
    QVERIFY(leido.contains(QStringLiteral("Total líneas: ") + suma(QStringLiteral("1, 2, 3"))));
    QVERIFY(leido.contains(QStringLiteral("Albaranes: 4")));
}

void TestSubdetalleListado::consultaDeLaBandaEnElDisenador() {
    // the template without its sub-detail; the user adds the band, a field of the lines and
    // picks the band's query, as in the designer's window
    report::Report sin = plantillaLineas();
    // Removes positions 1 to 3, the sub-detail with its header and footer. The detail, the summary
    // and the query itself remain, so qLineas can still be chosen.
    sin.bands.erase(sin.bands.begin() + 1, sin.bands.begin() + 4);
    conPlantilla(sin);
    QString fallo;
    QStringList vista;
    // Stands in for the user while EditarListado() has the dialog open. A failed check inside
    // returns only from the lambda, so the results are kept in outer variables and compared after
    // the dialog has closed.
    informes_->AlMostrarDialogo = [&](QDialog& d) {
        auto& disenador = dynamic_cast<TFormEdicionListado&>(d);
        auto* bandas = disenador.findChild<QComboBox*>(QStringLiteral("Bandas"));
        auto* consulta = disenador.findChild<QComboBox*>(QStringLiteral("ConsultaBanda"));
        QVERIFY(bandas && consulta);
        // The query box is disabled for the band selected at opening and becomes enabled once the
        // sub-detail is chosen.
        QVERIFY(!consulta->isEnabled());
        bandas->setCurrentIndex(bandas->findText(QStringLiteral("Subdetalle")));
        QCOMPARE(disenador.BandaActual(), report::BandKind::SubDetail);
        QVERIFY(consulta->isEnabled());
        // the fields of the template's queries are offered
        const auto importe =
            disenador.ListaCampos()->findItems(QStringLiteral("qLineas.IMPORTE"), Qt::MatchExactly);
        QCOMPARE(importe.size(), 1);
        disenador.ListaCampos()->setCurrentItem(importe[0]);
        disenador.InsertarCampoElegido(report::ElementKind::Field);
        // without its query the band is refused
        fallo = disenador.Comprobar();
        QCOMPARE(consulta->currentText(), QString());
        consulta->setCurrentIndex(consulta->findText(QStringLiteral("qLineas")));
        // The choice in the box must reach the report being edited at once, without any further
        // step.
        QCOMPARE(disenador.Listado().band(report::BandKind::SubDetail)->query,
                 QStringLiteral("qLineas"));
        QCOMPARE(disenador.Comprobar(), QString());
        // the preview shows the band under the detail
        for (const report::Primitive& p : disenador.PaginasVista().pages.at(0).items)
            vista << p.text;
        disenador.resize(1500, 900);
        disenador.grab().save(QDir::temp().filePath(QStringLiteral("subdetalle-disenador.png")));
    };
    // Queued before the call because the answer is consumed while EditarListado() runs.
    entorno_->mensajes().addAnswers({"Aceptar"});
    informes_->EditarListado(blob(), false, false);
    // The hook holds references to local variables of this test, so it is removed before they go
    // out of scope.
    informes_->AlMostrarDialogo = nullptr;
    QCOMPARE(fallo, QStringLiteral("La banda de subdetalle no dice qué consulta imprime."));
    QCOMPARE(nuevos(), QStringList());
    // In the designer's preview a field shows its expression in square brackets instead of data.
    // indexOf() matches the whole text, and the item right after it must be the field of the new
    // band.
    const qsizetype detalle = vista.indexOf(QStringLiteral("[\"Albarán \" & ") + kTabla +
                                            QStringLiteral(".ALBARANVENTA]"));
    QVERIFY2(detalle >= 0, qPrintable(vista.join(u'\n')));
    QCOMPARE(vista.value(detalle + 1), QStringLiteral("[qLineas.IMPORTE]"));
    // Read again from the blob, to check what accepting the dialog left in the table and not only
    // what the designer held in memory.
    const report::Report guardada = report::read(blob().value().toByteArray());
    const report::Band* b = guardada.band(report::BandKind::SubDetail);
    QVERIFY(b);
    QCOMPARE(b->query, QStringLiteral("qLineas"));
    QCOMPARE(int(b->elements.size()), 1);
    QCOMPARE(b->elements[0].source, QStringLiteral("qLineas.IMPORTE"));
    QVERIFY(blob().value().toByteArray().contains("group=\"\" query=\"qLineas\">"));
}

void TestSubdetalleListado::subdetalleSinConsultaRechazado_data() {
    QTest::addColumn<QString>("consulta");
    QTest::addColumn<bool>("etiquetas");
    QTest::addColumn<QString>("motivo");
    QTest::newRow("sin consulta") << "" << false
                                  << "La banda de subdetalle no dice qué consulta imprime.";
    QTest::newRow("una que no está")
        << "qOtras" << false
        << "La banda de subdetalle imprime la consulta qOtras, que el listado no tiene.";
    // The query is valid in this row, so the label sheet is the only reason left for refusing.
    QTest::newRow("en una hoja de etiquetas")
        << "qLineas" << true << "Una hoja de etiquetas no puede tener banda de subdetalle.";
}

void TestSubdetalleListado::subdetalleSinConsultaRechazado() {
    QFETCH(QString, consulta);
    QFETCH(bool, etiquetas);
    QFETCH(QString, motivo);
    conAlbaranes({1, 2});
    report::Report r = plantillaLineas();
    r.bands[2].query = consulta;
    // Two labels across is what makes the page a label sheet for this check.
    if (etiquetas) r.page.across = 2;
    // the designer refuses it and keeps what was stored
    conPlantilla(plantillaLineas());
    // Kept from before the dialog, so the later comparison shows that accepting a refused template
    // leaves the blob untouched.
    const QByteArray guardada = blob().value().toByteArray();
    informes_->AlMostrarDialogo = [&](QDialog& d) {
        auto& disenador = dynamic_cast<TFormEdicionListado&>(d);
        // Replaces the whole report in one change, so the faulty template reaches the designer
        // without passing through its controls.
        disenador.Cambiar([&](report::Report& l) { l = r; });
    };
    entorno_->mensajes().addAnswers({"Aceptar"});
    informes_->EditarListado(blob(), false, false);
    informes_->AlMostrarDialogo = nullptr;
    QCOMPARE(nuevos(), QStringList{motivo});
    QCOMPARE(blob().value().toByteArray(), guardada);
    // Ends the edit begun by the first conPlantilla(), so the second one starts from the stored
    // row.
    tabla().cancel();
    // a stored one is refused at print time, nothing printed
    conPlantilla(r);
    informes_->ImprimirListado(blob());
    // Printing reports the same reason as the designer, behind its own prefix, so one text per
    // data row serves both checks.
    QCOMPARE(nuevos(),
             QStringList{QStringLiteral("Error en la impresión del listado ...\r\n") + motivo});
    QVERIFY(print::capturedJobs(print::captureFolder()).isEmpty());
}

void TestSubdetalleListado::exportarEImportarMismosBytes() {
    const QByteArray bytes = report::write(plantillaLineas());
    // Writing what was read must give identical bytes; the next check compares the reports
    // themselves, which would show a value lost in writing.
    QCOMPARE(report::write(report::read(bytes)), bytes);
    QCOMPARE(report::read(bytes), plantillaLineas());
    // One appearance for the whole template: bands without a query leave the attribute out, as the
    // header and footer below show.
    QCOMPARE(bytes.count("query=\""), 1);
    QVERIFY(bytes.contains("<band kind=\"sub-detail-header\" height=\"6\" group=\"\">"));
    QVERIFY(bytes.contains("<band kind=\"sub-detail-footer\" height=\"6\" group=\"\">"));
    // through the export file and back into another row
    const QString fichero = QDir(carpeta_).filePath(QStringLiteral("lineas.qr2"));
    conPlantilla(plantillaLineas());
    // Answers are used in order, the file name first. cleanup() fails the test if either is left
    // unused.
    entorno_->mensajes().addAnswers({fichero, "Cancelar"});
    informes_->SalvarListado(blob(), 0);
    QCOMPARE(nuevos(), QStringList());
    QCOMPARE(leer(fichero), bytes);
    // Drops the unposted template from row 1, so the bytes compared at the end have to come from
    // the exported file.
    tabla().cancel();
    QVERIFY(tabla().locate(QStringLiteral("IDLISTADOS"), 2));
    entorno_->mensajes().addAnswers({fichero, "Aceptar"});
    informes_->CargarListado(blob(), 0);
    QCOMPARE(nuevos(), QStringList());
    QCOMPARE(blob().value().toByteArray(), bytes);
}

// Supplies main() with the application object that the designer and preview widgets need. The moc
// file is included below because the Q_OBJECT class is declared in this source file and not in a
// header.
QTEST_MAIN(TestSubdetalleListado)
#include "tst_subdetallelistado.moc"
