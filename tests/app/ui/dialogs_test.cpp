// The real message boxes show their text as written: a file, drive or server name that looks like
// markup is never rendered.

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QTimer>
#include <functional>

#include "app/ui/dialogs.h"
#include "window_fixture.h"

namespace velmora::test {
namespace {

TEST(QtDialogs, EveryMessageBoxShowsItsTextAsWritten) {
    const QString text = QStringLiteral("Could not open: ") + MARKUP_NAME;
    QtDialogs dialogs;
    const std::pair<const char*, std::function<void()>> boxes[] = {
        {"information", [&] { dialogs.show_info(nullptr, QStringLiteral("T"), text); }},
        {"warning", [&] { dialogs.show_warning(nullptr, QStringLiteral("T"), text); }},
        {"error", [&] { dialogs.show_error(nullptr, QStringLiteral("T"), text); }},
        {"question", [&] { dialogs.ask_yes_no(nullptr, QStringLiteral("T"), text); }},
    };
    for (const auto& [kind, show] : boxes) {
        SCOPED_TRACE(kind);
        bool seen = false;
        // The box runs its own event loop; it is read and closed from inside it.
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box == nullptr) {
                return;
            }
            seen = true;
            EXPECT_EQ(box->textFormat(), Qt::PlainText);
            EXPECT_EQ(box->text(), text);
            auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
            if (label != nullptr) {
                EXPECT_EQ(label->textFormat(), Qt::PlainText);
                EXPECT_TRUE(shown_as_written(label));
            }
            box->done(0);
        });
        poll.start(10);
        show();
        poll.stop();
        EXPECT_TRUE(seen);
    }
}

}  // namespace
}  // namespace velmora::test
