#pragma once

#include "components/controles/accesoscontrol.h"
#include "components/controles/enlacecampo.h"
#include "components/controles/eventos.h"
#include "components/controles/teclado.h"

#include <QCheckBox>

// The check box of the forms, bound to a field: checked when the field is true (a boolean
// field) or holds one of ValueChecked's texts (separated by ';'). With EnterToTab, Enter and
// Down move the focus to the next control, as a Tab posted to its parent, and Up does nothing.
class TvdDBCheckBox : public QCheckBox,
                      public controles::ConCampoSoloLectura,
                      public controles::ConAvance {
    Q_OBJECT
    Q_PROPERTY(bool EnterToTab READ enterToTab WRITE setEnterToTab)
    Q_PROPERTY(int Tag READ tag WRITE setTag)
    Q_PROPERTY(QString DataField READ dataField WRITE setDataField)
    Q_PROPERTY(QString ValueChecked READ valueChecked WRITE setValueChecked)
    Q_PROPERTY(QString ValueUnchecked READ valueUnchecked WRITE setValueUnchecked)

public:
    explicit TvdDBCheckBox(QWidget* parent = nullptr);
    explicit TvdDBCheckBox(const QString& text, QWidget* parent = nullptr);
    ~TvdDBCheckBox() override;

    // The texts a field that is not boolean holds when checked and unchecked; the first of
    // each list is the one written.
    QString valueChecked() const { return valueChecked_; }
    void setValueChecked(const QString& value);
    QString valueUnchecked() const { return valueUnchecked_; }
    void setValueUnchecked(const QString& value);

    controles::EventoNotificacion onEnter, onExit, onClick;
    controles::EventoTecla onKeyDown;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void mostrarCampo();
    void escribirCampo();

    QString valueChecked_ = QStringLiteral("True");
    QString valueUnchecked_ = QStringLiteral("False");
    controles::Entrada entrada_{*this, nullptr};
};
