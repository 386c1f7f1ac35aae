// The form container: the windows it hosts, the order they were shown in, where it puts them,
// and the background picture the main window shows through it.
#include "components/contenedor/tvdformcontainer.h"
#include "platform/ui/messageservice.h"
#include "platform/ui/scriptedmessageservice.h"
#include "shell/TFormPrincipalTransportes.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QImage>
#include <QLineEdit>
#include <QMainWindow>
#include <QPointer>
#include <QTemporaryDir>
#include <QtTest>

namespace {

template <typename... Values>
void fila(const QByteArray& name, const Values&... values) {
    (QTest::newRow(name.constData()) << ... << values);
}

QWidget* ventana(const char* nombre, QSize tamano = QSize(100, 50)) {
    auto* w = new QWidget;
    w->setObjectName(nombre);
    w->resize(tamano);
    return w;
}

void borrarPendientes() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// A picture of one colour, written as the main window's background file.
QString fondo(const QTemporaryDir& carpeta, QColor color) {
    QImage imagen(64, 48, QImage::Format_RGB32);
    imagen.fill(color);
    const QString ruta = carpeta.filePath("FondoPrincipalTransporte.jpg");
    if (!imagen.save(ruta, "JPG", 100)) return QString();
    return ruta;
}

bool parecido(QColor a, QColor b) {
    return std::abs(a.red() - b.red()) < 8 && std::abs(a.green() - b.green()) < 8 &&
           std::abs(a.blue() - b.blue()) < 8;
}

}  // namespace

class TestContenedor : public QObject {
    Q_OBJECT

private slots:
    void elOrdenDeLasVentanasMostradas();
    void mostrarDestruyendoLaActual();
    void unaVentanaBorradaFueraSeOlvida();
    void alineaciones_data();
    void alineaciones();
    void alinearAlClienteSigueAlContenedor();
    void showFormExDaElFoco();
    void fondoPintadoDetras();
    void laVentanaPrincipalMuestraElFondo();
};

void TestContenedor::elOrdenDeLasVentanasMostradas() {
    TvdFormContainer contenedor;
    QPointer<QWidget> a = ventana("A"), b = ventana("B");
    QVERIFY(!contenedor.LastForm());
    contenedor.ShowFormEx(a, false, fcfaCenter);
    contenedor.ShowFormEx(b, false, fcfaCenter);
    contenedor.ShowFormEx(a, false, fcfaCenter);
    QCOMPARE(contenedor.FormsOrder(), (QList<QWidget*>{b, a}));
    QCOMPARE(contenedor.LastForm(), a.data());
    QCOMPARE(contenedor.ActiveForm(), a.data());
    QCOMPARE(a->parentWidget(), &contenedor);
    QVERIFY(!a->isWindow());
    QVERIFY(a->isVisibleTo(&contenedor));
    QVERIFY(!b->isVisibleTo(&contenedor));  // hidden, not destroyed
    QCOMPARE(contenedor.FormCount(), 2);

    contenedor.DestroyForm(a);
    QCOMPARE(contenedor.LastForm(), b.data());
    QVERIFY(!contenedor.ActiveForm());  // closing shows nothing by itself
    QVERIFY(!contenedor.ContainsForm(a));
    borrarPendientes();
    QVERIFY(a.isNull());

    contenedor.DestroyForm(b);
    QVERIFY(!contenedor.LastForm());
    QCOMPARE(contenedor.FormCount(), 0);
    borrarPendientes();
    QVERIFY(b.isNull());
}

void TestContenedor::mostrarDestruyendoLaActual() {
    TvdFormContainer contenedor;
    QPointer<QWidget> a = ventana("A"), b = ventana("B");
    contenedor.ShowForm(a, false);
    contenedor.ShowForm(b, true);
    QCOMPARE(contenedor.FormsOrder(), QList<QWidget*>{b});
    QCOMPARE(contenedor.ActiveForm(), b.data());
    borrarPendientes();
    QVERIFY(a.isNull());
    QVERIFY(!b.isNull());
}

void TestContenedor::unaVentanaBorradaFueraSeOlvida() {
    TvdFormContainer contenedor;
    QWidget* a = ventana("A");
    QWidget* b = ventana("B");
    contenedor.ShowForm(a, false);
    contenedor.ShowForm(b, false);
    delete b;
    QCOMPARE(contenedor.FormsOrder(), QList<QWidget*>{a});
    QCOMPARE(contenedor.LastForm(), a);
    QVERIFY(!contenedor.ActiveForm());
    QCOMPARE(contenedor.Forms(), QList<QWidget*>{a});
}

void TestContenedor::alineaciones_data() {
    QTest::addColumn<int>("alineacion");
    QTest::addColumn<QRect>("esperado");
    // container 400 x 300 at x 100 of a 500 x 300 main window; window 100 x 50 at (10, 20)
    fila("fcfaNone", int(fcfaNone), QRect(10, 20, 100, 50));
    fila("fcfaCenter", int(fcfaCenter), QRect(150, 125, 100, 50));
    fila("fcfaDefault: el del contenedor", int(fcfaDefault), QRect(150, 125, 100, 50));
    fila("fcfaClient", int(fcfaClient), QRect(0, 0, 400, 300));
    fila("fcfaTopLeft", int(fcfaTopLeft), QRect(0, 0, 100, 50));
    fila("fcfaMainFormCenter", int(fcfaMainFormCenter), QRect(100, 125, 100, 50));
}

void TestContenedor::alineaciones() {
    QFETCH(int, alineacion);
    QFETCH(QRect, esperado);
    QWidget principal;
    auto* contenedor = new TvdFormContainer(&principal);
    principal.resize(500, 300);
    contenedor->setGeometry(100, 0, 400, 300);
    QWidget* w = ventana("A");
    w->move(10, 20);
    contenedor->ShowFormEx(w, false, TFormContainerFormAlign(alineacion));
    QCOMPARE(w->geometry(), esperado);
}

void TestContenedor::alinearAlClienteSigueAlContenedor() {
    TvdFormContainer contenedor;
    contenedor.resize(400, 300);
    contenedor.show();
    QVERIFY(QTest::qWaitForWindowExposed(&contenedor));
    QWidget* a = ventana("A");
    contenedor.ShowFormEx(a, false, fcfaClient);
    contenedor.resize(640, 480);
    QCOMPARE(a->geometry(), QRect(0, 0, 640, 480));
    QWidget* b = ventana("B");
    contenedor.ShowFormEx(b, false, fcfaCenter);
    contenedor.resize(200, 150);
    QCOMPARE(b->geometry(), QRect(50, 50, 100, 50));
}

void TestContenedor::showFormExDaElFoco() {
    QWidget principal;
    auto* fuera = new QLineEdit(&principal);
    auto* contenedor = new TvdFormContainer(&principal);
    auto* capas = new QHBoxLayout(&principal);
    capas->addWidget(fuera);
    capas->addWidget(contenedor);
    principal.resize(500, 300);
    principal.show();
    principal.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&principal));
    fuera->setFocus();
    QWidget* a = ventana("A");
    auto* primero = new QLineEdit(a);
    auto* segundo = new QLineEdit(a);
    segundo->move(0, 25);
    contenedor->ShowFormEx(a, false, fcfaCenter);
    QCOMPARE(QApplication::focusWidget(), primero);
    // back to a window: the control that had the focus there
    segundo->setFocus();
    QWidget* b = ventana("B");
    contenedor->ShowForm(b, false);
    fuera->setFocus();
    contenedor->ShowFormEx(a, false, fcfaCenter);
    QCOMPARE(QApplication::focusWidget(), segundo);
}

void TestContenedor::fondoPintadoDetras() {
    QTemporaryDir carpeta;
    const QString ruta = fondo(carpeta, QColor(200, 30, 40));
    QVERIFY(!ruta.isEmpty());
    TvdFormContainer contenedor;
    contenedor.resize(300, 200);
    QVERIFY(contenedor.LoadPicture(ruta));
    QWidget* a = ventana("A", QSize(60, 40));
    QPalette paleta = a->palette();
    paleta.setColor(QPalette::Window, Qt::white);
    a->setPalette(paleta);
    contenedor.ShowFormEx(a, false, fcfaTopLeft);
    const QImage captura = contenedor.grab().toImage();
    QVERIFY(parecido(captura.pixelColor(250, 150), QColor(200, 30, 40)));
    QVERIFY(parecido(captura.pixelColor(10, 10), Qt::white));  // the window over it
    // a file that does not load clears the picture
    QVERIFY(!contenedor.LoadPicture(carpeta.filePath("no-existe.jpg")));
    QVERIFY(contenedor.Picture().isNull());
    QVERIFY(!parecido(contenedor.grab().toImage().pixelColor(250, 150), QColor(200, 30, 40)));
}

void TestContenedor::laVentanaPrincipalMuestraElFondo() {
    QTemporaryDir carpeta;
    const QString ruta = fondo(carpeta, QColor(20, 160, 60));
    QVERIFY(!ruta.isEmpty());
    qputenv("RUVALO_DIR", carpeta.path().toLocal8Bit());
    ui::ScriptedMessageService guion;
    ui::ScopedMessages mensajes(guion);
    // without arguments creation stops after its notice; the container is there all the same
    TFormPrincipalTransportes principal({});
    auto* contenedor = principal.findChild<TvdFormContainer*>("FormContainer");
    QVERIFY(contenedor);
    QVERIFY(principal.centralWidget()->isAncestorOf(contenedor));
    principal.CargarFondo(ruta);
    principal.resize(500, 300);
    const QImage captura = principal.grab().toImage();
    const QPoint centro = contenedor->mapTo(&principal, contenedor->rect().center());
    QVERIFY(parecido(captura.pixelColor(centro), QColor(20, 160, 60)));
    // a picture that does not load: cleared, and nothing said
    const qsizetype mensajesAntes = guion.recorded().size();
    principal.CargarFondo(carpeta.filePath("no-existe.jpg"));
    QVERIFY(contenedor->Picture().isNull());
    QCOMPARE(guion.recorded().size(), mensajesAntes);
    qunsetenv("RUVALO_DIR");
}

QTEST_MAIN(TestContenedor)
#include "tst_contenedor.moc"
