#include "couriers/TPanelEspera.h"

#include <QCoreApplication>
#include <QFrame>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>
#include <QWidget>

namespace {
const QSize kTamanoEncogido(415, 181);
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
        ventana_.setMinimumSize(minimo_);
        ventana_.setMaximumSize(maximo_);
        ventana_.resize(tamano_);
        encogida_ = false;
    }
}

namespace {

// Owns a window's panel as a child object, so the panel goes with the window.
class EsperaDeVentana : public QObject {
public:
    EsperaDeVentana(QWidget& Ventana, bool Encoger) : QObject(&Ventana), Panel(Ventana, Encoger) {
        setObjectName(kNombre);
    }
    static inline const QString kNombre = QStringLiteral("EsperaDeVentana");
    TPanelEspera Panel;
};

}  // namespace

TPanelEspera& PanelEsperaDeVentana(QWidget& Ventana, bool Encoger) {
    auto* E = static_cast<EsperaDeVentana*>(
        Ventana.findChild<QObject*>(EsperaDeVentana::kNombre, Qt::FindDirectChildrenOnly));
    if (!E) E = new EsperaDeVentana(Ventana, Encoger);
    return E->Panel;
}
