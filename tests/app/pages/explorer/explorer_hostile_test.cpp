// The File Explorer page against servers that misbehave on purpose: a listing that floods, trickles
// or never completes ends with an error within its deadline and bounded memory, and the page takes
// a Connect again at once; a Connect, a Disconnect or another folder gives a hung listing up, and
// its late answer changes nothing. Names that look like markup show as written.

#include <unistd.h>

#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTest>
#include <algorithm>
#include <fstream>

#include "app/events/event_queue.h"
#include "app/pages/explorer/explorer_page.h"
#include "explorer/explorer_session.h"
#include "support/hostile_servers.h"
#include "support/remote_servers.h"
#include "window_fixture.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace velmora::test {
namespace {

// An endless listing without its ceilings grows by gigabytes within its deadline. AddressSanitizer's
// red zones and quarantine about double what the same listing holds.
#if defined(__SANITIZE_ADDRESS__)
constexpr std::size_t GROWTH_CEILING = 300u * 1024 * 1024;
#else
constexpr std::size_t GROWTH_CEILING = 100u * 1024 * 1024;
#endif

// Resident memory of this process in bytes.
std::size_t resident_bytes() {
    std::ifstream statm("/proc/self/statm");
    std::size_t pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

class ExplorerHostileTest : public WindowTest {
  protected:
    ExplorerHostileTest() {
        root_.write("ftp/readme.txt", "r");
        fs::permissions(root_.path(), fs::perms::others_read | fs::perms::others_exec, fs::perm_options::add);
    }
    ExplorerPage& open_ftp(int port) {
        VelmoraSecure& w = open_window();
        w.explorer_page().set_login_store(
            {[](const auto&) {}, [] { return std::map<std::string, std::string>{}; }});
        w.set_active_nav(QStringLiteral("File Explorer"));
        w.show_file_explorer();
        page().protocol_box->setCurrentText(QStringLiteral("FTP"));
        emit page().protocol_box->activated(page().protocol_box->currentIndex());
        page().host_field->setText(QStringLiteral("127.0.0.1"));
        use_port(port);
        return page();
    }
    void use_port(int port) { page().port_field->setText(QString::number(port)); }
    ExplorerPage& page() { return window().explorer_page(); }
    ExplorerSession& session() { return window().explorer_session(); }
    std::string status() { return session().status; }
    bool listed(std::chrono::milliseconds limit = 15s) {
        return qt_wait_until([&] { return !session().loading; }, limit);
    }
    // The position of the entry named `name` in the shown listing.
    int row_of(const std::string& name) {
        const auto& entries = session().entries;
        auto found = std::find_if(entries.begin(), entries.end(),
                                  [&](const RemoteEntry& e) { return e.name == name; });
        EXPECT_NE(found, entries.end()) << name;
        return static_cast<int>(found - entries.begin());
    }
    // The list view's lines.
    QStringList shown_lines() {
        QStringList out;
        QAbstractItemModel* model = page().explorer_list->model();
        for (int row = 0; row < model->rowCount(); ++row) {
            out << model->index(row, 0).data().toString();
        }
        return out;
    }
};

TEST_F(ExplorerHostileTest, AHostileListingEndsWithinItsDeadlineInBoundedMemoryAndConnectWorksAgain) {
    struct Case {
        const char* mode;
        std::chrono::milliseconds deadline;
        const char* error;
    };
    const Case cases[] = {
        {"endless", 60s, "The folder has more than 1,000,000 entries"},
        {"trickle", 3s, "The server did not finish the folder list within 3 seconds"},
        {"hang", 3s, "The server did not finish the folder list within 3 seconds"},
    };
    PyFtpServer good(root_ / "good", root_ / "ftp", true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        HostileFtpServer hostile(root_ / c.mode, c.mode);
        open_ftp(hostile.port());
        session().limits.deadline = c.deadline;
        std::size_t before = resident_bytes(), peak = before;
        auto start = std::chrono::steady_clock::now();
        page().explorer_connect_button->click();
        ASSERT_TRUE(qt_wait_until(
            [&] {
                peak = std::max(peak, resident_bytes());
                return !session().loading;
            },
            c.deadline + 20s));
        EXPECT_LT(std::chrono::steady_clock::now() - start, c.deadline + 15s);
        EXPECT_EQ(status(), std::string("Connection failed: ") + c.error);
        EXPECT_EQ(page().status_label->text(), QString::fromStdString(status()));
        EXPECT_LT(peak - before, GROWTH_CEILING) << "resident growth while the listing ran";
        EXPECT_FALSE(session().connected);

        // The next Connect is taken at once.
        use_port(good.port());
        page().explorer_connect_button->click();
        ASSERT_TRUE(listed());
        EXPECT_EQ(status(), "FTP • / • 1 item(s)");
        close_window();
    }
}

// While a listing hangs, each way of leaving it gives it up: the page is usable at once, and the
// given-up listing's answer, which comes later, changes nothing.
TEST_F(ExplorerHostileTest, ConnectDisconnectOrAnotherFolderGivesUpAHungListing) {
    enum class Way { connect_again, disconnect, back };
    struct Case {
        Way way;
        std::size_t answers;  // what reaches the queue: the given-up listing's, and a new one's
        const char* status;
    };
    const Case cases[] = {
        {Way::connect_again, 2, "FTP • / • 1 item(s)"},
        {Way::disconnect, 1, "Disconnected."},
        {Way::back, 2, "FTP • / • 2 item(s)"},
    };
    PyFtpServer good(root_ / "good", root_ / "ftp", true);
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.way));
        HostileFtpServer hostile(root_ / ("hostile" + std::to_string(static_cast<int>(c.way))),
                                 c.way == Way::connect_again ? "hang" : "slow_sub");
        open_ftp(hostile.port());
        page().explorer_connect_button->click();
        if (c.way != Way::connect_again) {
            ASSERT_TRUE(listed());
            ASSERT_EQ(status(), "FTP • / • 2 item(s)");
            page().explorer_open_entry(row_of("slow"));
        }
        ASSERT_TRUE(qt_wait_until([&] {
            std::string log = hostile.commands();
            return log.find("MLSD") != std::string::npos &&
                   (c.way == Way::connect_again || log.find("CWD /slow") != std::string::npos);
        }));
        ASSERT_TRUE(session().loading);

        window().pause_drain(true);
        auto start = std::chrono::steady_clock::now();
        if (c.way == Way::connect_again) {
            use_port(good.port());
            page().explorer_connect_button->click();
        } else if (c.way == Way::disconnect) {
            ASSERT_EQ(page().explorer_connect_button->text(), "Disconnect");
            page().explorer_connect_button->click();
            EXPECT_EQ(status(), "Disconnected.");
            EXPECT_FALSE(session().loading);
        } else {
            page().explorer_back();
        }
        // Both answers wait in the queue: the given-up listing ends long before its deadline.
        ASSERT_TRUE(qt_wait_until([&] { return window().events->size() >= c.answers; }, 20s));
        EXPECT_LT(std::chrono::steady_clock::now() - start, 20s);
        window().pause_drain(false);
        ASSERT_TRUE(qt_wait_until([&] { return window().events->size() == 0 && !session().loading; }));
        EXPECT_EQ(status(), c.status);
        EXPECT_EQ(session().connected, c.way != Way::disconnect);
        close_window();
    }
}

TEST_F(ExplorerHostileTest, MarkupNamesShowAsWrittenInEntriesStatusTilesAndTooltips) {
    HostileFtpServer hostile(root_ / "markup", "markup");
    open_ftp(hostile.port());
    page().explorer_connect_button->click();
    ASSERT_TRUE(listed());
    const QString folder = QString::fromUtf8(HOSTILE_MARKUP_NAMES[0]);
    ASSERT_EQ(shown_lines().size(), 4);
    EXPECT_EQ(shown_lines()[0], QStringLiteral("▣  ") + folder);
    for (const char* name : HOSTILE_MARKUP_NAMES) {
        EXPECT_TRUE(shown_lines().contains(QStringLiteral("▣  ") + QString::fromUtf8(name)) ||
                    shown_lines().contains(QStringLiteral("▢  ") + QString::fromUtf8(name)))
            << name;
    }

    // The folder's name comes back in the status line.
    page().explorer_open_entry(row_of(HOSTILE_MARKUP_NAMES[0]));
    ASSERT_TRUE(listed());
    const QString expected = QStringLiteral("FTP • /") + folder + QStringLiteral(" • 4 item(s)");
    EXPECT_EQ(page().status_label->text(), expected);
    EXPECT_EQ(page().status_label->textFormat(), Qt::PlainText);
    EXPECT_TRUE(shown_as_written(page().status_label));

    // A tool button's tip is plain text too.
    QEvent enter(QEvent::Enter);
    QCoreApplication::sendEvent(page().back_button.data(), &enter);
    auto* tip = window().findChild<QLabel*>(QStringLiteral("explorer_tooltip"));
    ASSERT_NE(tip, nullptr);
    EXPECT_EQ(tip->textFormat(), Qt::PlainText);
}

// Every label of every page shows its text as plain text: any of them may one day show a name or a
// reply from outside.
TEST_F(ExplorerHostileTest, EveryLabelOfEveryPageIsPlainText) {
    VelmoraSecure& w = open_window();
    const std::pair<const char*, void (VelmoraSecure::*)()> pages[] = {
        {"dashboard", &VelmoraSecure::show_dashboard},
        {"cleaner", &VelmoraSecure::show_cleaner},
        {"protect", &VelmoraSecure::show_protect},
        {"vpn", &VelmoraSecure::show_vpn},
        {"pdf", &VelmoraSecure::show_pdf},
        {"explorer", &VelmoraSecure::show_file_explorer},
        {"browser", &VelmoraSecure::show_secure_browser},
        {"reports", &VelmoraSecure::show_report},
        {"settings", &VelmoraSecure::show_settings},
        {"support", &VelmoraSecure::show_support},
    };
    for (auto [name, show] : pages) {
        SCOPED_TRACE(name);
        (w.*show)();
        for (QLabel* label : w.findChildren<QLabel*>()) {
            if (label->pixmap().isNull()) {
                EXPECT_EQ(label->textFormat(), Qt::PlainText)
                    << label->objectName().toStdString() << ": " << label->text().toStdString();
            }
        }
    }
}

}  // namespace
}  // namespace velmora::test
