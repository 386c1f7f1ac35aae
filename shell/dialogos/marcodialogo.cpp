/*
 * Gives the common dialogs their frame and parts. PrepararDialogo sets up the window and returns
 * the panel and button row; the dialog's constructor then fills them with widgets from
 * BotonDialogo, ImagenDialogo and EtiquetaDialogo. The widgets belong to their Qt parents, so
 * nobody deletes them by hand.
 */
#include "shell/dialogos/marcodialogo.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace {

constexpr int kBorde = 8;  // width of the blue frame
constexpr int kAltoBotones = 27;
constexpr int kAnchoBotones = 88;
constexpr QSize kTamanoImagen(32, 33);

// Uses the available area, which leaves out the taskbar; without a screen the position stays as it
// was.
void CentrarEnPantalla(QDialog& dialogo) {
    const QScreen* pantalla = dialogo.screen();
    if (!pantalla) return;
    QRect zona = dialogo.frameGeometry();
    zona.moveCenter(pantalla->availableGeometry().center());
    dialogo.move(zona.topLeft());
}

}  // namespace

QColor ColorWindows(quint32 valor) {
    // The lowest byte is red: 16026679 is 0xF48C37, which gives red 55, green 140, blue 244.
    return QColor(int(valor & 0xFF), int((valor >> 8) & 0xFF), int((valor >> 16) & 0xFF));
}

QColor ColorMarcoDialogo() {
    return ColorWindows(16026679);
}

QColor ColorPanelDialogo() {
    return ColorWindows(15923703);
}

QColor ColorFondoAyuda() {
    return QColor(0xFF, 0xFF, 0xE1);
}

MarcoDialogo PrepararDialogo(QDialog& dialogo, QSize cliente) {
    dialogo.setModal(true);
    // Comes before the centring at the end, which works from the dialog's size.
    dialogo.setFixedSize(cliente);
    dialogo.setSizeGripEnabled(false);

    QFont fuente = dialogo.font();
    fuente.setFamilies({QString::fromLatin1(kFuenteDialogos)});
    dialogo.setFont(fuente);

    QPalette marco = dialogo.palette();
    marco.setColor(QPalette::Window, ColorMarcoDialogo());
    dialogo.setPalette(marco);
    dialogo.setAutoFillBackground(true);

    auto* columna = new QVBoxLayout(&dialogo);
    columna->setContentsMargins(kBorde, kBorde, kBorde, kBorde);
    // The same 8 pixels separate panel and buttons: a client height of 210 leaves 210 - 3 * 8 - 27
    // = 159 for the panel.
    columna->setSpacing(kBorde);

    MarcoDialogo partes;
    partes.panel = new QWidget(&dialogo);
    partes.panel->setObjectName(QStringLiteral("PanelDialogo"));
    QPalette panel = partes.panel->palette();
    panel.setColor(QPalette::Window, ColorPanelDialogo());
    partes.panel->setPalette(panel);
    // A child widget does not paint its Window colour by default; without this the blue would show
    // through.
    partes.panel->setAutoFillBackground(true);
    columna->addWidget(partes.panel, 1);

    auto* pie = new QWidget(&dialogo);
    pie->setObjectName(QStringLiteral("PanelBotones"));
    partes.botones = new QHBoxLayout(pie);
    partes.botones->setContentsMargins(0, 0, 0, 0);
    // Pushes the buttons to the right; a dialog that adds a closing stretch gets them centred.
    partes.botones->addStretch(1);
    columna->addWidget(pie, 0);

    CentrarEnPantalla(dialogo);
    return partes;
}

QPushButton* BotonDialogo(QWidget* padre, const QString& nombre, const QString& texto) {
    auto* boton = new QPushButton(texto, padre);
    boton->setObjectName(nombre);
    boton->setFixedHeight(kAltoBotones);
    boton->setMinimumWidth(kAnchoBotones);
    return boton;
}

QLabel* ImagenDialogo(QWidget* padre, const QString& nombre) {
    auto* imagen = new QLabel(padre);
    imagen->setObjectName(nombre);
    imagen->setFixedSize(kTamanoImagen);
    imagen->setAlignment(Qt::AlignCenter);
    return imagen;
}

void CargarIcono(QLabel& imagen, QStyle::StandardPixmap icono) {
    imagen.setPixmap(imagen.style()->standardIcon(icono, nullptr, &imagen).pixmap(QSize(32, 32)));
}

QLabel* EtiquetaDialogo(QWidget* padre, const QString& nombre) {
    auto* etiqueta = new QLabel(padre);
    etiqueta->setObjectName(nombre);
    etiqueta->setTextFormat(Qt::PlainText);
    etiqueta->setWordWrap(true);
    etiqueta->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return etiqueta;
}
