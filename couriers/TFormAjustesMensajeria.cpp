#include "couriers/TFormAjustesMensajeria.h"

#include "components/controles/tvddbedit.h"
#include "components/controlesficha.h"
#include "platform/ui/guard.h"

#include <QFormLayout>
#include <QLabel>
#include <QScreen>
#include <QShowEvent>
#include <QTabWidget>

#include <algorithm>

namespace {

// Over the parent's window, as Qt places a dialog it shows, inside the screen's free area.
void CentrarSobrePadre(QWidget& Ventana) {
    const QScreen* Pantalla = Ventana.screen();
    if (!Pantalla) return;
    const QRect Libre = Pantalla->availableGeometry();
    const QWidget* Padre = Ventana.parentWidget() ? Ventana.parentWidget()->window() : nullptr;
    QRect Marco = Ventana.frameGeometry();
    Marco.moveCenter(Padre && Padre->isVisible() ? Padre->frameGeometry().center()
                                                 : Libre.center());
    Marco.moveLeft(std::max(Libre.left(), std::min(Marco.left(), Libre.right() + 1 - Marco.width())));
    Marco.moveTop(std::max(Libre.top(), std::min(Marco.top(), Libre.bottom() + 1 - Marco.height())));
    Ventana.move(Marco.topLeft());
}

}  // namespace

void TFormAjustesMensajeria::showEvent(QShowEvent* Evento) {
    QDialog::showEvent(Evento);
    if (Evento->spontaneous() || !MostrarAlEnsenar_) return;
    const QSize Antes = size();
    ui::guard([&] { Mostrar(); });
    // Qt centred the window at the size it had before the show step sized it
    if (size() != Antes) CentrarSobrePadre(*this);
}

TFormAjustesMensajeria::~TFormAjustesMensajeria() {
    ui::disconnectFromChildren(*this);
}

void TFormAjustesMensajeria::Preparar() {
    MostrarAlEnsenar_ = false;
    show();
    MostrarAlEnsenar_ = true;
    const QSize Antes = size();
    Mostrar();
    if (size() != Antes) CentrarSobrePadre(*this);
}

void AnadirPaginasCuentas(QTabWidget& Pestanas, data::DataSource* Fuente,
                          std::initializer_list<CampoCuenta> Campos) {
    for (const QString& Prefijo : {QString(), QStringLiteral("DROPSHIPPING_")}) {
        auto* Pagina = new QWidget;
        auto* Formulario = new QFormLayout(Pagina);
        for (const CampoCuenta& C : Campos) {
            const QString Columna = Prefijo + QString::fromLatin1(C.Columna);
            auto* Etiqueta = new QLabel(QString::fromUtf8(C.Titulo));
            TvdDBEdit* Edit = controles::CrearEdit(nullptr, QStringLiteral("vdDBEdit") + Columna,
                                                   Fuente, Columna, Etiqueta);
            if (qstrcmp(C.Columna, "PASSWORDWS") == 0) Edit->setEchoMode(QLineEdit::Password);
            if (C.Ayuda) Edit->setToolTip(QString::fromUtf8(C.Ayuda));
            Formulario->addRow(Etiqueta, Edit);
        }
        Pestanas.addTab(Pagina, Prefijo.isEmpty() ? QStringLiteral("  Normal  ")
                                                  : QStringLiteral("  DropShipping  "));
    }
}
