#include "components/rejilla/modelorejilla.h"

#include "platform/data/datasetmodel.h"
#include "platform/data/field.h"

#include <algorithm>

namespace rejilla {

namespace {

// The texts written to a boolean field that has no pair of its own. marcada() also compares a
// pair's `marcado` with this one to read a bool through the pair.
const QString kMarcadoLogico = QStringLiteral("1");
const QString kDesmarcadoLogico = QStringLiteral("0");

}  // namespace

ModeloRejilla::ModeloRejilla(data::DataSetModel* fuente, QObject* parent)
    : QIdentityProxyModel(parent), fuente_(fuente) {
    setSourceModel(fuente);
}

data::Field* ModeloRejilla::campo(int columna) const {
    return fuente_->fieldAt(columna);
}

int ModeloRejilla::columnaDeCampo(const QString& nombre) const {
    for (int c = 0; c < fuente_->columnCount(); ++c)
        if (fuente_->fieldAt(c)->fieldName().compare(nombre, Qt::CaseInsensitive) == 0) return c;
    return -1;
}

// Replaces the list and announces it, but moves nothing: the view has to hide, order and size its
// columns afterwards.
void ModeloRejilla::setEntradas(std::vector<EntradaColumna> entradas) {
    entradas_ = std::move(entradas);
    todoCambiado();
}

int ModeloRejilla::entradaDeColumna(int columna) const {
    const data::Field* f = campo(columna);
    if (!f) return -1;
    for (size_t i = 0; i < entradas_.size(); ++i)
        if (entradas_[i].campo.compare(f->fieldName(), Qt::CaseInsensitive) == 0) return int(i);
    return -1;
}

// An entry with `partes` 1 goes to 2 once it has a width, and one with 3 keeps its 3. Entry -1, a
// column outside the list, is ignored.
void ModeloRejilla::cambiarAncho(int entrada, int ancho) {
    if (entrada < 0 || size_t(entrada) >= entradas_.size()) return;
    EntradaColumna& e = entradas_[size_t(entrada)];
    e.ancho = ancho;
    e.partes = std::max(e.partes, 2);
}

void ModeloRejilla::asignarCasilla(const QString& nombre, const QString& marcado,
                                   const QString& desmarcado) {
    casillas_.insert(nombre.toUpper(), Casilla{marcado, desmarcado});
    todoCambiado();
}

void ModeloRejilla::quitarCasilla(const QString& nombre) {
    if (casillas_.remove(nombre.toUpper())) todoCambiado();
}

bool ModeloRejilla::esCasilla(int columna) const {
    const data::Field* f = campo(columna);
    return f && (f->dataType() == data::FieldType::Boolean ||
                 casillas_.contains(f->fieldName().toUpper()));
}

bool ModeloRejilla::esCasilla(const QString& nombre) const {
    const int columna = columnaDeCampo(nombre);
    if (columna >= 0) return esCasilla(columna);
    // Without such a column the pairs alone answer, so a pair can be asked about while the dataset
    // lacks the field.
    return casillas_.contains(nombre.toUpper());
}

void ModeloRejilla::setSoloLectura(bool soloLectura) {
    if (soloLectura == soloLectura_) return;
    soloLectura_ = soloLectura;
    todoCambiado();
}

bool ModeloRejilla::marcada(const QModelIndex& index) const {
    const data::Field* f = campo(index.column());
    // Reads the source's value past this class's own data(), which answers for the box. An invalid
    // value counts as unticked.
    const QVariant valor = QIdentityProxyModel::data(index, Qt::UserRole);
    if (!f || !valor.isValid()) return false;
    const auto casilla = casillas_.constFind(f->fieldName().toUpper());
    if (casilla == casillas_.cend()) return valor.toBool();
    // A bool is compared with what the pair calls ticked: with `marcado` "0" and `desmarcado` "1",
    // true gives true == false, an unticked box.
    if (valor.typeId() == QMetaType::Bool)
        return valor.toBool() == (casilla->marcado == kMarcadoLogico);
    return valor.toString() == casilla->marcado;
}

QVariant ModeloRejilla::data(const QModelIndex& index, int role) const {
    if (index.isValid() && esCasilla(index.column())) {
        if (role == Qt::CheckStateRole) return int(marcada(index) ? Qt::Checked : Qt::Unchecked);
        // The value's text is held back, or it would be drawn beside the box.
        if (role == Qt::DisplayRole) return QVariant();
        if (role == Qt::TextAlignmentRole)
            return QVariant::fromValue(Qt::Alignment(Qt::AlignCenter));
    }
    return QIdentityProxyModel::data(index, role);
}

QVariant ModeloRejilla::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole) {
        const int i = entradaDeColumna(section);
        if (i >= 0 && entradas_[size_t(i)].tieneTitulo()) return entradas_[size_t(i)].titulo;
    }
    return QIdentityProxyModel::headerData(section, orientation, role);
}

Qt::ItemFlags ModeloRejilla::flags(const QModelIndex& index) const {
    Qt::ItemFlags f = QIdentityProxyModel::flags(index);
    if (!index.isValid()) return f;
    const int i = entradaDeColumna(index.column());
    const bool editable = (f & Qt::ItemIsEditable) && !soloLectura_ &&
                          !(i >= 0 && entradas_[size_t(i)].soloLectura());
    // Both marks are cleared and at most one put back, so a check-box cell takes clicks and opens
    // no editor. Source, grid and entry must all allow the change.
    f &= ~(Qt::ItemIsEditable | Qt::ItemIsUserCheckable);
    if (editable) f |= esCasilla(index.column()) ? Qt::ItemIsUserCheckable : Qt::ItemIsEditable;
    return f;
}

bool ModeloRejilla::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::CheckStateRole) return QIdentityProxyModel::setData(index, value, role);
    if (!index.isValid() || !esCasilla(index.column()) || !(flags(index) & Qt::ItemIsUserCheckable))
        return false;
    const data::Field* f = campo(index.column());
    const auto casilla = casillas_.constFind(f->fieldName().toUpper());
    // Any state but Qt::Checked, a partial tick included, writes the unticked text.
    const bool marcar = value.toInt() == Qt::Checked;
    QString texto;
    if (casilla == casillas_.cend())
        texto = marcar ? kMarcadoLogico : kDesmarcadoLogico;
    else
        texto = marcar ? casilla->marcado : casilla->desmarcado;
    return QIdentityProxyModel::setData(index, texto, Qt::EditRole);
}

void ModeloRejilla::todoCambiado() {
    const int columnas = columnCount();
    // Without columns the last one would be -1, no range to announce. Without rows, the titles
    // alone are announced.
    if (columnas == 0) return;
    emit headerDataChanged(Qt::Horizontal, 0, columnas - 1);
    if (rowCount() > 0) emit dataChanged(index(0, 0), index(rowCount() - 1, columnas - 1));
}

}  // namespace rejilla
