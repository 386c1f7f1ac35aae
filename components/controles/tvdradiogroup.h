#pragma once

#include "components/controles/accesoscontrol.h"
#include "components/controles/enlacecampo.h"
#include "components/controles/eventos.h"

#include <QColor>
#include <QGroupBox>
#include <QList>
#include <QStringList>

class QButtonGroup;
class QGridLayout;
class QRadioButton;

// A framed group of radio buttons, one per item, laid out in Columns; ItemIndex is the checked
// one (-1: none). It paints the rounded frame in BorderColor and, unlike the group box, does not
// erase its background first.
class TvdRadioGroup : public QGroupBox {
    Q_OBJECT
    Q_PROPERTY(QColor BorderColor READ borderColor WRITE setBorderColor)
    Q_PROPERTY(int Tag READ tag WRITE setTag)
    Q_PROPERTY(int ItemIndex READ itemIndex WRITE setItemIndex)
    Q_PROPERTY(int Columns READ columns WRITE setColumns)

public:
    explicit TvdRadioGroup(QWidget* parent = nullptr);
    explicit TvdRadioGroup(const QString& title, QWidget* parent = nullptr);
    ~TvdRadioGroup() override;

    QColor borderColor() const { return borderColor_; }
    void setBorderColor(const QColor& color);
    int tag() const { return tag_; }
    void setTag(int tag) { tag_ = tag; }

    QStringList items() const { return items_; }
    void setItems(const QStringList& items);
    int itemIndex() const;
    void setItemIndex(int index);
    int columns() const { return columns_; }
    void setColumns(int columns);
    // The radio button of an item.
    QRadioButton* boton(int index) const;

    // OnClick: the user checked an item.
    controles::EventoNotificacion onClick, onEnter, onExit;
    // The keys of the group's buttons.
    controles::EventoTecla onKeyDown;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    // A key on one of the buttons: true when the group took it.
    virtual bool teclaDeBoton(QKeyEvent& event);
    // The user checked item `index`.
    virtual void botonPulsado(int index);
    // The focus came into the group or left it.
    virtual void entrar();
    virtual void salir();

private:
    void colocarBotones();
    void focoCambiado(QWidget* old, QWidget* now);

    QColor borderColor_;
    int tag_ = 0;
    QStringList items_;
    int columns_ = 1;
    QList<QRadioButton*> botones_;
    QButtonGroup* grupo_ = nullptr;
    QGridLayout* rejilla_ = nullptr;
    bool dentro_ = false;
};

// The radio group bound to a field: item i stands for Values[i] (its text when Values has no
// entry for it). With EnterToTab, Enter moves the focus to the next control, as a Tab posted to
// its parent; Up and Down go from button to button.
class TvdDBRadioGroup : public TvdRadioGroup, public controles::ConCampoSoloLectura {
    Q_OBJECT
    Q_PROPERTY(bool EnterToTab READ enterToTab WRITE setEnterToTab)
    Q_PROPERTY(QString DataField READ dataField WRITE setDataField)

public:
    explicit TvdDBRadioGroup(QWidget* parent = nullptr);
    explicit TvdDBRadioGroup(const QString& title, QWidget* parent = nullptr);
    ~TvdDBRadioGroup() override;

    bool enterToTab() const { return enterToTab_; }
    void setEnterToTab(bool value) { enterToTab_ = value; }
    QStringList values() const { return values_; }
    void setValues(const QStringList& values);
    // What the field holds for an item.
    QString valorDe(int index) const;

    void setItems(const QStringList& items);

protected:
    bool teclaDeBoton(QKeyEvent& event) override;
    void botonPulsado(int index) override;
    void salir() override;

private:
    void mostrarCampo();
    void escribirCampo();

    bool enterToTab_ = true;
    QStringList values_;
};
