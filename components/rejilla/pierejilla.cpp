/*
 * Keeps a row of labels lined up with a grid's columns. The labels are kept by field name in upper
 * case and made on demand. Colocar() works out their places again from the header, and runs after
 * a header change, a scroll, a model reset, a new label or a new text.
 */
#include "components/rejilla/pierejilla.h"

#include "components/rejilla/modelorejilla.h"
#include "components/rejilla/tvddbgrid.h"

#include <QAbstractItemModel>
#include <QHeaderView>
#include <QLabel>
#include <QScrollBar>

PieRejilla::PieRejilla(TvdDBGrid& Rejilla, QWidget* parent) : QWidget(parent), rejilla_(&Rejilla) {
    setFixedHeight(fontMetrics().height() + 8);
    QHeaderView* h = Rejilla.horizontalHeader();
    connect(h, &QHeaderView::sectionResized, this, &PieRejilla::Colocar);
    connect(h, &QHeaderView::sectionMoved, this, &PieRejilla::Colocar);
    connect(h, &QHeaderView::geometriesChanged, this, &PieRejilla::Colocar);
    connect(Rejilla.horizontalScrollBar(), &QScrollBar::valueChanged, this, &PieRejilla::Colocar);
    // the columns follow the dataset's fields: a reset or new layout may move them
    connect(Rejilla.model(), &QAbstractItemModel::modelReset, this, &PieRejilla::Colocar);
    connect(Rejilla.model(), &QAbstractItemModel::layoutChanged, this, &PieRejilla::Colocar);
}

QLabel* PieRejilla::Celda(const QString& Campo, const QString& Nombre) {
    const QString clave = Campo.toUpper();
    if (QLabel* c = celdas_.value(clave)) return c;
    auto* c = new QLabel(this);
    c->setObjectName(Nombre);
    c->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    c->setFrameShape(QFrame::Panel);
    c->setFrameShadow(QFrame::Sunken);
    QFont negrita = c->font();
    negrita.setBold(true);
    c->setFont(negrita);
    // Hidden until Colocar() finds its column, so a field the dataset lacks shows nothing.
    c->setVisible(false);
    celdas_.insert(clave, c);
    Colocar();
    return c;
}

void PieRejilla::PonerTexto(const QString& Campo, const QString& Texto) {
    Celda(Campo)->setText(Texto);
    // A longer text can ask for more width than the column has.
    Colocar();
}

QString PieRejilla::Texto(const QString& Campo) const {
    const QLabel* c = celdas_.value(Campo.toUpper());
    return c ? c->text() : QString();
}

void PieRejilla::Colocar() {
    const TvdDBGrid* r = rejilla_;
    const rejilla::ModeloRejilla* m = r ? r->modeloRejilla() : nullptr;
    const QHeaderView* h = r ? r->horizontalHeader() : nullptr;
    for (auto it = celdas_.cbegin(); it != celdas_.cend(); ++it) {
        QLabel* c = it.value();
        // Once the grid is destroyed the pointer reads null, the column becomes -1 and `h` is not
        // touched.
        const int columna = m ? m->columnaDeCampo(it.key()) : -1;
        if (columna < 0 || columna >= h->count() || h->isSectionHidden(columna)) {
            c->setVisible(false);
            continue;
        }
        // The viewport's left edge in this widget's coordinates. Section positions count from
        // there: a viewport at 5 and a column at 40 give 45.
        const QPoint origen = mapFromGlobal(r->viewport()->mapToGlobal(QPoint(0, 0)));
        const int ancho = std::max(h->sectionSize(columna), c->sizeHint().width());
        c->setGeometry(origen.x() + h->sectionViewportPosition(columna), 1, ancho, height() - 2);
        c->setVisible(true);
    }
}
