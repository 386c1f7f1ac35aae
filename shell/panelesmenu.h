#pragma once

#include <QFrame>
#include <QPixmap>
#include <QPointer>

#include <functional>

class QAction;

// A panel of the main window's button column: a picture at the left and a caption whose leading
// blanks leave room for it. Clicking it triggers its action, whose enabled state it follows.
class TPanelMenu : public QFrame {
    Q_OBJECT
    Q_PROPERTY(QString Caption READ Caption WRITE EstablecerCaption)

public:
    explicit TPanelMenu(QWidget* parent = nullptr);

    QString Caption() const { return caption_; }
    void EstablecerCaption(const QString& Caption);
    // Where the caption is drawn: left and vertically centred unless set.
    void EstablecerAlineacion(Qt::Alignment Alineacion);
    const QPixmap& Imagen() const { return imagen_; }
    void EstablecerImagen(const QPixmap& Imagen);

    QAction* Accion() const { return accion_; }
    // The panel triggers `Accion` and is enabled while it is; nullptr: not clickable.
    void EstablecerAccion(QAction* Accion);

    // What a click does on a panel without an action.
    std::function<void()> AlPulsar;

    // Does what a click does (nothing while disabled).
    void Pulsar();

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void accionCambiada();

    QString caption_;
    Qt::Alignment alineacion_ = Qt::AlignLeft | Qt::AlignVCenter;
    QPixmap imagen_;
    QPointer<QAction> accion_;
    bool encima_ = false;
};

// The bar between the button column and the working area: a click on it hides or shows the
// column, which keeps its own width otherwise (the bar cannot be dragged).
class TDivisorPlegable : public QWidget {
    Q_OBJECT

public:
    explicit TDivisorPlegable(QWidget* parent = nullptr);

    // The widget the bar folds away.
    QWidget* Objetivo() const { return objetivo_; }
    void EstablecerObjetivo(QWidget* Objetivo);

    bool Plegado() const;
    void EstablecerPlegado(bool Plegado);
    void Alternar() { EstablecerPlegado(!Plegado()); }

    QSize sizeHint() const override { return QSize(8, 40); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QPointer<QWidget> objetivo_;
};
