// The self-checks that use the window toolkit: its PDF canvas, its image bridge and the main window.

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QPixmap>
#include <memory>

#include "app/pages/protect/protection.h"
#include "app/selftest/self_test.h"
#include "app/window/velmora_secure.h"

namespace velmora {

bool qpdfwriter_draws_page() {
    QBuffer pdf;
    pdf.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&pdf);
        writer.setResolution(72);
        writer.setPageSize(QPageSize(QPageSize::A4));
        QPainter painter;
        if (!painter.begin(&writer)) {
            return false;
        }
        painter.drawRect(10, 10, 100, 50);
        painter.drawText(20, 40, QStringLiteral("Velmora"));
        painter.end();
    }
    return pdf.data().startsWith("%PDF-") && pdf.data().contains("%%EOF");
}

bool qpixmap_from_image() {
    QImage image(8, 8, QImage::Format_RGBA8888);
    image.fill(QColor(0x1e, 0x88, 0xe5));
    QPixmap pixmap = QPixmap::fromImage(image);
    return !pixmap.isNull() && pixmap.size() == image.size() &&
           pixmap.toImage().pixelColor(3, 3) == QColor(0x1e, 0x88, 0xe5);
}

namespace {

// The window is destroyed however the check ends, and the protection monitors its start-up began
// stop with it.
struct WindowDestroyer {
    void operator()(VelmoraSecure* window) const {
        Protection& protection = window->protection();
        for (MonitorThread* monitor : {static_cast<MonitorThread*>(protection.realtime_monitor.get()),
                                       static_cast<MonitorThread*>(protection.usb_monitor.get()),
                                       static_cast<MonitorThread*>(protection.ransom_monitor.get())}) {
            if (monitor) {
                monitor->stop();
            }
        }
        delete window;
    }
};

}  // namespace

bool main_window_loads() {
    VelmoraSecure::self_test_mode = true;
    std::unique_ptr<VelmoraSecure, WindowDestroyer> window(new VelmoraSecure());
    window->hide();
    return !window->app_icon.isNull() && window->nav_items.size() == 10;
}

}  // namespace velmora
