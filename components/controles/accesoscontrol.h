#pragma once

#include "components/controles/enlacecampo.h"
#include "components/controles/resaltado.h"

#include <QLabel>
#include <QPalette>
#include <QString>

class QWidget;

// The accessors the entry controls share, said once. A control holds the pieces it has beside
// its Qt class (the Qt class first, as moc wants) and declares its own Q_PROPERTY lines, which
// moc reads from the control's class only.
namespace controles {

// The field a control is bound to: DataSource and DataField.
class ConCampo {
public:
    data::DataSource* dataSource() const { return enlace_.dataSource(); }
    void setDataSource(data::DataSource* source) { enlace_.setDataSource(source); }
    QString dataField() const { return enlace_.dataField(); }
    void setDataField(const QString& name) { enlace_.setDataField(name); }
    data::Field* field() const { return enlace_.field(); }

protected:
    ConCampo() = default;
    ~ConCampo() = default;

    EnlaceCampo enlace_;
};

// The same with ReadOnly, for a control whose Qt class has no read-only mode of its own (a line
// edit has one, and keeps it).
class ConCampoSoloLectura : public ConCampo {
public:
    // A read-only control shows its field and takes no change from the user.
    bool readOnly() const { return enlace_.link().readOnly(); }
    void setReadOnly(bool value) { enlace_.link().setReadOnly(value); }

protected:
    ConCampoSoloLectura() = default;
    ~ConCampoSoloLectura() = default;
};

// EnterToTab and Tag.
class ConAvance {
public:
    bool enterToTab() const { return enterToTab_; }
    void setEnterToTab(bool value) { enterToTab_ = value; }
    int tag() const { return tag_; }
    void setTag(int tag) { tag_ = tag; }

protected:
    ConAvance() = default;
    ~ConAvance() = default;

    bool enterToTab_ = true;
    int tag_ = 0;
};

// The caption labels and their highlight: Etiqueta1, Etiqueta2 and Etiqueta.
class ConEtiquetas {
public:
    QLabel* etiqueta1() const { return resaltado_.etiqueta1(); }
    void setEtiqueta1(QLabel* label) { resaltado_.setEtiqueta1(label); }
    QLabel* etiqueta2() const { return resaltado_.etiqueta2(); }
    void setEtiqueta2(QLabel* label) { resaltado_.setEtiqueta2(label); }
    bool etiqueta() const { return resaltado_.activo(); }
    void setEtiqueta(bool value) { resaltado_.setActivo(value); }

protected:
    ConEtiquetas(QWidget& control, ModoResaltado modo, QPalette::ColorRole rolColor)
        : resaltado_(control, modo, rolColor) {}
    ~ConEtiquetas() = default;

    Resaltado resaltado_;
};

}  // namespace controles
