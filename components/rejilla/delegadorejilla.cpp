/*
 * Paints and edits the grid's cells, with special treatment for two kinds: check box cells and the
 * cell that carries the expand button. Other cells take the standard painting, followed by the
 * grid's dibujarCelda, which draws on top. Editors come from a replaceable factory, and
 * eventFilter sees their keys first, to hand cell movement back to the grid or to swap the decimal
 * key. editorEvent handles mouse and keys on cells without an open editor; it consumes presses on
 * the button and the check boxes so that they never start editing.
 */
#include "components/rejilla/delegadorejilla.h"

#include "components/controles/tvddbedit.h"
#include "components/rejilla/modelorejilla.h"
#include "components/rejilla/tvddbgrid.h"
#include "platform/data/field.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace rejilla {

namespace {

// Null when the index belongs to another kind of model; callers then treat the cell as a plain
// one.
const ModeloRejilla* modeloDe(const QModelIndex& index) {
    return qobject_cast<const ModeloRejilla*>(index.model());
}

bool esCasilla(const QModelIndex& index) {
    const ModeloRejilla* modelo = modeloDe(index);
    return modelo && modelo->esCasilla(index.column());
}

void alternar(QAbstractItemModel* model, const QModelIndex& index) {
    // A partially checked cell counts as unchecked here, so toggling it gives Checked.
    const bool marcada = model->data(index, Qt::CheckStateRole).toInt() == Qt::Checked;
    model->setData(index, int(marcada ? Qt::Unchecked : Qt::Checked), Qt::CheckStateRole);
}

}  // namespace

QWidget* editorPorDefecto(QWidget* padre, const data::Field* campo) {
    auto* editor = new TvdDBEdit(padre);
    editor->setEnRejilla(true);
    // Up and Down belong to the grid, Enter and Tab to this delegate
    editor->setEnterToTab(false);
    editor->setFrame(false);
    if (campo) editor->setAlignment(campo->alignment() | Qt::AlignVCenter);
    return editor;
}

DelegadoRejilla::DelegadoRejilla(TvdDBGrid* rejilla)
    : QStyledItemDelegate(rejilla), rejilla_(rejilla), fabrica_(&editorPorDefecto) {}

QWidget* DelegadoRejilla::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                       const QModelIndex& index) const {
    const ModeloRejilla* modelo = modeloDe(index);
    const data::Field* campo = modelo ? modelo->campo(index.column()) : nullptr;
    // With no factory set, Qt's standard editor for the value's type is used. A factory may also
    // return null, which means no editor for the cell.
    if (!fabrica_) return QStyledItemDelegate::createEditor(parent, option, index);
    QWidget* editor = fabrica_(parent, campo);
    if (editor) editor->setFont(option.font);
    return editor;
}

void DelegadoRejilla::paint(QPainter* painter, const QStyleOptionViewItem& option,
                            const QModelIndex& index) const {
    if (rejilla_->EsBotonExpandir(index)) {
        pintarConBotonExpandir(painter, option, index);
        return;
    }
    if (!esCasilla(index)) {
        QStyledItemDelegate::paint(painter, option, index);
    } else {
        QStyleOptionViewItem opt(option);
        initStyleOption(&opt, index);
        const QWidget* widget = opt.widget;
        QStyle* style = widget ? widget->style() : QApplication::style();
        // the indicator's size as the style gives it, centred in the cell
        const QRect indicador =
            style->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &opt, widget);
        const bool marcada = opt.checkState == Qt::Checked;
        opt.features &= ~QStyleOptionViewItem::HasCheckIndicator;
        opt.text.clear();
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
        QStyleOptionViewItem casilla(opt);
        casilla.rect = indicador;
        casilla.rect.moveCenter(option.rect.center());
        casilla.state &= ~(QStyle::State_On | QStyle::State_Off | QStyle::State_NoChange |
                           QStyle::State_HasFocus);
        casilla.state |= marcada ? QStyle::State_On : QStyle::State_Off;
        // A box the user may not change is drawn greyed.
        if (!(index.flags() & Qt::ItemIsUserCheckable)) casilla.state &= ~QStyle::State_Enabled;
        style->drawPrimitive(QStyle::PE_IndicatorItemViewItemCheck, &casilla, painter, widget);
    }
    rejilla_->dibujarCelda(*painter, option.rect, index, option.state);
}

void DelegadoRejilla::pintarConBotonExpandir(QPainter* painter, const QStyleOptionViewItem& option,
                                             const QModelIndex& index) const {
    const QRect boton = rejilla_->BotonExpandir(option.rect);
    // the text and the form's own painting take the rest of the cell
    QStyleOptionViewItem resto(option);
    // The text starts 4 pixels past the button's right edge: a button ending at x 15 in a cell
    // ending at 100 puts it at 19. In a narrow cell ending at 17 the minimum holds it at 17,
    // inside the cell.
    resto.rect.setLeft(std::min(option.rect.right(), boton.right() + 4));
    // The strip under the button is drawn as an empty item, so it shows the same background and
    // selection as the rest. It ends one pixel before the text part begins, so the two meet
    // without overlapping.
    QStyleOptionViewItem franja(option);
    initStyleOption(&franja, index);
    franja.text.clear();
    franja.icon = QIcon();
    franja.features &= ~(QStyleOptionViewItem::HasDisplay | QStyleOptionViewItem::HasDecoration |
                         QStyleOptionViewItem::HasCheckIndicator);
    franja.state &= ~QStyle::State_HasFocus;
    franja.rect.setRight(resto.rect.left() - 1);
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &franja, painter, widget);
    QStyledItemDelegate::paint(painter, resto, index);
    rejilla_->dibujarCelda(*painter, resto.rect, index, option.state);

    // Expandido belongs to the grid and not to a row, so just the current row can show as
    // expanded.
    const bool expandida = rejilla_->Expandido() && rejilla_->currentIndex().row() == index.row();
    const QPalette& paleta = option.palette;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, false);
    painter->setPen(paleta.color(QPalette::Dark));
    painter->setBrush(paleta.color(QPalette::Button));
    // A one-pixel outline covers one pixel more than the rectangle's width and height, so the
    // rectangle is shrunk to keep it inside the button.
    painter->drawRect(boton.adjusted(0, 0, -1, -1));
    painter->setPen(paleta.color(QPalette::ButtonText));
    const QPoint centro = boton.topLeft() + QPoint(boton.width() / 2, boton.height() / 2);
    // Half the length of a stroke: a button 11 pixels wide gives 11 / 2 - 2 = 3, a line reaching 3
    // pixels either side of the centre. Tiny buttons still get 1.
    const int brazo = std::max(1, boton.width() / 2 - 2);
    painter->drawLine(centro.x() - brazo, centro.y(), centro.x() + brazo, centro.y());
    // The vertical stroke makes a plus on a collapsed row; without it the sign is a minus.
    if (!expandida)
        painter->drawLine(centro.x(), centro.y() - brazo, centro.x(), centro.y() + brazo);
    painter->restore();
}

bool DelegadoRejilla::eventFilter(QObject* object, QEvent* event) {
    auto* editor = qobject_cast<QWidget*>(object);
    if (editor && event->type() == QEvent::KeyPress) {
        auto* tecla = static_cast<QKeyEvent*>(event);
        if (rejilla_->EnterToTab && TvdDBGrid::esTeclaDeCelda(*tecla)) {
            // the grid moves as it does without an editor; the value goes in first
            emit commitData(editor);
            // NoHint keeps the view from choosing a next cell of its own, since procesarTecla
            // makes the move. The editor has to be closed before that, while the current cell is
            // still the edited one.
            emit closeEditor(editor, QAbstractItemDelegate::NoHint);
            rejilla_->procesarTecla(tecla);
            return true;
        }
        if (rejilla_->columnaDecimal(rejilla_->currentIndex())) {
            if (auto cambiada = TvdDBGrid::conSeparadorDecimal(*tecla)) {
                // The replacement key passes through this same filter on its way to the editor, so
                // conSeparadorDecimal must return nothing for a key it has already converted, or
                // this would recurse.
                QCoreApplication::sendEvent(editor, &*cambiada);
                return true;
            }
        }
    }
    return QStyledItemDelegate::eventFilter(object, event);
}

bool DelegadoRejilla::editorEvent(QEvent* event, QAbstractItemModel* model,
                                  const QStyleOptionViewItem& option, const QModelIndex& index) {
    if (rejilla_->EsBotonExpandir(index)) {
        // The cast holds for mouse events alone, so this may be called just from the mouse cases
        // below.
        const auto enBoton = [&] {
            const auto* raton = static_cast<QMouseEvent*>(event);
            return raton->button() == Qt::LeftButton &&
                   rejilla_->BotonExpandir(option.rect).contains(raton->position().toPoint());
        };
        switch (event->type()) {
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonDblClick:
                // A press elsewhere in the cell falls through to the standard handling after the
                // switch.
                if (!enBoton()) break;
                // never an editor on the button; it acts on release, on its own row
                if (rejilla_->currentIndex() != index) rejilla_->setCurrentIndex(index);
                return true;
            case QEvent::MouseButtonRelease:
                if (!enBoton()) break;
                rejilla_->pulsarExpandir(index);
                return true;
            case QEvent::KeyPress: {
                const int tecla = static_cast<QKeyEvent*>(event)->key();
                if (tecla != Qt::Key_Space && tecla != Qt::Key_Select) break;
                rejilla_->pulsarExpandir(index);
                return true;
            }
            default:
                break;
        }
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    }
    if (!esCasilla(index)) return QStyledItemDelegate::editorEvent(event, model, option, index);
    switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            // Returning false leaves the other mouse buttons to the view.
            if (static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton) return false;
            // never an editor on a check box; the click toggles on release. The view leaves
            // the current cell where it was once the delegate takes the press, so the row is
            // entered here: whether its tick may change can depend on the row.
            if (rejilla_->currentIndex() != index) rejilla_->setCurrentIndex(index);
            return true;
        default:
            break;
    }
    // Both flags are read from the model for the event at hand, after any row change the earlier
    // press made.
    const bool marcable = (model->flags(index) & Qt::ItemIsUserCheckable) &&
                          (model->flags(index) & Qt::ItemIsEnabled);
    switch (event->type()) {
        case QEvent::MouseButtonRelease: {
            const auto* raton = static_cast<QMouseEvent*>(event);
            if (raton->button() != Qt::LeftButton) return false;
            // Releasing outside the cell cancels the click. The event is consumed either way, so a
            // box that cannot be changed does not pass it on.
            if (marcable && option.rect.contains(raton->position().toPoint()))
                alternar(model, index);
            return true;
        }
        case QEvent::KeyPress: {
            const auto* tecla = static_cast<QKeyEvent*>(event);
            // Other keys go back to the view, which can use them to move or search.
            if (tecla->key() != Qt::Key_Space && tecla->key() != Qt::Key_Select) return false;
            if (marcable) alternar(model, index);
            return true;
        }
        default:
            return false;
    }
}

}  // namespace rejilla
