// The real save dialog of the window toolkit, answered by what a user types and clicks.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QMessageBox>
#include <QTimer>

#include "app/ui/dialogs.h"
#include "app/ui/text_convert.h"
#include "support/temp_dir.h"

namespace velmora::test {
namespace {

// Typing "report" where "report.pdf" exists: the default suffix is added before the dialog asks
// about replacing, so it asks about "report.pdf" and returns that name. Without it the question
// would be about "report", which does not exist, so none would come.
TEST(QtSaveDialog, TheDefaultSuffixComesBeforeTheReplaceQuestion) {
    TempDir dir;
    write_file(dir / "report.pdf", "the user's report");
    QString suffix;
    QString question;
    bool typed = false;
    QElapsedTimer clock;
    clock.start();
    QTimer poll;
    poll.setInterval(10);
    // The visible dialog of a type, if any (offscreen, nothing is ever the active window).
    auto shown = [](auto* type) -> decltype(type) {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* dialog = qobject_cast<decltype(type)>(widget); dialog && dialog->isVisible()) {
                return dialog;
            }
        }
        return nullptr;
    };
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (auto* box = shown(static_cast<QMessageBox*>(nullptr))) {
            question = box->text();
            box->button(QMessageBox::No)->click();  // keep the file; the dialog stays open
        } else if (auto* dialog = shown(static_cast<QFileDialog*>(nullptr))) {
            if (!typed) {
                typed = true;
                suffix = dialog->defaultSuffix();
                dialog->selectFile(QStringLiteral("report"));
                // As the Save button does, once this poll has returned (its question waits in a loop of its
                // own).
                QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
            } else {
                dialog->reject();
            }
        }
        if (clock.elapsed() > 60000) {  // the overall deadline
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                if (auto* dialog = qobject_cast<QDialog*>(widget)) {
                    dialog->reject();
                }
            }
        }
    });
    poll.start();

    QtDialogs dialogs;
    QString chosen = dialogs.save_file(nullptr, QStringLiteral("Simpan PDF"), qpath(dir.path()),
                                       QStringLiteral("PDF files (*.pdf)"), QStringLiteral("pdf"));
    poll.stop();

    EXPECT_TRUE(typed);
    EXPECT_EQ(suffix, QStringLiteral("pdf"));
    EXPECT_TRUE(question.contains(QStringLiteral("report.pdf"))) << utf8(question);
    EXPECT_EQ(chosen, QString());  // the user kept the old file and cancelled
    EXPECT_EQ(read_file(dir / "report.pdf"), "the user's report");
}

}  // namespace
}  // namespace velmora::test
