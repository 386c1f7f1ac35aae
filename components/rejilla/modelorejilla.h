#pragma once

#include "components/rejilla/columnasrejilla.h"

#include <QHash>
#include <QIdentityProxyModel>

#include <vector>

namespace data {
class DataSetModel;
class Field;
}  // namespace data

namespace rejilla {

// What a grid shows of a dataset's table model: every column of it stays (the view hides and
// orders them after the column list), with the list's titles, the read-only mark of its
// entries, and check boxes for boolean fields and for the fields given a pair of values.
class ModeloRejilla : public QIdentityProxyModel {
    Q_OBJECT

public:
    explicit ModeloRejilla(data::DataSetModel* fuente, QObject* parent = nullptr);

    data::DataSetModel* fuente() const { return fuente_; }
    data::Field* campo(int columna) const;
    // The column of the field named (ignoring case), -1 when the dataset has none.
    int columnaDeCampo(const QString& nombre) const;

    const std::vector<EntradaColumna>& entradas() const { return entradas_; }
    void setEntradas(std::vector<EntradaColumna> entradas);
    // The first entry naming the column's field, -1 when none does.
    int entradaDeColumna(int columna) const;
    // A width the user dragged: no title or cell changes, so no signal.
    void cambiarAncho(int entrada, int ancho);

    // The field shows a check box, ticked when its value is `marcado`; a click writes
    // `marcado` or `desmarcado`. Boolean fields always show one.
    void asignarCasilla(const QString& nombre, const QString& marcado, const QString& desmarcado);
    void quitarCasilla(const QString& nombre);
    bool esCasilla(int columna) const;
    bool esCasilla(const QString& nombre) const;

    bool soloLectura() const { return soloLectura_; }
    void setSoloLectura(bool soloLectura);

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

private:
    struct Casilla {
        QString marcado;
        QString desmarcado;
    };
    bool marcada(const QModelIndex& index) const;
    void todoCambiado();

    data::DataSetModel* fuente_;
    std::vector<EntradaColumna> entradas_;
    QHash<QString, Casilla> casillas_;  // by field name in upper case
    bool soloLectura_ = false;
};

}  // namespace rejilla
