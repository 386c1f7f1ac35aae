#pragma once

#include <QSize>
#include <QString>

class QFrame;
class QLabel;
class QProgressBar;
class QWidget;

// The waiting panel a courier window shows over itself while a remote call blocks: the
// operation's text and a busy bar that animates from its own timer.
class TPanelEspera {
public:
    // Builds the hidden panel on `Ventana`. With `Encoger` (MRW, Correos Express) the window
    // shrinks to 415 x 181 while the panel is shown, so only the panel is seen.
    TPanelEspera(QWidget& Ventana, bool Encoger);

    // Before the call: text, busy bar, panel at the window's top-left corner, shown and
    // repainted, pending messages run once.
    void Mostrar(const QString& Texto);
    // After the call: pending messages run once, panel hidden, bar stopped, size given back.
    void Ocultar();

    QFrame* PanelEspera = nullptr;
    QLabel* LabelTabla = nullptr;
    QProgressBar* BarraDeProgreso = nullptr;

private:
    QWidget& ventana_;
    bool encoger_;
    bool encogida_ = false;
    QSize tamano_, minimo_, maximo_;
};

// The waiting panel of a courier window, made on its first use and freed with the window.
TPanelEspera& PanelEsperaDe(QWidget& Ventana, bool Encoger);

inline const QString kTextoGrabandoEnvio = QStringLiteral("Grabando Envio ....");
inline const QString kTextoImprimiendoEtiqueta = QStringLiteral("Imprimiendo Etiqueta ....");
