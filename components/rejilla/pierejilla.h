#pragma once

#include <QHash>
#include <QPointer>
#include <QString>
#include <QWidget>

class QLabel;
class TvdDBGrid;

// The footer row under a grid: one cell per named field, each under its column, as wide as
// the column (or its text), following the column's width, its moves and the horizontal scroll,
// hidden while the column is.
class PieRejilla : public QWidget {
    Q_OBJECT

public:
    PieRejilla(TvdDBGrid& Rejilla, QWidget* parent);

    // The cell under field `Campo`, made on the first call with that object name.
    QLabel* Celda(const QString& Campo, const QString& Nombre = QString());
    void PonerTexto(const QString& Campo, const QString& Texto);
    QString Texto(const QString& Campo) const;
    // Puts every cell under its column again.
    void Colocar();

private:
    QPointer<TvdDBGrid> rejilla_;
    QHash<QString, QLabel*> celdas_;
};
