#pragma once

#include "components/controles/enlacecampo.h"
#include "components/controles/eventos.h"
#include "components/controles/resaltado.h"
#include "components/controles/teclado.h"

#include <QLineEdit>

// The entry edit of the forms, bound to a field: Enter and Down move to the next control and
// Up to the previous one (EnterToTab), its caption labels turn red and bold and the edit pale
// yellow and bold while it has the focus (Etiqueta), and a floating-point field takes "." and
// other rejected keys as the decimal comma.
class TvdDBEdit : public QLineEdit {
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

    data::DataSource* dataSource() const { return enlace_.dataSource(); }
    void setDataSource(data::DataSource* source) { enlace_.setDataSource(source); }
    QString dataField() const { return enlace_.dataField(); }
    void setDataField(const QString& name) { enlace_.setDataField(name); }
    data::Field* field() const { return enlace_.field(); }

    bool enterToTab() const { return enterToTab_; }
    void setEnterToTab(bool value) { enterToTab_ = value; }
    QLabel* etiqueta1() const { return resaltado_.etiqueta1(); }
    void setEtiqueta1(QLabel* label) { resaltado_.setEtiqueta1(label); }
    QLabel* etiqueta2() const { return resaltado_.etiqueta2(); }
    void setEtiqueta2(QLabel* label) { resaltado_.setEtiqueta2(label); }
    bool etiqueta() const { return resaltado_.activo(); }
    void setEtiqueta(bool value) { resaltado_.setActivo(value); }
    int tag() const { return tag_; }
    void setTag(int tag) { tag_ = tag; }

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

    controles::EnlaceCampo enlace_;
    controles::Resaltado resaltado_;
    bool enterToTab_ = true;
    int tag_ = 0;
    bool enRejilla_ = false;
    controles::Entrada entrada_{*this, &resaltado_};
};
