/*
 * Draws the cell a second time, background first and text on top, from the model roles of the cell
 * itself. The save and restore around it hand the painter back unchanged for the next cell.
 */
#include "components/rejilla/filaactiva.h"

#include "components/rejilla/tvddbgrid.h"

#include <QPainter>

void PintarFilaActiva(TvdDBGrid& Grid, QPainter& Canvas, const QRect& Rect, const QColor& Fondo,
                      const QColor& Texto) {
    if (!Grid.hasFocus()) return;
    // the cell as the grid shows it, whatever order its columns are in
    const QModelIndex celda = Grid.indexAt(Rect.center());
    // With no current cell, currentIndex() has row -1, which matches no valid cell.
    if (!celda.isValid() || celda.row() != Grid.currentIndex().row()) return;
    Canvas.save();
    Canvas.setClipRect(Rect);
    Canvas.fillRect(Rect, Fondo);
    QFont letra = Grid.font();
    letra.setBold(true);
    Canvas.setFont(letra);
    Canvas.setPen(Texto);
    const QVariant alineacion = celda.data(Qt::TextAlignmentRole);
    Canvas.drawText(
        Rect.adjusted(2, 0, -2, 0),
        alineacion.isValid() ? alineacion.toInt() : int(Qt::AlignLeft | Qt::AlignVCenter),
        celda.data(Qt::DisplayRole).toString());
    Canvas.restore();
}
