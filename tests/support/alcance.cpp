/*
 * Measures where windows and controls really end up on screen and describes the ones that are
 * misplaced. One part restores the main window to a fixed size and then walks the controls of the
 * container's shown window, comparing each one's rectangle with what its parents and the scroll
 * bars let through. The other compares a dialog's frame with the centred position worked out for
 * it, either directly or while the dialog is open modally. An empty result means nothing was found
 * wrong; otherwise the texts carry the coordinates, ready for a test's failure message.
 */
#include "support/alcance.h"

#include "components/contenedor/tvdformcontainer.h"
#include "shell/TFormPrincipalTransportes.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QScreen>
#include <QScrollBar>
#include <QWindow>
#include <QtTest>

namespace testsupport {

namespace {

// Searches nested layouts too, but not the layouts inside child widgets, so callers start from the
// layout of the control's own parent. Spacers have neither widget nor layout and end at the null
// check.
bool enDisposicion(const QLayout* disposicion, const QWidget* w) {
    if (!disposicion) return false;
    for (int i = 0; i < disposicion->count(); ++i) {
        QLayoutItem* item = disposicion->itemAt(i);
        if (item->widget() == w) return true;
        if (enDisposicion(item->layout(), w)) return true;
    }
    return false;
}

// Stops at `ventana`, so a scroll area around the window itself does not count. The search starts
// at the parent, which means a grid is still checked though its contents are not.
bool dentroDeVista(const QWidget* w, const QWidget* ventana) {
    for (const QWidget* p = w->parentWidget(); p && p != ventana; p = p->parentWidget())
        if (qobject_cast<const QAbstractScrollArea*>(p)) return true;
    return false;
}

QString nombre(const QWidget* w) {
    QString texto;
    if (const auto* b = qobject_cast<const QAbstractButton*>(w))
        texto = b->text();
    else if (const auto* l = qobject_cast<const QLabel*>(w))
        texto = l->text();
    else if (const auto* g = qobject_cast<const QGroupBox*>(w))
        texto = g->title();
    // Controls without a caption, or with a blank one, are identified by object name.
    if (texto.trimmed().isEmpty()) texto = w->objectName();
    return QString::fromLatin1(w->metaObject()->className()) + QStringLiteral(" «") + texto +
           QStringLiteral("»");
}

}  // namespace

// A failed check returns from this helper only; the calling test goes on unless it looks at
// QTest::currentTestFailed().
void RestaurarVentanaPrincipal(TFormPrincipalTransportes& Principal) {
    Principal.show();
    QVERIFY(QTest::qWaitForWindowExposed(&Principal));
    Principal.setWindowState(Qt::WindowNoState);
    // the platform takes a new size once its window is no longer maximised
    QTRY_VERIFY(Principal.windowHandle()->windowStates() == Qt::WindowNoState);
    Principal.resize(1024, 720);
    QTRY_COMPARE(Principal.size(), QSize(1024, 720));
    QVERIFY(!Principal.isMaximized());
    QCoreApplication::processEvents();
}

QStringList ControlesFueraDeAlcance(const TvdFormContainer& Contenedor) {
    QStringList fuera;
    QWidget* ventana = Contenedor.ActiveForm();
    if (!ventana) return {QStringLiteral("ninguna ventana mostrada")};
    // let the layouts and the container settle
    QCoreApplication::processEvents();
    const QRect area = Contenedor.VisibleArea();
    const QScrollBar* h = Contenedor.HorizontalScrollBar();
    const QScrollBar* v = Contenedor.VerticalScrollBar();
    // A hidden bar adds no reach. With an area 800 wide and a bar whose maximum is 224, the reach
    // is 1024.
    const int masAncho = h->isHidden() ? 0 : h->maximum();
    const int masAlto = v->isHidden() ? 0 : v->maximum();
    // all the container can show of the window, scrolling from one end to the other
    const QRect alcance(0, 0, area.width() + masAncho, area.height() + masAlto);
    // Adding the scroll values undoes the current scrolling: a window at x = -100 with the bar at
    // 100 has its origin at 0, so the result does not depend on where the bars stand.
    const QPoint origen =
        ventana->pos() + QPoint(h->isHidden() ? 0 : h->value(), v->isHidden() ? 0 : v->value());
    for (QWidget* w : ventana->findChildren<QWidget*>()) {
        if (!w->isVisible() || w->isWindow() || w->size().isEmpty()) continue;
        if (!enDisposicion(w->parentWidget()->layout(), w) || dentroDeVista(w, ventana)) continue;
        const QRect propio(w->mapTo(ventana, QPoint(0, 0)), w->size());
        QRect visto = propio & ventana->rect();
        // Each parent clips what is inside it, so the visible part is the intersection with all of
        // them up to the window.
        for (QWidget* p = w->parentWidget(); p && p != ventana; p = p->parentWidget())
            visto &= QRect(p->mapTo(ventana, QPoint(0, 0)), p->size());
        // a layout short of room squeezes its controls below what they need (cut texts)
        const QSize minimo = w->minimumSizeHint().expandedTo(w->minimumSize());
        const bool apretado = (w->sizePolicy().horizontalPolicy() != QSizePolicy::Ignored &&
                               w->width() < minimo.width()) ||
                              (w->sizePolicy().verticalPolicy() != QSizePolicy::Ignored &&
                               w->height() < minimo.height());
        if (!apretado && visto == propio && alcance.contains(propio.translated(origen))) continue;
        fuera << nombre(w) + QStringLiteral(" (%1,%2 %3×%4)")
                                 .arg(propio.x())
                                 .arg(propio.y())
                                 .arg(propio.width())
                                 .arg(propio.height());
    }
    return fuera;
}

QString FueraDeCentro(const QWidget& Dialogo) {
    const QScreen* pantalla = Dialogo.screen();
    if (!pantalla) return QStringLiteral("sin pantalla");
    const QRect libre = pantalla->availableGeometry();
    const QRect marco = Dialogo.frameGeometry();
    const QWidget* padre = Dialogo.parentWidget() ? Dialogo.parentWidget()->window() : nullptr;
    QRect esperado = marco;
    esperado.moveCenter(padre ? padre->frameGeometry().center() : libre.center());
    // Right and bottom are corrected first, so left and top win when the dialog is too big. In an
    // area from 0 to 1023, a dialog 1200 wide goes to -176 and then back to 0.
    if (esperado.right() > libre.right()) esperado.moveRight(libre.right());
    if (esperado.bottom() > libre.bottom()) esperado.moveBottom(libre.bottom());
    if (esperado.left() < libre.left()) esperado.moveLeft(libre.left());
    if (esperado.top() < libre.top()) esperado.moveTop(libre.top());
    const auto texto = [](const QRect& r) {
        return QStringLiteral("(%1,%2 %3×%4)").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
    };
    // Allows two pixels in total for rounding: being off by 1 and 1 passes, by 2 and 1 does not.
    if ((marco.topLeft() - esperado.topLeft()).manhattanLength() > 2 || !libre.contains(marco))
        return QStringLiteral("%1 en %2, centrada sería %3, pantalla %4")
            .arg(Dialogo.windowTitle(), texto(marco), texto(esperado), texto(libre));
    return {};
}

QString FueraDeCentroAlAbrir(const std::function<void(QWidget* Principal)>& Abrir) {
    QWidget principal;
    principal.setObjectName(QStringLiteral("FormPrincipalTransportes"));
    principal.setGeometry(principal.screen()->availableGeometry());
    principal.show();
    if (!QTest::qWaitForWindowExposed(&principal)) return QStringLiteral("sin ventana principal");
    QString fuera = QStringLiteral("no se abrió");
    // Queued before `Abrir` because a modal dialog blocks that call; the timer fires inside the
    // dialog's own event loop, measures it and rejects it so that `Abrir` can return.
    QTimer::singleShot(0, [&fuera] {
        auto* V = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!V) return;
        fuera = FueraDeCentro(*V);
        V->reject();
    });
    Abrir(&principal);
    return fuera;
}

}  // namespace testsupport
