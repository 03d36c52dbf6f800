// The editor's geometry, without a window: where new items go, where the page sits, how a box
// follows a handle, how sizes follow a zoom change.

#include "app/pages/pdf/editor/editor_geometry.h"

#include <gtest/gtest.h>

#include <optional>

namespace velmora {
namespace {

// The expected points are the page origin plus 60, plus 28 per item, with the count wrapped at 8.
// For example, count 7 gives 138 + 60 + 196 = 394. When scrolled, the top is the visible top plus
// 60 (500 + 60 = 560), capped at origin + height − 60 (12 + 1053 − 60 = 1005); a 100-high page's
// cap of 52 does not apply.
TEST(EditorGeometry, NewItemsCascadeInsideTheVisiblePartOfThePage) {
    // An A4 page at 100% (1053 high) centred 138 from the left and 12 from the top.
    const Point origin{138, 12};
    struct Case {
        const char* name;
        int count;
        Point page_origin;
        double visible_top;
        double page_height;
        Point expected;
    } cases[] = {
        {"the first item", 0, origin, 0, 1053, {198, 72}},
        {"the second", 1, origin, 0, 1053, {226, 100}},
        {"the eighth", 7, origin, 0, 1053, {394, 268}},
        {"the ninth starts again at 60", 8, origin, 0, 1053, {198, 72}},
        {"the seventeenth as well", 16, origin, 0, 1053, {198, 72}},
        {"scrolled down: 60 below the visible top", 0, origin, 500, 1053, {198, 560}},
        {"scrolled to the end: no lower than the page height minus the offset",
         0,
         origin,
         1000,
         1053,
         {198, 1005}},
        {"a page starting below the visible top", 2, {100, 300}, 0, 1053, {216, 416}},
        {"a page shorter than twice the offset", 3, origin, 0, 100, {282, 156}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(new_item_position(c.count, c.page_origin, c.visible_top, c.page_height), c.expected)
            << c.name;
    }
}

// The cases expect x = (view − image) / 2 rounded down, for example (976 − 744) / 2 = 116 and 233
// / 2 = 116, or 12 when the image plus 24 is wider than the view. The same rule holds for y. Each
// region side is the larger of the view and image + 24, as in 1053 + 24 = 1077.
TEST(EditorGeometry, ThePageIsCentredWhenItFitsAndTwelveFromTheEdgeWhenNot) {
    struct Case {
        const char* name;
        int view_width, view_height, image_width, image_height;
        Point origin;
        double region_width, region_height;
    } cases[] = {
        {"A4 at 100% in the 1000 x 720 window", 976, 600, 744, 1053, {116, 12}, 976, 1077},
        {"an odd difference rounds down", 977, 600, 744, 1053, {116, 12}, 977, 1077},
        {"a tall view centres vertically too", 976, 1200, 744, 1053, {116, 73}, 976, 1200},
        {"wider than the view: 12 from the left", 600, 600, 744, 1053, {12, 12}, 768, 1077},
        {"a small page in a large view", 1920, 1080, 372, 526, {774, 277}, 1920, 1080},
    };
    for (const Case& c : cases) {
        PagePlacement placed = center_page(c.view_width, c.view_height, c.image_width, c.image_height);
        EXPECT_EQ(placed.origin, c.origin) << c.name;
        EXPECT_EQ(placed.region_width, c.region_width) << c.name;
        EXPECT_EQ(placed.region_height, c.region_height) << c.name;
    }
}

TEST(EditorGeometry, EveryCornerMovesWithTheOppositeOneFixedAndStopsEightPixelsFromIt) {
    // Boxes are written as left, top, right and bottom.
    const Box rect{100, 100, 200, 160};  // a 100 x 60 rectangle
    struct Case {
        const char* name;
        // Corner 0 is top-left, 1 top-right, 2 bottom-left and 3 bottom-right; the opposite corner
        // stays put, and a side stops 8 from it, as in 100 + 8 = 108.
        int corner;
        Point pointer;
        Box expected;
    } cases[] = {
        {"bottom-right outwards", 3, {250, 200}, {100, 100, 250, 200}},
        {"bottom-right inwards", 3, {150, 130}, {100, 100, 150, 130}},
        {"bottom-right past the fixed corner stops at 8", 3, {0, 0}, {100, 100, 108, 108}},
        {"top-left outwards, bottom-right fixed", 0, {50, 40}, {50, 40, 200, 160}},
        {"top-left just inside the stop", 0, {199, 159}, {192, 152, 200, 160}},
        {"top-left never crosses the fixed corner", 0, {300, 300}, {192, 152, 200, 160}},
        {"top-right: left and bottom fixed", 1, {150, 50}, {100, 50, 150, 160}},
        {"top-right past the stop", 1, {0, 500}, {100, 152, 108, 160}},
        {"bottom-left: right and top fixed", 2, {50, 300}, {50, 100, 200, 300}},
        {"bottom-left past the stop", 2, {500, 0}, {192, 100, 200, 108}},
    };
    for (const Case& c : cases) {
        ResizedBox resized = resize_box(rect, c.corner, c.pointer, false);
        EXPECT_EQ(resized.box, c.expected) << c.name;
    }
}

TEST(EditorGeometry, TextsAndPicturesKeepTheirAspectWithTheLargerRatio) {
    // With the aspect kept, the larger of the width and height ratios wins. From the top-left with
    // the pointer at (150, 0), the width ratio is 90/180 = 0.5 and the height ratio 150/90, so the
    // box grows to 300 × 150 and its left moves to 240 − 300 = −60.
    const Box picture{60, 60, 240, 150};  // 180 x 90
    struct Case {
        const char* name;
        Box start;
        int corner;
        Point pointer;
        Box expected;
        double scale;
    } cases[] = {
        {"360 right of the left edge and 10 below the top gives 360 x 180",
         picture,
         3,
         {420, 70},
         {60, 60, 420, 240},
         2},
        {"the taller ratio wins from the top-left", picture, 0, {150, 0}, {-60, 0, 240, 150}, 150.0 / 90},
        {"shrinking by half from the top-right", picture, 1, {150, 105}, {60, 105, 150, 150}, 0.5},
        {"no side below 8", {0, 0, 10, 10}, 3, {0, 0}, {0, 0, 8, 8}, 0.8},
    };
    for (const Case& c : cases) {
        ResizedBox resized = resize_box(c.start, c.corner, c.pointer, true);
        EXPECT_EQ(resized.box, c.expected) << c.name;
        EXPECT_DOUBLE_EQ(resized.scale, c.scale) << c.name;
    }
}

// A point keeps its share of the box: (150, 130) is halfway across 100 × 60, so it lands halfway
// across 200 × 120 at (200, 160). A zero-high or zero-wide box gives no share on that axis, so
// that coordinate stays.
TEST(EditorGeometry, ShapesStretchFreelyAndAFlatAxisStays) {
    struct Case {
        const char* name;
        Point point;
        Box from, to;
        Point expected;
    } cases[] = {
        {"a corner goes with its box", {200, 160}, {100, 100, 200, 160}, {100, 100, 300, 160}, {300, 160}},
        {"a point inside keeps its share",
         {150, 130},
         {100, 100, 200, 160},
         {100, 100, 300, 220},
         {200, 160}},
        {"a horizontal line keeps its y", {190, 100}, {100, 100, 190, 100}, {100, 100, 200, 108}, {200, 100}},
        {"a vertical line keeps its x", {100, 160}, {100, 100, 100, 160}, {100, 100, 108, 130}, {100, 130}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(stretch_point(c.point, c.from, c.to), c.expected) << c.name;
    }
}

TEST(EditorGeometry, ZoomChangesScaleDistancesWidthsAndFonts) {
    // A point moves as origin + (point − origin) × factor: 100 + 60 × 2 = 220.
    EXPECT_EQ(rescale_point({160, 72}, {100, 12}, 2.0), (Point{220, 132}));
    EXPECT_EQ(rescale_point({100, 12}, {100, 12}, 3.0), (Point{100, 12}));  // the origin stays
    EXPECT_EQ(rescale_point({220, 132}, {100, 12}, 0.5), (Point{160, 72}));

    struct Sizes {
        int size;
        double factor;
        int rescaled;
    } fonts[] = {{16, 2.0, 32}, {0, 2.0, 24}, {-20, 0.5, 10}, {5, 0.5, 4}, {21, 0.5, 10}, {23, 0.5, 12}};
    for (const Sizes& c : fonts) {
        EXPECT_EQ(rescaled_font_size(c.size, c.factor), c.rescaled) << c.size << " x " << c.factor;
    }
    EXPECT_DOUBLE_EQ(rescaled_line_width(3, 2.0), 6);
    EXPECT_DOUBLE_EQ(rescaled_line_width(3, 0.25), 1);
    EXPECT_DOUBLE_EQ(rescaled_line_width(6, 0.75), 4.5);
}

TEST(EditorGeometry, TheSmileysFontFollowsItsBoxButNeverBelowSix) {
    struct Case {
        int size;
        double scale;
        int expected;
    } cases[] = {{28, 2.0, 56}, {28, 1.25, 35}, {28, 0.1, 6}, {13, 0.5, 6}, {15, 0.5, 8}, {28, 0.25, 7}};
    for (const Case& c : cases) {
        EXPECT_EQ(resized_font_size(c.size, c.scale), c.expected) << c.size << " x " << c.scale;
    }
    EXPECT_EQ(image_side(0.2), 1);
    EXPECT_EQ(image_side(44.5), 44);
    EXPECT_EQ(image_side(45.5), 46);
}

TEST(EditorGeometry, ZoomStepsAndTheirEnds) {
    struct Case {
        double zoom;
        int direction;
        std::optional<double> expected;
    } cases[] = {
        {0.75, 1, 1.0}, {1.0, -1, 0.75}, {1.0, 1, 1.25}, {3.0, 1, std::nullopt}, {0.5, -1, std::nullopt},
        {2.5, 1, 3.0},  {1.1, 1, 1.25},  {1.1, -1, 1.0}, {1.0000001, -1, 0.75},  {0.9999999, 1, 1.25},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(next_zoom_step(c.zoom, c.direction), c.expected) << c.zoom << " " << c.direction;
    }
    EXPECT_EQ(clamp_zoom(5), 3.0);
    EXPECT_EQ(clamp_zoom(0.1), 0.5);
    EXPECT_EQ(zoom_percent(0.75), 75);
    EXPECT_EQ(zoom_percent(1.25), 125);
    EXPECT_EQ(round_even(2.5), 2);
    EXPECT_EQ(round_even(3.5), 4);
    EXPECT_EQ(round_even(-2.5), -2);
}

}  // namespace
}  // namespace velmora
