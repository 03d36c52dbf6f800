#include "app/pages/pdf/editor/overlay_painter.h"

#include <QColor>
#include <QFile>
#include <QFont>
#include <QImage>
#include <QImageReader>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPen>
#include <algorithm>
#include <cmath>
#include <optional>

#include "app/pages/pdf/editor/picture_insert.h"
#include "app/ui/text_convert.h"
#include "pdf/jpeg_pictures.h"
#include "storage/json_file.h"

namespace velmora {
namespace {

const char* const DEFAULT_STROKE = "#000000";
const char* const DEFAULT_TEXT = "#111827";

QColor colour_or(const QString& name, const char* fallback) {
    QColor colour = QColor::fromString(name.isEmpty() ? QString(fallback) : name);
    return colour.isValid() ? colour : QColor::fromString(QString(fallback));
}

// Page-view pixels to the overlay's drawing units: points from the page's top-left corner, y
// downwards. The overlay is laid on the page top edge on top edge, so a distance from the top here
// is H minus the PDF y.
class Mapping {
  public:
    Mapping(const OverlayView& view, double scale, double page_height)
        : origin_(view.page_origin), scale_(scale), height_(page_height) {}

    QPointF point(QPointF p) const { return (p - origin_) * scale_; }
    QRectF box(QPointF a, QPointF b) const { return QRectF(point(a), point(b)).normalized(); }
    double length(double pixels) const { return pixels * scale_; }
    // Texts never start left of the page or below it.
    QPointF baseline(double left, double baseline) const {
        return QPointF(std::max(0.0, (left - origin_.x()) * scale_),
                       std::min(height_, (baseline - origin_.y()) * scale_));
    }

  private:
    QPointF origin_;
    double scale_;
    double height_;
};

QPen stroke_pen(const OverlayItem& item, const Mapping& map) {
    QPen pen(colour_or(item.stroke, DEFAULT_STROKE));
    pen.setWidthF(std::max(0.5, map.length(item.width)));
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    return pen;
}

void paint_shape(QPainter& painter, const OverlayItem& item, const Mapping& map) {
    painter.setPen(stroke_pen(item, map));
    painter.setBrush(item.fill.isEmpty() ? QBrush(Qt::NoBrush)
                                         : QBrush(colour_or(item.fill, DEFAULT_STROKE)));
    QRectF box = map.box(item.first, item.second);
    switch (item.primitive) {
        case Primitive::line:
            painter.drawLine(map.point(item.first), map.point(item.second));
            break;
        case Primitive::rectangle:
            painter.drawRect(box);
            break;
        default:
            painter.drawEllipse(box);
            break;
    }
}

void paint_text(QPainter& painter, const OverlayItem& item, const OverlayView& view, const Mapping& map) {
    double pixels = item.font_size < 0 ? -item.font_size : item.font_size * view.pixels_per_point;
    QFont font;
    // Helvetica or a font of its metrics (Qt embeds the subset it uses). Characters it has no glyph
    // for (the smiley) come from DejaVu Sans, embedded the same way.
    font.setFamilies({QStringLiteral("Helvetica"), QStringLiteral("Nimbus Sans"), QStringLiteral("Arial"),
                      QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")});
    font.setBold(item.bold);
    font.setItalic(false);
    font.setUnderline(false);
    font.setPointSizeF(std::max(4.0, map.length(pixels)));
    painter.setFont(font);
    painter.setPen(colour_or(item.fill, DEFAULT_TEXT));
    painter.drawText(map.baseline(item.extent.left(), item.extent.top() + item.ascent), item.text);
}

// The box a picture of `size` fills inside the item's box, its aspect kept and centred.
QRectF fitted(const OverlayItem& item, const Mapping& map, QSizeF size) {
    QRectF box = map.box(item.extent.topLeft(), item.extent.bottomRight());
    double fit = std::min(box.width() / size.width(), box.height() / size.height());
    QSizeF shown(size.width() * fit, size.height() * fit);
    return QRectF(box.center() - QPointF(shown.width() / 2, shown.height() / 2), shown);
}

// A JPEG file that can go into the PDF as it is: upright as stored (no orientation tag to apply),
// grey or colour. Its bytes and header, or nothing.
std::optional<JpegPicture> storable_jpeg(const OverlayItem& item) {
    if (item.sharp_pixels) {
        return std::nullopt;
    }
    QImageReader reader(item.image_path);
    reader.setAutoTransform(true);
    if (reader.format() != "jpeg" || reader.transformation() != QImageIOHandler::TransformationNone) {
        return std::nullopt;
    }
    QFile file(item.image_path);
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    QByteArray bytes = file.readAll();
    JpegPicture picture;
    picture.bytes.assign(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    std::optional<JpegInfo> info = jpeg_info(picture.bytes);
    if (!info) {
        return std::nullopt;
    }
    picture.info = *info;
    return picture;
}

QString paint_image(QPainter& painter, const OverlayItem& item, const Mapping& map,
                    std::vector<JpegPicture>& jpegs) {
    if (std::optional<JpegPicture> jpeg = storable_jpeg(item)) {
        // A stand-in of a colour no other stand-in has (and not grey, which the writer would store
        // with one channel), replaced by the file's own bytes once the page is written.
        std::size_t k = jpegs.size();
        jpeg->key = {200, static_cast<std::uint8_t>(k & 0xff), static_cast<std::uint8_t>(1 + (k >> 8))};
        QImage stand_in(1, 1, QImage::Format_RGB32);
        stand_in.setPixel(0, 0, qRgb(jpeg->key[0], jpeg->key[1], jpeg->key[2]));
        painter.drawImage(fitted(item, map, QSizeF(jpeg->info.width, jpeg->info.height)), stand_in);
        jpegs.push_back(std::move(*jpeg));
        return {};
    }
    QString error;
    QImage picture = read_picture(item.image_path, &error);
    if (picture.isNull()) {
        return error;
    }
    QRectF target = fitted(item, map, picture.size());
    QSizeF size = target.size();
    if (item.sharp_pixels && size.width() > 0) {
        // Readers smooth a small picture when they enlarge it; repeating each pixel up to about
        // 600 per inch leaves them nothing to smooth.
        double per_inch = picture.width() / (size.width() / 72.0);
        int repeat = std::clamp(int(std::ceil(600 / per_inch)), 1, 16);
        picture = picture.scaled(picture.size() * repeat, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    }
    painter.drawImage(target, picture);
    return {};
}

}  // namespace

double overlay_scale(double page_width_points, double page_image_width) {
    return page_width_points / std::max(1.0, page_image_width);
}

QString paint_overlay(const std::vector<OverlayItem>& items, const OverlayView& view, QSizeF page_points,
                      const QString& path) {
    QPdfWriter writer(path);
    writer.setResolution(72);  // one drawing unit is one PDF point
    writer.setCreator(QStringLiteral("Velmora Secure"));
    // Whole points, rounded up: the overlay is laid top edge on top edge and may overhang below.
    QSizeF rounded(std::ceil(page_points.width()), std::ceil(page_points.height()));
    writer.setPageLayout(QPageLayout(QPageSize(rounded, QPageSize::Point, QString(), QPageSize::ExactMatch),
                                     QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
    QPainter painter;
    if (!painter.begin(&writer)) {
        return QStringLiteral("cannot write the overlay %1").arg(path);
    }
    painter.setRenderHint(QPainter::Antialiasing);
    // Pictures are stored with lossless compression, not Qt's default JPEG for colour pictures; a
    // JPEG file goes in as it is (pdf/jpeg_pictures.h).
    painter.setRenderHint(QPainter::LosslessImageRendering);
    Mapping map(view, overlay_scale(page_points.width(), view.page_image_width), page_points.height());
    std::vector<JpegPicture> jpegs;
    for (const auto& item : items) {
        if (item.primitive == Primitive::text) {
            paint_text(painter, item, view, map);
        } else if (item.primitive == Primitive::image) {
            QString error = paint_image(painter, item, map, jpegs);
            if (!error.isEmpty()) {
                painter.end();
                return error;
            }
        } else {
            paint_shape(painter, item, map);
        }
    }
    if (!painter.end()) {
        return QStringLiteral("cannot write the overlay %1").arg(path);
    }
    if (!jpegs.empty()) {
        try {
            put_jpeg_pictures(path_of(path), jpegs);
        } catch (const std::exception& e) {
            return qtext(error_text(e));
        }
    }
    return {};
}

}  // namespace velmora
