#pragma once

#include "components/controles/accesoscontrol.h"
#include "components/controles/enlacecampo.h"
#include "components/controles/eventos.h"
#include "components/controles/resaltado.h"
#include "components/controles/teclado.h"

#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QList>

class QAction;
class QMenu;

// The picture of a blob field, with its own pop-up menu to insert a picture from a file, clear
// it, and cut, copy and paste it through the clipboard. A picture goes into the field as a
// Windows bitmap stream. Enter and Down move to the next control and Up to the previous one
// (EnterToTab); its caption labels turn bold while it has the focus (Etiqueta).
class TvdDBImage : public QLabel,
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
    Q_PROPERTY(bool Stretch READ stretch WRITE setStretch)

public:
    explicit TvdDBImage(QWidget* parent = nullptr);
    ~TvdDBImage() override;

    // Scale the picture to the control.
    bool stretch() const { return hasScaledContents(); }
    void setStretch(bool value) { setScaledContents(value); }

    // The icons of the menu items, by image index (0 insert ... 4 paste); empty: none.
    QList<QIcon> dibujosMenu() const { return dibujosMenu_; }
    void setDibujosMenu(const QList<QIcon>& icons);

    // The picture shown (null when there is none).
    const QImage& imagen() const { return imagen_; }
    // The control's pop-up menu.
    QMenu* menu() const { return menu_; }

    // The menu's actions.
    void insertarImagen();
    void borrarImagen();
    void cortarImagen();
    void copiarImagen();
    void pegarImagen();

    // A picture as the Windows bitmap stream the field holds.
    static QByteArray comoBitmap(const QImage& image);

    controles::EventoNotificacion onEnter, onExit;
    controles::EventoTecla onKeyDown;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void mostrarCampo();
    void mostrarImagen();
    // Puts the dataset in edit mode unless it is editing or inserting; the field, or nullptr
    // when there is none.
    data::Field* campoEnEdicion();
    void guardar(const QImage& image);

    QImage imagen_;
    QMenu* menu_ = nullptr;
    QList<QAction*> acciones_;  // by image index
    QList<QIcon> dibujosMenu_;
    controles::Entrada entrada_{*this, &resaltado_};
};
