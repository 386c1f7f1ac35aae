/*
 * Draws a short text on a coloured rounded plate into a transparent pixmap, measuring the text
 * first so that the type size suits the plate.
 */
#include "components/controles/distintivo.h"

#include <QFontMetrics>
#include <QPainter>

namespace controles {

QPixmap Distintivo(const QString& Texto, const QColor& Fondo, const QSize& Tamano,
                   const QSize& Placa) {
    QPixmap Imagen(Tamano);
    Imagen.fill(Qt::transparent);
    QPainter Pintor(&Imagen);
    Pintor.setRenderHint(QPainter::Antialiasing);
    Pintor.setPen(Qt::NoPen);
    Pintor.setBrush(Fondo);
    const QRect Marco((Tamano.width() - Placa.width()) / 2, (Tamano.height() - Placa.height()) / 2,
                      Placa.width(), Placa.height());
    Pintor.drawRoundedRect(QRectF(Marco), 4, 4);
    QFont Letra = Pintor.font();
    Letra.setBold(true);
    // 9 pixels on the 22 of a plate, 7 for a name of more than four letters
    int Pixeles = std::max(6, Placa.height() * (Texto.size() > 4 ? 7 : 9) / 22);
    // Tries one pixel less each time until a pixel is left free on either side, so the text may
    // take 28 on a plate 30 wide. At 6 pixels it stops however wide the text is.
    for (;; --Pixeles) {
        Letra.setPixelSize(Pixeles);
        if (Pixeles <= 6 || QFontMetrics(Letra).horizontalAdvance(Texto) <= Placa.width() - 2)
            break;
    }
    Pintor.setFont(Letra);
    Pintor.setPen(Qt::white);
    Pintor.drawText(Marco, Qt::AlignCenter, Texto);
    return Imagen;
}

}  // namespace controles
