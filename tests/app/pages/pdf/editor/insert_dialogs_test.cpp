// The signature menu and the QR form, offscreen, with scripted message boxes.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>
#include <memory>

#include "app/pages/pdf/editor/insert_dialogs.h"
#include "app/pages/pdf/editor/qr_insert.h"
#include "app/ui/text_convert.h"
#include "platform/private_temp.h"
#include "scripted_dialogs.h"

namespace velmora::test {
namespace {

// Each test gets a bare widget as the parent and a `DialogScript` shared with `ScriptedDialogs`.
// Message boxes the form raises are recorded in `script->calls` instead of being shown.
struct DialogTest : ::testing::Test {
    QWidget editor;
    std::shared_ptr<DialogScript> script = std::make_shared<DialogScript>();
    ScriptedDialogs dialogs{script};
};

using SignatureMenuTest = DialogTest;
using QrFormTest = DialogTest;

TEST_F(SignatureMenuTest, EachButtonClosesTheMenuWithItsChoice) {
    struct Case {
        bool upload;
        SignatureChoice choice;
    };
    // Two cases, each with a new menu: the upload button must give `upload_signature`, and the QR
    // button must give `generate_qr`.
    for (auto [upload, choice] :
         {Case{true, SignatureChoice::upload_signature}, Case{false, SignatureChoice::generate_qr}}) {
        SignatureMenu menu(&editor);
        EXPECT_EQ(menu.windowTitle(), QStringLiteral("Tanda tangan / QR code"));
        EXPECT_EQ(menu.upload_button()->text(), QStringLiteral("Upload gambar tanda tangan"));
        EXPECT_EQ(menu.qr_button()->text(), QStringLiteral("Buat QR code otomatis"));
        EXPECT_EQ(menu.parentWidget(), &editor);
        // `open()` shows the dialog without blocking, so the test can click its buttons straight
        // away.
        menu.open();
        (upload ? menu.upload_button() : menu.qr_button())->click();
        EXPECT_EQ(menu.result(), QDialog::Accepted);
        EXPECT_FALSE(menu.isVisible());
        EXPECT_EQ(menu.choice(), choice);
    }
}

TEST_F(SignatureMenuTest, ClosingItOtherwiseChoosesNothing) {
    SignatureMenu menu(&editor);
    menu.open();
    // Rejecting the dialog leaves the choice at `cancelled`.
    menu.reject();
    EXPECT_EQ(menu.choice(), SignatureChoice::cancelled);
}

TEST_F(QrFormTest, OpensWithTheTimeAndTheDefaultSize) {
    // A fixed time is passed in. The field shows it day-month-year with zero-padded hours and
    // minutes: 7 March, 9:05 becomes "07-03-2026 09:05".
    QrForm form(&editor, dialogs, QDateTime(QDate(2026, 3, 7), QTime(9, 5)));
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Buat QR code"));
    EXPECT_EQ(form.time_field()->text(), QStringLiteral("07-03-2026 09:05"));
    EXPECT_TRUE(form.name_field()->text().isEmpty());
    EXPECT_EQ(form.size_field()->currentText(), QStringLiteral("65 px"));
    // The size list cannot be edited, and it must list `QR_SIZES` in order.
    EXPECT_FALSE(form.size_field()->isEditable());
    QStringList sizes;
    for (int i = 0; i < form.size_field()->count(); ++i) {
        sizes << form.size_field()->itemText(i);
    }
    EXPECT_EQ(sizes, QR_SIZES);
    EXPECT_EQ(form.generate_button()->text(), QStringLiteral("Generate QR code"));
}

TEST_F(QrFormTest, ANameOfSpacesIsRefusedAndTheFormStaysOpen) {
    QrForm form(&editor, dialogs);
    form.open();
    // A name that is only spaces counts as no name at all.
    form.name_field()->setText(QStringLiteral("   "));
    form.generate_button()->click();
    // Exactly one warning is recorded, and no QR code is generated.
    ASSERT_EQ(script->calls.size(), 1u);
    EXPECT_EQ(script->calls[0].kind, "warning");
    EXPECT_EQ(script->calls[0].title, QStringLiteral("QR code"));
    // Outside a main window the messages are in English, a new user's language.
    EXPECT_EQ(script->calls[0].text, QStringLiteral("A name is required."));
    EXPECT_TRUE(form.isVisible());
    EXPECT_TRUE(form.generated().path.isEmpty());
}

TEST_F(QrFormTest, GeneratingWritesTheCodeAndCloses) {
    QrForm form(&editor, dialogs, QDateTime(QDate(2026, 12, 16), QTime(14, 5)));
    form.open();
    // The spaces around both the name and the time are trimmed, as the expected text below shows.
    form.name_field()->setText(QStringLiteral("  Budi Santoso  "));
    form.time_field()->setText(QStringLiteral(" 16-12-2026 14:05 "));
    form.size_field()->setCurrentText(QStringLiteral("75 px"));
    form.generate_button()->click();
    EXPECT_TRUE(script->calls.empty());
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_FALSE(form.isVisible());
    const GeneratedQr& made = form.generated();
    // Deletes the written file when the test ends.
    RemoveOnExit remove(path_of(made.path));
    EXPECT_EQ(made.text, QStringLiteral("Nama: Budi Santoso\nWaktu: 16-12-2026 14:05"));
    EXPECT_EQ(made.side, 75);
    // The file on disk is square, with each side the chosen size: 75 px gives 75 x 75.
    EXPECT_EQ(QImage(made.path).size(), QSize(75, 75));
}

TEST_F(QrFormTest, AFailureIsShownAndTheFormStaysOpen) {
    QrForm form(&editor, dialogs);
    form.open();
    // A 600-character name makes generation fail, as the error expected below shows.
    form.name_field()->setText(QString(600, QLatin1Char('x')));
    form.size_field()->setCurrentText(QStringLiteral("60 px"));
    form.generate_button()->click();
    ASSERT_EQ(script->calls.size(), 1u);
    EXPECT_EQ(script->calls[0].kind, "error");
    EXPECT_EQ(script->calls[0].title, QStringLiteral("QR code"));
    // Only the fixed prefix is checked. On a mismatch, `utf8` prints the whole text.
    EXPECT_TRUE(script->calls[0].text.startsWith(QStringLiteral("The QR code could not be made:\n")))
        << utf8(script->calls[0].text);
    EXPECT_TRUE(form.isVisible());
}

}  // namespace
}  // namespace velmora::test
