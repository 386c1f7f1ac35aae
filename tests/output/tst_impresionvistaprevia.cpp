// Printing from the preview: the printer setup ("Config. Impresora") and the print dialog
// ("Imprimir") filled in as a user would, and the one job they make, read back from the capture
// folder and from the test's own CUPS server.
#include "output/TFormVistaPrevia.h"
#include "platform/files/inifile.h"
#include "platform/print/dialogs.h"
#include "platform/print/printing.h"
#include "platform/ui/scriptedmessageservice.h"
#include "support/servidorcups.h"

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QProcess>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using testsupport::ServidorCups;

namespace {

// Three pages, one tracking number each.
report::Document tresPaginas() {
    report::Document d;
    d.title = QStringLiteral("Etiquetas");
    for (int i = 1; i <= 3; ++i) {
        report::Page p;
        p.width = 100;
        p.height = 150;
        report::Primitive t;
        t.kind = report::Primitive::Kind::Text;
        t.rect = QRectF(10, 10, 60, 8);
        t.text = QStringLiteral("TRK%1").arg(i, 4, 10, QLatin1Char('0'));
        p.items.push_back(t);
        d.pages.push_back(p);
    }
    return d;
}

// A PDF as poppler's tools read it.
struct PdfLeido {
    int paginas = -1;
    QString texto;
};

PdfLeido leerPdf(const QByteArray& pdf, const QString& carpeta) {
    const QString fichero = QDir(carpeta).filePath(QStringLiteral("trabajo.pdf"));
    QFile f(fichero);
    if (!f.open(QIODevice::WriteOnly) || f.write(pdf) != pdf.size()) return {};
    f.close();
    PdfLeido leido;
    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {fichero});
    info.waitForFinished();
    const auto paginas = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)"))
                             .match(QString::fromUtf8(info.readAllStandardOutput()));
    if (paginas.hasMatch()) leido.paginas = paginas.captured(1).toInt();
    QProcess texto;
    texto.start(QStringLiteral("pdftotext"), {fichero, QStringLiteral("-")});
    texto.waitForFinished();
    leido.texto = QString::fromUtf8(texto.readAllStandardOutput());
    return leido;
}

}  // namespace

class TestImpresionVistaPrevia : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void configurarImpresora();
    void imprimirPaginas_data();
    void imprimirPaginas();
    void imprimirCancelado();
    void intervaloAlReves();
    void imprimirEnCups();

private:
    QStringList avisos();
    // The setup as the user leaves it: `impresora`, A4, landscape, 3 copies.
    void configurar(TFormVistaPrevia& vista, const QString& impresora);
    // The print dialog as the user leaves it: pages `desde` to `hasta` (0: all) and `copias`.
    void rellenarImpresion(TFormVistaPrevia& vista, int desde, int hasta, int copias);

    std::unique_ptr<ServidorCups> servidor_;
    std::unique_ptr<QTemporaryDir> carpeta_;
    std::unique_ptr<ui::ScriptedMessageService> mensajes_;
    qsizetype vistos_ = 0;
};

void TestImpresionVistaPrevia::initTestCase() {
    // before any call of the CUPS client library
    servidor_ = std::make_unique<ServidorCups>();
    carpeta_ = std::make_unique<QTemporaryDir>();
    QVERIFY(carpeta_->isValid());
    qputenv("RUVALO_DIR", carpeta_->path().toUtf8());
}

void TestImpresionVistaPrevia::cleanupTestCase() {
    servidor_.reset();
    qunsetenv("RUVALO_DIR");
    carpeta_.reset();
}

void TestImpresionVistaPrevia::init() {
    files::IniFile ini(carpeta_->filePath(QStringLiteral("Ruvalo.ini")));
    ini.writeString("Impresion", "Sistema", "Captura");
    ini.writeString("Impresion", "Impresoras", "Brother;HP LaserJet;HP Color");
    ini.writeString("Impresion", "ImpresoraPredeterminada", "Brother");
    QDir(print::captureFolder()).removeRecursively();
    print::setCurrentPrinter({});
    mensajes_ = std::make_unique<ui::ScriptedMessageService>();
    ui::setMessages(mensajes_.get());
    vistos_ = 0;
}

void TestImpresionVistaPrevia::cleanup() {
    QVERIFY(mensajes_->remainingAnswers().isEmpty());
    ui::setMessages(nullptr);
    mensajes_.reset();
}

QStringList TestImpresionVistaPrevia::avisos() {
    QStringList textos;
    for (qsizetype i = vistos_; i < mensajes_->recorded().size(); ++i) {
        const ui::Message& m = mensajes_->recorded()[i];
        if (m.kind == ui::MessageKind::Notice || m.kind == ui::MessageKind::Error) textos << m.text;
    }
    vistos_ = mensajes_->recorded().size();
    return textos;
}

void TestImpresionVistaPrevia::configurar(TFormVistaPrevia& vista, const QString& impresora) {
    vista.AlMostrarDialogo = [impresora](QDialog& d) {
        auto* s = qobject_cast<print::SetupDialog*>(&d);
        QVERIFY(s);
        s->printer->setCurrentIndex(s->printer->findText(impresora));
        s->paper->setCurrentIndex(s->paper->findText(QStringLiteral("A4")));
        s->landscape->setChecked(true);
        s->copies->setValue(3);
    };
    mensajes_->addAnswers({"&Aceptar"});
    vista.ConfigurarImpresora();
}

void TestImpresionVistaPrevia::rellenarImpresion(TFormVistaPrevia& vista, int desde, int hasta,
                                                 int copias) {
    vista.AlMostrarDialogo = [desde, hasta, copias](QDialog& d) {
        auto* p = qobject_cast<print::PrintDialog*>(&d);
        QVERIFY(p);
        // the setup's copies come first; all pages until a range is chosen
        QCOMPARE(p->copies->value(), 3);
        QVERIFY(p->all->isChecked());
        QCOMPARE(p->to->maximum(), 3);
        if (desde > 0) {
            p->from->setValue(desde);
            p->to->setValue(hasta);
        }
        p->copies->setValue(copias);
    };
    mensajes_->addAnswers({"&Aceptar"});
}

// The setup starts from the current printer and one copy; cancelled it changes nothing, and
// accepted it is this preview's alone.
void TestImpresionVistaPrevia::configurarImpresora() {
    TFormVistaPrevia vista(tresPaginas());
    bool visto = false;
    vista.AlMostrarDialogo = [&](QDialog& d) {
        auto* s = qobject_cast<print::SetupDialog*>(&d);
        QVERIFY(s);
        QCOMPARE(s->windowTitle(), QStringLiteral("Configurar impresora"));
        QCOMPARE(s->printer->currentText(), QStringLiteral("Brother"));
        QCOMPARE(s->printer->count(), 3);
        QCOMPARE(s->paper->currentIndex(), 0);
        QVERIFY(s->portrait->isChecked());
        QCOMPARE(s->copies->value(), 1);
        s->copies->setValue(5);
        visto = true;
    };
    mensajes_->addAnswers({"&Cancelar"});
    vista.ConfigurarImpresora();
    QVERIFY(visto);
    QCOMPARE(vista.ConfiguracionImpresora().options.copies, 1);
    QCOMPARE(vista.ConfiguracionImpresora().printer, QString());

    configurar(vista, QStringLiteral("HP Color"));
    const print::Setup& s = vista.ConfiguracionImpresora();
    QCOMPARE(s.printer, QStringLiteral("HP Color"));
    QCOMPARE(s.options.paper, QStringLiteral("A4"));
    QVERIFY(s.options.landscape);
    QCOMPARE(s.options.copies, 3);
    QCOMPARE(print::currentPrinter(), QStringLiteral("Brother"));
    QCOMPARE(avisos(), QStringList());
}

void TestImpresionVistaPrevia::imprimirPaginas_data() {
    QTest::addColumn<int>("desde");
    QTest::addColumn<int>("hasta");
    QTest::addColumn<int>("copias");
    QTest::addColumn<QStringList>("impresas");
    QTest::newRow("páginas 2 a 3, 2 copias") << 2 << 3 << 2 << QStringList{"TRK0002", "TRK0003"};
    QTest::newRow("todas, 1 copia") << 0 << 0 << 1 << QStringList{"TRK0001", "TRK0002", "TRK0003"};
    QTest::newRow("la 1") << 1 << 1 << 4 << QStringList{"TRK0001"};
}

// One job with the pages chosen, the copies of the print dialog, and the setup's printer, paper
// and orientation.
void TestImpresionVistaPrevia::imprimirPaginas() {
    QFETCH(int, desde);
    QFETCH(int, hasta);
    QFETCH(int, copias);
    QFETCH(QStringList, impresas);
    TFormVistaPrevia vista(tresPaginas());
    configurar(vista, QStringLiteral("HP Color"));
    rellenarImpresion(vista, desde, hasta, copias);
    vista.Imprimir();
    QCOMPARE(avisos(), QStringList());
    const auto trabajos = print::capturedJobs(print::captureFolder());
    QCOMPARE(trabajos.size(), 1);
    QCOMPARE(trabajos[0].printer, QStringLiteral("HP Color"));
    QCOMPARE(trabajos[0].jobName, QStringLiteral("Etiquetas"));
    QCOMPARE(trabajos[0].dataType, QStringLiteral("application/pdf"));
    QCOMPARE(trabajos[0].copies, copias);
    QCOMPARE(trabajos[0].paper, QStringLiteral("A4"));
    QVERIFY(trabajos[0].landscape);
    const PdfLeido pdf = leerPdf(trabajos[0].data, carpeta_->path());
    QCOMPARE(pdf.paginas, int(impresas.size()));
    for (const char* n : {"TRK0001", "TRK0002", "TRK0003"})
        QCOMPARE(pdf.texto.contains(QLatin1String(n)), impresas.contains(QLatin1String(n)));
}

void TestImpresionVistaPrevia::imprimirCancelado() {
    TFormVistaPrevia vista(tresPaginas());
    bool visto = false;
    vista.AlMostrarDialogo = [&](QDialog& d) {
        auto* p = qobject_cast<print::PrintDialog*>(&d);
        QVERIFY(p);
        // without a setup: the current printer, one copy
        QCOMPARE(p->printer->text(), QStringLiteral("Impresora: Brother"));
        QCOMPARE(p->copies->value(), 1);
        visto = true;
    };
    mensajes_->addAnswers({"&Cancelar"});
    vista.Imprimir();
    QVERIFY(visto);
    QCOMPARE(avisos(), QStringList());
    QCOMPARE(print::capturedJobs(print::captureFolder()).size(), 0);
}

void TestImpresionVistaPrevia::intervaloAlReves() {
    TFormVistaPrevia vista(tresPaginas());
    vista.AlMostrarDialogo = [](QDialog& d) {
        auto* p = qobject_cast<print::PrintDialog*>(&d);
        QVERIFY(p);
        p->from->setValue(3);
        p->to->setValue(2);
    };
    mensajes_->addAnswers({"&Aceptar"});
    vista.Imprimir();
    QCOMPARE(avisos(), QStringList{"La página inicial (3) es posterior a la final (2)."});
    QCOMPARE(print::capturedJobs(print::captureFolder()).size(), 0);
}

// The same print on a CUPS server: one job of those pages with that copy count.
void TestImpresionVistaPrevia::imprimirEnCups() {
    if (!servidor_->enMarcha())
        QSKIP(qPrintable(QStringLiteral("sin servidor CUPS propio: ") + servidor_->motivo()));
    files::IniFile(carpeta_->filePath(QStringLiteral("Ruvalo.ini")))
        .writeString("Impresion", "Sistema", "CUPS");
    servidor_->borrarSalidas();
    const int antes = int(servidor_->trabajosTerminados().size());
    TFormVistaPrevia vista(tresPaginas());
    configurar(vista, QStringLiteral("Etiquetas"));
    rellenarImpresion(vista, 2, 3, 2);
    vista.Imprimir();
    QCOMPARE(avisos(), QStringList());
    QVERIFY(servidor_->esperarTrabajos());
    const auto trabajos = servidor_->trabajosTerminados();
    QCOMPARE(trabajos.size(), antes + 1);
    QCOMPARE(trabajos.last().titulo, QStringLiteral("Etiquetas"));
    QCOMPARE(trabajos.last().copias, 2);
    QVERIFY2(trabajos.last().papel.contains(QStringLiteral("a4"), Qt::CaseInsensitive),
             qPrintable(trabajos.last().papel));
    QCOMPARE(trabajos.last().orientacion, 4);
    // the queue passes the job's bytes to its file as they came
    const PdfLeido pdf =
        leerPdf(servidor_->leerSalida(QStringLiteral("Etiquetas")), carpeta_->path());
    QCOMPARE(pdf.paginas, 2);
    QVERIFY(!pdf.texto.contains(QStringLiteral("TRK0001")));
    QVERIFY(pdf.texto.contains(QStringLiteral("TRK0002")));
    QVERIFY(pdf.texto.contains(QStringLiteral("TRK0003")));
}

QTEST_MAIN(TestImpresionVistaPrevia)
#include "tst_impresionvistaprevia.moc"
