/*
 * Displays one page of a borrowed document as a bitmap on a label inside a scroll area. A change
 * of document, page or zoom ends in render(), which draws the current page again, so the bitmap
 * follows from document_, page_ and zoom_. Steps and the wheel move the vertical scroll bar first
 * and turn the page only at its ends.
 */
#include "platform/report/pageview.h"

#include "platform/report/render.h"

#include <QLabel>
#include <QPixmap>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>

namespace report {

namespace {
// Screen pixels to the millimetre at 100%.
constexpr double kScreenDpi = 96;
}  // namespace

PageView::PageView(QWidget* parent) : QScrollArea(parent), canvas_(new QLabel) {
    setObjectName(QStringLiteral("PageView"));
    canvas_->setAlignment(Qt::AlignCenter);
    setWidget(canvas_);
    // The canvas keeps the size render() gives it, so a page larger than the viewport scrolls
    // instead of being squeezed.
    setWidgetResizable(false);
    setAlignment(Qt::AlignCenter);
    setBackgroundRole(QPalette::Dark);
}

void PageView::setDocument(const Document* document) {
    document_ = document;
    page_ = 0;
    render();
    // Emitted even if the page was already 0, unlike in setPage(), so listeners also hear of a new
    // document.
    emit pageChanged(page_);
}

int PageView::pageCount() const {
    return document_ ? int(document_->pages.size()) : 0;
}

void PageView::setPage(int page) {
    // Without pages the upper bound is max(0, -1) = 0, which keeps the clamp's range valid.
    page = std::clamp(page, 0, std::max(0, pageCount() - 1));
    if (page == page_) return;
    page_ = page;
    render();
    verticalScrollBar()->setValue(0);
    emit pageChanged(page_);
}

void PageView::setZoom(double percent) {
    zoom_ = std::clamp(percent, 10.0, 400.0);
    render();
}

void PageView::fitWidth() {
    if (!pageCount()) return;
    const double mm = document_->pages[size_t(page_)].width;
    // A 210 mm page is about 793.7 pixels wide at 100%, so a 408 pixel viewport gives 400 / 793.7,
    // a zoom of about 50.4.
    setZoom((viewport()->width() - 8) / (mm * kScreenDpi / 25.4) * 100);
}

void PageView::fitPage() {
    if (!pageCount()) return;
    const Page& p = document_->pages[size_t(page_)];
    const double k = kScreenDpi / 25.4;
    setZoom(std::min((viewport()->width() - 8) / (p.width * k),
                     (viewport()->height() - 8) / (p.height * k)) *
            100);
}

bool PageView::atTop() const {
    return verticalScrollBar()->value() <= verticalScrollBar()->minimum();
}

bool PageView::atBottom() const {
    return verticalScrollBar()->value() >= verticalScrollBar()->maximum();
}

void PageView::stepUp() {
    if (!atTop()) {
        verticalScrollBar()->setValue(verticalScrollBar()->value() -
                                      verticalScrollBar()->singleStep() * 3);
    } else if (page_ > 0) {
        setPage(page_ - 1);
        // Needed after setPage(), which leaves the new page at its top.
        verticalScrollBar()->setValue(verticalScrollBar()->maximum());
    }
}

void PageView::stepDown() {
    if (!atBottom()) {
        verticalScrollBar()->setValue(verticalScrollBar()->value() +
                                      verticalScrollBar()->singleStep() * 3);
    } else if (page_ + 1 < pageCount()) {
        setPage(page_ + 1);
    }
}

void PageView::wheelEvent(QWheelEvent* event) {
    if (event->angleDelta().y() > 0)
        stepUp();
    else if (event->angleDelta().y() < 0)
        stepDown();
    event->accept();
}

void PageView::render() {
    if (!pageCount()) {
        canvas_->setPixmap(QPixmap());
        canvas_->resize(1, 1);
        return;
    }
    const QImage image = toImage(document_->pages[size_t(page_)], kScreenDpi * zoom_ / 100);
    canvas_->setPixmap(QPixmap::fromImage(image));
    canvas_->resize(image.size());
}

}  // namespace report
