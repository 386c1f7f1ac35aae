// The preview and the dialogs it opens, with the real dialogs: the preview takes the keys when
// it opens, and "Imprimir", "Config. Impresora", the save dialog and its notices open over it
// (it stays on top), active and with the focus, whichever window was active before; the save
// dialog speaks Spanish, and a save the program refuses leaves no file named as saved.
#include "output/TDatosInformes.h"
#include "output/TFormVistaPrevia.h"
#include "platform/files/inifile.h"
#include "platform/print/printing.h"
#include "platform/ui/qtmessageservice.h"
#include "platform/ui/translation.h"
#include "shell/rutinasventanas.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTimer>
#include <QToolBar>
#include <QWindow>
#include <QtTest>

#include <functional>
#include <memory>
#include <vector>

namespace {

report::Document dosPaginas() {
    report::Document d;
    d.title = QStringLiteral("Listado");
    for (int i = 1; i <= 2; ++i) {
        report::Page p;
        p.width = 100;
        p.height = 150;
        report::Primitive t;
        t.kind = report::Primitive::Kind::Text;
        t.rect = QRectF(10, 10, 60, 8);
        t.text = QStringLiteral("Página %1").arg(i);
        p.items.push_back(t);
        d.pages.push_back(p);
    }
    return d;
}

// A dialog as the user found it when it opened.
struct Visto {
    QString nombre;
    QString titulo;
    bool transitoriaDeLaVista = false;  // the window manager stacks it over the preview
    bool encima = false;                // kept on top as the preview is
    bool activa = false;
    bool conFoco = false;  // the focused control is one of its own
    QStringList textos;    // its labels and buttons
};

// Runs `abrir`, which opens modal dialogs one after another; each is read as it opens (once it
// is the active window, or after a while when it never becomes it) and answered by the next
// of `responder`. A dialog with no answer left is rejected.
std::vector<Visto> dialogos(const std::function<void()>& abrir,
                            const std::vector<std::function<void(QWidget&)>>& responder,
                            const QWidget* vista) {
    std::vector<Visto> vistos;
    QList<QPointer<QWidget>> atendidos;
    QElapsedTimer reloj;
    QTimer vigia;
    vigia.setInterval(10);
    QObject::connect(&vigia, &QTimer::timeout, [&] {
        QWidget* m = QApplication::activeModalWidget();
        if (!m || atendidos.contains(m)) return;
        if (!reloj.isValid()) reloj.start();
        if (QApplication::activeWindow() != m && reloj.elapsed() < 3000) return;
        reloj.invalidate();
        atendidos << m;
        Visto v;
        v.nombre = m->objectName();
        v.titulo = m->windowTitle();
        const QWindow* propia = m->windowHandle();
        v.transitoriaDeLaVista = propia && vista && propia->transientParent() &&
                                 propia->transientParent() == vista->windowHandle();
        v.encima = m->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
        v.activa = QApplication::activeWindow() == m;
        v.conFoco = QApplication::focusWidget() && m->isAncestorOf(QApplication::focusWidget());
        for (const QLabel* l : m->findChildren<QLabel*>())
            if (l->isVisible() && !l->text().isEmpty()) v.textos << l->text();
        for (const QAbstractButton* b : m->findChildren<QAbstractButton*>())
            if (b->isVisible() && !b->text().isEmpty()) v.textos << b->text();
        for (const QTextEdit* t : m->findChildren<QTextEdit*>())
            if (t->isVisible()) v.textos << t->toPlainText();
        vistos.push_back(v);
        if (vistos.size() <= responder.size())
            responder[vistos.size() - 1](*m);
        else if (auto* d = qobject_cast<QDialog*>(m))
            d->reject();
    });
    vigia.start();
    abrir();
    vigia.stop();
    return vistos;
}

// The user presses a key on the focused control.
std::function<void(QWidget&)> tecla(Qt::Key k) {
    return [k](QWidget& d) { QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &d, k); };
}

// The user types a name into the file dialog and presses Return.
std::function<void(QWidget&)> escribirNombre(const QString& nombre) {
    return [nombre](QWidget& d) {
        auto* campo = d.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        if (!campo) return qobject_cast<QDialog*>(&d)->reject();
        campo->setFocus();
        campo->selectAll();
        QTest::keyClicks(campo, nombre);
        QTest::keyClick(campo, Qt::Key_Return);
    };
}

}  // namespace

class TestDialogosVistaPrevia : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void vistaPreviaConElTeclado();
    void dialogosEncima_data();
    void dialogosEncima();
    void guardarConAvisoEncima();
    void extensionRechazadaNoNombraElAnterior();

private:
    // Clicks the preview's tool button of `accion` as the user would.
    void pulsar(const char* accion);

    std::unique_ptr<QTemporaryDir> carpeta_;
    ui::QtMessageService reales_;
    std::unique_ptr<ui::ScopedMessages> usar_;
    std::unique_ptr<QWidget> principal_;
    QPointer<TFormVistaPrevia> vista_;
};

void TestDialogosVistaPrevia::initTestCase() {
    carpeta_ = std::make_unique<QTemporaryDir>();
    QVERIFY(carpeta_->isValid());
    qputenv("RUVALO_DIR", carpeta_->path().toUtf8());
    files::IniFile ini(carpeta_->filePath(QStringLiteral("Ruvalo.ini")));
    ini.writeString("Impresion", "Sistema", "Captura");
    ini.writeString("Impresion", "Impresoras", "Brother;HP LaserJet");
    ini.writeString("Impresion", "ImpresoraPredeterminada", "Brother");
    // as the program does at start-up
    QVERIFY(ui::loadQtTranslation());
    RegistrarVistaPrevia();
    usar_ = std::make_unique<ui::ScopedMessages>(reales_);
}

void TestDialogosVistaPrevia::cleanupTestCase() {
    usar_.reset();
    qunsetenv("RUVALO_DIR");
}

void TestDialogosVistaPrevia::init() {
    print::setCurrentPrinter({});
    principal_ = std::make_unique<QWidget>();
    principal_->setObjectName(QStringLiteral("FormPrincipalTransportes"));
    principal_->resize(800, 600);
    principal_->show();
    principal_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(principal_.get()));
    Fabricas().MostrarVistaPrevia(dosPaginas());
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == u"QRStandardPreview" && w->isVisible())
            vista_ = qobject_cast<TFormVistaPrevia*>(w);
    QVERIFY(vista_);
}

void TestDialogosVistaPrevia::cleanup() {
    if (vista_) delete vista_.data();
    principal_.reset();
}

void TestDialogosVistaPrevia::pulsar(const char* accion) {
    auto* barra = vista_->findChild<QToolBar*>(QStringLiteral("BarraHerramientas"));
    QVERIFY(barra);
    auto* a = vista_->findChild<QAction*>(QString::fromLatin1(accion));
    QVERIFY(a);
    QWidget* boton = barra->widgetForAction(a);
    QVERIFY(boton);
    QTest::mouseClick(boton, Qt::LeftButton);
}

// Opened over the main window, the preview has the keys: Esc closes it, not the main window.
void TestDialogosVistaPrevia::vistaPreviaConElTeclado() {
    QTRY_COMPARE(QApplication::activeWindow(), vista_.data());
    QVERIFY(QApplication::focusWidget());
    QVERIFY(vista_->isAncestorOf(QApplication::focusWidget()));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QTRY_VERIFY(!vista_);
    QVERIFY(principal_->isVisible());
}

void TestDialogosVistaPrevia::dialogosEncima_data() {
    QTest::addColumn<QByteArray>("accion");
    QTest::addColumn<QString>("dialogo");
    QTest::addColumn<bool>("principalActiva");
    QTest::newRow("Imprimir") << QByteArray("Imprimir") << "DialogoImprimir" << false;
    QTest::newRow("Config. Impresora")
        << QByteArray("ConfigImpresora") << "ConfigurarImpresora" << false;
    // the main window active behind the preview: the dialog still opens over the preview
    QTest::newRow("Imprimir, principal activa")
        << QByteArray("Imprimir") << "DialogoImprimir" << true;
    QTest::newRow("Config. Impresora, principal activa")
        << QByteArray("ConfigImpresora") << "ConfigurarImpresora" << true;
}

// Each dialog opens over the preview, active, its own control focused; Esc cancels it.
void TestDialogosVistaPrevia::dialogosEncima() {
    QFETCH(QByteArray, accion);
    QFETCH(QString, dialogo);
    QFETCH(bool, principalActiva);
    QTRY_COMPARE(QApplication::activeWindow(), vista_.data());
    if (principalActiva) {
        principal_->activateWindow();
        QTRY_COMPARE(QApplication::activeWindow(), principal_.get());
    }
    const std::vector<Visto> vistos =
        dialogos([&] { pulsar(accion.constData()); }, {tecla(Qt::Key_Escape)}, vista_);
    QCOMPARE(vistos.size(), size_t(1));
    QCOMPARE(vistos[0].nombre, dialogo);
    QVERIFY(vistos[0].transitoriaDeLaVista);
    QVERIFY(vistos[0].encima);
    QVERIFY(vistos[0].activa);
    QVERIFY(vistos[0].conFoco);
    QVERIFY(QApplication::activeModalWidget() == nullptr);
    QVERIFY(print::capturedJobs(print::captureFolder()).isEmpty());
}

// "Guardar": the save dialog, in Spanish, over the preview; the name typed and Return; the
// notice "Informe guardado en: …" over the preview with the focus, Return closes it; the file is
// there and the status bar names it.
void TestDialogosVistaPrevia::guardarConAvisoEncima() {
    QTRY_COMPARE(QApplication::activeWindow(), vista_.data());
    const QString fichero = QDir(carpeta_->path()).filePath(QStringLiteral("informe.pdf"));
    const std::vector<Visto> vistos = dialogos([&] { pulsar("Guardar"); },
                                               {escribirNombre(fichero), tecla(Qt::Key_Return)},
                                               vista_);
    QCOMPARE(vistos.size(), size_t(2));
    QCOMPARE(vistos[0].titulo, QStringLiteral("Guardar informe"));
    QCOMPARE(vistos[1].titulo, QStringLiteral("Aviso"));
    QVERIFY(vistos[1].textos.join(u'\n').contains(QStringLiteral("Informe guardado en:")));
    for (const Visto& v : vistos) {
        QVERIFY2(v.transitoriaDeLaVista, qPrintable(v.titulo));
        QVERIFY2(v.encima, qPrintable(v.titulo));
        QVERIFY2(v.activa, qPrintable(v.titulo));
        QVERIFY2(v.conFoco, qPrintable(v.titulo));
    }
    // Qt's own texts of the file dialog in Spanish
    const QStringList& textos = vistos[0].textos;
    for (const char* ingles : {"Look in:", "File &name:", "Files of type:", "Cancel", "&Save"})
        QVERIFY2(!textos.contains(QLatin1String(ingles)), qPrintable(textos.join(u'|')));
    for (const char* espanol : {"Ver en:", "&Nombre de fichero:", "Cancelar", "&Guardar"})
        QVERIFY2(textos.contains(QString::fromUtf8(espanol)), qPrintable(textos.join(u'|')));
    QVERIFY(QFileInfo(fichero).size() > 0);
    auto* panel = vista_->findChild<QLabel*>(QStringLiteral("Panel2"));
    QVERIFY(panel);
    QCOMPARE(panel->text(), QStringLiteral("Informe guardado: ") + fichero);
    QVERIFY(QApplication::activeModalWidget() == nullptr);
}

// A name whose extension the program does not export: the notice over the preview, nothing
// written, and the status bar no longer names the file saved before.
void TestDialogosVistaPrevia::extensionRechazadaNoNombraElAnterior() {
    QTRY_COMPARE(QApplication::activeWindow(), vista_.data());
    const QString antes = QDir(carpeta_->path()).filePath(QStringLiteral("antes.pdf"));
    const QString rechazado = QDir(carpeta_->path()).filePath(QStringLiteral("informe.doc"));
    QCOMPARE(dialogos([&] { pulsar("Guardar"); }, {escribirNombre(antes), tecla(Qt::Key_Return)},
                      vista_)
                 .size(),
             size_t(2));
    auto* panel = vista_->findChild<QLabel*>(QStringLiteral("Panel2"));
    QVERIFY(panel);
    QCOMPARE(panel->text(), QStringLiteral("Informe guardado: ") + antes);
    const std::vector<Visto> vistos = dialogos(
        [&] { pulsar("Guardar"); }, {escribirNombre(rechazado), tecla(Qt::Key_Return)}, vista_);
    QCOMPARE(vistos.size(), size_t(2));
    QVERIFY2(vistos[1].textos.join(u'|').contains(
                 QStringLiteral("No se puede guardar el informe en ese formato.")),
             qPrintable(vistos[1].titulo + u'|' + vistos[1].textos.join(u'|')));
    QVERIFY(vistos[1].transitoriaDeLaVista);
    QVERIFY(vistos[1].encima);
    QVERIFY(vistos[1].conFoco);
    QVERIFY(!QFileInfo::exists(rechazado));
    QVERIFY2(!panel->text().contains(QStringLiteral("guardado")), qPrintable(panel->text()));
}

QTEST_MAIN(TestDialogosVistaPrevia)
#include "tst_dialogosvistaprevia.moc"
