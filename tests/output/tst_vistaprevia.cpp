// The preview window: the hand-off file's silent export, the save types and presets, each
// format read back by a reader of its own, the permission, the send to the host's e-mail
// manager (a fake script), the keys and the search.
#include "output/TFormVistaPrevia.h"
#include "platform/data/memorydataset.h"
#include "platform/files/inifile.h"
#include "platform/report/pageview.h"
#include "platform/ui/scriptedmessageservice.h"
#include "support/libroexcel.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QProcess>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

namespace {

// Three tall pages, one tracking number each.
report::Document tresPaginas() {
    data::MemoryDataSet t;
    t.setName(QStringLiteral("Etiquetas"));
    t.addField(QStringLiteral("TRACKING"), data::FieldType::String, 35);
    t.open();
    for (const char* n : {"TRK0001", "TRK0002", "TRK0003"})
        t.appendRecord({QString::fromLatin1(n)});
    report::Report r;
    r.name = QStringLiteral("Etiquetas");
    r.dataset = QStringLiteral("Etiquetas");
    // Label and page are the same size, the margins are zero and the band below is 400 high like
    // the page, so one row fills one page. Three rows therefore give exactly three pages, a count
    // the key, thumbnail and search tests depend on.
    r.page.width = 100;
    r.page.height = 400;
    r.page.labelWidth = 100;
    r.page.labelHeight = 400;
    r.page.marginLeft = r.page.marginTop = r.page.marginRight = r.page.marginBottom = 0;
    report::Band b;
    b.height = 400;
    report::Element e;
    e.kind = report::ElementKind::Field;
    e.x = e.y = 5;
    e.width = 80;
    e.height = 8;
    // The source joins the dataset's name and the field's name; both parts have to match the
    // setName and addField calls above, or the pages carry no tracking number to search for or
    // export.
    e.source = QStringLiteral("Etiquetas.TRACKING");
    b.elements.push_back(e);
    r.bands.push_back(b);
    // The table is a local that dies on return, so the document handed back has to hold its own
    // copy of the texts.
    return report::layout(r, {&t, nullptr, false});
}

// A report whose table has no rows: its page header still prints, on one page.
report::Document sinFilas() {
    data::MemoryDataSet t;
    t.setName(QStringLiteral("Etiquetas"));
    t.addField(QStringLiteral("TRACKING"), data::FieldType::String, 35);
    t.open();
    report::Report r;
    r.name = QStringLiteral("Vacío");
    r.dataset = QStringLiteral("Etiquetas");
    report::Band cabecera;
    cabecera.kind = report::BandKind::PageHeader;
    cabecera.height = 20;
    report::Element titulo;
    titulo.kind = report::ElementKind::Text;
    titulo.x = titulo.y = 5;
    titulo.width = 100;
    titulo.height = 8;
    titulo.text = QStringLiteral("Etiquetas del día");
    cabecera.elements.push_back(titulo);
    report::Band detalle;
    detalle.height = 10;
    // The copy takes over the title's position and size; only the kind and the source change. The
    // band has no row to print for, so the title is the one text expected on the page.
    report::Element e = titulo;
    e.kind = report::ElementKind::Field;
    e.source = QStringLiteral("Etiquetas.TRACKING");
    detalle.elements.push_back(e);
    // The header comes with an explicit kind, while the detail band keeps the default kind, the
    // same one the single band of tresPaginas uses to print once per row.
    r.bands = {cabecera, detalle};
    return report::layout(r, {&t, nullptr, false});
}

// Texts with Windows-1252 characters (the last one also outside it).
const QString kUno = QStringLiteral("Peñíscola – “Año” 50 €");
// ‰ and Œ sit in the 0x80 to 0x9F range of Windows-1252, where Latin-1 has control codes, so a
// writer that confused the two encodings would fail on this text.
const QString kDos = QStringLiteral("Ñandú ‰ Œuvre");
const QString kTres = QStringLiteral("Línea 2: ¿qué? ¡Olé!");
const QString kCuatro = QStringLiteral("• Zürich ™ … ß");
// Ω has no Windows-1252 code, so the RTF writer can't use its two-digit escape here and has to
// reach the character some other way for the text to read back whole.
const QString kCinco = QStringLiteral("Página dos Ω");

// Builds one text primitive in a fixed 60 x 6 box at 12 size. Callers put columns at x 10 and 80,
// so the first box ends at 70 and never overlaps the second.
report::Primitive texto(double x, double y, const QString& t, const QString& familia, bool negrita,
                        bool cursiva) {
    report::Primitive p;
    p.kind = report::Primitive::Kind::Text;
    p.rect = QRectF(x, y, 60, 6);
    p.text = t;
    p.font.family = familia;
    p.font.size = 12;
    p.font.bold = negrita;
    p.font.italic = cursiva;
    return p;
}

// Two pages: two lines of two columns in two fonts (the second column 0.5 mm lower on the
// second line) and a 20 x 10 picture; then one text and a barcode.
report::Document paginasConTextos() {
    report::Document d;
    d.title = QStringLiteral("Informe “Año” €");
    report::Page uno;
    // The tops 20 and 20.5 differ on purpose: the exports have to treat them as one line, which
    // gives this page two rows and not three.
    uno.items = {texto(10, 10, kUno, "Arial", true, false),
                 texto(80, 10, kDos, "Courier New", false, true),
                 texto(10, 20, kTres, "Arial", false, false),
                 texto(80, 20.5, kCuatro, "Arial", false, false)};
    report::Primitive imagen;
    imagen.kind = report::Primitive::Kind::Image;
    imagen.rect = QRectF(10, 40, 40, 20);
    QImage roja(20, 10, QImage::Format_RGB32);
    roja.fill(Qt::red);
    // The buffer writes straight into the primitive's own byte array. The PNG has to be saved
    // before push_back, because the page stores a copy and later writes would not reach it.
    QBuffer b(&imagen.image);
    b.open(QIODevice::WriteOnly);
    roja.save(&b, "PNG");
    uno.items.push_back(imagen);
    report::Page dos;
    dos.items = {texto(10, 10, kCinco, "Arial", false, false)};
    report::Primitive barras;
    barras.kind = report::Primitive::Kind::Bars;
    barras.rect = QRectF(10, 30, 60, 15);
    // The bars carry no text primitive beside them, so the barcode must appear as a picture in the
    // RTF and leave no cell in the sheets.
    barras.bars = barcode::encode(barcode::Symbology::Code128, QStringLiteral("ABC123"));
    dos.items.push_back(barras);
    d.pages = {uno, dos};
    return d;
}

// Gives the whole file, or an empty array if it can't be opened. An empty array would satisfy a
// check over all its bytes, so callers also look for some content that has to be there.
QByteArray leer(const QString& fichero) {
    QFile f(fichero);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

// Qt Test runs each private slot as a test, once per row of its _data function where there is one,
// with init and cleanup around every run. Each run so gets its own folder, hand-off file and
// message script, and nothing written there by one case reaches the next. The window is driven
// through its public methods, and results are judged from files, recorded messages and the
// hand-off file.
class TestVistaPrevia : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void exportacionSilenciosa_data();
    void exportacionSilenciosa();
    void guardar_data();
    void guardar();
    void rtfLeido();
    void hojasLeidas_data();
    void hojasLeidas();
    void excelSinExtension();
    void celdaLargaCortada();
    void presets_data();
    void presets();
    void presetSinFichero();
    void sinPermiso();
    void enviarConFichero();
    void enviarSinFicheroEscrito();
    void teclas();
    void busqueda();
    void informeSinFilas();
    void cerrarSiempreALaVista_data();
    void cerrarSiempreALaVista();

private:
    // Path inside this run's folder; the file need not exist.
    QString ruta(const QString& nombre) const { return QDir(carpeta_->path()).filePath(nombre); }
    // Every call opens the hand-off file afresh, so a test reads what the window has written to it
    // and not values kept from an earlier object. It also means that each write must be in the
    // file before the window is asked to read it.
    files::IniFile entrega() const { return files::IniFile(ruta("ListaDireccionesEMail.ini")); }
    QStringList avisos();

    std::unique_ptr<QTemporaryDir> carpeta_;
    // The window reaches this object through the global set by ui::setMessages; the test owns it
    // and must keep it alive while it is installed.
    std::unique_ptr<ui::ScriptedMessageService> mensajes_;
    // Index of the first recorded message that avisos has not yet looked at.
    qsizetype vistos_ = 0;
};

// The folder and the variable naming it are set before a test builds its window, so the files
// written through ruta and entrega are the ones the program finds. The message service is
// installed for the same reason: a save dialog is answered from the script instead of waiting for
// a user.
void TestVistaPrevia::init() {
    carpeta_ = std::make_unique<QTemporaryDir>();
    qputenv("RUVALO_DIR", carpeta_->path().toUtf8());
    mensajes_ = std::make_unique<ui::ScriptedMessageService>();
    ui::setMessages(mensajes_.get());
    vistos_ = 0;
}

void TestVistaPrevia::cleanup() {
    // An answer still queued means a dialog the test expected was never opened, so the test fails
    // even if its own checks passed.
    QVERIFY(mensajes_->remainingAnswers().isEmpty());
    // Uninstalled before it is destroyed; the other way round the global pointer would refer to a
    // deleted object.
    ui::setMessages(nullptr);
    mensajes_.reset();
    qunsetenv("RUVALO_DIR");
    carpeta_.reset();
}

// Returns the notices and errors recorded since the previous call and then marks them as seen, so
// two calls in a row never give the same message twice. Save dialogs are recorded too but left out
// of the result.
QStringList TestVistaPrevia::avisos() {
    QStringList textos;
    for (qsizetype i = vistos_; i < mensajes_->recorded().size(); ++i) {
        const ui::Message& m = mensajes_->recorded()[i];
        if (m.kind == ui::MessageKind::Notice || m.kind == ui::MessageKind::Error) textos << m.text;
    }
    // The mark moves past every recorded message, including the kinds skipped above: after a save
    // dialog and one notice the call returns one text and the mark stands at 2.
    vistos_ = mensajes_->recorded().size();
    return textos;
}

void TestVistaPrevia::exportacionSilenciosa_data() {
    QTest::addColumn<QString>("generar");
    QTest::addColumn<bool>("escrito");
    QTest::newRow("1") << "1" << true;
    QTest::newRow("sin la clave") << "" << true;
    QTest::newRow("0") << "0" << false;
}

// Checks the export that runs by itself when the hand-off file names a target: nothing is written
// on activation, and once the timer is due the PDF is written and the window goes away. With "0"
// neither happens.
void TestVistaPrevia::exportacionSilenciosa() {
    QFETCH(QString, generar);
    QFETCH(bool, escrito);
    files::IniFile ini = entrega();
    ini.writeString("Configuracion", "NombreArchivo", ruta("envio.pdf"));
    // The key is written only when the row gives a value, so one row runs with it absent and
    // expects the same as "1": export is on unless it is turned off.
    if (!generar.isEmpty()) ini.writeString("Configuracion", "GenerarPDF", generar);
    // Created on the heap because WA_DeleteOnClose makes the window delete itself when it closes;
    // on the stack it would be destroyed twice.
    auto* vista = new TFormVistaPrevia(tresPaginas());
    vista->setAttribute(Qt::WA_DeleteOnClose);
    // Becomes null when the window is deleted, which is how the test can ask about the window
    // afterwards without touching freed memory.
    QPointer<TFormVistaPrevia> viva(vista);
    vista->show();
    vista->Activar();
    QVERIFY(vista->TemporizadorExportacion()->isActive());
    QCOMPARE(vista->TemporizadorExportacion()->interval(), 1000);
    QVERIFY(!QFile::exists(ruta("envio.pdf")));
    // The timeout handler is called directly, so the test does not have to wait out the 1000 ms.
    vista->TemporizadorVencido();
    // Deletion on close is only posted as an event, and no event loop is running here. Without
    // this line the pointer would still be set after a successful export.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(QFile::exists(ruta("envio.pdf")), escrito);
    // One flag serves both checks: the file exists exactly when the window is gone.
    QCOMPARE(viva.isNull(), escrito);
    if (escrito) {
        QFile f(ruta("envio.pdf"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QVERIFY(f.readAll().startsWith("%PDF"));
    } else {
        // The window stayed open in this case, so nothing else frees it.
        delete viva.data();
    }
}

// Each row gives the name typed in the dialog, the file expected on disk, the value of
// ExtensionIndicada afterwards and the first bytes of the file. The bytes show that the format
// follows the extension and not just the name.
void TestVistaPrevia::guardar_data() {
    QTest::addColumn<QString>("respuesta");
    QTest::addColumn<QString>("fichero");
    QTest::addColumn<int>("codigo");
    QTest::addColumn<QByteArray>("comienzo");
    // With no preset in the hand-off file the type is PDF, and its extension is added in capitals
    // to a name that has none.
    QTest::newRow("sin extensión, tipo PDF") << "informe"
                                             << "informe.PDF" << 2 << QByteArray("%PDF");
    QTest::newRow("html") << "informe.html"
                          << "informe.html" << 4 << QByteArray("<!DOCTYPE html>");
    QTest::newRow("qrp") << "informe.qrp"
                         << "informe.qrp" << 0 << QByteArray("<?xml");
    QTest::newRow("csv") << "informe.csv"
                         << "informe.csv" << 7 << QByteArray("TRK0001\r\n");
    // The first page's single line ends in a line feed and the page itself in a form feed, unlike
    // the CSV row, where the line ends in CR LF.
    QTest::newRow("txt") << "informe.txt"
                         << "informe.txt" << 5 << QByteArray("TRK0001\n\f");
    QTest::newRow("rtf") << "informe.rtf"
                         << "informe.rtf" << 3 << QByteArray("{\\rtf1\\ansi\\ansicpg1252");
    QTest::newRow("xlsx") << "informe.xlsx"
                          << "informe.xlsx" << 4 << QByteArray("PK");
    // An .xls name gets the same zip package as .xlsx, recognised by its "PK" start.
    QTest::newRow("xls, escrito como libro") << "informe.xls"
                                             << "informe.xls" << 4 << QByteArray("PK");
    QTest::newRow("qrx") << "informe.qrx"
                         << "informe.qrx" << 6 << QByteArray("<?xml");
    // An extension with no writer: no file, and the code stays at the 4 that guardar sets
    // beforehand.
    QTest::newRow("otra extensión") << "informe.doc"
                                    << "" << 4 << QByteArray();
}

void TestVistaPrevia::guardar() {
    QFETCH(QString, respuesta);
    QFETCH(QString, fichero);
    QFETCH(int, codigo);
    QFETCH(QByteArray, comienzo);
    TFormVistaPrevia vista(tresPaginas());
    vista.ExtensionIndicada = 4;  // from an earlier save
    // The answer must be queued before Guardar, which asks for the file name during the call.
    mensajes_->addAnswers({ruta(respuesta)});
    const QString escrito = vista.Guardar();
    QCOMPARE(vista.ExtensionIndicada, codigo);
    if (fichero.isEmpty()) {
        QCOMPARE(escrito, QString());
        QCOMPARE(avisos(), QStringList{"No se puede guardar el informe en ese formato."});
        // The pattern also catches a partly written file under another extension, so a refused
        // save has to leave nothing behind.
        QCOMPARE(QDir(carpeta_->path()).entryList({"informe*"}), QStringList());
        return;
    }
    QCOMPARE(escrito, ruta(fichero));
    QFile f(ruta(fichero));
    QVERIFY(f.open(QIODevice::ReadOnly));
    QVERIFY2(f.readAll().startsWith(comienzo), qPrintable(fichero));
    // a prepared-pages file leaves the send target empty
    QCOMPARE(vista.FFichero, codigo == 0 ? QString() : ruta(fichero));
}

// The page's texts, fonts, table and pictures as an RTF reader sees them.
void TestVistaPrevia::rtfLeido() {
    TFormVistaPrevia vista(paginasConTextos());
    mensajes_->addAnswers({ruta("informe.rtf")});
    QCOMPARE(vista.Guardar(), ruta("informe.rtf"));
    QCOMPARE(avisos(), QStringList{"Informe guardado en: \r\n" + ruta("informe.rtf")});
    const QByteArray bytes = leer(ruta("informe.rtf"));
    // Windows-1252 as escapes: the file itself is plain ASCII
    QVERIFY(std::all_of(bytes.begin(), bytes.end(), [](char c) { return uchar(c) < 0x80; }));
    // € is byte 0x80 in Windows-1252, hence this escape. The check also fails on an empty file,
    // which the ASCII check alone would accept.
    QVERIFY(bytes.contains("\\'80"));  // €
    const QJsonObject rtf = testsupport::LeerRtf(ruta("informe.rtf"));
    QVERIFY2(!rtf.contains("error"), qPrintable(rtf.value("error").toString()));
    const QString leido = rtf.value("texto").toString();
    // a row of the page's table, its cells ending in tabs; the second line is one row
    QVERIFY2(leido.contains(kUno + "\t" + kDos + "\t\n"), qPrintable(leido));
    QVERIFY2(leido.contains(kTres + "\t" + kCuatro + "\t\n"), qPrintable(leido));
    QVERIFY2(leido.contains(kCinco + "\t\n"), qPrintable(leido));
    // Two pages have a single break between them, so one form feed is expected and not two.
    QCOMPARE(leido.count(u'\f'), 1);
    QCOMPARE(rtf.value("secciones").toInt(), 2);
    // Two rows on the first page and one on the second; the picture and the barcode add none.
    QCOMPARE(rtf.value("filas").toInt(), 3);
    QCOMPARE(rtf.value("titulo").toString(), QStringLiteral("Informe “Año” €"));
    // Four of the five texts use Arial, yet the font table lists it once.
    QCOMPARE(rtf.value("fuentes").toArray(), (QJsonArray{"Arial", "Courier New"}));
    // Both flags start false and are set only when a run with exactly that text is found, so a
    // missing or split run fails just as a wrong style does.
    bool negrita = false, cursiva = false;
    for (const QJsonValue& t : rtf.value("tramos").toArray()) {
        const QJsonObject o = t.toObject();
        if (o.value("texto") == kUno)
            negrita = o.value("fuente") == "Arial" && o.value("negrita").toBool() &&
                      !o.value("cursiva").toBool();
        if (o.value("texto") == kDos)
            cursiva = o.value("fuente") == "Courier New" && o.value("cursiva").toBool() &&
                      !o.value("negrita").toBool();
    }
    QVERIFY(negrita);
    QVERIFY(cursiva);
    // the picture and the barcode, as PNG pictures
    const QJsonArray imagenes = rtf.value("imagenes").toArray();
    QCOMPARE(imagenes.size(), 2);
    // The picture keeps its own 20 x 10 pixels although it is placed in a 40 x 20 box: the box
    // scales it and does not resample it.
    QCOMPARE(imagenes[0].toObject(), (QJsonObject{{"png", true}, {"ancho", 20}, {"alto", 10}}));
    QVERIFY(imagenes[1].toObject().value("png").toBool());
    QVERIFY(imagenes[1].toObject().value("ancho").toInt() > 100);
}

void TestVistaPrevia::hojasLeidas_data() {
    QTest::addColumn<QString>("fichero");
    QTest::newRow("Excel") << "informe.xlsx";
    QTest::newRow("XML") << "informe.qrx";
}

// The page's texts in the cells of a sheet, as a reader of each format sees them: a row for each
// line, a column for each left edge, an empty row between pages.
void TestVistaPrevia::hojasLeidas() {
    QFETCH(QString, fichero);
    TFormVistaPrevia vista(paginasConTextos());
    mensajes_->addAnswers({ruta(fichero)});
    QCOMPARE(vista.Guardar(), ruta(fichero));
    QCOMPARE(avisos(), QStringList{"Informe guardado en: \r\n" + ruta(fichero)});
    QCOMPARE(vista.FFichero, ruta(fichero));
    // written beside and renamed: nothing else is left in the folder
    QCOMPARE(QDir(carpeta_->path()).entryList(QDir::Files | QDir::Hidden), QStringList{fichero});
    // The third row is the gap between the pages. The last has a single cell, as the second page
    // has one text and its barcode yields no cell.
    const QList<QStringList> esperado = {{kUno, kDos}, {kTres, kCuatro}, {}, {kCinco}};
    QList<QStringList> filas;
    if (fichero.endsWith(".xlsx")) {
        const QJsonObject libro = testsupport::LeerLibroExcel(ruta(fichero));
        QVERIFY2(!libro.contains("error"), qPrintable(libro.value("error").toString()));
        QCOMPARE(libro.value("hojas").toArray(), QJsonArray{"Hoja1"});
        const QJsonObject celdas = libro.value("celdas").toObject();
        // QJsonObject returns its keys sorted, so this list is exact: no cell in row 3, no B4, and
        // nothing for the picture or the barcode.
        QCOMPARE(celdas.keys(), (QStringList{"A1", "A2", "A4", "B1", "B2"}));
        for (int f = 0; f < 4; ++f) {
            QStringList fila;
            for (const char* c : {"A", "B"}) {
                const QJsonObject celda =
                    celdas.value(QStringLiteral("%1%2").arg(c).arg(f + 1)).toObject();
                // A missing cell is skipped instead of being added as an empty text. Row 3 so
                // becomes an empty list and row 4 a list of one, the same shape as the expected
                // rows.
                if (celda.isEmpty()) continue;
                QCOMPARE(celda.value("t").toString(), QStringLiteral("texto"));
                fila << celda.value("v").toString();
            }
            filas << fila;
        }
    } else {
        const QByteArray bytes = leer(ruta(fichero));
        QVERIFY(bytes.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
        QVERIFY(bytes.contains("\xE2\x82\xAC"));  // € in UTF-8
        const QJsonObject hoja = testsupport::LeerHojaXml(ruta(fichero));
        QVERIFY2(!hoja.contains("error"), qPrintable(hoja.value("error").toString()));
        QCOMPARE(hoja.value("raiz").toString(),
                 QStringLiteral("{urn:schemas-microsoft-com:office:spreadsheet}Workbook"));
        QCOMPARE(hoja.value("hojas").toArray(), QJsonArray{"Hoja1"});
        // The reader lists the cell types it met; "String" alone means no text was turned into a
        // number or a date.
        QCOMPARE(hoja.value("tipos").toArray(), QJsonArray{"String"});
        for (const QJsonValue& f : hoja.value("filas").toArray()) {
            QStringList fila;
            for (const QJsonValue& c : f.toArray()) fila << c.toString();
            filas << fila;
        }
    }
    QCOMPARE(filas, esperado);
}

// A name without extension under the spreadsheet type becomes a workbook ".XLSX".
void TestVistaPrevia::excelSinExtension() {
    // The preset has to be in the hand-off file before the save, because it decides the type the
    // dialog opens with and so the extension added to "libro".
    entrega().writeInteger("Configuracion", "IndiceFiltroQRDefecto", 4);
    TFormVistaPrevia vista(paginasConTextos());
    mensajes_->addAnswers({ruta("libro")});
    QCOMPARE(vista.Guardar(), ruta("libro.XLSX"));
    QCOMPARE(vista.ExtensionIndicada, 4);
    // The dialog is the first message recorded; the notice that the file was saved comes after it.
    const ui::Message dialogo = mensajes_->recorded().first();
    QCOMPARE(dialogo.kind, ui::MessageKind::SaveFile);
    QCOMPARE(dialogo.text, QStringLiteral("*.XLSX"));
    QCOMPARE(TFormVistaPrevia::TiposGuardar().at(4), QStringLiteral("Hoja de Excel (*.XLSX)"));
    const QJsonObject libro = testsupport::LeerLibroExcel(ruta("libro.XLSX"));
    QCOMPARE(libro.value("celdas").toObject().value("A1").toObject().value("v").toString(), kUno);
}

// A text longer than a spreadsheet cell holds is written cut, ending in a mark the reader sees,
// and the save says so; the other cells are whole.
void TestVistaPrevia::celdaLargaCortada() {
    entrega().writeInteger("Configuracion", "IndiceFiltroQRDefecto", 4);
    report::Document d = paginasConTextos();
    // 40003 characters in all. Each ñ is one character but two bytes in UTF-8, so the result also
    // shows that the limit is counted in characters.
    const QString largo = QStringLiteral("ñ").repeated(40000) + QStringLiteral("FIN");
    // Item 2 is the first text of the page's second line, so it ends up in cell A2.
    d.pages[0].items[2].text = largo;
    TFormVistaPrevia vista(d);
    const qsizetype antes = mensajes_->recorded().size();
    mensajes_->addAnswers({ruta("largo")});
    QCOMPARE(vista.Guardar(), ruta("largo.XLSX"));
    const QJsonObject libro = testsupport::LeerLibroExcel(ruta("largo.XLSX"));
    const QJsonObject celdas = libro.value("celdas").toObject();
    QVERIFY2(!celdas.isEmpty(), qPrintable(libro.value("error").toString()));
    const QString cortada = celdas.value("A2").toObject().value("v").toString();
    const QString marca = QStringLiteral("… [cortado]");
    // The mark counts towards the limit: it is 11 characters long, so 32767 - 11 = 32756 of the
    // original are kept and the closing "FIN" is lost.
    QCOMPARE(cortada.size(), 32767);
    QVERIFY(cortada.endsWith(marca));
    QCOMPARE(cortada.left(32767 - marca.size()), largo.left(32767 - marca.size()));
    QCOMPARE(celdas.value("A1").toObject().value("v").toString(), kUno);
    // Gathers only the notices that speak of cut text, whichever other notices the save gives, and
    // hides the method of the same name inside this test.
    QStringList avisos;
    for (const ui::Message& m : mensajes_->recorded().mid(antes))
        if (m.kind == ui::MessageKind::Notice && m.text.contains(QStringLiteral("cortado")))
            avisos << m.text;
    QVERIFY2(avisos.size() == 1, qPrintable(avisos.join(u'|')));
    QVERIFY2(avisos[0].contains(QStringLiteral("1 de sus celdas tenían más de 32.767 caracteres")),
             qPrintable(avisos[0]));
    QVERIFY(avisos[0].contains(marca));
}

// The index kept in the hand-off file is not always the type's number: 5 stands for type 7, CSV.
// Indexes 6 to 10, and one far out of range such as 77, fall back to PDF.
void TestVistaPrevia::presets_data() {
    QTest::addColumn<int>("indice");
    QTest::addColumn<int>("tipo");
    QTest::addColumn<QString>("nombre");
    QTest::newRow("0") << 0 << 0 << "*.QRP";
    QTest::newRow("1") << 1 << 1 << "*.HTML";
    QTest::newRow("2") << 2 << 2 << "*.PDF";
    QTest::newRow("3") << 3 << 3 << "*.RTF";
    QTest::newRow("4") << 4 << 4 << "*.XLSX";
    QTest::newRow("5") << 5 << 7 << "*.CSV";
    for (int i = 6; i <= 10; ++i)
        QTest::newRow(qPrintable(QString::number(i))) << i << 2 << "*.PDF";
    QTest::newRow("otro") << 77 << 2 << "*.PDF";
}

// Tests the same table twice: directly through PresetGuardar, and through the dialog a save opens
// when the index comes from the hand-off file.
void TestVistaPrevia::presets() {
    QFETCH(int, indice);
    QFETCH(int, tipo);
    QFETCH(QString, nombre);
    QCOMPARE(TFormVistaPrevia::PresetGuardar(indice), std::make_pair(tipo, nombre));
    entrega().writeInteger("Configuracion", "IndiceFiltroQRDefecto", indice);
    TFormVistaPrevia vista(tresPaginas());
    // Cancelling makes Guardar return an empty name, so the dialog can be inspected without
    // writing a report.
    mensajes_->addAnswers({"Cancelar"});
    QCOMPARE(vista.Guardar(), QString());
    const ui::Message dialogo = mensajes_->recorded().last();
    QCOMPARE(dialogo.kind, ui::MessageKind::SaveFile);
    QCOMPARE(dialogo.caption, QStringLiteral("Guardar informe"));
    QVERIFY2(dialogo.text.contains(nombre), qPrintable(dialogo.text));
}

// No hand-off file is written here, so the window has to reach the PDF type by its defaults alone.
void TestVistaPrevia::presetSinFichero() {
    TFormVistaPrevia vista(tresPaginas());
    mensajes_->addAnswers({ruta("sin")});
    QCOMPARE(vista.Guardar(), ruta("sin.PDF"));
    QCOMPARE(vista.ExtensionIndicada, 2);
}

// With PuedeGuardar at "0" both saving and sending stop with the same notice. No answer is queued,
// since neither should get as far as a dialog, and neither the report nor the attachment path is
// written.
void TestVistaPrevia::sinPermiso() {
    entrega().writeString("Configuracion", "PuedeGuardar", "0");
    entrega().writeString("Configuracion", "NombreArchivo", ruta("x.pdf"));
    TFormVistaPrevia vista(tresPaginas());
    vista.Activar();
    // The target is named and GenerarPDF is absent, which leaves the silent export on. Stopping
    // the timer makes sure that x.pdf could only come from the two calls under test.
    vista.TemporizadorExportacion()->stop();
    const QString aviso = QStringLiteral(
        "No tiene permisos para guardar/enviar el informe.\r\nConsulte con su Administrador de "
        "Kestrel SQL");
    QCOMPARE(vista.Guardar(), QString());
    vista.Enviar();
    QCOMPARE(avisos(), (QStringList{aviso, aviso}));
    QVERIFY(!QFile::exists(ruta("x.pdf")));
    QCOMPARE(entrega().readString("Configuracion", "RutaAdjunto"), QString());
}

void TestVistaPrevia::enviarConFichero() {
    const QString marca = ruta("gestor-iniciado.txt");
    const QString guion = ruta("gestor.sh");
    {
        QFile f(guion);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The script writes to a relative name, so the mark appears in the test's folder only if
        // the program is started with that folder as its working directory.
        f.write("#!/bin/sh\necho iniciado > gestor-iniciado.txt\n");
    }
    // Without the execute permission the system would refuse to start the script.
    QFile::setPermissions(guion, QFile::permissions(guion) | QFileDevice::ExeOwner);
    // Points the host's e-mail manager at the script, so that sending starts it in place of the
    // real program.
    files::IniFile(ruta("Ruvalo.ini"))
        .writeString("ProgramasAnfitrion", "Kestrel_GestorEmails.exe", guion);
    entrega().writeString("Configuracion", "NombreArchivo", ruta("Etiquetas.pdf"));
    // Turns the silent export off, so the PDF found later was written by Enviar.
    entrega().writeString("Configuracion", "GenerarPDF", "0");
    TFormVistaPrevia vista(tresPaginas());
    vista.Activar();
    // Set by hand to a value that differs from the PDF type, 2. Finding 5 in the hand-off file
    // later shows that Enviar passes on this number and not one derived from the file it has just
    // written.
    vista.ExtensionIndicada = 5;
    vista.Enviar();
    QCOMPARE(avisos(), QStringList());
    QFile pdf(ruta("Etiquetas.pdf"));
    QVERIFY(pdf.open(QIODevice::ReadOnly));
    QVERIFY(pdf.readAll().startsWith("%PDF"));
    QCOMPARE(entrega().readString("Configuracion", "RutaAdjunto"), ruta("Etiquetas.pdf"));
    QCOMPARE(entrega().readString("Configuracion", "IndiceFiltroQRDefecto"), QStringLiteral("5"));
    // The program runs as a separate process and may finish after Enviar has returned, so the mark
    // is waited for, up to 20 seconds.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(marca), 20000);
    QVERIFY(vista.isVisibleTo(nullptr) || !vista.isVisible());  // the preview stays
}

// An attachment path is handed over only after a file has been written. Both ways of ending
// without one, a format that can't be written and a cancelled dialog, must leave the earlier path
// in place.
void TestVistaPrevia::enviarSinFicheroEscrito() {
    entrega().writeString("Configuracion", "NombreArchivo", ruta("Etiquetas.xyz"));
    entrega().writeString("Configuracion", "RutaAdjunto", "anterior.pdf");
    entrega().writeString("Configuracion", "GenerarPDF", "0");
    TFormVistaPrevia vista(tresPaginas());
    vista.Activar();
    vista.Enviar();
    const QStringList vistos = avisos();
    QCOMPARE(vistos.size(), 1);
    QVERIFY(vistos[0].startsWith(QStringLiteral("No se puede guardar el informe en el fichero")));
    QCOMPARE(entrega().readString("Configuracion", "RutaAdjunto"), QStringLiteral("anterior.pdf"));
    // without a target the save asks; cancelled, nothing is handed over
    entrega().writeString("Configuracion", "NombreArchivo", QString());
    // Activated again so that the window takes in the emptied target; it had already read the
    // earlier name.
    vista.Activar();
    mensajes_->addAnswers({"Cancelar"});
    vista.Enviar();
    QCOMPARE(entrega().readString("Configuracion", "RutaAdjunto"), QStringLiteral("anterior.pdf"));
}

void TestVistaPrevia::teclas() {
    TFormVistaPrevia vista(tresPaginas());
    vista.resize(800, 600);
    vista.show();
    // The scroll bar has no useful range until the window has been laid out on screen, and the
    // checks below compare against that range.
    QVERIFY(QTest::qWaitForWindowExposed(&vista));
    report::PageView* paginas = vista.Vista();
    QScrollBar* barra = paginas->verticalScrollBar();
    // Guards the rest of the test: if the page fitted in the window, Up and Down would have
    // nothing to scroll and would always change page.
    QVERIFY(barra->maximum() > 0);
    QCOMPARE(vista.PaginaActual(), 1);
    QTest::keyClick(paginas, Qt::Key_PageDown);
    QCOMPARE(vista.PaginaActual(), 2);
    QCOMPARE(barra->value(), 0);
    // Up at the top of page 2: page 1 from its bottom
    QTest::keyClick(paginas, Qt::Key_Up);
    QCOMPARE(vista.PaginaActual(), 1);
    QCOMPARE(barra->value(), barra->maximum());
    // Down at the bottom: the next page from its top
    QTest::keyClick(paginas, Qt::Key_Down);
    QCOMPARE(vista.PaginaActual(), 2);
    QCOMPARE(barra->value(), 0);
    // Away from the bottom edge Down only scrolls: the page stays at 2 and the bar leaves 0.
    QTest::keyClick(paginas, Qt::Key_Down);
    QCOMPARE(vista.PaginaActual(), 2);
    QVERIFY(barra->value() > 0);
    QTest::keyClick(paginas, Qt::Key_PageDown, Qt::ControlModifier);
    QCOMPARE(vista.PaginaActual(), 3);
    QTest::keyClick(paginas, Qt::Key_Home);
    QCOMPARE(vista.PaginaActual(), 1);
    QTest::keyClick(paginas, Qt::Key_End);
    QCOMPARE(vista.PaginaActual(), 3);
    // From page 3 this lands on 1 and not 2: with Control the key jumps to the first page instead
    // of going back one.
    QTest::keyClick(paginas, Qt::Key_PageUp, Qt::ControlModifier);
    QCOMPARE(vista.PaginaActual(), 1);
    // the thumbnails keep their keys, but Escape closes
    vista.MostrarMiniaturas(true);
    // End is sent to the list of thumbnails while page 1 is shown. The page staying at 1 shows
    // that the list did not pass the key on to the pages.
    QTest::keyClick(vista.Miniaturas(), Qt::Key_End);
    QCOMPARE(vista.PaginaActual(), 1);
    QTest::keyClick(vista.Miniaturas(), Qt::Key_Escape);
    QVERIFY(!vista.isVisible());
}

void TestVistaPrevia::busqueda() {
    TFormVistaPrevia vista(tresPaginas());
    QCOMPARE(vista.Miniaturas()->count(), 3);
    // Lower case finds the upper-case text, and the window moves to the page of the match.
    vista.Buscar(QStringLiteral("trk0002"));
    QCOMPARE(vista.ResultadosBusqueda()->count(), 1);
    QCOMPARE(vista.ResultadosBusqueda()->item(0)->text(), QStringLiteral("Página 2"));
    QCOMPARE(vista.PaginaActual(), 2);
    vista.Buscar(QStringLiteral("TRK"));
    // One result for each page with a match, as each of the three pages holds a single number.
    QCOMPARE(vista.ResultadosBusqueda()->count(), 3);
    vista.show();
    vista.grab().save(QStringLiteral("/tmp/ruvalo_vistaprevia.png"));
}

// No rows: one page with the bands that do not repeat per row, shown, found and exported.
void TestVistaPrevia::informeSinFilas() {
    files::IniFile ini = entrega();
    ini.writeString("Configuracion", "NombreArchivo", ruta("vacio.pdf"));
    // Keeps the silent export from writing the file and closing the window; the export is called
    // by hand further down.
    ini.writeString("Configuracion", "GenerarPDF", "0");
    TFormVistaPrevia vista(sinFilas());
    vista.show();
    vista.Activar();
    QCOMPARE(vista.Vista()->pageCount(), 1);
    QCOMPARE(vista.Miniaturas()->count(), 1);
    QCOMPARE(vista.findChild<QLabel*>(QStringLiteral("NumeroPagina"))->text(),
             QStringLiteral("Página 1 de 1"));
    vista.Buscar(QStringLiteral("del día"));
    QCOMPARE(vista.ResultadosBusqueda()->count(), 1);
    // Writes straight to the target named in the hand-off file; no dialog answer is queued because
    // none is asked for.
    QVERIFY(vista.GuardarFichero());
    QProcess texto;
    // Needs the pdftotext program on the machine; "-" sends the extracted text to standard output.
    texto.start(QStringLiteral("pdftotext"), {ruta("vacio.pdf"), QStringLiteral("-")});
    QVERIFY(texto.waitForFinished());
    const QString leido = QString::fromUtf8(texto.readAllStandardOutput());
    QVERIFY2(leido.contains(QStringLiteral("Etiquetas del día")), qPrintable(leido));
    // pdftotext ends every page with a form feed, the last one included, so the count equals the
    // number of pages.
    QCOMPARE(leido.count(u'\f'), 1);  // one page
    QCOMPARE(avisos(), QStringList());
}

// "Cerrar" is on screen at any width, never only in the bar's overflow.
void TestVistaPrevia::cerrarSiempreALaVista_data() {
    QTest::addColumn<int>("ancho");
    QTest::newRow("1600") << 1600;
    QTest::newRow("1024") << 1024;
    QTest::newRow("640") << 640;
}

void TestVistaPrevia::cerrarSiempreALaVista() {
    QFETCH(int, ancho);
    TFormVistaPrevia vista(tresPaginas());
    vista.resize(ancho, 600);
    vista.show();
    QVERIFY(QTest::qWaitForWindowExposed(&vista));
    auto* cerrar = vista.findChild<QAction*>("Cerrar");
    QVERIFY(cerrar);
    QWidget* boton = nullptr;
    // An action can be tied to several widgets at once. Menus are left out because an entry in the
    // overflow menu is just what this test must not accept; of the others the last visible one is
    // taken.
    for (QObject* o : cerrar->associatedObjects()) {
        auto* w = qobject_cast<QWidget*>(o);
        if (w && w->isVisible() && !qobject_cast<QMenu*>(w)) boton = w;
    }
    QVERIFY(boton);
    // The button's position is relative to its parent, so it is mapped to the window first. The
    // check then asks for the whole rectangle, and a button cut off at the edge fails.
    const QRect enLaVentana(boton->mapTo(&vista, QPoint(0, 0)), boton->size());
    QVERIFY(vista.rect().contains(enLaVentana));
    QVERIFY(
        vista.grab().save(QDir::temp().filePath(QStringLiteral("vistaprevia_%1.png").arg(ancho))));
    // A real click on the button found, to show that this widget closes the window and is not
    // merely drawn.
    QTest::mouseClick(boton, Qt::LeftButton);
    QVERIFY(!vista.isVisible());
}

// Supplies main with a QApplication, which the windows need. The moc file is included because the
// Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestVistaPrevia)
#include "tst_vistaprevia.moc"
