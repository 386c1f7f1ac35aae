#pragma once

#include <QColor>
#include <QRect>

class QPainter;
class TvdDBGrid;

// Paints over the cell at `Rect` of `Grid` (from its cell-drawing event) when the grid has the
// focus and the cell is in its current row: `Fondo` behind the cell's text in bold `Texto`.
// Other cells are left as the grid drew them.
void PintarFilaActiva(TvdDBGrid& Grid, QPainter& Canvas, const QRect& Rect, const QColor& Fondo,
                      const QColor& Texto);
