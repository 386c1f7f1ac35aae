#pragma once

#include <QColor>
#include <QGroupBox>

// The framed group of the forms: a rounded frame in BorderColor with its caption over the
// frame line. Its Tag is 99 from creation.
class TvdGroupBox : public QGroupBox {
    Q_OBJECT
    Q_PROPERTY(QColor BorderColor READ borderColor WRITE setBorderColor)
    Q_PROPERTY(int Tag READ tag WRITE setTag)

public:
    explicit TvdGroupBox(QWidget* parent = nullptr);
    explicit TvdGroupBox(const QString& title, QWidget* parent = nullptr);
    ~TvdGroupBox() override;

    QColor borderColor() const { return borderColor_; }
    void setBorderColor(const QColor& color);
    int tag() const { return tag_; }
    void setTag(int tag) { tag_ = tag; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor borderColor_;
    int tag_ = 99;
};
