#pragma once

#include "platform/report/layout.h"

#include <QScrollArea>

class QLabel;

namespace report {

// Shows one prepared page at a time at a zoom, in a scroll area. Up and down steps scroll the
// page and, at its top or bottom, turn to the page before (shown from its bottom) or after;
// the mouse wheel steps the same way.
class PageView : public QScrollArea {
    Q_OBJECT

public:
    explicit PageView(QWidget* parent = nullptr);

    // Not owned; kept until another is set.
    void setDocument(const Document* document);
    const Document* document() const { return document_; }
    int pageCount() const;
    int page() const { return page_; }  // 0-based
    void setPage(int page);

    // Percent of the real size.
    double zoom() const { return zoom_; }
    void setZoom(double percent);
    void fitWidth();
    void fitPage();

    void stepUp();
    void stepDown();
    bool atTop() const;
    bool atBottom() const;

signals:
    void pageChanged(int page);

protected:
    void wheelEvent(QWheelEvent* event) override;

private:
    void render();

    const Document* document_ = nullptr;
    QLabel* canvas_;
    int page_ = 0;
    double zoom_ = 100;
};

}  // namespace report
