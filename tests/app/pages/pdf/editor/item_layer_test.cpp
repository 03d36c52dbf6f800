// The editor's item layer on a bare scene, without the window: selection and the active items,
// the handles, the pointer's drags and resizes, delete and undo, rescaling at a zoom change, and the
// records the save draws from.

#include "app/pages/pdf/editor/item_layer.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QFile>
#include <QGraphicsScene>
#include <QImage>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "app/pages/pdf/editor/editor_save.h"
#include "app/ui/text_convert.h"
#include "pages/pdf/editor/item_checks.h"
#include "support/temp_dir.h"

namespace velmora::test {
namespace {

const QColor LAYER_GREEN("#16a34a");
const QColor LAYER_RED("#dc2626");

class ItemLayerTest : public ::testing::Test {
  protected:
    ItemLayerTest() {
        layer.on_size = [this](int width, int height) { sizes.emplace_back(width, height); };
        layer.off_ui_thread = [this](const std::function<void()>& work) {
            ++off_ui_runs;
            work();
        };
    }

    EditorItem* shape(Primitive primitive, Point a, Point b) {
        auto item = std::make_unique<EditorItem>();
        item->primitive = primitive;
        item->role = ROLE_SHAPE;
        item->points = {a, b};
        item->stroke = LAYER_GREEN;
        item->line_width = SHAPE_WIDTH;
        if (primitive == Primitive::rectangle) {
            item->fill = LAYER_GREEN;
        }
        return layer.add(std::move(item));
    }
    EditorItem* rect(Point at) { return shape(Primitive::rectangle, at, {at.x + 100, at.y + 60}); }
    EditorItem* text(const QString& words, Point at, const QString& role = ROLE_TEXT) {
        auto item = std::make_unique<EditorItem>();
        item->primitive = Primitive::text;
        item->role = role;
        item->text = words;
        item->points = {at};
        item->fill = QColor("#111827");
        return layer.add(std::move(item));
    }
    // A picture item of `size` made from a file of the same picture at twice that size.
    EditorItem* picture(Point at, QSize size, const QString& role = ROLE_IMAGE) {
        QImage file(size * 2, QImage::Format_ARGB32);
        file.fill(QColor("#2563eb"));
        QString path = qpath(dir / ("picture" + std::to_string(layer.items().size()) + ".png"));
        EXPECT_TRUE(file.save(path));
        auto item = std::make_unique<EditorItem>();
        item->primitive = Primitive::image;
        item->role = role;
        item->image_path = path;
        item->image = file.scaled(size);
        item->points = {at};
        return layer.add(std::move(item));
    }
    Point handle_centre(int corner) const { return test::handle_centre(layer.resize_handles(), corner); }
    void expect_handles_around(const EditorItem& item) const {
        test::expect_handles_around(layer.resize_handles(), item);
    }
    // Press, move in two steps, release, as the page view hands them on.
    void drag(Qt::MouseButton button, Point from, Point to) {
        layer.press(button, from);
        layer.move({(from.x + to.x) / 2, (from.y + to.y) / 2});
        layer.move(to);
        layer.release();
    }

    TempDir dir;
    QGraphicsScene scene;
    ItemLayer layer{scene};
    std::vector<std::pair<int, int>> sizes;  // what the shape bar was told to show
    int off_ui_runs = 0;
};

TEST_F(ItemLayerTest, SelectingMakesTheActiveItemsAndShowsHandlesOnlyForResizableOnes) {
    EditorItem* words = text(QStringLiteral("Halo"), {50, 50});
    EXPECT_EQ(layer.active_text(), words);  // a new text is the font bar's at once
    EXPECT_EQ(layer.active_shape(), nullptr);
    EXPECT_TRUE(layer.resize_handles().empty());

    EditorItem* box = rect({200, 100});
    EditorItem* line = shape(Primitive::line, {10, 300}, {100, 300});
    EditorItem* smiley = text(QStringLiteral("☺"), {400, 400}, ROLE_SHAPE);
    EditorItem* photo = picture({300, 300}, {180, 90});
    EXPECT_EQ(layer.active_text(), words);  // a smiley is a shape, not the font bar's text
    EXPECT_EQ(layer.selected_items(), (std::vector<EditorItem*>{words, box, line, smiley, photo}));

    struct Case {
        const char* name;
        EditorItem* selected;
        EditorItem* active_text;
        EditorItem* active_shape;
        std::optional<std::pair<int, int>> size;  // what the shape bar shows, if told
    } cases[] = {
        {"a rectangle", box, words, box, std::pair{100, 60}},
        {"a text: the rectangle stays the shape bar's", words, words, box, std::nullopt},
        {"a horizontal line is one pixel high", line, words, line, std::pair{90, 1}},
        {"the smiley by its drawn extent", smiley, words, smiley, std::nullopt},
        {"a picture", photo, words, photo, std::pair{180, 90}},
    };
    for (const Case& c : cases) {
        sizes.clear();
        layer.select_item(c.selected);
        EXPECT_EQ(layer.selected_items().back(), c.selected) << c.name;
        EXPECT_EQ(layer.selected_items().size(), 5u) << c.name;  // moved to the end, never twice
        EXPECT_EQ(layer.active_text(), c.active_text) << c.name;
        EXPECT_EQ(layer.active_shape(), c.active_shape) << c.name;
        if (c.selected->resizable()) {
            expect_handles_around(*c.selected);
            ASSERT_EQ(sizes.size(), 1u) << c.name;
            if (c.size) {
                EXPECT_EQ(sizes.back(), *c.size) << c.name;
            }
        } else {
            EXPECT_TRUE(layer.resize_handles().empty()) << c.name;
            EXPECT_TRUE(sizes.empty()) << c.name;
        }
    }

    // The keyboard's way goes by stacking order, round either end.
    layer.select_item(words);
    layer.select_next(-1);
    EXPECT_EQ(layer.selected_items().back(), photo);
    layer.select_next(1);
    EXPECT_EQ(layer.selected_items().back(), words);
    layer.select_next(1);
    EXPECT_EQ(layer.selected_items().back(), box);

    // An item the layer does not hold changes nothing.
    EditorItem stranger;
    layer.select_item(&stranger);
    layer.show_handles(&stranger);
    EXPECT_EQ(layer.selected_items().back(), box);
    EXPECT_TRUE(layer.resize_handles().empty());
}

TEST_F(ItemLayerTest, TheLeftButtonDragsTheItemAndItsHandlesAndTheRightOneResizes) {
    EditorItem* box = rect({100, 100});
    EditorItem* words = text(QStringLiteral("Halo"), {400, 100});

    drag(Qt::LeftButton, {150, 130}, {90, 500});  // off the page as well: there are no bounds
    EXPECT_EQ(*box->item_box(), (Box{40, 470, 140, 530}));
    EXPECT_EQ(layer.active_shape(), box);
    expect_handles_around(*box);

    drag(Qt::RightButton, {90, 500}, {300, 600});
    EXPECT_EQ(*box->item_box(), (Box{40, 470, 300, 600}));
    EXPECT_EQ(sizes.back(), (std::pair{260, 130}));
    expect_handles_around(*box);

    // Each handle moves its own corner with the opposite one fixed, stopping 8 pixels from it.
    struct Case {
        int corner;
        Point pointer;
        Box expected;
    } cases[] = {
        {0, {0, 400}, {0, 400, 300, 600}},
        {1, {5000, -10}, {0, -10, 5000, 600}},
        {2, {4999, 0}, {4992, -10, 5000, 0}},
        {3, {-1e5, -1e5}, {4992, -10, 5000, -2}},
    };
    for (const Case& c : cases) {
        drag(Qt::LeftButton, handle_centre(c.corner), c.pointer);
        EXPECT_EQ(*box->item_box(), c.expected) << c.corner;
        expect_handles_around(*box);
    }
    const Box last{4992, -10, 5000, -2};

    // The right button on a text begins nothing: its motion neither resizes the text nor replays
    // the rectangle's resize.
    Box drawn = words->drawn_extent();
    drag(Qt::RightButton, centre_of(drawn), {drawn.right + 100, drawn.bottom + 100});
    EXPECT_EQ(words->drawn_extent(), drawn);
    EXPECT_EQ(*box->item_box(), last);
    EXPECT_EQ(layer.active_shape(), box);

    // A press on the empty scene starts nothing either.
    drag(Qt::LeftButton, {-500, -500}, {0, 0});
    EXPECT_EQ(*box->item_box(), last);
}

TEST_F(ItemLayerTest, TypedSizesKeepTheTopLeftCornerAndTextsAndPicturesTheirAspect) {
    EditorItem* box = rect({100, 100});
    layer.resize_active_to(200, 60);  // nothing is the shape bar's yet
    EXPECT_EQ(*box->item_box(), (Box{100, 100, 200, 160}));
    layer.select_item(box);
    layer.resize_active_to(200, 60);
    EXPECT_EQ(*box->item_box(), (Box{100, 100, 300, 160}));
    expect_handles_around(*box);
    layer.resize_active_to(2, 2);  // each side at least 8
    EXPECT_EQ(*box->item_box(), (Box{100, 100, 108, 108}));

    EditorItem* line = shape(Primitive::line, {10, 300}, {100, 300});
    layer.select_item(line);
    layer.resize_active_to(90, 50);
    EXPECT_EQ(line->points[0].y, line->points[1].y);  // a flat axis stays flat
    EXPECT_EQ(sizes.back(), (std::pair{90, 1}));

    // 180 x 90 to 360 right of its left edge and 10 below its top: the larger ratio, 360 x 180,
    // decoded once off the UI thread and filtered once more at the end.
    EditorItem* photo = picture({300, 300}, {180, 90});
    layer.select_item(photo);
    layer.resize_active_to(360, 10);
    EXPECT_EQ(photo->image.size(), QSize(360, 180));
    EXPECT_EQ(photo->points[0], (Point{300, 300}));
    EXPECT_EQ(off_ui_runs, 1);
    EXPECT_EQ(QColor(photo->image.pixel(180, 90)), QColor("#2563eb"));

    // A picture whose file has gone keeps its size.
    QFile::remove(photo->image_path);
    layer.resize_active_to(90, 45);
    EXPECT_EQ(photo->image.size(), QSize(360, 180));

    // The smiley: only its font follows, never below 6, and it stays centred in the new box.
    EditorItem* smiley = text(QStringLiteral("☺"), {500, 500}, ROLE_SHAPE);
    smiley->centred = true;
    smiley->font = TextFont{QStringLiteral("Arial"), 28};
    smiley->sync();
    layer.select_item(smiley);
    layer.resize_active_to(8, 8);
    EXPECT_EQ(smiley->font.size, 6);
    layer.resize_active_to(1000, 8);
    EXPECT_GT(smiley->font.size, 28);
}

TEST_F(ItemLayerTest, DeleteAndUndoTakeTheLastSelectedItemAndEveryStateThatNamesIt) {
    EditorItem* a = rect({100, 100});
    EditorItem* b = rect({300, 100});
    EditorItem* words = text(QStringLiteral("Halo"), {100, 400});
    layer.select_item(a);
    layer.select_item(b);

    // The text was selected before the rectangles: delete takes b, then a, and clears the active
    // shape only when it was that item.
    layer.delete_selected();
    EXPECT_EQ(layer.active_shape(), nullptr);
    EXPECT_TRUE(layer.resize_handles().empty());
    EXPECT_EQ(layer.active_text(), words);
    layer.select_item(a);
    layer.drag_start(centre_of(*a->item_box()));
    layer.resize_begin(a, 3);
    layer.undo();  // undo clears both
    EXPECT_EQ(layer.active_text(), nullptr);
    EXPECT_EQ(layer.active_shape(), nullptr);
    ASSERT_EQ(layer.items().size(), 1u);
    EXPECT_EQ(layer.items().front().get(), words);
    // The removed item's drag and resize are gone with it.
    layer.drag_move({1000, 1000});
    layer.resize_move({1000, 1000});
    layer.finish_resize();
    EXPECT_EQ(scene.items().size(), 1u);  // the text's graphic, no handles
    layer.undo();
    layer.undo();  // nothing left: nothing happens
    EXPECT_TRUE(layer.items().empty());
    EXPECT_TRUE(scene.items().isEmpty());
}

TEST_F(ItemLayerTest, AZoomChangeScalesEveryItemAboutThePageOrigin) {
    const Point origin{100, 12};
    struct Case {
        double factor;
        double width;  // the rectangle's line width after it
        int font_size;
        QSize picture;
    } cases[] = {
        {2.0, 6, 32, {360, 180}},
        {0.5, 1.5, 8, {90, 45}},
        {0.25, 1, 4, {45, 22}},  // a line width never below 1, a font never below 4; 22.5 to even
    };
    for (const Case& c : cases) {
        layer.undo();
        layer.undo();
        layer.undo();
        ASSERT_TRUE(layer.items().empty());
        EditorItem* box = rect({200, 112});
        EditorItem* words = text(QStringLiteral("Halo"), {300, 212});
        words->font.size = 16;
        EditorItem* photo = picture({100, 312}, {180, 90});
        layer.select_item(box);
        layer.hide_handles();

        ItemLayer::ZoomedPictures pictures = layer.zoomed_pictures(c.factor);
        ASSERT_EQ(pictures.size(), 1u);
        EXPECT_EQ(pictures[0].first, photo);
        EXPECT_EQ(pictures[0].second.size, c.picture) << c.factor;
        for (auto& [item, job] : pictures) {
            job.run();
        }
        layer.rescale(c.factor, origin, pictures);

        EXPECT_EQ(box->points[0], (Point{100 + 100 * c.factor, 12 + 100 * c.factor})) << c.factor;
        EXPECT_EQ(box->points[1], (Point{100 + 200 * c.factor, 12 + 160 * c.factor})) << c.factor;
        EXPECT_EQ(box->line_width, c.width) << c.factor;
        EXPECT_EQ(words->points[0], (Point{100 + 200 * c.factor, 12 + 200 * c.factor})) << c.factor;
        EXPECT_EQ(words->font.size, c.font_size) << c.factor;
        EXPECT_EQ(photo->points[0], (Point{100, 12 + 300 * c.factor})) << c.factor;
        EXPECT_EQ(photo->image.size(), c.picture) << c.factor;
    }

    // A picture that cannot be made again keeps its image; its place is scaled all the same.
    EditorItem* photo = layer.items().back().get();
    QSize before = photo->image.size();
    QFile::remove(photo->image_path);
    ItemLayer::ZoomedPictures pictures = layer.zoomed_pictures(2);
    for (auto& [item, job] : pictures) {
        job.run();
    }
    layer.rescale(2, origin, pictures);
    EXPECT_EQ(photo->image.size(), before);
    EXPECT_EQ(photo->points[0], (Point{100, 12 + 300 * 0.25 * 2}));

    // The page moving under them takes every item and handle along.
    layer.select_item(layer.items().front().get());
    layer.move_all(5, -7);
    EXPECT_EQ(photo->points[0], (Point{105, 12 + 150 - 7}));
    expect_handles_around(*layer.items().front());
}

TEST_F(ItemLayerTest, ATextsColourIsItsFillFromTheBarsToTheSave) {
    EditorItem* words = text(QStringLiteral("Halo"), {100, 100});
    EditorItem* smiley = text(QStringLiteral("☺"), {200, 200}, ROLE_SHAPE);
    EditorItem* line = shape(Primitive::line, {10, 300}, {100, 300});
    EditorItem* oval = shape(Primitive::oval, {10, 400}, {90, 480});
    layer.style_text(TextFont{QStringLiteral("Arial"), 20, true}, LAYER_RED);
    for (EditorItem* item : {smiley, line, oval}) {
        layer.select_item(item);
        layer.style_shape(LAYER_RED);
    }
    EXPECT_EQ(words->font.size, 20);

    std::vector<OverlayItem> saved = overlay_items(layer.records());
    ASSERT_EQ(saved.size(), 4u);
    struct Case {
        const char* name;
        Primitive primitive;
        QString stroke, fill;
    } cases[] = {
        {"the text", Primitive::text, "", "#dc2626"},
        {"the smiley", Primitive::text, "", "#dc2626"},
        {"a line has no inside", Primitive::line, "#dc2626", ""},
        {"an oval is outlined only", Primitive::oval, "#dc2626", ""},
    };
    for (std::size_t k = 0; k < saved.size(); ++k) {
        EXPECT_EQ(saved[k].primitive, cases[k].primitive) << cases[k].name;
        EXPECT_EQ(saved[k].stroke, cases[k].stroke) << cases[k].name;
        EXPECT_EQ(saved[k].fill, cases[k].fill) << cases[k].name;
    }
    EXPECT_TRUE(saved[0].bold);
    EXPECT_EQ(saved[0].font_size, 20);
}

}  // namespace
}  // namespace velmora::test
