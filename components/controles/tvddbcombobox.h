#pragma once

#include "components/controles/accesoscontrol.h"
#include "components/controles/enlacecampo.h"
#include "components/controles/eventos.h"
#include "components/controles/resaltado.h"
#include "components/controles/teclado.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPointer>

namespace data {
class DataSet;
}

// The combo box of the forms, bound to a field. Its items are texts, each with an optional
// stored value ("Hoy\t0": the field holds "0" while the combo shows "Hoy"). Enter moves to the
// next control (EnterToTab); its caption labels turn red and bold while it has the focus.
class TvdDBComboBox : public QComboBox,
                      public controles::ConCampoSoloLectura,
                      public controles::ConAvance,
                      public controles::ConEtiquetas {
    Q_OBJECT
    Q_PROPERTY(bool EnterToTab READ enterToTab WRITE setEnterToTab)
    Q_PROPERTY(bool Etiqueta READ etiqueta WRITE setEtiqueta)
    Q_PROPERTY(QLabel* Etiqueta1 READ etiqueta1 WRITE setEtiqueta1)
    Q_PROPERTY(QLabel* Etiqueta2 READ etiqueta2 WRITE setEtiqueta2)
    Q_PROPERTY(int Tag READ tag WRITE setTag)
    Q_PROPERTY(QString DataField READ dataField WRITE setDataField)

public:
    // Whether the user may type a value (a line edit) or only choose an item.
    enum class Edicion { Escribible, SoloLista };

    explicit TvdDBComboBox(QWidget* parent = nullptr);
    // A combo that is a fixed list from the start is built without the line edit, its
    // completer and the drop-down's container that setEditable(false) would make and drop.
    explicit TvdDBComboBox(Edicion edicion, QWidget* parent = nullptr);
    ~TvdDBComboBox() override;

    // Replaces the items: "text" or "text\tstored value".
    void setItems(const QStringList& items);
    QStringList items() const;
    // What the field holds for an item: its stored value, or its text when it has none.
    QString valorDe(int index) const;
    // Gives the drop-down list a title row over its one column ("Listado"); an empty title
    // hides it again.
    void setTituloLista(const QString& titulo);

    controles::EventoNotificacion onEnter, onExit, onChange;
    controles::EventoTecla onKeyDown;

    void showPopup() override;

protected:
    // The lookup combo fills its items from its table before it shows a value or drops down.
    virtual void cargarElementos() {}
    controles::EnlaceCampo& enlace() { return enlace_; }

    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void mostrarCampo();
    void escribirCampo();
    void vigilarEdicion();

    QPointer<QLineEdit> edicionVigilada_;
    controles::Entrada entrada_{*this, &resaltado_};
};

// A combo box whose items are the rows of a lookup table: it shows `LookupDisplay` and stores
// `LookupField` of the chosen row in the bound field.
class TvdDBLookupCombo : public TvdDBComboBox {
    Q_OBJECT
    Q_PROPERTY(QString LookupField READ lookupField WRITE setLookupField)
    Q_PROPERTY(QString LookupDisplay READ lookupDisplay WRITE setLookupDisplay)

public:
    explicit TvdDBLookupCombo(QWidget* parent = nullptr);
    ~TvdDBLookupCombo() override;

    data::DataSet* lookupTable() const { return lookupTable_; }
    void setLookupTable(data::DataSet* table);
    QString lookupField() const { return lookupField_; }
    void setLookupField(const QString& name);
    // The field shown; the key field when empty.
    QString lookupDisplay() const { return lookupDisplay_; }
    void setLookupDisplay(const QString& name);

protected:
    void cargarElementos() override;

private:
    data::DataSet* lookupTable_ = nullptr;
    QString lookupField_;
    QString lookupDisplay_;
};
