/*
 * Pure helpers for the editor's page-view geometry. Each takes plain numbers, points or boxes and
 * returns a new value without touching shared state, so the editor can call them in any order.
 * Rounding goes through round_even, and the zoom helpers read the ZOOM_STEPS table.
 */
#include "app/pages/pdf/editor/editor_geometry.h"

#include <algorithm>
#include <cmath>

#include "pdf/page_renderer.h"

namespace velmora {
namespace {

// Tolerance that lets a zoom within a millionth of a step count as that step, so the step is not
// chosen again as the next one.
constexpr double ZOOM_EPSILON = 0.000001;
// The least gap in pixels between the view's edges and the page image.
constexpr double PAGE_MARGIN = 12;

}  // namespace

int round_even(double value) {
    // nearbyint follows the rounding mode, which is to nearest, ties to even, unless changed.
    return static_cast<int>(std::nearbyint(value));
}

Point new_item_position(int item_count, Point page_origin, double visible_top, double page_height) {
    // Example: 10 items give 10 % 8 = 2, so the offset is 60 + 56 = 116.
    double offset = 60 + (item_count % 8) * 28;
    // Starts from the visible top when the page is scrolled. Example: origin (12, 12), visible_top
    // 500, page height 800 and no items give offset 60, y = min(560, 12 + 740) = 560 and x = 72.
    double top = std::max(page_origin.y, visible_top);
    return {page_origin.x + offset,
            std::min(top + offset, page_origin.y + std::max(offset, page_height - offset))};
}

PagePlacement center_page(int view_width, int view_height, int image_width, int image_height) {
    PagePlacement placed;
    // Halves rounded down, also for a page wider than the view.
    placed.origin.x = std::max(PAGE_MARGIN, std::floor((view_width - image_width) / 2.0));
    // Example: a view of 800x600 and an image of 600x900 give x = 100 and y = max(12, -150) = 12.
    placed.origin.y = std::max(PAGE_MARGIN, std::floor((view_height - image_height) / 2.0));
    // Continuing: width max(800, 712) = 800 and height max(600, 924) = 924, so only the vertical
    // axis scrolls.
    placed.region_width = std::max<double>(view_width, placed.origin.x + image_width + PAGE_MARGIN);
    placed.region_height = std::max<double>(view_height, placed.origin.y + image_height + PAGE_MARGIN);
    return placed;
}

ResizedBox resize_box(const Box& start, int corner, Point pointer, bool keep_aspect) {
    bool moves_left = corner == 0 || corner == 2;
    bool moves_top = corner == 0 || corner == 1;
    // The anchor is the corner opposite the moving one, and it stays put.
    double ax = moves_left ? start.right : start.left;
    double ay = moves_top ? start.bottom : start.top;
    // Clamped so the moving side can neither cross the anchor nor come closer to it than
    // RESIZE_STOP.
    double mx = moves_left ? std::min(ax - RESIZE_STOP, pointer.x) : std::max(ax + RESIZE_STOP, pointer.x);
    double my = moves_top ? std::min(ay - RESIZE_STOP, pointer.y) : std::max(ay + RESIZE_STOP, pointer.y);
    ResizedBox result;
    result.box = {std::min(ax, mx), std::min(ay, my), std::max(ax, mx), std::max(ay, my)};
    if (!keep_aspect) {
        return result;
    }
    // Example: start {100, 100, 200, 150}, corner 3 and pointer (150, 300) give a 50x200 box. The
    // ratios are 0.5 and 4, so s = 4 and the result is {100, 100, 500, 300}.
    double s = std::max(result.box.width() / std::max(1.0, start.width()),
                        result.box.height() / std::max(1.0, start.height()));
    double w = std::max(8.0, start.width() * s);
    double h = std::max(8.0, start.height() * s);
    double left = moves_left ? ax - w : ax;
    double top = moves_top ? ay - h : ay;
    result.box = {left, top, left + w, top + h};
    result.scale = s;
    return result;
}

Point stretch_point(Point point, const Box& from, const Box& to) {
    Point out = point;
    // Example: from {0, 0, 100, 50} to {10, 10, 210, 60}, the point (50, 25) becomes (110, 35).
    if (from.width() >= 1) {
        out.x = to.left + (point.x - from.left) * to.width() / from.width();
    }
    if (from.height() >= 1) {
        out.y = to.top + (point.y - from.top) * to.height() / from.height();
    }
    return out;
}

Point rescale_point(Point point, Point origin, double factor) {
    return {origin.x + (point.x - origin.x) * factor, origin.y + (point.y - origin.y) * factor};
}

int resized_font_size(int size, double scale) {
    return std::max(6, round_even(size * scale));
}

int rescaled_font_size(int size, double factor) {
    // Example: -20 at factor 1.5 gives 30; 0 at factor 0.25 gives 3, which is raised to 4.
    int absolute = size == 0 ? 12 : std::abs(size);
    return std::max(4, round_even(absolute * factor));
}

double rescaled_line_width(double width, double factor) {
    return std::max(1.0, width * factor);
}

int image_side(double length) {
    return std::max(1, round_even(length));
}

std::optional<double> next_zoom_step(double zoom, int direction) {
    std::optional<double> chosen;
    for (double step : ZOOM_STEPS) {
        // Keeps the nearest step beyond the tolerance in the asked direction, whatever the table's
        // order. A direction of 0 returns nothing.
        if (direction > 0 && step > zoom + ZOOM_EPSILON && (!chosen || step < *chosen)) {
            chosen = step;
        }
        if (direction < 0 && step < zoom - ZOOM_EPSILON && (!chosen || step > *chosen)) {
            chosen = step;
        }
    }
    return chosen;
}

double clamp_zoom(double zoom) {
    // Takes the first and last entries as the bounds, so the table must run from smallest to
    // largest.
    return std::clamp(zoom, ZOOM_STEPS[0], ZOOM_STEPS[std::size(ZOOM_STEPS) - 1]);
}

int zoom_percent(double zoom) {
    // Example: 1.5 gives 150.
    return round_even(zoom * 100);
}

}  // namespace velmora
