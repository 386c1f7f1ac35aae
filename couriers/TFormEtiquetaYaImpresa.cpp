/*
 * Asks whether a shipment that is already recorded should be recorded again or only have its label
 * printed, and reports the choice as 0, 1 or -1. The base dialog builds all the widgets; its
 * subclasses only pass on their courier, which decides the object name and the banner.
 * PreguntarYaGrabada creates the dialog, sets the help text and runs it. The button handlers set
 * Opcion and close the dialog, then Ejecutar sets Opcion again from the index the dialog service
 * returns, so a scripted answer that clicks nothing gives the same result.
 */
#include "couriers/TFormEtiquetaYaImpresa.h"

#include "platform/ui/messageservice.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace {

const QString kTitulo = QStringLiteral("  Expedición YA GRABADA");
const QString kVolverAGrabar = QStringLiteral("VOLVER A GRABAR");
const QString kSoloImprimir = QStringLiteral("SOLO IMPRIMIR ETIQUETA");

QString textoBanda(Mensajeria mensajeria) {
    return mensajeria == Mensajeria::SEUR
               ? QStringLiteral("Expedición YA GRABADA             SEUR ")
               : QStringLiteral("Expedición YA GRABADA");
}

// TIPSA leaves the switch and takes the general name below, as it has no dialog class of its own.
QString nombreObjeto(Mensajeria mensajeria) {
    switch (mensajeria) {
    case Mensajeria::SEUR: return QStringLiteral("FormEtiquetaSEURYaImpresa");
    case Mensajeria::MRW: return QStringLiteral("FormEtiquetaMRWYaImpresa");
    case Mensajeria::CorreosExpress: return QStringLiteral("FormEtiquetaCorreosExpressYaImpresa");
    case Mensajeria::TIPSA: break;
    }
    return QStringLiteral("FormEtiquetaYaImpresa");
}

// Works on a copy of the font, so a widget changes only when the result is given back to it with
// setFont.
QFont negrita(QFont f) {
    f.setBold(true);
    return f;
}

}  // namespace

TFormEtiquetaYaImpresa::TFormEtiquetaYaImpresa(Mensajeria mensajeria, QWidget* parent)
    : QDialog(parent) {
    setObjectName(nombreObjeto(mensajeria));
    setWindowTitle(kTitulo);
    setFixedSize(714, 269);

    PanelTitulo = new QLabel(textoBanda(mensajeria), this);
    PanelTitulo->setObjectName(QStringLiteral("PanelTitulo"));
    PanelTitulo->setFixedHeight(33);
    PanelTitulo->setAlignment(Qt::AlignCenter);
    PanelTitulo->setFont(negrita(PanelTitulo->font()));
    PanelTitulo->setAutoFillBackground(true);
    PanelTitulo->setStyleSheet(QStringLiteral("background-color: grey; color: white;"));

    LabelTextoAyuda = new QLabel(this);
    LabelTextoAyuda->setObjectName(QStringLiteral("LabelTextoAyuda"));
    LabelTextoAyuda->setFont(negrita(LabelTextoAyuda->font()));
    LabelTextoAyuda->setAlignment(Qt::AlignCenter);
    LabelTextoAyuda->setWordWrap(true);

    Button1 = new QPushButton(kVolverAGrabar, this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button2 = new QPushButton(kSoloImprimir, this);
    Button2->setObjectName(QStringLiteral("Button2"));
    for (QPushButton* b : {Button1, Button2}) {
        b->setFixedSize(257, 65);
        b->setFont(negrita(b->font()));
        // Qt makes push buttons in a dialog auto-default, and Enter would then press one of them.
        // With this off, Enter does not choose for the user.
        b->setAutoDefault(false);
    }
    connect(Button1, &QPushButton::clicked, this, &TFormEtiquetaYaImpresa::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TFormEtiquetaYaImpresa::Button2Click);

    auto* botones = new QHBoxLayout;
    botones->addStretch();
    botones->addWidget(Button1);
    botones->addSpacing(40);
    botones->addWidget(Button2);
    botones->addStretch();
    auto* principal = new QVBoxLayout(this);
    // No side or top margin, so the title band reaches the edges of the window; the 16 pixels keep
    // the buttons off the bottom.
    principal->setContentsMargins(0, 0, 0, 16);
    principal->addWidget(PanelTitulo);
    principal->addWidget(LabelTextoAyuda, 1);
    principal->addLayout(botones);

    // Qt returns null when there is no screen, and the dialog then keeps its default position.
    // With 1920x1040 available the centre is (959, 519), which puts the 714x269 window's corner at
    // (603, 385).
    if (QScreen* pantalla = QGuiApplication::primaryScreen()) {
        QRect marco = rect();
        marco.moveCenter(pantalla->availableGeometry().center());
        move(marco.topLeft());
    }
}

// done(i + 1) for the i-th answer is the dialog service's contract
void TFormEtiquetaYaImpresa::Button1Click() {
    Opcion = 0;
    done(1);
}

// Second entry of the answer list in Ejecutar, index 1, hence done(2). Reordering that list means
// changing both handlers.
void TFormEtiquetaYaImpresa::Button2Click() {
    Opcion = 1;
    done(2);
}

int TFormEtiquetaYaImpresa::Ejecutar() {
    Opcion = -1;
    const int indice = ui::messages().runDialog(*this, windowTitle(), LabelTextoAyuda->text(),
                                                {kVolverAGrabar, kSoloImprimir});
    // An index other than the two answers counts as closing without a choice.
    Opcion = indice == 0 || indice == 1 ? indice : -1;
    return Opcion;
}

TFormEtiquetaSEURYaImpresa::TFormEtiquetaSEURYaImpresa(QWidget* parent)
    : TFormEtiquetaYaImpresa(Mensajeria::SEUR, parent) {}

TFormEtiquetaMRWYaImpresa::TFormEtiquetaMRWYaImpresa(QWidget* parent)
    : TFormEtiquetaYaImpresa(Mensajeria::MRW, parent) {}

TFormEtiquetaCorreosExpressYaImpresa::TFormEtiquetaCorreosExpressYaImpresa(QWidget* parent)
    : TFormEtiquetaYaImpresa(Mensajeria::CorreosExpress, parent) {}

// The dialog has no parent; the unique_ptr frees it on return and also when Ejecutar throws. A
// courier added to the enum needs a case here, because dialogo is used right after the switch.
int PreguntarYaGrabada(Mensajeria mensajeria, const QString& TextoAyuda) {
    std::unique_ptr<TFormEtiquetaYaImpresa> dialogo;
    switch (mensajeria) {
    case Mensajeria::SEUR: dialogo = std::make_unique<TFormEtiquetaSEURYaImpresa>(); break;
    case Mensajeria::MRW: dialogo = std::make_unique<TFormEtiquetaMRWYaImpresa>(); break;
    case Mensajeria::CorreosExpress:
        dialogo = std::make_unique<TFormEtiquetaCorreosExpressYaImpresa>();
        break;
    // TIPSA asks only about a send cut short
    case Mensajeria::TIPSA: dialogo = std::make_unique<TFormEtiquetaYaImpresa>(mensajeria); break;
    }
    dialogo->LabelTextoAyuda->setText(TextoAyuda);
    return dialogo->Ejecutar();
}

void RegistrarPreguntaYaGrabada() {
    CambiarPreguntaYaGrabada(&PreguntarYaGrabada);
}
