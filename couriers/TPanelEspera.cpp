/*
 * Covers a window with a bold message and a busy bar while its caller is blocked, and can shrink
 * the window to the panel's size meanwhile. PanelEsperaDe makes the panel on the first request and
 * hands out the same one later; Mostrar and Ocultar then go around the blocking call.
 */
#include "couriers/TPanelEspera.h"

#include <QCoreApplication>
#include <QFrame>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>
#include <QWidget>

namespace {
const QSize kTamanoEncogido(415, 181);

// Holds a window's panel as its child object, so the panel goes with the window.
class PanelDeVentana : public QObject {
public:
    PanelDeVentana(QWidget& Ventana, bool Encoger) : QObject(&Ventana), Panel(Ventana, Encoger) {
        setObjectName(Nombre());
    }
    static QString Nombre() { return QStringLiteral("PanelEsperaMensajeria"); }
    TPanelEspera Panel;
};
}  // namespace

TPanelEspera& PanelEsperaDe(QWidget& Ventana, bool Encoger) {
    // The cast relies on no other direct child bearing this name. Encoger counts only when the
    // panel is made; later calls get the panel as it was built.
    auto* P = static_cast<PanelDeVentana*>(
        Ventana.findChild<QObject*>(PanelDeVentana::Nombre(), Qt::FindDirectChildrenOnly));
    if (!P) P = new PanelDeVentana(Ventana, Encoger);
    return P->Panel;
}

TPanelEspera::TPanelEspera(QWidget& Ventana, bool Encoger) : ventana_(Ventana), encoger_(Encoger) {
    PanelEspera = new QFrame(&Ventana);
    PanelEspera->setObjectName(QStringLiteral("PanelEspera"));
    PanelEspera->setFrameShape(QFrame::Panel);
    PanelEspera->setFrameShadow(QFrame::Raised);
    PanelEspera->setAutoFillBackground(true);
    PanelEspera->resize(kTamanoEncogido);
    LabelTabla = new QLabel(PanelEspera);
    LabelTabla->setObjectName(QStringLiteral("LabelTabla"));
    LabelTabla->setAlignment(Qt::AlignCenter);
    QFont negrita = LabelTabla->font();
    negrita.setBold(true);
    LabelTabla->setFont(negrita);
    BarraDeProgreso = new QProgressBar(PanelEspera);
    BarraDeProgreso->setObjectName(QStringLiteral("BarraDeProgreso"));
    BarraDeProgreso->setTextVisible(false);
    BarraDeProgreso->setRange(0, 1);
    auto* disposicion = new QVBoxLayout(PanelEspera);
    disposicion->addWidget(LabelTabla);
    disposicion->addWidget(BarraDeProgreso);
    PanelEspera->hide();
}

void TPanelEspera::Mostrar(const QString& Texto) {
    LabelTabla->setText(Texto);
    BarraDeProgreso->setRange(0, 0);  // busy: animates by itself
    PanelEspera->move(0, 0);
    if (encoger_ && !encogida_) {
        // Saved only while not yet shrunk: a second Mostrar in a row would otherwise record 415 x
        // 181 as the size to return to.
        tamano_ = ventana_.size();
        minimo_ = ventana_.minimumSize();
        maximo_ = ventana_.maximumSize();
        ventana_.setFixedSize(kTamanoEncogido);
        encogida_ = true;
    }
    PanelEspera->raise();
    PanelEspera->show();
    PanelEspera->repaint();
    QCoreApplication::processEvents();
}

void TPanelEspera::Ocultar() {
    QCoreApplication::processEvents();
    PanelEspera->hide();
    BarraDeProgreso->setRange(0, 1);
    BarraDeProgreso->reset();
    if (encogida_) {
        // The limits come back before the size, because the fixed limits would hold the resize at
        // 415 x 181.
        ventana_.setMinimumSize(minimo_);
        ventana_.setMaximumSize(maximo_);
        ventana_.resize(tamano_);
        encogida_ = false;
    }
}
