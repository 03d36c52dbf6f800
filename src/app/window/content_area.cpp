// The content area: the dashboard beneath a page area that every other page is built into, and the
// spacer that makes the scrollable height cover a page taller than the dashboard.

#include <QEvent>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include "app/pages/dashboard/dashboard_page.h"
#include "app/window/content_scroll_area.h"
#include "app/window/velmora_secure.h"

namespace velmora {
namespace {

// Keeps the page area over the whole content frame whenever that changes size.
class PageCover : public QObject {
  public:
    PageCover(QWidget* content, QWidget* page) : QObject(content), content_(content), page_(page) {
        content->installEventFilter(this);
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == content_ && event->type() == QEvent::Resize) {
            page_->setGeometry(content_->rect());
        }
        return false;
    }

  private:
    QWidget* content_;
    QWidget* page_;
};

}  // namespace

void VelmoraSecure::_build_content(QWidget* area) {
    auto* layout = new QVBoxLayout(area);
    layout->setContentsMargins(0, 0, 0, 0);
    canvas = new ContentScrollArea(area);
    canvas->setObjectName(QStringLiteral("content_area"));
    canvas->setFrameShape(QFrame::NoFrame);
    canvas->setWidgetResizable(true);
    canvas->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    canvas->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    canvas->setFocusPolicy(Qt::NoFocus);
    layout->addWidget(canvas);

    content = new QWidget();
    content->setObjectName(QStringLiteral("content"));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    dashboard_->build(content, column);

    page = new QWidget(content);
    page->setObjectName(QStringLiteral("page_area"));
    page->setAttribute(Qt::WA_StyledBackground);
    page_layout = new QVBoxLayout(page);
    page_layout->setContentsMargins(0, 0, 0, 0);
    page_layout->setSpacing(0);
    page->hide();

    page_spacer = new QWidget(content);
    page_spacer->setObjectName(QStringLiteral("page_spacer"));
    page_spacer->setFixedHeight(0);
    column->addWidget(page_spacer);

    canvas->setWidget(content);
    new PageCover(content, page);
}

bool VelmoraSecure::page_shown() const {
    return page != nullptr && !page->isHidden();
}

void VelmoraSecure::fit_page() {
    if (page == nullptr || page_spacer == nullptr || content == nullptr) {
        return;
    }
    int needed = page_shown() ? page->sizeHint().height() : 0;
    int base = content->layout()->minimumSize().height() - page_spacer->height();
    int extra = std::max(0, needed - base);
    if (extra != page_spacer->height()) {
        page_spacer->setFixedHeight(extra);
    }
}

void VelmoraSecure::_clear_page() {
    // Layout items first (spacers and nested layouts), then every child widget.
    while (QLayoutItem* item = page_layout->takeAt(0)) {
        delete item;  // a nested layout is its own item; a widget's item leaves the widget alive
    }
    for (QWidget* child : page->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        delete child;
    }
    for (QLayout* nested : page->findChildren<QLayout*>(Qt::FindDirectChildrenOnly)) {
        if (nested != page_layout) {
            delete nested;
        }
    }
}

QVBoxLayout* VelmoraSecure::_begin_page() {
    page->setGeometry(content->rect());
    page->show();
    page->raise();
    dashboard_->set_covered(true);
    _clear_page();
    return page_layout;
}

void VelmoraSecure::hide_page_area() {
    if (page != nullptr) {
        page->hide();
    }
}

void VelmoraSecure::_reveal_page() {
    for (QWidget* child : page->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (!child->testAttribute(Qt::WA_WState_ExplicitShowHide)) {
            child->show();
        }
    }
}

void VelmoraSecure::_schedule_translation() {
    // Reads the language when it runs, not now.
    QTimer::singleShot(0, this, [this] { translate_visible_widgets(english()); });
}

}  // namespace velmora
