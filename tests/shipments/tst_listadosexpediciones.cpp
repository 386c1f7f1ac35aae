// The shipment window's lists: the shipment list and the SEUR load manifest on the report
// layer (read from their pages), the manifest fetched from the fake SEUR service through the
// "Listado" menu and the SEUR button, and the hand-off to the host's listing program (the fake
// host program standing in for it).
#include "components/busqueda/tvddbeditlookup.h"
#include "components/controles/tvddbdatetimepicker.h"
#include "components/controles/tvdradiogroup.h"
#include "couriers/seur/manifiestoseur.h"
#include "fakes/falsoseur.h"
#include "platform/data/dataset.h"
#include "platform/data/field.h"
#include "platform/data/memorydataset.h"
#include "platform/files/appfolder.h"
#include "platform/files/inifile.h"
#include "platform/print/printing.h"
#include "platform/report/layout.h"
#include "platform/report/render.h"
#include "platform/ui/guard.h"
#include "shell/TDatos.h"
#include "shell/TFormPrincipalTransportes.h"
#include "shell/rutinas.h"
#include "shell/rutinasdatos.h"
#include "shipments/TFormExpediciones.h"
#include "shipments/listadosexpediciones.h"
#include "support/entornoexpediciones.h"
#include "support/etiquetaspdf.h"
#include "support/geometriainforme.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QtTest>

#include <memory>
#include <optional>

#ifndef FAKE_PROGRAM
#error "FAKE_PROGRAM must name the fake host program"
#endif

// Lets a reply of the fake service be a column of a test data table and be read back with QFETCH.
// The macro has to stand at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(fakes::RespuestaSEUR)

using fakes::FalsoSEUR;
using fakes::RespuestaSEUR;

namespace {

// 316 bytes, which make 424 characters of Base64: long enough to need six lines when the reply is
// wrapped at 76.
const QByteArray kPdf = QByteArray("%PDF-1.4\n") + QByteArray(300, 'x') + "\n%%EOF\n";
// The password the service must receive in the request, and the text that must not turn up in the
// messages or in the files kept on disk.
const QString kClaveSEUR = QStringLiteral("demo-seur-1");

// One row of the list. The last two members have defaults, so a row that gives its own send date
// must also spell out the cash on delivery before it.
struct Fila {
    int Seleccionar;
    double Bultos;
    double Peso;
    int Portes;
    QString Cliente;
    double Reembolso = 0;
    QString FechaEnvio = QStringLiteral("2024-03-05");
};

// The list as the tests need it, whatever the selection would load.
void llenarLista(data::DataSet& L, const QList<Fila>& Filas) {
    // The cast to a reference throws if the list is not a memory table, rather than letting the
    // test go on with a null pointer.
    auto& Tabla = dynamic_cast<data::MemoryDataSet&>(L);
    if (!Tabla.active()) Tabla.open();
    Tabla.emptyTable();
    // The fields are unlocked just for the filling and locked again below, so the reports run over
    // the list in its locked state.
    DesbloquearCampos(&L);
    int Numero = 100;
    for (const Fila& F : Filas) {
        L.append();
        L.fieldByName("Seleccionar").setValue(F.Seleccionar);
        L.fieldByName("Bultos").setValue(F.Bultos);
        L.fieldByName("Peso").setValue(F.Peso);
        L.fieldByName("Portes").setValue(F.Portes);
        L.fieldByName("NombreCliente").setValue(F.Cliente);
        L.fieldByName("SerieAlbaran").setValue("A");
        // Numbers are handed out from 101 to every row, printed or not, so a report's "A /104" can
        // only be the fourth row given.
        L.fieldByName("NumeroAlbaran").setValue(++Numero);
        L.fieldByName("Valor_Reembolso_SEUR").setValue(F.Reembolso);
        L.fieldByName("FechaEnvio").setValue(QDate::fromString(F.FechaEnvio, Qt::ISODate));
        L.fieldByName("DireccionAlmacen").setValue("Polígono Sur 3");
        L.fieldByName("CPAlmacenOrigen").setValue("28021");
        L.fieldByName("LocalidadAlmacen").setValue("MADRID");
        L.post();
    }
    BloquearCamposLista(&L);
    L.first();
}

// The text of the item placed right after the first one reading `Titulo` on the first page
// (each title is followed by its value).
QString valorTras(const report::Document& D, const QString& Titulo, int Vez = 1) {
    // Goes through the pages in order and keeps counting matches across them, so Vez = 2 means the
    // second match in the whole document. A title that is the last item of its page has no value
    // after it and is not counted.
    for (const report::Page& P : D.pages)
        for (size_t i = 0; i + 1 < P.items.size(); ++i)
            if (P.items[i].text == Titulo && --Vez == 0) return P.items[i + 1].text;
    // A text no report prints, so a missing title is told apart from a title with an empty value.
    return QStringLiteral("<no está>");
}

// Two renders of the same list may fall in different minutes; without their hh:mm marks the rest
// can be compared. The text is taken by value because remove() edits it in place.
QString sinHora(QString Texto) {
    return Texto.remove(QRegularExpression(QStringLiteral("\\d\\d:\\d\\d")));
}

// A file that can't be opened gives a marker instead of an empty array, so a missing file does not
// pass for an empty one.
QByteArray leer(const QString& Ruta) {
    QFile F(Ruta);
    return F.open(QIODevice::ReadOnly) ? F.readAll() : QByteArray("<sin fichero>");
}

// QVERIFY returns only from this helper: a failure is recorded, but the calling test goes on. The
// file is closed, and its bytes flushed, when F goes out of scope.
void escribir(const QString& Ruta, const QByteArray& Bytes) {
    QFile F(Ruta);
    QVERIFY(F.open(QIODevice::WriteOnly));
    F.write(Bytes);
}

}  // namespace

// Each test, and each row of a data table, runs against a new environment and a new fake service.
// Results are observed at the edges: the previewed document kept by the factory hook, the jobs in
// the capture folder, the recorded messages, the requests the fake received and the files in the
// SEUR folder. Tests that change a setting do so through ajustes() before the action that reads
// it.
class TestListadosExpediciones : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void listadoNormal();
    void listadoNormalSinSolapes();
    void manifiestoNumeroYTotales_data();
    void manifiestoNumeroYTotales();
    void menuListadoYBotonSEUR();
    void manifiestoDelServicio_data();
    void manifiestoDelServicio();
    void manifiestoDelServicioFalla_data();
    void manifiestoDelServicioFalla();
    void manifiestoSinConfiguracionNiDireccion();
    void manifiestoImpresoraQueNoImprime();
    void lineasDelListadoExterno_data();
    void lineasDelListadoExterno();
    void listadoExterno();

private:
    QString carpetaSEUR() const { return files::besideExecutable("SEUR_XML"); }
    // Opens the settings file anew on each call, so a test can change one value in a single
    // statement.
    files::IniFile ajustes() const { return files::IniFile(files::besideExecutable("Ruvalo.ini")); }
    // The window over the applied list of agency SEUR (code "SEU", web services).
    TFormExpediciones& ventanaSEUR();
    QList<print::CapturedJob> trabajos() const {
        return print::capturedJobs(print::captureFolder());
    }
    // The latest recorded message, or an empty text when there was none, so checks on its content
    // fail instead of reading past the list.
    QString ultimoMensaje() const {
        const auto& R = entorno_->mensajes().recorded();
        return R.isEmpty() ? QString() : R.last().text;
    }

    std::unique_ptr<testsupport::EntornoExpediciones> entorno_;
    std::unique_ptr<FalsoSEUR> falso_;
    std::unique_ptr<TFormExpediciones> ventana_;
    // Empty until a report is previewed. Tests compare vistas_ first, so a report that never came
    // fails there and the optional is not read.
    std::optional<report::Document> vista_;
    // Counts the previews, which tells a second report from the first one still being held.
    int vistas_ = 0;
};

void TestListadosExpediciones::init() {
    entorno_ = std::make_unique<testsupport::EntornoExpediciones>();
    // The fake must exist before the settings are written, since the manifest address comes from
    // it.
    falso_ = std::make_unique<FalsoSEUR>();
    QDir().mkpath(carpetaSEUR());
    files::IniFile Ini = ajustes();
    Ini.writeString("SEUR", "DireccionManifiesto", falso_->DireccionManifiesto());
    Ini.writeString("SEUR", "EspacioNombresManifiesto", FalsoSEUR::EspacioManifiesto());
    Ini.writeString("HTTP", "EsperaMs", "1500");
    Ini.writeString("Impresion", "Sistema", "Captura");
    // The default is the second printer of the list, so a job sent to the first one by mistake can
    // be told apart.
    Ini.writeString("Impresion", "Impresoras", "Etiquetas;Oficina");
    Ini.writeString("Impresion", "ImpresoraPredeterminada", "Oficina");
    Ini.writeString("Impresion", "CarpetaCaptura", "capturas");
    vista_.reset();
    vistas_ = 0;
    // Stands in for the preview window. The document is copied because the reference is only good
    // for the duration of the call.
    Fabricas().MostrarVistaPrevia = [this](const report::Document& D) {
        vista_ = D;
        ++vistas_;
    };
    // The remarks are a global text that the manifest prints; what one test left there would show
    // up in the next one's report.
    ObservacionesEnvioSEUR.clear();
}

// The window goes first, while the data it was opened over still exists, and the environment last.
// Restoring the factories also drops the preview hook, which holds a pointer to this object.
void TestListadosExpediciones::cleanup() {
    ventana_.reset();
    falso_.reset();
    entorno_.reset();
    Fabricas() = FabricasVentanas();
    print::setCurrentPrinter(QString());
}

// Builds a new window, picks the agency by code and applies the selection. The window stays owned
// by ventana_, so the returned reference is good until the next call or cleanup().
TFormExpediciones& TestListadosExpediciones::ventanaSEUR() {
    ventana_ = std::make_unique<TFormExpediciones>();
    TFormExpediciones& f = *ventana_;
    f.RadioButtonAgencia->setChecked(true);
    // The code is loaded without the search window, so no dialog has to be answered.
    f.vdDBEditLookupAgencia->CargarDataSetResultadoSinVentana("SEU", true, false, false);
    f.RadioGroupModos->setItemIndex(2);
    f.AplicarSeleccion();
    return f;
}

void TestListadosExpediciones::listadoNormal() {
    TDatos& D = entorno_->datos();
    // Four rows, of which the first and the last should print. The two left out weigh 100 each, so
    // either of them slipping into the total would move it far from 12.5, and the dates differ so
    // that the header shows which row it was taken from.
    llenarLista(D.RxExpediciones, {{1, 2, 10, 1, "Uno", 0, "2024-03-04"},
                                   {1, 0.5, 100, 1, "Medio"},
                                   {0, 3, 100, 1, "Desmarcado"},
                                   {1, 1.7, 2.5, 0, "Dos", 0, "2024-03-06"}});
    // the header's date is the current row's
    D.RxExpediciones.last();
    ImprimirListadoNormal(D, {"SEU", "SEUR", "A01", "Almacén Central"});
    QCOMPARE(vistas_, 1);
    // A copy, because the second render further down replaces what vista_ holds.
    const report::Document Primera = *vista_;
    QCOMPARE(Primera.title, QString("Facturación del Transporte"));
    // only the ticked rows with a whole package print
    QCOMPARE(Primera.records.size(), size_t(2));
    // The numbers 102 and 103 went to the rows left out, so these two show which rows were printed
    // as well as how many.
    QCOMPARE(Primera.records[0].first(), QString("A /101"));
    QCOMPARE(Primera.records[1].first(), QString("A /104"));
    // Portes 1 prints as "Pagados" and 0 as "Debidos".
    QVERIFY(Primera.records[0].contains("Pagados"));
    QVERIFY(Primera.records[1].contains("Debidos"));
    QCOMPARE(valorTras(Primera, "Fecha Confirmación de la Expedición"), QString("06/03/2024"));
    QCOMPARE(valorTras(Primera, "Usuario:"), QString("SYSDBA"));
    QCOMPARE(valorTras(Primera, "Almacén"), QString("A01"));
    QCOMPARE(valorTras(Primera, "Agencia"), QString("SEU"));
    // packages as whole numbers, "%d"; kilos "#,###.000"; the lines printed
    QCOMPARE(valorTras(Primera, "Totales"), QString("3"));
    const QString Texto = report::toText(Primera);
    // 10 + 2.5 kilos, with three decimals and the decimal comma.
    QVERIFY2(Texto.contains("12,500"), qPrintable(Texto));
    QCOMPARE(valorTras(Primera, "Nº Total Envíos"), QString("2"));
    QVERIFY(!Texto.contains("Medio") && !Texto.contains("Desmarcado"));
    // the header queries are closed again
    QVERIFY(!D.qEmpresa.active());
    QVERIFY(!D.qUsuario.active());
    // Printing leaves the list on its first row, which is why the second render below has to move
    // to the last row again to get the same header date.
    QCOMPARE(D.RxExpediciones.recNo(), 1);
    // a second render: the same totals
    D.RxExpediciones.last();
    ImprimirListadoNormal(D, {"SEU", "SEUR", "A01", "Almacén Central"});
    QCOMPARE(vistas_, 2);
    // Equal texts mean that the totals start from zero on each render; had they been carried over,
    // the packages would read 6 instead of 3.
    QCOMPARE(sinHora(report::toText(*vista_)), sinHora(Texto));
}

// Names of 50 characters and tracking numbers of 24 and 35: no two texts overlap, the titles,
// numbers and codes show whole, the names are cut at their column's edge.
void TestListadosExpediciones::listadoNormalSinSolapes() {
    TDatos& D = entorno_->datos();
    data::MemoryDataSet& L = D.RxExpediciones;
    // Filled here and not through llenarLista(), because this test needs the address, reference
    // and tracking fields at their longest.
    if (!L.active()) L.open();
    L.emptyTable();
    DesbloquearCampos(&L);
    const QString Nombre = QStringLiteral("Distribuciones y Suministros Ferreteros del Sur SA");
    const QString Localidad = QStringLiteral("San Sebastián de los Reyes Industrial");
    const QString Provincia = QStringLiteral("Santa Cruz de Tenerife SA");
    const QString Referencia = QStringLiteral("PEDIDO-0123456789012");
    const QStringList Trackings = {QStringLiteral("028100-008100-0000123456"),
                                   QStringLiteral("12345678901234567890123456789012345")};
    // Guards the test data itself: a shorter name might fit its column, and the checks on the cut
    // would then show nothing.
    QCOMPARE(Nombre.size(), 50);
    QCOMPARE(Trackings[0].size(), 24);
    // Forty rows to run past one page, so that the later pages are checked too. The odd and even
    // rows alternate, giving each tracking number 20 rows.
    for (int i = 0; i < 40; ++i) {
        L.append();
        L.fieldByName("Seleccionar").setValue(1);
        L.fieldByName("Bultos").setValue(12);
        L.fieldByName("Peso").setValue(1234.567);
        L.fieldByName("Portes").setValue(i % 2);
        L.fieldByName("NombreCliente").setValue(Nombre);
        // The town is cut to 35 characters here and in the list of texts that may be cut, which
        // must match what the report was given.
        L.fieldByName("Localidad").setValue(Localidad.left(35));
        L.fieldByName("Provincia").setValue(Provincia);
        L.fieldByName("ReferenciaAlbaran").setValue(Referencia);
        L.fieldByName("CPostal").setValue(QStringLiteral("2800199999"));
        L.fieldByName("Tracking").setValue(Trackings[i % 2]);
        L.fieldByName("SerieAlbaran").setValue("WWWW");
        // Ten digits, the widest an int can print: the last row gets 2147483639, still below the
        // limit of 2147483647.
        L.fieldByName("NumeroAlbaran").setValue(2147483600 + i);
        L.fieldByName("FechaAlbaran").setValue(QDateTime(QDate(2024, 12, 28), QTime(), Qt::UTC));
        L.fieldByName("FechaEnvio").setValue(QDate(2024, 12, 30));
        L.fieldByName("Es_RMA_Texto").setValue("No");
        L.fieldByName("Destinatario_TipoServicio").setValue("Urgente 24 horas");
        L.post();
    }
    BloquearCamposLista(&L);
    L.first();
    ImprimirListadoNormal(D, {"WWWW", "TRANSPORTES DEL NORTE Y DEL SUR DE LA PENÍNSULA SA",
                              "WWWW", "Almacén Central de Distribución del Corredor"});
    QCOMPARE(vistas_, 1);
    const report::Document Doc = *vista_;
    QVERIFY(Doc.pages.size() >= 2);
    // the names (and what is cut like them) may be cut; every other text shows whole
    const QStringList Cortables = {Nombre, Localidad.left(35), Provincia, Referencia,
                                   "TRANSPORTES DEL NORTE Y DEL SUR DE LA PENÍNSULA SA",
                                   "Almacén Central de Distribución del Corredor",
                                   "Urgente 24 horas"};
    // An item keeps its full text even when the column cuts it on paper, which is why the exact
    // names can be used to pick out those allowed to be cut. Codes, dates, numbers and titles must
    // fit their rectangle.
    for (const report::Page& P : Doc.pages) {
        const QStringList Solapes = testsupport::TextosSolapados(P);
        QVERIFY2(Solapes.isEmpty(), qPrintable(Solapes.join(u'\n')));
        for (const report::Primitive& T : P.items)
            if (T.kind == report::Primitive::Kind::Text && !Cortables.contains(T.text))
                QVERIFY2(testsupport::TextoEntero(T),
                         qPrintable(QString("«%1» en %2 mm").arg(T.text).arg(T.rect.width())));
    }
    // as pdftotext reads the page: each tracking number whole, the name cut, the titles apart
    const QString Texto = testsupport::TextoPdf(report::toPdf(Doc), true);
    // A tracking number cut anywhere would not be found whole, so the count would drop below the
    // 40 rows; the next line makes sure that the longer one accounts for its 20.
    QCOMPARE(int(Texto.count(Trackings[0])) + int(Texto.count(Trackings[1])), 40);
    QCOMPARE(int(Texto.count(Trackings[1])), 20);
    // the name as far as its column's edge on the laid-out page, whichever face prints it
    for (const report::Primitive& T : Doc.pages[0].items)
        if (T.kind == report::Primitive::Kind::Text && T.text == Nombre) {
            // First makes sure that the name is wider than its column, since otherwise there would
            // be no cut to examine. Only then is the extracted text compared with where the cut
            // should fall.
            QVERIFY2(testsupport::AnchoTexto(T) > T.rect.width(), qPrintable(T.text));
            const QString Fallo = testsupport::FalloDeCorte(Texto, T);
            QVERIFY2(Fallo.isEmpty(), qPrintable(Fallo + "\n" + Texto));
        }
    QVERIFY2(Texto.contains("WWWW /2147483600"), qPrintable(Texto));
    QVERIFY2(Texto.contains("2800199999"), qPrintable(Texto));
    // Each title has to stand between spaces or line ends, so two titles run together would not
    // match. The text is escaped because of the dots in "Ref. Albarán" and "C.Postal", and the
    // multiline option lets ^ and $ match at every line of the page.
    for (const char* Titulo : {"Albarán", "Fecha", "Ref. Albarán", "Cliente", "C.Postal",
                               "Localidad", "Provincia", "Tracking", "Bultos", "Kilos", "Portes",
                               "Es RMA", "Tipo"})
        QVERIFY2(Texto.contains(QRegularExpression(QStringLiteral("(^| )%1( |$)")
                                                       .arg(QRegularExpression::escape(
                                                           QString::fromUtf8(Titulo))),
                                                   QRegularExpression::MultilineOption)),
                 qPrintable(QString::fromUtf8(Titulo) + "\n" + Texto));
}

// The counter is padded with zeros to five digits, and a longer one prints whole: 42 gives 00042,
// while 123456 keeps its six digits.
void TestListadosExpediciones::manifiestoNumeroYTotales_data() {
    QTest::addColumn<int>("contador");
    QTest::addColumn<QString>("numero");
    QTest::newRow("42") << 42 << "1234-00042";
    QTest::newRow("123456") << 123456 << "1234-123456";
}

void TestListadosExpediciones::manifiestoNumeroYTotales() {
    QFETCH(int, contador);
    QFETCH(QString, numero);
    TDatos& D = entorno_->datos();
    // Sets the counter with 1 as first argument; the same method with 3 reads it back after
    // printing, to show that the report uses the number without advancing it.
    D.ContadorInternoSEUR(1, contador);
    ObservacionesEnvioSEUR = "Recoger en muelle 2";
    // The rows that count add up to 2 + 1 = 3 packages, 1000 + 234.5 = 1234.5 kilos and 120.5 +
    // 1000 = 1120.5 of cash on delivery. The half package and the unticked row carry amounts of
    // their own, so including either one would change every sum.
    llenarLista(D.RxExpediciones, {{1, 2, 1000, 1, "Uno", 120.5},
                                   {1, 0.5, 50, 1, "Medio", 7},
                                   {1, 1, 234.5, 0, "Dos", 1000},
                                   {0, 4, 9, 1, "Desmarcado", 3}});
    // Leaves the cursor on the last row, so that finding it on the first one afterwards is the
    // report's doing.
    D.RxExpediciones.last();
    ImprimirManifiestoSEUR(D);
    QCOMPARE(vistas_, 1);
    const report::Document& M = *vista_;
    QCOMPARE(M.title, QString("Manifiesto de Carga"));
    QCOMPARE(M.records.size(), size_t(2));
    // the list went back to its first row, whose send date heads the manifest
    QCOMPARE(D.RxExpediciones.recNo(), 1);
    QCOMPARE(valorTras(M, "Fecha Envío"), QString("05/03/2024"));
    QCOMPARE(valorTras(M, "Nº Documento"), numero);
    QCOMPARE(D.ContadorInternoSEUR(3, 0), contador);
    QCOMPARE(valorTras(M, "Remit"), QString("1234567"));
    QCOMPARE(valorTras(M, "CIF/NIF:"), QString("B46000001"));
    // totals: the half package is in none of them
    QCOMPARE(valorTras(M, "TOTAL EXP:"), QString("2"));
    // The titles are matched character by character, so trailing spaces, capitals and spelling
    // have to be exactly those on the report.
    QCOMPARE(valorTras(M, "TOTAL BULTOS: "), QString("3"));
    QCOMPARE(valorTras(M, "TOTAL KG: "), QString("1.234,500"));
    QCOMPARE(valorTras(M, "TOTAL REEEMBOLSO: "), QString("1.120,50"));
    QCOMPARE(valorTras(M, "TOTAL SEGURO: "), QString("0,00"));
    QCOMPARE(valorTras(M, "TOTAL VALOR RS: "), QString("0"));
    // The same kilos as in the other block of totals, but here with two decimals instead of three.
    QCOMPARE(valorTras(M, "Total KGS"), QString("1.234,50"));
    QCOMPARE(valorTras(M, "Total Expediciones "), QString("2"));
    QCOMPARE(valorTras(M, "Total Bultos"), QString("3"));
    QCOMPARE(valorTras(M, "Total Valor RS:"), QString("0"));
    QCOMPARE(valorTras(M, "Observaciones"), QString("Recoger en muelle 2"));
    // The report leaves its sums in the data module, where they are checked as numbers, apart from
    // how they were formatted.
    QCOMPARE(D.TotalEnvios, 2);
    QCOMPARE(D.Totalbultos, 3);
    QCOMPARE(D.TotalKilos, 1234.5);
    // On the manifest Portes 1 prints as "F" and 0 as "D", where the shipment list uses words.
    QVERIFY(M.records[0].contains("F"));
    QVERIFY(M.records[1].contains("D"));
    // No space before the slash here, unlike the "A /101" of the shipment list.
    QVERIFY(M.records[0].contains("A/101"));
    QVERIFY(!D.qEmpresa.active());
    QVERIFY(!D.qUsuario.active());
}

void TestListadosExpediciones::menuListadoYBotonSEUR() {
    TFormExpediciones& f = ventanaSEUR();
    QCOMPARE(f.ImpresionEtiquetasSEUR_WS, 1);
    // isHidden() asks only about the button itself. isVisible() would also depend on the window
    // being on screen, and the helper does not show it.
    QVERIFY(!f.BitBtnSEUR->isHidden());
    QVERIFY(f.BitBtnSEUR->isEnabled());
    QStringList Activas;
    // Collects only the enabled entries, so the checks below cover both presence and state: a
    // disabled entry counts as missing.
    for (const QAction* a : f.pmListados->actions())
        if (!a->isSeparator() && a->isEnabled()) Activas << a->text();
    QVERIFY(Activas.contains("Listados de Expediciones"));
    QVERIFY(Activas.contains("Listado Normal"));
    QVERIFY(Activas.contains("Manifiesto SEUR"));
    QVERIFY(!Activas.contains("Listado para SEUR"));
    // "Listado Normal" from the menu: the preview with the window's agency and warehouse
    for (QAction* a : f.pmListados->actions())
        if (a->text() == "Listado Normal") a->trigger();
    QCOMPARE(vistas_, 1);
    QCOMPARE(valorTras(*vista_, "Agencia"), QString("SEU"));
    // an agency without SEUR's web services: the button shows, enabled for the send file, and
    // the menu's manifest is the printed one
    entorno_->ejecutar(
        "UPDATE TRANS_AGENCIASINTEGRACION SET SEUR_IMPRESION_WS = 0 "
        "WHERE CLAVEINTEGRACION = '01'");
    // The agency is chosen again after the UPDATE so that the window takes the changed row; the
    // flag checked below goes from 1 to 0.
    f.RadioButtonAgencia->setChecked(true);
    f.vdDBEditLookupAgencia->CargarDataSetResultadoSinVentana("SEU", true, false, false);
    f.AplicarSeleccion();
    QCOMPARE(f.ImpresionEtiquetasSEUR_WS, 0);
    QVERIFY(!f.BitBtnSEUR->isHidden());
    QVERIFY(f.BitBtnSEUR->isEnabled());
    // Taken before the action, so that the equal count at the end shows that the printed manifest
    // sent nothing to the service.
    const size_t Antes = falso_->Peticiones().size();
    for (QAction* a : f.pmListados->actions())
        if (a->text() == "Manifiesto SEUR") a->trigger();
    QCOMPARE(vistas_, 2);
    QCOMPARE(vista_->title, QString("Manifiesto de Carga"));
    QCOMPARE(falso_->Peticiones().size(), Antes);
}

// Covers both ways in and both shapes of the reply in two rows: the menu with the Base64 in one
// piece, the button with it broken into lines.
void TestListadosExpediciones::manifiestoDelServicio_data() {
    QTest::addColumn<bool>("boton");
    QTest::addColumn<bool>("envuelto");
    QTest::newRow("menú") << false << false;
    QTest::newRow("botón SEUR, Base64 en líneas de 76") << true << true;
}

void TestListadosExpediciones::manifiestoDelServicio() {
    QFETCH(bool, boton);
    QFETCH(bool, envuelto);
    TFormExpediciones& f = ventanaSEUR();
    QCOMPARE(f.Lista().vacio, 0);
    // the "from" day counts with "Todas" ticked
    QVERIFY(f.CheckBoxFecha->isChecked());
    f.DateTimePickerFechaDesde->setDate(QDate(2024, 3, 5));
    // Queued before the click, because the request is sent while the click or the trigger is being
    // handled.
    falso_->Encolar(RespuestaSEUR::Manifiesto(kPdf, envuelto));
    if (boton) {
        // Only the button asks for remarks, so only this branch queues an answer; the check on the
        // remaining answers then shows that it was asked for.
        entorno_->mensajes().addAnswers({"Muelle 2"});
        f.BitBtnSEUR->click();
        QCOMPARE(ObservacionesEnvioSEUR, QString("Muelle 2"));
    } else {
        for (QAction* a : f.pmListados->actions())
            if (a->text() == "Manifiesto SEUR") a->trigger();
    }
    QCOMPARE(entorno_->mensajes().remainingAnswers(), QStringList());
    QCOMPARE(falso_->Peticiones().size(), size_t(1));
    const fakes::PeticionSEUR P = falso_->Peticiones().front();
    QVERIFY2(P.Problemas.isEmpty(), qPrintable(P.Problemas.join("; ")));
    QCOMPARE(P.Valor("in0"), QString("B46000001"));
    QCOMPARE(P.Valor("in1"), QString("12"));
    // Only the day is compared, up to the "T": the time of day that follows is not fixed by the
    // test.
    QVERIFY2(P.Valor("in2").startsWith("2024-03-05T"), qPrintable(P.Valor("in2")));
    QCOMPARE(P.Valor("in3"), QString("levante_demo"));
    // The service does get the password; only the copy kept on disk, checked below, goes without
    // it.
    QCOMPARE(P.Valor("in4"), kClaveSEUR);
    const QDir C(carpetaSEUR());
    // the request copy without the password, the answer as it came
    const QByteArray Enviado = leer(C.filePath(seur::kManifiestoEnviado));
    QVERIFY(Enviado.contains("generacionPDFDetallePorFecha"));
    QVERIFY(!Enviado.contains(kClaveSEUR.toUtf8()));
    // The element stays in the copy, but empty; either way of writing an empty element in XML is
    // accepted.
    QVERIFY2(QRegularExpression("<imp:in4\\s*/>|<imp:in4></imp:in4>")
                 .match(QString::fromUtf8(Enviado))
                 .hasMatch(),
             Enviado.constData());
    // Compared with the exact bytes the fake sent, so the copy must be the raw answer and not a
    // version rebuilt from its parts.
    QCOMPARE(leer(C.filePath(seur::kManifiestoRecibido)), P.CuerpoRespuesta);
    QByteArray Texto = leer(C.filePath(seur::kListadoTexto));
    // The text file keeps the line breaks as they came: present in the wrapped row and absent in
    // the other.
    QCOMPARE(Texto.contains('\n'), envuelto);
    // With the breaks taken out, both rows must give the same Base64. The calls change Texto
    // itself, which is why the breaks are checked first.
    QCOMPARE(Texto.replace("\r", "").replace("\n", ""), kPdf.toBase64());
    QCOMPARE(leer(C.filePath(seur::kListadoPdf)), kPdf);
    // one job on the default printer
    const auto J = trabajos();
    // Compared before J[0] is read, so a missing job fails here instead of reading past the end of
    // the list.
    QCOMPARE(J.size(), 1);
    QCOMPARE(J[0].printer, QString("Oficina"));
    QCOMPARE(J[0].dataType, print::mimeType(print::DataType::Pdf));
    QCOMPARE(J[0].data, kPdf);
    for (const ui::Message& m : entorno_->mensajes().recorded())
        QVERIFY(!m.text.contains(kClaveSEUR));
}

// The message must contain the service's own words where it gave any; in the other rows the
// expected text is just the day asked for.
void TestListadosExpediciones::manifiestoDelServicioFalla_data() {
    QTest::addColumn<RespuestaSEUR>("respuesta");
    QTest::addColumn<bool>("llegoRespuesta");  // the older files stay as they were
    QTest::addColumn<QString>("mensaje");
    QTest::newRow("fallo") << RespuestaSEUR::Fallo("Servicio no disponible") << true
                           << "Servicio no disponible";
    // HTML, a cut body and the answer to another operation do arrive, so their bytes are kept as
    // received, but they yield no manifest text and the older files must survive.
    QTest::newRow("HTTP 500 en HTML") << RespuestaSEUR::Html() << true << "05/03/2024";
    QTest::newRow("cortada") << RespuestaSEUR::CuerpoCortado() << true << "05/03/2024";
    QTest::newRow("otra operación") << RespuestaSEUR::OtraOperacion() << true << "05/03/2024";
    QTest::newRow("sin respuesta") << RespuestaSEUR::Ninguna() << false << "05/03/2024";
    // answered, but no manifest: listado.pdf goes
    QTest::newRow("texto del servicio")
        << RespuestaSEUR::ManifiestoEnTexto("Usuario o clave incorrectos") << true
        << "Usuario o clave incorrectos";
    // The content decodes, but it does not start as a PDF does, so this row gets past the decoding
    // and must still leave no listado.pdf.
    QTest::newRow("no es un PDF") << RespuestaSEUR::Manifiesto("no es un pdf", false) << true
                                  << "05/03/2024";
}

void TestListadosExpediciones::manifiestoDelServicioFalla() {
    QFETCH(RespuestaSEUR, respuesta);
    QFETCH(bool, llegoRespuesta);
    QFETCH(QString, mensaje);
    const QDir C(carpetaSEUR());
    // Leftovers of an earlier manifest, with contents that can be recognised, so that the test can
    // tell kept, replaced and deleted files apart.
    escribir(C.filePath(seur::kListadoTexto), "texto viejo");
    escribir(C.filePath(seur::kListadoPdf), "%PDF-viejo");
    TFormExpediciones& f = ventanaSEUR();
    f.DateTimePickerFechaDesde->setDate(QDate(2024, 3, 5));
    falso_->Encolar(respuesta);
    for (QAction* a : f.pmListados->actions())
        if (a->text() == "Manifiesto SEUR") a->trigger();
    const QString Mensaje = ultimoMensaje();
    QVERIFY2(Mensaje.contains(mensaje), qPrintable(Mensaje));
    // Checked in every row, so the day must also appear when the message already carries the
    // service's own text.
    QVERIFY2(Mensaje.contains("05/03/2024"), qPrintable(Mensaje));
    QVERIFY(!Mensaje.contains(kClaveSEUR));
    QCOMPARE(trabajos().size(), 0);
    // These two kinds of reply carry a text in the place of the manifest. They replace listado's
    // text file and remove the old PDF, which would otherwise pass for the manifest just asked
    // for; the other kinds must leave both files alone.
    const bool Manifiesto = respuesta.tipo == RespuestaSEUR::Tipo::Manifiesto ||
                            respuesta.tipo == RespuestaSEUR::Tipo::TextoPlano;
    if (Manifiesto) {
        // the text came and was kept; its decoding failed
        QVERIFY(!QFile::exists(C.filePath(seur::kListadoPdf)));
        QVERIFY(leer(C.filePath(seur::kListadoTexto)) != "texto viejo");
    } else {
        QCOMPARE(leer(C.filePath(seur::kListadoTexto)), QByteArray("texto viejo"));
        QCOMPARE(leer(C.filePath(seur::kListadoPdf)), QByteArray("%PDF-viejo"));
    }
    // With no answer at all there is nothing to compare. Otherwise the received bytes are kept
    // even when they were a fault or a page of HTML.
    if (llegoRespuesta)
        QCOMPARE(leer(C.filePath(seur::kManifiestoRecibido)),
                 falso_->Peticiones().back().CuerpoRespuesta);
    // Goes through whatever files are in the folder instead of a fixed list, so a file added later
    // is covered as well.
    for (const QString& Nombre : C.entryList(QDir::Files))
        QVERIFY2(!leer(C.filePath(Nombre)).contains(kClaveSEUR.toUtf8()), qPrintable(Nombre));
}

void TestListadosExpediciones::manifiestoSinConfiguracionNiDireccion() {
    const QDir C(carpetaSEUR());
    // no address of the manifest service: a message, nothing written or sent
    ajustes().writeString("SEUR", "DireccionManifiesto", "");
    // Calls the function directly, without a window. The guard is put around it here because the
    // test reads each refusal as a recorded message.
    const auto pedir = [] {
        ui::guard(
            [] { ImprimirManifiestoSEURWebService(QDateTime(QDate(2024, 3, 5), QTime(9, 0))); });
    };
    pedir();
    // The message has to name the setting, so that the user can tell which one to fill in.
    QVERIFY2(ultimoMensaje().contains("DireccionManifiesto"), qPrintable(ultimoMensaje()));
    QVERIFY(!QFile::exists(C.filePath(seur::kManifiestoEnviado)));
    // no SEUR settings row for the company
    ajustes().writeString("SEUR", "DireccionManifiesto", falso_->DireccionManifiesto());
    // The address has just been put back, so the company's missing row is the only thing left to
    // stop the request.
    entorno_->ejecutar("DELETE FROM TRANS_AGENCIASINTEGRACION WHERE CLAVEINTEGRACION = '01'");
    pedir();
    QCOMPARE(ultimoMensaje(), kSinConfiguracionManifiestoSEUR);
    // Counted over both calls, since the fake has been there from the start: neither of them may
    // have reached the service.
    QCOMPARE(falso_->Peticiones().size(), size_t(0));
    QVERIFY(!QFile::exists(C.filePath(seur::kManifiestoEnviado)));
}

void TestListadosExpediciones::manifiestoImpresoraQueNoImprime() {
    // Leaves no printer and no default one. Written before the window is built and the manifest
    // asked for, so the whole run sees it.
    ajustes().writeString("Impresion", "Impresoras", "");
    ajustes().writeString("Impresion", "ImpresoraPredeterminada", "");
    falso_->Encolar(RespuestaSEUR::Manifiesto(kPdf, false));
    TFormExpediciones& f = ventanaSEUR();
    f.DateTimePickerFechaDesde->setDate(QDate(2024, 3, 5));
    for (QAction* a : f.pmListados->actions())
        if (a->text() == "Manifiesto SEUR") a->trigger();
    // The service answered properly, so the message has to speak of printing, and of which day's
    // manifest.
    QVERIFY2(ultimoMensaje().startsWith("No se ha podido imprimir el manifiesto de SEUR del "
                                        "05/03/2024"),
             qPrintable(ultimoMensaje()));
    // The PDF is stored before it is printed and stays when printing fails, so the manifest is not
    // lost.
    QCOMPARE(leer(QDir(carpetaSEUR()).filePath(seur::kListadoPdf)), kPdf);
    QCOMPARE(trabajos().size(), 0);
}

// The first row shows the whole change at once: the lines of the WHERE are joined with nothing
// between them, hence ")AND"; :ParEmpresa becomes the company number 7; and everything goes to
// upper case, quoted values and "ñ" included. The other rows show that a clause the statement
// lacks comes out as an empty text.
void TestListadosExpediciones::lineasDelListadoExterno_data() {
    QTest::addColumn<QString>("sentencia");
    QTest::addColumn<QString>("where");
    QTest::addColumn<QString>("orden");
    QTest::newRow("líneas unidas sin separador")
        << "select a from t\nwhere (x = :ParEmpresa)\r\nand y = 'ñ'\norder by a;"
        << "WHERE (X = 7)AND Y = 'Ñ'"
        << "ORDER BY A;";
    QTest::newRow("sin ORDER BY") << "SELECT A FROM T WHERE B = 1"
                                  << "WHERE B = 1"
                                  << "";
    QTest::newRow("sin WHERE") << "SELECT A FROM T ORDER BY A"
                               << ""
                               << "ORDER BY A";
}

void TestListadosExpediciones::lineasDelListadoExterno() {
    QFETCH(QString, sentencia);
    QFETCH(QString, where);
    QFETCH(QString, orden);
    const LineasListadoExpediciones L = ConstruirLineasListadoExpediciones(sentencia, 7);
    QCOMPARE(L.Where, where);
    QCOMPARE(L.OrderBy, orden);
}

// Runs the menu entry twice, first with a user name that can't be part of a file name and then
// with a valid one. The fake program writes what it was started with to the file named in an
// environment variable, and that record is what the test reads.
void TestListadosExpediciones::listadoExterno() {
    ajustes().writeString("ProgramasAnfitrion", kProgramaListados, FAKE_PROGRAM);
    const QDir App(files::applicationFolder());
    ventana_ = std::make_unique<TFormExpediciones>();
    TFormExpediciones& f = *ventana_;
    f.AplicarSeleccion();
    const auto lanzar = [&] {
        for (QAction* a : f.pmListados->actions())
            if (a->text() == "Listados de Expediciones") a->trigger();
    };
    // a user name that would name another folder: a message, no file, nothing started
    const QString RegistroRechazado = App.filePath("rechazado.registro");
    // This run gets a record file of its own, so its absence at the end can't be confused with the
    // record of the valid run.
    qputenv("FAKEPROGRAM_RECORD", QFile::encodeName(RegistroRechazado));
    TFormPrincipalTransportes& P = entorno_->principal();
    P.Usuario = "a/b";
    lanzar();
    QVERIFY2(ultimoMensaje().contains("a/b"), qPrintable(ultimoMensaje()));
    // Neither the folder "a" nor a listing file under any other name may appear: the name is
    // refused, not adapted.
    QVERIFY(!App.exists("a"));
    QVERIFY(App.entryList({"*_ListadoExpedicion.txt"}, QDir::Files).isEmpty());

    const QString Registro = App.filePath("programa.registro");
    qputenv("FAKEPROGRAM_RECORD", QFile::encodeName(Registro));
    P.Usuario = "SYSDBA";
    lanzar();
    // One line for the WHERE and one for the ORDER BY, each ended by CR LF. The conditions of the
    // WHERE are joined without a space, as in the data rows above, and the listing program gets
    // them in that form.
    QCOMPARE(leer(App.filePath("SYSDBA_ListadoExpedicion.txt")),
             QByteArray("WHERE((AUX.EMPRESA = 1) AND (AUX.AGENCIATRANSPORTE IS NOT NULL))AND "
                        "(AUX.ES_RMA = '0')AND (AUX.STATUSENVIO = '0')AND ((AV.ESTADO = 'C') OR "
                        "(AV.ESTADO = 'F') OR (AV.ESTADO IS NULL))\r\n"
                        "ORDER BY AUX.IDALBARANESVENTA_AUX;\r\n"));
    // The program runs as a process of its own, so its record appears some time after the trigger
    // returns; the macro keeps checking until it does or the time runs out.
    QTRY_VERIFY(QFile::exists(Registro));
    // The fields are separated by zero bytes, which can't occur inside an argument. Field 0 is the
    // number of arguments, field 3 the working folder, and the arguments start at field 4.
    const QList<QByteArray> Partes = leer(Registro).split('\0');
    QCOMPARE(Partes.value(0), QByteArray("13"));
    // Both paths are cleaned first, so a different way of writing the same folder does not fail
    // the comparison.
    QCOMPARE(QDir::cleanPath(QString::fromLocal8Bit(Partes.value(3))),
             QDir::cleanPath(App.absolutePath()));
    QStringList Argumentos;
    // Thirteen arguments from field 4, so the last index is 16. value() gives an empty array for a
    // missing field, and a short record then fails in the comparison.
    for (int i = 4; i < 17; ++i) Argumentos << QString::fromUtf8(Partes.value(i));
    QCOMPARE(Argumentos, (QStringList{"1", "1", entorno_->host().path(), "1", "SYSDBA", "masterkey",
                                      "1", "3300301201", "0", "Ruvalo.exe", "0", "0", "2"}));
    // the refused run never started the program
    QVERIFY(!QFile::exists(RegistroRechazado));
    // The variable belongs to the whole process and would be inherited by programs started later.
    qunsetenv("FAKEPROGRAM_RECORD");
}

QTEST_MAIN(TestListadosExpediciones)
#include "tst_listadosexpediciones.moc"
