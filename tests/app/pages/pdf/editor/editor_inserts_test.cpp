// The editor's pictures, signature images, QR codes and save, through its toolbar, its two dialogs
// and scripted file dialogs, with the real MuPDF, pdftoppm, pdftotext and zbarimg.

#include <QComboBox>
#include <QDialog>
#include <QImage>
#include <QLineEdit>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>

#include "app/pages/pdf/editor/insert_dialogs.h"
#include "app/ui/text_convert.h"
#include "pages/pdf/editor/editor_window_test.h"
#include "pages/pdf/editor/pdf_pixels.h"
#include "pdf/pdf_probe.h"
#include "platform/private_temp.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace velmora::test {
namespace {

const QString IMAGE_FILES = QStringLiteral("Image files (*.png *.jpg *.jpeg)");
const QString TIME = QStringLiteral("16-12-2026 14:05");

// Acts on the first visible dialog of type Dialog over the editor as soon as it is shown (while
// its exec() runs); the action must close it.
template <typename Dialog>
void when_shown(PdfEditor& editor, std::function<void(Dialog&)> act) {
    auto* poll = new QTimer(&editor);
    poll->setInterval(5);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, &editor, act] {
        for (Dialog* dialog : editor.findChildren<Dialog*>()) {
            if (dialog->isVisible()) {
                poll->stop();
                poll->deleteLater();
                act(*dialog);
                return;
            }
        }
    });
    poll->start();
}

// The text zbarimg reads from a picture, magnified with sharp pixels as a phone sees a screen.
std::string decoded(const QImage& image, const fs::path& folder) {
    fs::path magnified = folder / "magnified.png";
    if (!image.scaled(image.size() * 4, Qt::KeepAspectRatio, Qt::FastTransformation).save(qpath(magnified))) {
        return {};
    }
    return decode_qr(magnified);
}

std::string qr_of(const std::string& name) {
    return "Nama: " + name + "\nWaktu: " + utf8(TIME);
}

class EditorInsertsTest : public PdfEditorTest {
  protected:
    fs::path picture(const std::string& name, QSize size, QColor colour = QColor(20, 120, 220)) {
        fs::path file = root_ / name;
        QImage image(size, QImage::Format_RGB32);
        image.fill(colour);
        EXPECT_TRUE(image.save(qpath(file)));
        return file;
    }
    // "▧" with the file dialog answered by `file` (empty: cancelled).
    EditorItem* insert_picture(const fs::path& file) {
        size_t before = editor().items().size();
        script->paths.push_back(file.empty() ? QString() : qpath(file));
        press(QStringLiteral("▧"));
        return editor().items().size() > before ? editor().items().back().get() : nullptr;
    }
    // "✎", "Generate QR code automatically", and the form filled with `name`, TIME and `steps` presses of the
    // down key on the size list (from "65 px").
    EditorItem* generate_qr(const QString& name, int steps = 0) {
        size_t before = editor().items().size();
        when_shown<SignatureMenu>(
            editor(), [](SignatureMenu& menu) { QTest::mouseClick(menu.qr_button(), Qt::LeftButton); });
        when_shown<QrForm>(editor(), [&](QrForm& form) {
            QTest::keyClicks(form.name_field(), name);
            form.time_field()->clear();
            QTest::keyClicks(form.time_field(), TIME);
            for (int k = 0; k < steps; ++k) {
                QTest::keyClick(form.size_field(), Qt::Key_Down);
            }
            QTest::mouseClick(form.generate_button(), Qt::LeftButton);
        });
        press(QStringLiteral("✎"));
        if (editor().items().size() == before) {
            return nullptr;
        }
        EditorItem* made = editor().items().back().get();
        generated_files_.push_back(std::make_unique<RemoveOnExit>(path_of(made->image_path)));
        return made;
    }
    // The left button drags the item by its middle to `to` (its middle's new place).
    void move_to(EditorItem& item, Point to) { drag(Qt::LeftButton, centre_of(item.drawn_extent()), to); }
    // One error over the editor, its text starting with `start` and naming `file`.
    void expect_one_error(const QString& start, const QString& file) {
        auto errors = script->of("error");
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0].title, QStringLiteral("Edit PDF"));
        EXPECT_TRUE(errors[0].text.startsWith(start) && errors[0].text.contains(file))
            << utf8(errors[0].text);
    }
    void expect_no_message() {
        EXPECT_TRUE(script->of("error").empty() && script->of("info").empty() &&
                    script->of("warning").empty());
    }

    TempDir scratch;

  private:
    std::vector<std::unique_ptr<RemoveOnExit>> generated_files_;
};

TEST_F(EditorInsertsTest, PicturesAreShownScaledDownToFitWithTheirAspectKept) {
    PdfEditor& e = open_editor(1);
    struct Case {
        const char* file;
        QSize size;
        QSize shown;
    } cases[] = {
        {"wide.png", {1000, 250}, {180, 45}},
        {"tall.jpg", {100, 300}, {30, 90}},
        {"small.jpeg", {120, 60}, {120, 60}},  // never enlarged
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        fs::path file = picture(c.file, c.size);
        Point expected_at = e.new_item_position();
        EditorItem* item = insert_picture(file);
        ASSERT_NE(item, nullptr);
        const DialogCall& asked = script->calls.back();
        EXPECT_EQ(asked.kind, "open");
        EXPECT_EQ(asked.title, QStringLiteral("Choose image"));
        EXPECT_EQ(asked.filters, IMAGE_FILES);
        EXPECT_EQ(item->role, ROLE_IMAGE);
        EXPECT_EQ(item->primitive, Primitive::image);
        EXPECT_EQ(item->image_path, qpath(file));
        EXPECT_EQ(item->image.size(), c.shown);
        EXPECT_EQ(item->points[0], expected_at);
        EXPECT_NEAR(QColor(item->image.pixel(c.shown.width() / 2, c.shown.height() / 2)).blue(), 220, 8);
        // Selected: the active shape with its handles, its size in the shape bar.
        EXPECT_EQ(e.item_layer().active_shape(), item);
        expect_handles_around(*item);
        EXPECT_EQ(size_shown(), QStringLiteral("%1 x %2").arg(c.shown.width()).arg(c.shown.height()));
    }
    EXPECT_EQ(e.items().size(), 3u);
    expect_no_message();
}

TEST_F(EditorInsertsTest, AnUnreadablePictureOrACancelledDialogAddsNothing) {
    PdfEditor& e = open_editor(1);
    EXPECT_EQ(insert_picture({}), nullptr);
    EXPECT_EQ(script->of("open").size(), 1u);
    expect_no_message();

    fs::path broken = root_ / "broken.png";
    write_file(broken, "not a picture at all");
    EXPECT_EQ(insert_picture(broken), nullptr);
    expect_one_error(QStringLiteral("The image cannot be added:\n"), QStringLiteral("broken.png"));
    EXPECT_TRUE(e.items().empty());
    EXPECT_EQ(e.item_layer().active_shape(), nullptr);
    EXPECT_TRUE(e.item_layer().resize_handles().empty());
}

TEST_F(EditorInsertsTest, TheSignatureMenuUploadsASignatureOrClosesWithNothing) {
    PdfEditor& e = open_editor(1);
    // Closed without a choice: no file dialog.
    when_shown<SignatureMenu>(e, [&e](SignatureMenu& menu) {
        EXPECT_EQ(menu.windowTitle(), QStringLiteral("Signature / QR code"));
        EXPECT_TRUE(menu.isModal());
        // Centred over the editor.
        EXPECT_NEAR(menu.geometry().center().x(), e.geometry().center().x(), 2);
        EXPECT_NEAR(menu.geometry().center().y(), e.geometry().center().y(), 2);
        menu.reject();
    });
    press(QStringLiteral("✎"));
    EXPECT_TRUE(script->calls.empty());

    // The upload's file dialog cancelled: the menu is closed and nothing added.
    std::vector<bool> menu_open_at_dialog;
    script->on_call = [&](const DialogCall&) {
        auto menus = e.findChildren<SignatureMenu*>();
        menu_open_at_dialog.push_back(!menus.empty() && menus.front()->isVisible());
    };
    auto upload = [](SignatureMenu& menu) { QTest::mouseClick(menu.upload_button(), Qt::LeftButton); };
    when_shown<SignatureMenu>(e, upload);
    press(QStringLiteral("✎"));
    ASSERT_EQ(script->calls.size(), 1u);
    EXPECT_EQ(script->calls[0].kind, "open");
    EXPECT_EQ(script->calls[0].title, QStringLiteral("Choose signature"));
    EXPECT_EQ(script->calls[0].filters, IMAGE_FILES);
    EXPECT_EQ(menu_open_at_dialog, std::vector<bool>{false});
    EXPECT_TRUE(e.items().empty());

    // A signature picture: an image item of its own role, scaled like any picture.
    fs::path file = picture("signature.png", {600, 200}, QColor(10, 10, 10));
    script->paths.push_back(qpath(file));
    when_shown<SignatureMenu>(e, upload);
    press(QStringLiteral("✎"));
    ASSERT_EQ(e.items().size(), 1u);
    EditorItem& signature = *e.items().back();
    EXPECT_EQ(signature.role, ROLE_SIGNATURE);
    EXPECT_EQ(signature.image_path, qpath(file));
    EXPECT_EQ(signature.image.size(), QSize(180, 60));
    EXPECT_EQ(e.item_layer().active_shape(), &signature);
    expect_handles_around(signature);
    expect_no_message();
}

TEST_F(EditorInsertsTest, TwoQrCodesEachKeepTheirOwnCodeOnScreenAfterAZoomAndInTheSavedFile) {
    PdfEditor& e = open_editor(1);
    EditorItem* ani = generate_qr(QStringLiteral("Ani"), 2);  // "75 px"
    ASSERT_NE(ani, nullptr);
    EXPECT_EQ(ani->role, ROLE_QRCODE);
    EXPECT_EQ(ani->image.size(), QSize(75, 75));
    EXPECT_EQ(ani->drawn_extent().width(), 75);
    EXPECT_EQ(size_shown(), QStringLiteral("75 x 75"));
    EXPECT_EQ(path_of(ani->image_path).parent_path(), private_temp_dir());
    // Out of the way of the next one.
    move_to(*ani, {e.page_origin.x + 300, e.page_origin.y + 200});

    EditorItem* budi = generate_qr(QStringLiteral("Budi"));  // the default "65 px"
    ASSERT_NE(budi, nullptr);
    EXPECT_EQ(budi->image.size(), QSize(65, 65));
    EXPECT_NE(budi->image_path, ani->image_path);
    move_to(*budi, {e.page_origin.x + 150, e.page_origin.y + 400});
    EXPECT_EQ(decoded(ani->image, scratch.path()), qr_of("Ani"));
    EXPECT_EQ(decoded(budi->image, scratch.path()), qr_of("Budi"));
    EXPECT_EQ(decoded(QImage(ani->image_path), scratch.path()), qr_of("Ani"));

    // Zoom steps that do and do not multiply the modules by a whole number.
    for (const char* step : {"+", "+", "+"}) {  // 125%, 150%, 200%
        press(QString::fromLatin1(step));
        SCOPED_TRACE(e.zoom);
        // Each step scales the shown size, rounded to whole pixels.
        EXPECT_NEAR(ani->image.width(), 75 * e.zoom, 1);
        EXPECT_NEAR(budi->image.width(), 65 * e.zoom, 1);
        EXPECT_EQ(budi->image.height(), budi->image.width());
        EXPECT_EQ(decoded(ani->image, scratch.path()), qr_of("Ani"));
        EXPECT_EQ(decoded(budi->image, scratch.path()), qr_of("Budi"));
        // Modules stay black and white, with no grey of a smoothing filter.
        for (const QImage& shown : {ani->image, budi->image}) {
            QImage grey = shown.convertToFormat(QImage::Format_Grayscale8);
            int blurred = 0;
            for (int y = 0; y < grey.height(); ++y) {
                for (int x = 0; x < grey.width(); ++x) {
                    int level = grey.constScanLine(y)[x];
                    blurred += level > 40 && level < 215;
                }
            }
            EXPECT_EQ(blurred, 0);
        }
    }
    // Resized by its handle, a code is still read.
    drag(Qt::LeftButton, handle_centre(3), {handle_centre(3).x + 37, handle_centre(3).y + 37});
    EXPECT_EQ(decoded(budi->image, scratch.path()), qr_of("Budi"));

    fs::path saved = root_ / "signed.pdf";
    script->paths.push_back(qpath(saved));
    press(QStringLiteral("⇩"));
    ASSERT_EQ(script->of("info").size(), 1u);
    fs::path printed = scratch / "printed.png";
    ASSERT_TRUE(render_pdf_page(saved, 1, 300).save(qpath(printed)));
    std::string both = decode_qr(printed);
    EXPECT_NE(both.find(qr_of("Ani")), std::string::npos) << both;
    EXPECT_NE(both.find(qr_of("Budi")), std::string::npos) << both;
}

// Where an item lands on page 1 rendered at 72 dpi (a pixel is a point, from the top-left).
QPoint on_pdf(const PdfEditor& e, Point view_point) {
    double scale = 595.0 / e.page_image_width();
    return QPoint(int((view_point.x - e.page_origin.x) * scale),
                  int((view_point.y - e.page_origin.y) * scale));
}

TEST_F(EditorInsertsTest, TheToolbarSavesRectangleTextAndPictureOntoPageOne) {
    PdfEditor& e = open_editor(3);
    const std::string source_before = read_file(e.source);

    // Cancelled: nothing written, no message.
    press(QStringLiteral("⇩"));
    ASSERT_EQ(script->of("save").size(), 1u);
    EXPECT_EQ(script->calls.back().title, QStringLiteral("Save edited PDF"));
    EXPECT_EQ(script->calls.back().filters, QStringLiteral("PDF files (*.pdf)"));
    expect_no_message();

    EditorItem& rect = shape(QStringLiteral("rect"));
    move_to(rect, {e.page_origin.x + 150, e.page_origin.y + 300});
    EditorItem* words = text(QStringLiteral("Halo"));
    ASSERT_NE(words, nullptr);
    move_to(*words, {e.page_origin.x + 400, e.page_origin.y + 300});
    EditorItem* photo = insert_picture(picture("photo.png", {120, 60}, QColor(30, 60, 200)));
    ASSERT_NE(photo, nullptr);
    move_to(*photo, {e.page_origin.x + 300, e.page_origin.y + 600});

    // Without an extension the name gets ".pdf".
    script->paths.push_back(qpath(root_ / "signed"));
    press(QStringLiteral("⇩"));
    fs::path saved = root_ / "signed.pdf";
    auto infos = script->of("info");
    ASSERT_EQ(infos.size(), 1u) << (script->of("error").empty() ? "" : utf8(script->of("error")[0].text));
    EXPECT_EQ(infos[0].title, QStringLiteral("Edit PDF"));
    EXPECT_EQ(infos[0].text, QStringLiteral("PDF saved to:\n") + qpath(saved));
    EXPECT_FALSE(fs::exists(root_ / "signed.overlay.pdf"));
    EXPECT_EQ(read_file(e.source), source_before);
    EXPECT_EQ(probe_page_count(saved), 3);
    // The editor stays open with its items.
    EXPECT_TRUE(e.isVisible());
    EXPECT_EQ(e.items().size(), 3u);

    // The same items saved again at 200% land at the same places.
    Box text_box = words->drawn_extent();
    Point text_left{text_box.left, text_box.top};
    struct Sample {
        QPoint at;
        QColor colour;
    };
    std::vector<Sample> samples{{on_pdf(e, centre_of(rect.drawn_extent())), QColor("#16a34a")},
                                {on_pdf(e, centre_of(photo->drawn_extent())), QColor(30, 60, 200)},
                                {on_pdf(e, {e.page_origin.x + 150, e.page_origin.y + 600}), Qt::white}};
    QPoint text_at = on_pdf(e, text_left);
    double font_points = 16 * e.logicalDpiY() / 72.0 * 595.0 / e.page_image_width();
    fs::path zoomed = root_ / "zoomed.pdf";
    e.set_zoom(2.0);
    script->paths.push_back(qpath(zoomed));
    press(QStringLiteral("⇩"));
    ASSERT_EQ(script->of("info").size(), 2u);

    for (const fs::path& pdf : {saved, zoomed}) {
        SCOPED_TRACE(pdf.filename().string());
        QImage page = render_pdf_page(pdf, 1, 72);
        for (const Sample& sample : samples) {
            QColor seen(page.pixel(sample.at));
            EXPECT_LE(std::abs(seen.red() - sample.colour.red()) +
                          std::abs(seen.green() - sample.colour.green()) +
                          std::abs(seen.blue() - sample.colour.blue()),
                      24)
                << sample.at.x() << "," << sample.at.y() << ": " << utf8(seen.name());
        }
        auto boxes = word_boxes(pdf, 1);
        auto halo =
            std::find_if(boxes.begin(), boxes.end(), [](const WordBox& w) { return w.text == "Halo"; });
        ASSERT_NE(halo, boxes.end());
        EXPECT_NEAR(halo->x_min, text_at.x(), 1.5);
        EXPECT_NEAR(halo->y_min, text_at.y(), font_points * 0.3);
        EXPECT_NEAR(halo->y_max - halo->y_min, font_points * 1.3, font_points * 0.2);
        EXPECT_EQ(content_streams(pdf, 1), content_streams(e.source, 1));
    }
}

// Saving onto the source, again and again: each save lays the items over the document as it was
// opened, so page 1 carries them once (its own content, the overlay, nothing stacked) and the
// other pages stay as they were.
TEST_F(EditorInsertsTest, SavingOntoTheSourceTwiceGivesEachItemOnce) {
    PdfEditor& e = open_editor(2);
    const std::vector<std::string> page_two = content_streams(e.source, 1);
    EditorItem& rect = shape(QStringLiteral("rect"));
    move_to(rect, {e.page_origin.x + 150, e.page_origin.y + 300});
    for (int save = 1; save <= 3; ++save) {
        script->paths.push_back(qpath(e.source));
        press(QStringLiteral("⇩"));
        ASSERT_EQ(script->of("info").size(), static_cast<size_t>(save))
            << (script->of("error").empty() ? "" : utf8(script->of("error")[0].text));
        // "q", the page's own stream, the overlay drawn after it.
        EXPECT_EQ(content_streams(e.source, 0).size(), 3u) << "save " << save;
        EXPECT_EQ(content_streams(e.source, 1), page_two) << "save " << save;
    }
    EXPECT_EQ(probe_page_count(e.source), 2);
    EXPECT_EQ(script->of("save").back().suffix, QStringLiteral("pdf"));
}

TEST_F(EditorInsertsTest, AVanishedPictureFailsTheSaveAndLeavesEditorAndFileAsTheyWere) {
    PdfEditor& e = open_editor(1);
    shape(QStringLiteral("circle"));
    fs::path file = picture("stamp.png", {90, 45});
    EditorItem* stamp = insert_picture(file);
    ASSERT_NE(stamp, nullptr);
    std::vector<std::vector<Point>> points;
    for (const auto& item : e.items()) {
        points.push_back(item->points);
    }
    fs::path saved = root_ / "signed.pdf";
    write_file(saved, "the earlier result");
    fs::remove(file);

    script->paths.push_back(qpath(saved));
    press(QStringLiteral("⇩"));
    expect_one_error(QStringLiteral("Could not save the PDF:\n"), QStringLiteral("stamp.png"));
    EXPECT_TRUE(script->of("info").empty());
    EXPECT_EQ(read_file(saved), "the earlier result");

    EXPECT_TRUE(e.isVisible());
    ASSERT_EQ(e.items().size(), points.size());
    for (size_t k = 0; k < points.size(); ++k) {
        EXPECT_EQ(e.items()[k]->points, points[k]);
    }
    EXPECT_EQ(stamp->image.size(), QSize(90, 45));
    EXPECT_EQ(e.item_layer().active_shape(), stamp);
    expect_handles_around(*stamp);
}

}  // namespace
}  // namespace velmora::test
