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
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QtTest>

namespace {

// The fold puts the values on the new row one after another, so fila("x", 1, r) runs (newRow("x")
// << 1) << r. They must come in the order of the addColumn calls and with exactly those types,
// which is why enum values are passed as int(...).
template <typename... Values>
void fila(const QByteArray& name, const Values&... values) {
    (QTest::newRow(name.constData()) << ... << values);
}

// The window is returned without a parent, so nothing owns it until a container takes it as a
// child. The default 100 x 50 is the size the expected rectangles in the alignment tests are
// worked out from.
QWidget* ventana(const char* nombre, QSize tamano = QSize(100, 50)) {
    auto* w = new QWidget;
    w->setObjectName(nombre);
    w->resize(tamano);
    return w;
}

// deleteLater() only posts an event, and a test that runs straight through never returns to the
// event loop to have it handled. This delivers the pending deletions of all objects at once, so a
// QPointer can then be checked for null.
void borrarPendientes() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// A picture of one colour, written as the main window's background file.
QString fondo(const QTemporaryDir& carpeta, QColor color) {
    QImage imagen(64, 48, QImage::Format_RGB32);
    imagen.fill(color);
    const QString ruta = carpeta.filePath("FondoPrincipalTransporte.jpg");
    // An empty path tells the caller that the picture could not be written; callers check for it
    // before loading anything.
    if (!imagen.save(ruta, "JPG", 100)) return QString();
    return ruta;
}

// A window whose layout needs `minimo`: a line edit at the top and a button at the bottom
// right, with room between them.
QWidget* ventanaConDisposicion(QSize minimo) {
    auto* w = new QWidget;
    w->setObjectName("Grande");
    auto* capas = new QVBoxLayout(w);
    capas->setContentsMargins(0, 0, 0, 0);
    auto* arriba = new QLineEdit(w);
    arriba->setObjectName("Arriba");
    capas->addWidget(arriba);
    auto* medio = new QWidget(w);
    // Two line edit heights are left for the edit and the button: with a height of 400 and a hint
    // of 22, this widget gets 356. Button height and layout spacing may differ from that, so tests
    // read the real minimum from minimumSizeHint().
    medio->setMinimumSize(minimo.width(), minimo.height() - 2 * arriba->sizeHint().height());
    // The stretch gives this widget the spare height, which keeps the button at the bottom edge
    // when the window grows.
    capas->addWidget(medio, 1);
    auto* fin = new QPushButton("Fin", w);
    fin->setObjectName("Fin");
    capas->addWidget(fin, 0, Qt::AlignRight);
    return w;
}

// JPEG is lossy and shifts colours slightly, so each channel may be off by up to 7: 200 against
// 207 matches, 200 against 208 does not.
bool parecido(QColor a, QColor b) {
    return std::abs(a.red() - b.red()) < 8 && std::abs(a.green() - b.green()) < 8 &&
           std::abs(a.blue() - b.blue()) < 8;
}

}  // namespace

// QtTest runs the private slots in the order declared, and calls a slot ending in _data before its
// namesake to fill the rows that one runs through. Each test builds its own container, so no test
// relies on what another left behind.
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
    void ventanaMayorQueElContenedorSeDesplaza_data();
    void ventanaMayorQueElContenedorSeDesplaza();
    void elControlEnfocadoSeVe();
    void ventanaQueCreceSeDesplaza();
    void fondoPintadoDetras();
    void laVentanaPrincipalMuestraElFondo();
};

void TestContenedor::elOrdenDeLasVentanasMostradas() {
    TvdFormContainer contenedor;
    // A QPointer turns null when its widget is destroyed, which lets the test tell a window that
    // is merely hidden from one that is gone.
    QPointer<QWidget> a = ventana("A"), b = ventana("B");
    QVERIFY(!contenedor.LastForm());
    contenedor.ShowFormEx(a, false, fcfaCenter);
    contenedor.ShowFormEx(b, false, fcfaCenter);
    // Showing a window again moves it to the end rather than adding it twice: the order goes from
    // {a, b} to {b, a} and the count stays 2.
    contenedor.ShowFormEx(a, false, fcfaCenter);
    QCOMPARE(contenedor.FormsOrder(), (QList<QWidget*>{b, a}));
    QCOMPARE(contenedor.LastForm(), a.data());
    QCOMPARE(contenedor.ActiveForm(), a.data());
    QCOMPARE(a->parentWidget(), &contenedor);
    QVERIFY(!a->isWindow());
    QVERIFY(a->isVisibleTo(&contenedor));
    QVERIFY(!b->isVisibleTo(&contenedor));  // hidden, not destroyed
    QCOMPARE(contenedor.FormCount(), 2);

    // The container must forget the window at once; these checks run before the pending deletions
    // are delivered, and only after that must the widget itself be gone.
    contenedor.DestroyForm(a);
    QCOMPARE(contenedor.LastForm(), b.data());
    QVERIFY(!contenedor.ActiveForm());  // closing shows nothing by itself
    QVERIFY(!contenedor.ContainsForm(a));
    borrarPendientes();
    QVERIFY(a.isNull());

    // This time the window being destroyed is a hidden one, not the active one.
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
    // With true, the window shown until now is destroyed instead of hidden, so the order keeps b
    // alone.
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
    // The active window is deleted directly, without DestroyForm, so the container has to notice
    // by itself. It must drop the pointer from its lists, leave no active window and fall back to
    // a as the last one.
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
    // Centred in the container: x = 400 / 2 - 100 / 2 = 150, y = 300 / 2 - 50 / 2 = 125.
    fila("fcfaCenter", int(fcfaCenter), QRect(150, 125, 100, 50));
    fila("fcfaDefault: el del contenedor", int(fcfaDefault), QRect(150, 125, 100, 50));
    fila("fcfaClient", int(fcfaClient), QRect(0, 0, 400, 300));
    fila("fcfaTopLeft", int(fcfaTopLeft), QRect(0, 0, 100, 50));
    // Centred in the main window, but given in container coordinates: x = 500 / 2 - 100 / 2 = 200,
    // less the container's own offset of 100, gives 100.
    fila("fcfaMainFormCenter", int(fcfaMainFormCenter), QRect(100, 125, 100, 50));
}

void TestContenedor::alineaciones() {
    QFETCH(int, alineacion);
    QFETCH(QRect, esperado);
    QWidget principal;
    auto* contenedor = new TvdFormContainer(&principal);
    principal.resize(500, 300);
    // The offset of 100 is what tells the two centrings apart; at x 0 and full width they would
    // give the same rectangle.
    contenedor->setGeometry(100, 0, 400, 300);
    QWidget* w = ventana("A");
    // The position is set before showing, so the fcfaNone row can prove it is kept and the other
    // rows that it is replaced.
    w->move(10, 20);
    contenedor->ShowFormEx(w, false, TFormContainerFormAlign(alineacion));
    QCOMPARE(w->geometry(), esperado);
}

void TestContenedor::alinearAlClienteSigueAlContenedor() {
    TvdFormContainer contenedor;
    contenedor.resize(400, 300);
    contenedor.show();
    // Qt holds back resize events while a widget is hidden, so the container must be on screen for
    // the later resizes to reach it straight away.
    QVERIFY(QTest::qWaitForWindowExposed(&contenedor));
    QWidget* a = ventana("A");
    contenedor.ShowFormEx(a, false, fcfaClient);
    contenedor.resize(640, 480);
    QCOMPARE(a->geometry(), QRect(0, 0, 640, 480));
    QWidget* b = ventana("B");
    contenedor.ShowFormEx(b, false, fcfaCenter);
    contenedor.resize(200, 150);
    // 200 / 2 - 100 / 2 = 50 across and 150 / 2 - 50 / 2 = 50 down: the centring is worked out
    // again after a resize, not just when the window is shown.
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
    // QApplication::focusWidget() reports a widget only while a window of the application is
    // active, so the focus checks have to wait for this.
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
    // Focus is moved outside the container first, so finding it on segundo afterwards means
    // ShowFormEx put it back there.
    fuera->setFocus();
    contenedor->ShowFormEx(a, false, fcfaCenter);
    QCOMPARE(QApplication::focusWidget(), segundo);
}

void TestContenedor::ventanaMayorQueElContenedorSeDesplaza_data() {
    QTest::addColumn<int>("alineacion");
    fila("fcfaClient", int(fcfaClient));
    fila("fcfaCenter", int(fcfaCenter));
    fila("fcfaTopLeft", int(fcfaTopLeft));
}

// A window the container cannot hold keeps the room its layout needs and scrolls, so its last
// control can be brought into view; once the container is large enough the bars go.
void TestContenedor::ventanaMayorQueElContenedorSeDesplaza() {
    QFETCH(int, alineacion);
    TvdFormContainer contenedor;
    contenedor.resize(300, 200);
    contenedor.show();
    QVERIFY(QTest::qWaitForWindowExposed(&contenedor));
    QWidget* w = ventanaConDisposicion(QSize(500, 400));
    // Under fcfaClient the container sets the size itself. The other alignments keep the window's
    // own size, so it is first given what its layout needs.
    if (alineacion != fcfaClient) w->resize(w->minimumSizeHint());
    const QSize minimo = w->minimumSizeHint();
    contenedor.ShowFormEx(w, false, TFormContainerFormAlign(alineacion));
    QScrollBar* h = contenedor.HorizontalScrollBar();
    QScrollBar* v = contenedor.VerticalScrollBar();
    QVERIFY(h->isVisible());
    QVERIFY(v->isVisible());
    QVERIFY(w->width() >= minimo.width());
    QVERIFY(w->height() >= minimo.height());
    const QRect area = contenedor.VisibleArea();
    // Each bar takes its thickness from the other direction: with bars 15 thick, 300 x 200 leaves
    // 285 x 185.
    QCOMPARE(area, QRect(0, 0, 300 - v->width(), 200 - h->height()));
    // Centring a window 500 wide in 300 would put it at x = -100, with its left part out of reach
    // of the scroll bars; one that does not fit starts at the corner instead.
    QCOMPARE(w->pos(), QPoint(0, 0));
    // scrolled to the end, the window's bottom right corner is the visible area's
    h->setValue(h->maximum());
    v->setValue(v->maximum());
    QCOMPARE(w->geometry().bottomRight(), area.bottomRight());
    auto* fin = w->findChild<QPushButton*>("Fin");
    QVERIFY(area.contains(QRect(fin->mapTo(&contenedor, QPoint(0, 0)), fin->size())));
    // the wheel over the window scrolls it back
    QWheelEvent rueda(QPointF(50, 50), contenedor.mapToGlobal(QPointF(50, 50)), QPoint(),
                      QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    // An angle of 120 is one notch of the wheel, and a positive one scrolls up, so the vertical
    // value must drop below its maximum.
    QCoreApplication::sendEvent(&contenedor, &rueda);
    QVERIFY(v->value() < v->maximum());
    // room enough: no bars, and the window where its alignment puts it
    contenedor.resize(700, 600);
    QVERIFY(h->isHidden());
    QVERIFY(v->isHidden());
    QCOMPARE(contenedor.VisibleArea(), contenedor.rect());
    // For the centred case each half is divided on its own, which matters for odd sizes: a width
    // of 501 gives 350 - 250 = 100, while (700 - 501) / 2 would give 99.
    if (alineacion == fcfaClient)
        QCOMPARE(w->geometry(), contenedor.rect());
    else if (alineacion == fcfaTopLeft)
        QCOMPARE(w->pos(), QPoint(0, 0));
    else
        QCOMPARE(w->pos(), QPoint(700 / 2 - w->width() / 2, 600 / 2 - w->height() / 2));
}

// Tab to a control outside the visible area scrolls the window until it shows.
void TestContenedor::elControlEnfocadoSeVe() {
    TvdFormContainer contenedor;
    contenedor.resize(300, 200);
    contenedor.show();
    contenedor.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&contenedor));
    QWidget* w = ventanaConDisposicion(QSize(500, 400));
    contenedor.ShowFormEx(w, false, fcfaClient);
    auto* arriba = w->findChild<QLineEdit*>("Arriba");
    auto* fin = w->findChild<QPushButton*>("Fin");
    // A push button takes its default focus policy from the style, so it is set here to accept Tab
    // whatever the platform.
    fin->setFocusPolicy(Qt::StrongFocus);
    QTRY_VERIFY(arriba->hasFocus());
    // True only if the whole control, mapped to container coordinates, lies inside the visible
    // area; a partly cut control does not count.
    const auto visto = [&](QWidget* x) {
        return contenedor.VisibleArea().contains(
            QRect(x->mapTo(&contenedor, QPoint(0, 0)), x->size()));
    };
    // The button has to start out of view, or the check after Tab would prove nothing.
    QVERIFY(!visto(fin));
    QTest::keyClick(arriba, Qt::Key_Tab);
    QTRY_VERIFY(fin->hasFocus());
    QVERIFY(visto(fin));
    // and back
    QTest::keyClick(fin, Qt::Key_Backtab);
    QTRY_VERIFY(arriba->hasFocus());
    QCOMPARE(contenedor.VerticalScrollBar()->value(), 0);
}

// A window whose layout comes to need more room (a control shown) gets its scroll bar then.
void TestContenedor::ventanaQueCreceSeDesplaza() {
    TvdFormContainer contenedor;
    contenedor.resize(400, 300);
    contenedor.show();
    QVERIFY(QTest::qWaitForWindowExposed(&contenedor));
    QWidget* w = ventanaConDisposicion(QSize(300, 200));
    auto* ancho = new QWidget(w);
    ancho->setMinimumSize(900, 20);
    // Layouts leave hidden widgets out, so the window still fits in 400 x 300 when first shown.
    // Hiding it explicitly also keeps it hidden when its parent is shown.
    ancho->hide();
    w->layout()->addWidget(ancho);
    contenedor.ShowFormEx(w, false, fcfaClient);
    QVERIFY(contenedor.HorizontalScrollBar()->isHidden());
    QCOMPARE(w->geometry(), contenedor.rect());
    ancho->show();
    // Showing a widget only posts a layout request, so the container learns of the new minimum
    // once events run; the check therefore polls instead of looking once.
    QTRY_VERIFY(contenedor.HorizontalScrollBar()->isVisible());
    QVERIFY(w->width() >= 900);
    ancho->hide();
    QTRY_VERIFY(contenedor.HorizontalScrollBar()->isHidden());
    QCOMPARE(w->geometry(), contenedor.rect());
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
    // White is far from the picture's colour on the green and blue channels, so the two pixels
    // sampled below cannot be mistaken for each other.
    paleta.setColor(QPalette::Window, Qt::white);
    a->setPalette(paleta);
    contenedor.ShowFormEx(a, false, fcfaTopLeft);
    // grab() renders the container with its children without needing it on screen. The window
    // covers 60 x 40 from the corner, so (250, 150) shows the picture and (10, 10) the window.
    const QImage captura = contenedor.grab().toImage();
    QVERIFY(parecido(captura.pixelColor(250, 150), QColor(200, 30, 40)));
    QVERIFY(parecido(captura.pixelColor(10, 10), Qt::white));  // the window over it
    // a file that does not load clears the picture
    QVERIFY(!contenedor.LoadPicture(carpeta.filePath("no-existe.jpg")));
    QVERIFY(contenedor.Picture().isNull());
    // The stored picture being null is not enough; the painted result must have lost the colour
    // too.
    QVERIFY(!parecido(contenedor.grab().toImage().pixelColor(250, 150), QColor(200, 30, 40)));
}

void TestContenedor::laVentanaPrincipalMuestraElFondo() {
    QTemporaryDir carpeta;
    const QString ruta = fondo(carpeta, QColor(20, 160, 60));
    QVERIFY(!ruta.isEmpty());
    // Set before the main window is built, so that it is already in place while the constructor
    // runs.
    qputenv("RUVALO_DIR", carpeta.path().toLocal8Bit());
    ui::ScriptedMessageService guion;
    // Locals are destroyed in reverse order, so the main window goes first, then this scope, and
    // the service that records the messages last.
    ui::ScopedMessages mensajes(guion);
    // without arguments creation stops after its notice; the container is there all the same
    TFormPrincipalTransportes principal({});
    auto* contenedor = principal.findChild<TvdFormContainer*>("FormContainer");
    QVERIFY(contenedor);
    QVERIFY(principal.centralWidget()->isAncestorOf(contenedor));
    principal.CargarFondo(ruta);
    principal.resize(500, 300);
    const QImage captura = principal.grab().toImage();
    // The capture is of the whole main window, so the container's centre has to be mapped to that
    // window's coordinates before its pixel is read.
    const QPoint centro = contenedor->mapTo(&principal, contenedor->rect().center());
    QVERIFY(parecido(captura.pixelColor(centro), QColor(20, 160, 60)));
    // a picture that does not load: cleared, and nothing said
    const qsizetype mensajesAntes = guion.recorded().size();
    principal.CargarFondo(carpeta.filePath("no-existe.jpg"));
    QVERIFY(contenedor->Picture().isNull());
    QCOMPARE(guion.recorded().size(), mensajesAntes);
    qunsetenv("RUVALO_DIR");
}

// Supplies a main() that creates the QApplication the widgets need and runs the slots. The moc
// file is included below because the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(TestContenedor)
#include "tst_contenedor.moc"
