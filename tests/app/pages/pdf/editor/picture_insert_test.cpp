// The size and picture of a newly inserted image.

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>

#include "app/pages/pdf/editor/picture_insert.h"
#include "app/ui/text_convert.h"
#include "support/temp_dir.h"

namespace velmora::test {
namespace {

// The insert box is 180 by 90 pixels: a picture is scaled by the smaller of 180/width and
// 90/height, never above 1, keeping its aspect. For example, 1000x250 gives 0.18 and so 180x45,
// while 100x300 is bound by its height (0.3) and gives 30x90. The 5000x1 case shows that a side
// never shrinks below one pixel.
TEST(PictureInsert, PicturesFitTheInsertBoxAndAreNeverEnlarged) {
    struct Case {
        QSize picture, shown;
    };
    for (auto [picture, shown] :
         {Case{{1000, 250}, {180, 45}}, Case{{100, 300}, {30, 90}}, Case{{120, 60}, {120, 60}},
          Case{{180, 90}, {180, 90}}, Case{{5000, 1}, {180, 1}}, Case{{1, 1}, {1, 1}}}) {
        // The streamed size names the failing case, since the loop runs every case in one test.
        EXPECT_EQ(inserted_size(picture), shown) << picture.width() << "x" << picture.height();
    }
}

TEST(PictureInsert, ThePlainShrinkKeepsEveryStepthPixel) {
    EXPECT_EQ(shrink_step({180, 90}), 1);
    EXPECT_EQ(shrink_step({100, 300}), 4);   // r = 3.33
    EXPECT_EQ(shrink_step({1000, 250}), 6);  // r = 5.56
    EXPECT_EQ(shrink_step({360, 90}), 2);    // r = 2 exactly
    EXPECT_EQ(shrink_step({3600, 90}), 20);
    EXPECT_EQ(shrink_step({3601, 90}), 21);  // r = 20.0056: rounded up
    EXPECT_EQ(shrink_step({90, 90 * 1000 + 0}), 1000);

    QImage picture(7, 5, QImage::Format_ARGB32);
    for (int y = 0; y < 5; ++y) {
        for (int x = 0; x < 7; ++x) {
            picture.setPixel(x, y, qRgba(x * 30, y * 40, 0, 255));
        }
    }
    // Pixels at multiples of 3 are kept, so 7x5 becomes ceil(7/3) by ceil(5/3), which is 3x2. Kept
    // pixel (2, 1) comes from (6, 3).
    QImage shrunk = keep_every_nth_pixel(picture, 3);
    ASSERT_EQ(shrunk.size(), QSize(3, 2));
    EXPECT_EQ(shrunk.pixel(2, 1), picture.pixel(6, 3));
    EXPECT_EQ(shrunk.pixel(1, 0), picture.pixel(3, 0));
}

TEST(PictureInsert, TheShownPictureIsTheFileScaledDown) {
    TempDir dir;
    QImage wide(1000, 250, QImage::Format_ARGB32);
    // A single colour makes the sampled pixel independent of how the scaling filters.
    wide.fill(QColor("#2563eb"));
    QString path = qpath(dir / "wide.png");
    ASSERT_TRUE(wide.save(path));
    QString error;
    QImage shown = inserted_picture(path, &error);
    ASSERT_EQ(shown.size(), QSize(180, 45)) << error.toStdString();
    EXPECT_EQ(QColor(shown.pixel(90, 20)), QColor("#2563eb"));
}

TEST(PictureInsert, AnUnreadablePictureGivesItsReason) {
    TempDir dir;
    QString broken = qpath(dir.write("broken.png", "not a picture"));
    // A file with the wrong content and a file that does not exist must both fail, each with a
    // message that starts with its path.
    for (const QString& path : {broken, qpath(dir / "missing.png")}) {
        QString error;
        EXPECT_TRUE(inserted_picture(path, &error).isNull());
        EXPECT_TRUE(error.startsWith(path)) << error.toStdString();
    }
}

}  // namespace
}  // namespace velmora::test
