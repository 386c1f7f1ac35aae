#pragma once

#include <QStyledItemDelegate>

#include <functional>

class TvdDBGrid;

namespace data {
class Field;
}

namespace rejilla {

// Makes the in-place editor of a cell of `campo`, a child of `padre`.
using FabricaEditor = std::function<QWidget*(QWidget* padre, const data::Field* campo)>;

// Cells of a TvdDBGrid: the in-place editor from a swappable factory, the grid's Enter and Tab
// moves and decimal rule inside the editor, check boxes toggled by one click or the space bar,
// the expand button, and the grid's cell-drawing event after each cell is painted.
class DelegadoRejilla : public QStyledItemDelegate {
    Q_OBJECT

public:
    explicit DelegadoRejilla(TvdDBGrid* rejilla);

    void setFabrica(FabricaEditor fabrica) { fabrica_ = std::move(fabrica); }
    const FabricaEditor& fabrica() const { return fabrica_; }

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

protected:
    bool eventFilter(QObject* object, QEvent* event) override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;

private:
    // A cell of the grid's expand column: the button in a strip at the left, the text after it.
    void pintarConBotonExpandir(QPainter* painter, const QStyleOptionViewItem& option,
                                const QModelIndex& index) const;

    TvdDBGrid* rejilla_;
    FabricaEditor fabrica_;
};

// The editor the grid uses unless told otherwise.
QWidget* editorPorDefecto(QWidget* padre, const data::Field* campo);

}  // namespace rejilla
