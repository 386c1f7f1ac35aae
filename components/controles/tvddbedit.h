#pragma once

#include "components/controles/accesoscontrol.h"
#include "components/controles/enlacecampo.h"
#include "components/controles/eventos.h"
#include "components/controles/resaltado.h"
#include "components/controles/teclado.h"

#include <QLineEdit>

// The entry edit of the forms, bound to a field: Enter and Down move to the next control and
// Up to the previous one (EnterToTab), its caption labels turn red and bold and the edit pale
// yellow and bold while it has the focus (Etiqueta), and a floating-point field takes "." and
// other rejected keys as the decimal comma.
class TvdDBEdit : public QLineEdit,
                  public controles::ConCampo,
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
    explicit TvdDBEdit(QWidget* parent = nullptr);
    ~TvdDBEdit() override;

    // The in-place editor of a grid: entering selects the whole text, and a key the number
    // filter rejects stays rejected. An edit inside an item view is one without being told.
    bool enRejilla() const;
    void setEnRejilla(bool value) { enRejilla_ = value; }

    controles::EventoNotificacion onEnter, onExit, onChange;
    controles::EventoTecla onKeyDown;

    // The same while highlighted as without: the bold letters take no more room.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void mostrarCampo();
    void escribirCampo();
    void textoEditado(const QString& text);
    // The typed character after the field's filter and the decimal rule; null when swallowed.
    QChar filtrar(QChar typed) const;

    bool enRejilla_ = false;
    controles::Entrada entrada_{*this, &resaltado_};
};
