#pragma once

#include <QHash>
#include <QList>
#include <QPixmap>
#include <QPointer>
#include <QWidget>

class QScrollBar;

// Where the container puts a window it shows.
enum TFormContainerFormAlign {
    fcfaDefault,         // the container's own FormAlign
    fcfaNone,            // where the window already is
    fcfaCenter,          // centred in the container, its own size
    fcfaClient,          // filling the container
    fcfaTopLeft,         // at the container's top left corner, its own size
    fcfaMainFormCenter,  // centred on the main window, its own size
};

// The main window's working area: hosts windows as child widgets, shows one at a time over a
// background picture, and remembers the order in which they were shown so that closing one
// brings back the one before it. It does not own the windows' lifetime beyond Qt's parenting.
// A window that needs more room than the container has keeps the size its layout needs and
// scrolls inside the container, which brings the control with the focus into view.
class TvdFormContainer : public QWidget {
    Q_OBJECT

public:
    explicit TvdFormContainer(QWidget* parent = nullptr);
    ~TvdFormContainer() override;

    // Embeds `AForm` as a hidden child without showing it (done by the shows as well).
    void InsertForm(QWidget* AForm);
    // Moves `AForm` to the end of the show order and shows it in place of the current window,
    // which is hidden, or destroyed when `DestroyCurrent`.
    void ShowForm(QWidget* AForm, bool DestroyCurrent);
    // As ShowForm, placed by `Align`; then gives `AForm` the focus when it has not got it.
    void ShowFormEx(QWidget* AForm, bool DestroyCurrent, TFormContainerFormAlign Align);
    // Takes `F` out of the show order and destroys it; no other window is shown.
    void DestroyForm(QWidget* F);

    // The last window of the show order, nullptr when there is none.
    QWidget* LastForm() const;
    // The window shown now, nullptr when none is.
    QWidget* ActiveForm() const { return active_; }
    // Most recently shown last.
    QList<QWidget*> FormsOrder() const;
    // Every hosted window, shown or not, in the order they came.
    QList<QWidget*> Forms() const;
    bool ContainsForm(const QWidget* AForm) const;
    int FormCount() const { return int(Forms().size()); }

    // What fcfaDefault means (centred unless set).
    TFormContainerFormAlign FormAlign() const { return formAlign_; }
    void setFormAlign(TFormContainerFormAlign align) { formAlign_ = align; }

    // The background picture, stretched over the container behind the windows.
    const QPixmap& Picture() const { return picture_; }
    void setPicture(const QPixmap& picture);
    // Loads the picture from a file; a file that cannot be read clears it (false).
    bool LoadPicture(const QString& fileName);
    // The colour painted where no picture is (invalid: the palette's). The hosted windows keep
    // their own palette.
    const QColor& EmptyColor() const { return emptyColor_; }
    void setEmptyColor(const QColor& color);

    // The scroll bars of a window larger than the container (hidden while it fits).
    QScrollBar* HorizontalScrollBar() const { return barraH_; }
    QScrollBar* VerticalScrollBar() const { return barraV_; }
    // The part of the container the shown window is seen through: all of it but the scroll bars.
    QRect VisibleArea() const;
    // Scrolls the shown window until `w`, one of its controls, is inside the visible area as far
    // as it fits.
    void EnsureVisible(const QWidget* w);

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void forget(QObject* form);
    void place(QWidget* form, TFormContainerFormAlign align);
    // The active window placed again by its alignment (after a resize, a scroll, or a change of
    // the room its layout needs).
    void placeActive();
    void focusChanged(QWidget* now);
    void showHosted(QWidget* form, bool destroyCurrent, TFormContainerFormAlign align);
    void focusForm(QWidget* form);

    QList<QPointer<QWidget>> forms_;
    QList<QPointer<QWidget>> FFormsOrder;
    QHash<const QObject*, TFormContainerFormAlign> aligns_;
    QPointer<QWidget> active_;
    TFormContainerFormAlign formAlign_ = fcfaCenter;
    QPixmap picture_;
    QColor emptyColor_;
    QScrollBar* barraH_;
    QScrollBar* barraV_;
    bool placing_ = false;
    bool placementQueued_ = false;
};
