// The Lanczos resampler and the logo loading with its fallbacks.

#include <QApplication>

#include "app/ui/icon_loader.h"
#include "app/ui/lanczos_resize.h"
#include "app/ui/text_convert.h"
#include "support/temp_dir.h"
#include "window_fixture.h"

namespace fs = std::filesystem;

namespace velmora::test {
namespace {

QImage solid(int w, int h, QColor colour) {
    QImage image(w, h, QImage::Format_RGBA8888);
    image.fill(colour);
    return image;
}

// Growing to 400x300, shrinking, and collapsing to 1x1 all have to return the fill colour exactly.
TEST(LanczosResize, KeepsASolidColourAtEverySize) {
    QImage source = solid(200, 150, QColor(11, 116, 201));
    for (QSize size : {QSize(128, 128), QSize(80, 80), QSize(400, 300), QSize(1, 1)}) {
        QImage out = lanczos_resize(source, size.width(), size.height());
        ASSERT_EQ(out.size(), size);
        // The corners and the top middle are checked because there the filter reaches past the
        // image border.
        for (QPoint p :
             {QPoint(0, 0), QPoint(size.width() - 1, size.height() - 1), QPoint(size.width() / 2, 0)}) {
            EXPECT_EQ(out.pixelColor(p), QColor(11, 116, 201)) << size.width();
        }
    }
}

// Half transparent black, half opaque red: a filter that mixes unweighted colour would pull the
// edge pixels towards black.
TEST(LanczosResize, TransparentNeighboursDoNotDarkenTheEdge) {
    // Left half transparent black, right half opaque red.
    QImage source(100, 100, QImage::Format_RGBA8888);
    source.fill(Qt::transparent);
    for (int y = 0; y < 100; ++y) {
        for (int x = 50; x < 100; ++x) {
            source.setPixelColor(x, y, QColor(255, 0, 0));
        }
    }
    // Scaling 100 to 40 puts the source edge at x=50 near output column 20.
    QImage out = lanczos_resize(source, 40, 40);
    for (int x = 0; x < 40; ++x) {
        QColor c = out.pixelColor(x, 20);
        // Nearly transparent pixels are skipped, because their colour channels are too coarse to
        // compare.
        if (c.alpha() > 40) {
            EXPECT_GE(c.red(), 250) << x;  // premultiplied filtering keeps the colour pure
            EXPECT_LE(c.green(), 2) << x;
        }
    }
    // Column 0 lies deep in the transparent half and column 39 deep in the red half, so both must
    // be exact.
    EXPECT_EQ(out.pixelColor(0, 20).alpha(), 0);
    EXPECT_EQ(out.pixelColor(39, 20), QColor(255, 0, 0));
}

TEST(LanczosResize, ShrinkingAveragesFineDetail) {
    // One-pixel stripes of black and white become an even grey at a quarter of the width.
    QImage source(64, 8, QImage::Format_RGBA8888);
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 64; ++x) {
            source.setPixelColor(x, y, x % 2 ? Qt::white : Qt::black);
        }
    }
    // Going from 64 to 16 columns averages four source pixels, two black and two white, into each
    // output pixel, so the result should be near 128.
    QImage out = lanczos_resize(source, 16, 8);
    // Columns 0, 1, 14 and 15 are left out because the border changes the balance of the stripes
    // there.
    for (int x = 2; x < 14; ++x) {
        EXPECT_NEAR(out.pixelColor(x, 4).red(), 128, 3) << x;
    }
}

TEST(LanczosResize, RejectsEmptyInput) {
    // A null source and a zero width both give a null image.
    EXPECT_TRUE(lanczos_resize(QImage(), 10, 10).isNull());
    EXPECT_TRUE(lanczos_resize(solid(4, 4, Qt::red), 0, 10).isNull());
}

TEST(LoadLogo, TriesTheResourceFolderThenItsVelmoraSubfolder) {
    TempDir dir;
    // An empty folder has no logo in either place, so the display pixmap is null.
    EXPECT_TRUE(load_logo(dir.path()).display.isNull());

    fs::create_directories(dir / "velmora");
    ASSERT_TRUE(solid(256, 256, Qt::blue).save(qpath(dir / "velmora" / LOGO_FILE)));
    LoadedLogo logo = load_logo(dir.path());
    // A 256x256 logo gives an 80x80 display pixmap and a 128x128 window icon.
    EXPECT_EQ(logo.display.size(), QSize(80, 80));
    EXPECT_EQ(logo.window_icon.size(), QSize(128, 128));

    // A broken file in the first place is passed over for the next candidate.
    write_file(dir / LOGO_FILE, "not a png");
    // The top-level file is not a valid PNG, so the blue logo in the subfolder is still used.
    logo = load_logo(dir.path());
    EXPECT_EQ(logo.display.size(), QSize(80, 80));

    // A valid 40x40 green logo is now in the first place, so it is used instead.
    ASSERT_TRUE(solid(40, 40, Qt::green).save(qpath(dir / LOGO_FILE)));
    logo = load_logo(dir.path());
    EXPECT_EQ(logo.display.size(), QSize(80, 80));
    // The green centre pixel shows that the top-level logo, not the blue one, was scaled up to
    // 80x80.
    EXPECT_EQ(logo.display.toImage().pixelColor(40, 40), QColor(Qt::green));
}

TEST(Subsample, KeepsEveryKthPixel) {
    QPixmap big = QPixmap::fromImage(solid(320, 170, Qt::red));
    EXPECT_EQ(subsample(big, 80).size(), QSize(80, 85));
    QPixmap small = QPixmap::fromImage(solid(50, 50, Qt::red));
    // A 50x50 image is already within 80, so it comes back at its own size.
    EXPECT_EQ(subsample(small, 80).size(), QSize(50, 50));
}

class WindowIconTest : public WindowTest {};

TEST_F(WindowIconTest, LoadIconSetsTheWindowIconForLaterWindows) {
    ASSERT_TRUE(solid(256, 256, Qt::blue).save(qpath(root_ / LOGO_FILE)));
    VelmoraSecure& w = window();
    // load_icon returns the display pixmap and also stores the window icon and sets the
    // application icon.
    QPixmap display = w.load_icon(root_.path());
    EXPECT_EQ(display.size(), QSize(80, 80));
    EXPECT_EQ(w.window_icon.size(), QSize(128, 128));
    EXPECT_FALSE(QApplication::windowIcon().isNull());
    EXPECT_FALSE(w.windowIcon().isNull());
}

}  // namespace
}  // namespace velmora::test
