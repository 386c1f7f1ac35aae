#include "couriers/TFormAjustesMensajeria.h"

#include "components/controles/tvddbedit.h"
#include "components/controlesficha.h"
#include "platform/ui/guard.h"

#include <QFormLayout>
#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <QShowEvent>
#include <QTabWidget>

#include <algorithm>
#include <memory>
#include <vector>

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

namespace {

// One account's fields on `Pagina`; the last edit. Given `Anterior`, the edits follow it in the
// Tab order (fields made after the window's later controls).
QWidget* LlenarPaginaCuenta(QWidget& Pagina, data::DataSource* Fuente, const QString& Prefijo,
                            const std::vector<CampoCuenta>& Campos, QWidget* Anterior) {
    const bool Ordenar = Anterior != nullptr;
    auto* Formulario = static_cast<QFormLayout*>(Pagina.layout());
    for (const CampoCuenta& C : Campos) {
        const QString Columna = Prefijo + QString::fromLatin1(C.Columna);
        auto* Etiqueta = new QLabel(QString::fromUtf8(C.Titulo));
        TvdDBEdit* Edit = controles::CrearEdit(nullptr, QStringLiteral("vdDBEdit") + Columna,
                                               Fuente, Columna, Etiqueta);
        if (qstrcmp(C.Columna, "PASSWORDWS") == 0) Edit->setEchoMode(QLineEdit::Password);
        if (C.Ayuda) Edit->setToolTip(QString::fromUtf8(C.Ayuda));
        Formulario->addRow(Etiqueta, Edit);
        if (Ordenar) QWidget::setTabOrder(Anterior, Edit);
        Anterior = Edit;
    }
    return Anterior;
}

}  // namespace

void AnadirPaginasCuentas(QTabWidget& Pestanas, data::DataSource* Fuente,
                          std::initializer_list<CampoCuenta> Campos) {
    const std::vector<CampoCuenta> Lista(Campos);
    auto* Normal = new QWidget;
    new QFormLayout(Normal);
    QWidget* Ultimo = LlenarPaginaCuenta(*Normal, Fuente, QString(), Lista, nullptr);
    Pestanas.addTab(Normal, QStringLiteral("  Normal  "));
    // The drop-shipping account's page is filled when it is first shown, its fields placed in
    // the Tab order where they would have been; most sends never show it.
    auto* DropShipping = new QWidget;
    new QFormLayout(DropShipping);
    Pestanas.addTab(DropShipping, QStringLiteral("  DropShipping  "));
    auto Llenar = std::make_shared<QMetaObject::Connection>();
    *Llenar = QObject::connect(
        &Pestanas, &QTabWidget::currentChanged, &Pestanas,
        [&Pestanas, DropShipping, Fuente, Lista, Ultimo = QPointer<QWidget>(Ultimo), Llenar](int) {
            if (Pestanas.currentWidget() != DropShipping) return;
            QObject::disconnect(*Llenar);
            LlenarPaginaCuenta(*DropShipping, Fuente, QStringLiteral("DROPSHIPPING_"), Lista,
                               Ultimo);
            // shown now, not a turn of the event loop later as the layout would
            for (QWidget* W : DropShipping->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
                W->show();
            DropShipping->layout()->activate();
        });
}
