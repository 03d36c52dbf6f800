// The File Explorer page against real servers: pyftpdlib and smbd on 127.0.0.1, listings on real
// worker threads answered through the window's drain. Protocol switches, input errors, navigation
// with parent and back, files that do nothing, both views, the remember box, the file manager
// opener and the VPN going down.

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "app/pages/explorer/explorer_page.h"
#include "app/pages/explorer/explorer_tile_view.h"
#include "app/ui/text_convert.h"
#include "explorer/explorer_session.h"
#include "support/remote_servers.h"
#include "support/requirement.h"
#include "window_fixture.h"

namespace fs = std::filesystem;

namespace velmora::test {
namespace {

using Fields = std::vector<std::pair<std::string, std::string>>;

// Each test gets a fresh window; helpers drive the form as a user would and wait on the session's
// loading flag. Entries are read from the session or from the list view's model, and logins go
// through a recording store instead of a real one.
class ExplorerPageTest : public WindowTest {
  protected:
    ExplorerPageTest() {
        // With these files, the FTP root lists the folder pub and readme.txt, so the status reads
        // "2 item(s)", and /pub lists only inner.txt.
        root_.write("ftp/pub/inner.txt", "i");
        root_.write("ftp/readme.txt", "r");
        // Adds read and search rights for other users on the test root, so a server process
        // running under another account can walk the tree.
        fs::permissions(root_.path(), fs::perms::others_read | fs::perms::others_exec, fs::perm_options::add);
    }
    ExplorerPage& open_explorer() {
        VelmoraSecure& w = open_window();
        // The writer appends each stored field list to `stored`, and the reader hands back
        // `saved`; a test that wants a remembered login fills `saved` before calling
        // open_explorer.
        w.explorer_page().set_login_store(
            {[this](const Fields& f) { stored.push_back(f); }, [this] { return saved; }});
        w.set_active_nav(QStringLiteral("File Explorer"));
        w.show_file_explorer();
        return w.explorer_page();
    }
    ExplorerPage& page() { return window().explorer_page(); }
    ExplorerSession& session() { return window().explorer_session(); }
    QString status() { return page().status_label->text(); }
    void choose(const QString& protocol) {
        // setCurrentText does not emit activated, which Qt only emits for user choices, so the
        // signal is emitted by hand to run the page's protocol switch, which also resets the port
        // and folder.
        page().protocol_box->setCurrentText(protocol);
        emit page().protocol_box->activated(page().protocol_box->currentIndex());
    }
    void type(QLineEdit* field, const QString& text) {
        // Clearing first and then typing key by key replaces the old text the way a user edit
        // would, instead of appending to it.
        field->clear();
        QTest::keyClicks(field, text);
    }
    // A real double click: QTest's double click alone is only the second press.
    static void double_click(QListView* view, QPoint at) {
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
    }
    // Waits for the running listing to be answered through the drain.
    bool listed() {
        return qt_wait_until([&] { return !session().loading; });
    }
    QStringList lines() {
        QStringList out;
        auto* model = page().explorer_list->model();
        for (int i = 0; i < model->rowCount(); ++i) {
            out << model->index(i, 0).data().toString();
        }
        return out;
    }
    void connect_ftp(int port) {
        // The protocol is chosen before the port is typed because switching protocol resets the
        // port field to 21.
        choose(QStringLiteral("FTP"));
        type(page().host_field, QStringLiteral("127.0.0.1"));
        type(page().port_field, QString::number(port));
        page().explorer_connect_button->click();
        ASSERT_TRUE(listed());
    }
    void connect_smb(int port) {
        // SMB is the page's default protocol, so there is no switch here. The padded host checks
        // trimming: later statuses and the opened address show plain 127.0.0.1.
        type(page().host_field, QStringLiteral(" 127.0.0.1 "));
        type(page().port_field, QString::number(port));
        page().explorer_connect_button->click();
        ASSERT_TRUE(listed());
    }
    int row_of(const std::string& name) {
        for (std::size_t i = 0; i < session().entries.size(); ++i) {
            if (session().entries[i].name == name) {
                return static_cast<int>(i);
            }
        }
        // A missing name records a failure and returns -1, and the test then goes on with that
        // row.
        ADD_FAILURE() << "no entry " << name;
        return -1;
    }
    void open(const std::string& name) {
        // The row indexes session().entries, the same order the list view shows.
        page().explorer_open_entry(row_of(name));
        ASSERT_TRUE(listed());
    }

    // One element per write, in order; an empty field list is what forgetting the login writes.
    std::vector<Fields> stored;
    std::map<std::string, std::string> saved;
};

TEST_F(ExplorerPageTest, ProtocolSwitchResetsPortAndFolderAndInputErrorsStartNothing) {
    open_explorer();
    // SMB is selected on open: port 445 and no folder field.
    EXPECT_EQ(page().port_field->text(), "445");
    EXPECT_TRUE(page().path_field->isHidden());
    EXPECT_EQ(status(), "Enter a server and select Connect.");
    choose(QStringLiteral("FTP"));
    EXPECT_EQ(page().port_field->text(), "21");
    EXPECT_EQ(page().path_field->text(), "/");
    EXPECT_FALSE(page().path_field->isHidden());
    choose(QStringLiteral("SMB"));
    EXPECT_EQ(page().port_field->text(), "445");
    // Leaving FTP empties the folder, so a stale FTP path never follows into SMB.
    EXPECT_EQ(page().path_field->text(), "");
    EXPECT_TRUE(page().path_field->isHidden());

    page().explorer_connect_button->click();
    // An empty host is refused before any listing starts, as is the non-numeric port "44a5" below.
    EXPECT_EQ(status(), "Enter a server name or IP address first.");
    type(page().host_field, QStringLiteral("127.0.0.1"));
    type(page().port_field, QStringLiteral("44a5"));
    page().explorer_connect_button->click();
    EXPECT_EQ(status(), "Port must be a number.");
    EXPECT_FALSE(session().loading);

    // Values typed before survive leaving and reopening the page.
    window().show_dashboard();
    window().show_file_explorer();
    EXPECT_EQ(page().host_field->text(), "127.0.0.1");
    EXPECT_EQ(page().port_field->text(), "44a5");
}

TEST_F(ExplorerPageTest, FtpNavigationBothViewsAndFilesThatDoNothing) {
    PyFtpServer server(root_ / "ftpd", root_ / "ftp", true);
    open_explorer();
    connect_ftp(server.port());
    EXPECT_EQ(status(), "FTP • / • 2 item(s)");
    // ▣ marks a folder and ▢ a file.
    EXPECT_EQ(lines(), (QStringList{"▣  pub", "▢  readme.txt"}));
    EXPECT_EQ(page().explorer_connection_badge->text(), "● Connected");
    EXPECT_EQ(page().explorer_connect_button->text(), "Disconnect");
    QLabel* dot = window().nav_dots[QStringLiteral("File Explorer")];
    ASSERT_TRUE(dot);
    EXPECT_FALSE(dot->isHidden()) << "the rail's dot shows the connection";

    // A double click on a file does nothing.
    QListView* list = page().explorer_list;
    // Row 1 is readme.txt, a file, so neither the path nor the loading flag may change.
    QRect file_row = list->visualRect(list->model()->index(1, 0));
    double_click(list, file_row.center());
    EXPECT_FALSE(session().loading);
    EXPECT_EQ(session().path, "/");

    double_click(list, list->visualRect(list->model()->index(0, 0)).center());
    ASSERT_TRUE(listed());
    EXPECT_EQ(session().path, "/pub");
    EXPECT_EQ(status(), "FTP • /pub • 1 item(s)");
    page().explorer_parent();
    ASSERT_TRUE(listed());
    EXPECT_EQ(page().path_field->text(), "/");
    // A parent at "/" lists "/" again and still adds it to history, so history ends as "/",
    // "/pub", "/".
    page().explorer_parent();  // the top reloads
    ASSERT_TRUE(listed());
    EXPECT_EQ(session().path, "/");
    EXPECT_EQ(session().history, (std::vector<std::string>{"/", "/pub", "/"}));

    // The tile view: a click on a file tile does nothing, on a folder tile it opens the folder.
    window().findChild<QRadioButton*>(QStringLiteral("explorer_view_icon"))->click();
    ASSERT_TRUE(page().explorer_tiles);
    QListView* tiles = page().explorer_tiles;
    // A fixed viewport size makes the tile rectangles predictable, so each tile is about one
    // COLUMNS-th of the viewport width, within 1 pixel.
    tiles->resize(600, 300);
    QRect file_tile = tiles->visualRect(tiles->model()->index(1, 0));
    QRect folder_tile = tiles->visualRect(tiles->model()->index(0, 0));
    EXPECT_EQ(file_tile.top(), folder_tile.top()) << "two tiles in one row of five";
    EXPECT_NEAR(file_tile.width(), tiles->viewport()->width() / ExplorerTileView::COLUMNS, 1);
    QTest::mouseClick(tiles->viewport(), Qt::LeftButton, {}, file_tile.center());
    EXPECT_FALSE(session().loading);
    // In the tile view a single click opens a folder, where the list view needs a double click.
    QTest::mouseClick(tiles->viewport(), Qt::LeftButton, {}, folder_tile.center());
    ASSERT_TRUE(listed());
    EXPECT_EQ(session().path, "/pub");
    page().explorer_back();
    ASSERT_TRUE(listed());
    EXPECT_EQ(session().path, "/");
}

TEST_F(ExplorerPageTest, SmbSharesFoldersParentBackAndTheFileManagerAddress) {
    VELMORA_REQUIRE_ROOT("smbd runs as root");
    root_.write("smb/public/docs/reports/q1.txt", "q");
    SmbServer server(root_ / "smb");
    tools.add("xdg-open", "printf '%s\\n' \"$@\" > '" + path_to_text(root_ / "opened") + "'");
    open_explorer();
    connect_smb(server.port());
    EXPECT_EQ(status(), "SMB • / • 2 item(s)");
    open("public");
    EXPECT_EQ(session().path, "public");
    open("docs");
    // SMB paths start at the share name with no leading slash and join folders with backslashes.
    EXPECT_EQ(session().path, "public\\docs");
    open("reports");
    EXPECT_EQ(session().path, "public\\docs\\reports");
    EXPECT_EQ(lines(), (QStringList{"▢  q1.txt"}));

    page().open_windows_button->click();
    ASSERT_TRUE(qt_wait_until([&] { return fs::exists(root_ / "opened"); }));
    EXPECT_EQ(read_file(root_ / "opened"), "smb://127.0.0.1/public/docs/reports\n");

    page().explorer_parent();
    ASSERT_TRUE(listed());
    EXPECT_EQ(session().path, "public\\docs");
    page().explorer_parent();
    ASSERT_TRUE(listed());
    page().explorer_parent();
    ASSERT_TRUE(listed());
    // Three parents from public\docs\reports go public\docs, public, then "", the share list,
    // which the status shows as "/".
    EXPECT_EQ(session().path, "");
    EXPECT_EQ(status(), "SMB • / • 2 item(s)");
    // Back returns to the listing before the last one, which here is "public".
    page().back_button->click();
    ASSERT_TRUE(listed());
    EXPECT_EQ(session().path, "public");

    choose(QStringLiteral("FTP"));
    page().open_windows_button->click();
    // Outside SMB the button only shows an information message and starts no opener.
    ASSERT_EQ(script->of("info").size(), 1u);
    EXPECT_EQ(script->of("info")[0].text, "Open in Explorer is available for SMB locations.");
}

TEST_F(ExplorerPageTest, TheRememberBoxStoresTheLoginThatWorkedAndForgetsAtOnce) {
    PyFtpServer server(root_ / "ftpd", root_ / "ftp", true);
    open_explorer();
    choose(QStringLiteral("FTP"));
    type(page().host_field, QStringLiteral("127.0.0.1"));
    type(page().port_field, QString::number(server.port()));
    type(page().user_field, QString::fromStdString(server.user()));
    type(page().password_field, QStringLiteral("wrong"));
    // Ticking the box writes the current form at once, even before any Connect.
    page().explorer_remember_check->click();
    ASSERT_EQ(stored.size(), 1u) << "ticking the box stores at once";
    page().explorer_connect_button->click();
    ASSERT_TRUE(listed());
    EXPECT_TRUE(status().startsWith("Connection failed: 530")) << utf8(status());
    // The failed Connect with the wrong password writes nothing more, so the count stays at the
    // one write from ticking.
    EXPECT_EQ(stored.size(), 1u) << "a refused login is not stored again";

    type(page().password_field, QString::fromStdString(server.password()));
    page().explorer_connect_button->click();
    ASSERT_TRUE(listed());
    ASSERT_EQ(stored.size(), 2u);
    const std::string port = std::to_string(server.port());
    // The stored login keeps all six fields, password included, with the folder that was listed.
    EXPECT_EQ(stored.back(), (Fields{{"protocol", "FTP"},
                                     {"host", "127.0.0.1"},
                                     {"port", port},
                                     {"user", server.user()},
                                     {"password", server.password()},
                                     {"path", "/"}}));
    page().explorer_refresh();
    ASSERT_TRUE(listed());
    EXPECT_EQ(stored.size(), 2u) << "only the listing that makes the connection stores";

    // A failure keeps the last entries on screen.
    type(page().path_field, QStringLiteral("/missing"));
    // "/missing" is listed on the same connection; the server's 550 reply ends it, leaves the
    // session disconnected and keeps the old two lines.
    page().explorer_refresh();
    ASSERT_TRUE(listed());
    EXPECT_TRUE(status().startsWith("Connection failed: 550")) << utf8(status());
    EXPECT_EQ(lines().size(), 2);
    EXPECT_EQ(page().explorer_connect_button->text(), "Connect");

    // Unticking writes an empty field list, which is how the login is forgotten.
    page().explorer_remember_check->click();
    ASSERT_EQ(stored.size(), 3u);
    EXPECT_TRUE(stored.back().empty()) << "clearing the box forgets the login";
}

TEST_F(ExplorerPageTest, ARememberedLoginFillsTheFormAndTheVpnGoingDownDisconnects) {
    PyFtpServer server(root_ / "ftpd", root_ / "ftp", true);
    // The empty user and password stand for an anonymous login; the folder /pub is listed straight
    // after Connect.
    saved = {{"protocol", "FTP"}, {"host", "127.0.0.1"}, {"port", std::to_string(server.port())},
             {"user", ""},        {"password", ""},      {"path", "/pub"}};
    open_explorer();
    EXPECT_EQ(page().protocol_box->currentText(), "FTP");
    EXPECT_EQ(page().path_field->text(), "/pub");
    EXPECT_TRUE(page().explorer_remember_check->isChecked());
    page().explorer_connect_button->click();
    ASSERT_TRUE(listed());
    EXPECT_EQ(lines(), (QStringList{"▢  inner.txt"}));

    window().show_dashboard();
    window().show_file_explorer();
    EXPECT_EQ(lines(), (QStringList{"▢  inner.txt"})) << "the reopened page draws the entries at once";

    // Losing the VPN clears the entries, the badge and the rail's dot at once but keeps the typed
    // folder.
    window().vpn_went_down();
    EXPECT_EQ(status(), "Disconnected.");
    EXPECT_TRUE(lines().isEmpty());
    EXPECT_FALSE(session().connected);
    EXPECT_EQ(page().explorer_connection_badge->text(), "");
    EXPECT_TRUE(window().nav_dots[QStringLiteral("File Explorer")]->isHidden());
    EXPECT_EQ(page().path_field->text(), "/pub") << "the folder stays";
}

}  // namespace
}  // namespace velmora::test
