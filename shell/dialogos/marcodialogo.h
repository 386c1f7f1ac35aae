#pragma once

#include <QColor>
#include <QSize>
#include <QString>
#include <QStyle>

class QDialog;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QWidget;

// The look shared by the common dialogs: a blue frame around a near-white panel, the buttons in
// a bottom panel, Segoe UI, fixed size, centred on the screen.

// A colour as Windows stores it: 0x00BBGGRR.
QColor ColorWindows(quint32 valor);

// Frame (the form's colour) and inner panel.
QColor ColorMarcoDialogo();
QColor ColorPanelDialogo();
// Background of the error box's long text (the tooltip yellow).
QColor ColorFondoAyuda();

// The family of buttons and labels; Qt takes a similar one where the font is not installed.
inline constexpr char kFuenteDialogos[] = "Segoe UI";

struct MarcoDialogo {
    QWidget* panel = nullptr;        // the near-white panel, for the dialog's contents
    QHBoxLayout* botones = nullptr;  // the bottom panel; add the buttons left to right
};

// Modal, fixed client size, frame colour and font, centred on the screen; builds the panel and
// the bottom panel. Call once, from the dialog's constructor.
MarcoDialogo PrepararDialogo(QDialog& dialogo, QSize cliente);

// A button of the bottom panel.
QPushButton* BotonDialogo(QWidget* padre, const QString& nombre, const QString& texto);

// A 32 x 33 picture place, empty until an icon is loaded into it.
QLabel* ImagenDialogo(QWidget* padre, const QString& nombre);
void CargarIcono(QLabel& imagen, QStyle::StandardPixmap icono);

// A plain-text label that wraps: the texts are the program's own and never markup.
QLabel* EtiquetaDialogo(QWidget* padre, const QString& nombre);
