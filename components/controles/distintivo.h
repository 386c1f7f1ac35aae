#pragma once

#include <QColor>
#include <QPixmap>
#include <QSize>
#include <QString>

namespace controles {

// A badge of our own: `Texto` in bold white on a rounded plate of `Fondo`, `Placa` in size,
// centred in a transparent picture of `Tamano`. The couriers' badges are their names in their
// colours; the type shrinks until the text fits the plate.
QPixmap Distintivo(const QString& Texto, const QColor& Fondo, const QSize& Tamano = QSize(32, 32),
                   const QSize& Placa = QSize(30, 22));

}  // namespace controles
