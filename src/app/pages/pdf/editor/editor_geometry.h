#pragma once
// The PDF editor's geometry as pure functions, in page-view pixels (x to the right, y downwards):
// where new items go, where the page sits in the view, how a box follows a resize handle, how items
// scale with the zoom. Rounding is to the nearest whole number, a half to the even neighbour.

#include <optional>
#include <ostream>

namespace velmora {

struct Point {
    double x = 0;
    double y = 0;
    bool operator==(const Point&) const = default;
};

// A box by its edges: left <= right, top <= bottom.
struct Box {
    double left = 0;
    double top = 0;
    double right = 0;
    double bottom = 0;
    double width() const { return right - left; }
    double height() const { return bottom - top; }
    bool operator==(const Box&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const Point& p) {
    return out << "(" << p.x << ", " << p.y << ")";
}
inline std::ostream& operator<<(std::ostream& out, const Box& b) {
    return out << "(" << b.left << ", " << b.top << ", " << b.right << ", " << b.bottom << ")";
}

// Half to even.
int round_even(double value);

// The top-left of the next new item: it cascades in steps of 28 from 60 inside the visible part of
// the page, wrapping after eight, and never lower than the page height minus the offset.
Point new_item_position(int item_count, Point page_origin, double visible_top, double page_height);

// Where a page image sits in the view and how far the view scrolls.
struct PagePlacement {
    Point origin;
    double region_width = 0;
    double region_height = 0;
};
// Centred when it fits, else 12 from the left or top edge; the region holds the page and 12 more.
PagePlacement center_page(int view_width, int view_height, int image_width, int image_height);

// The minimum distance on each axis between the moving corner and the fixed one.
inline constexpr double RESIZE_STOP = 8;

// Corners in handle order: 0 top-left, 1 top-right, 2 bottom-left, 3 bottom-right.
struct ResizedBox {
    Box box;
    double scale = 1;  // with the aspect kept: the factor applied to both sides
};
// The box `start` with corner `corner` moved to `pointer` and the opposite corner fixed; the moving
// corner stays RESIZE_STOP away from the fixed one. With `keep_aspect` both sides take the larger of
// the two ratios (each at least 8 pixels long).
ResizedBox resize_box(const Box& start, int corner, Point pointer, bool keep_aspect);

// A point of a freely stretched shape: its place in `from` carried to `to`; an axis on which
// `from` is thinner than a pixel stays as it was.
Point stretch_point(Point point, const Box& from, const Box& to);

// A point scaled by `factor` about `origin` (a zoom change).
Point rescale_point(Point point, Point origin, double factor);

// The font size of a text resized by `scale`: never below 6.
int resized_font_size(int size, double scale);
// The font size at a zoom change; a size of 0 reads as 12, a negative one (pixels) by its amount.
int rescaled_font_size(int size, double factor);
// A line width at a zoom change: never below 1.
double rescaled_line_width(double width, double factor);

// A side of an image made for a box side of `length` pixels: rounded, at least one pixel.
int image_side(double length);

// The zoom steps: the next larger (+1) or smaller (-1) one, or nothing at either end.
std::optional<double> next_zoom_step(double zoom, int direction);
double clamp_zoom(double zoom);
// "100%" style: the zoom in percent, rounded.
int zoom_percent(double zoom);

}  // namespace velmora
