// Drawing a folder of 10,000 entries on the File Explorer page, in the list view and in the tile
// view: the time from the entries' arrival to the painted page, and the memory it added, against
// the goals of 300 ms and 60 MB each. As a peer, the same entries as one push button per tile.
//
//   bench_explorer_draw

#include <unistd.h>
#include <QApplication>
#include <QElapsedTimer>
#include <QGridLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/pages/explorer/explorer_page.h"
#include "app/pages/settings/virus_database.h"
#include "app/window/velmora_secure.h"
#include "explorer/explorer_session.h"
#include "explorer/remote_entries.h"
#include "support/window_bench.h"

namespace {

constexpr int ENTRIES = 10000;

// Resident memory now, in MiB.
double rss_mib() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

std::vector<velmora::RemoteEntry> folder() {
    std::vector<velmora::RemoteEntry> entries;
    for (int i = 0; i < ENTRIES; ++i) {
        entries.push_back({"Quarterly report " + std::to_string(i) + (i % 10 ? ".pdf" : ""), i % 10 == 0});
    }
    return velmora::sort_remote_entries(entries);
}

}  // namespace

int main(int argc, char** argv) {
    std::string home = velmora::bench::use_private_home("draw");
    if (home.empty()) {
        return 1;
    }
    QApplication app(argc, argv);
    int status = 0;
    {
        velmora::VelmoraSecure window;
        velmora::bench::show_window(window);
        window.set_active_nav(QStringLiteral("File Explorer"));
        window.show_file_explorer();
        QApplication::processEvents();
        velmora::ExplorerPage& page = window.explorer_page();
        std::vector<velmora::RemoteEntry> entries = folder();

        std::printf("Drawing a folder of %d entries on the File Explorer page\n", ENTRIES);
        for (const char* view : {"list", "icon"}) {
            window.explorer_session().view = view;
            page.explorer_render_entries();  // the empty view first, so only the entries count
            QApplication::processEvents();
            double before = rss_mib();
            QElapsedTimer timer;
            timer.start();
            // The answer to a listing the page started, as the drain hands it over.
            window.explorer_session().host = "127.0.0.1";
            window.explorer_session().begin_refresh(false, true);
            page.on_event(velmora::ExplorerEntriesEvent{"FTP", "/", entries,
                                                        window.explorer_session().running_listing().listing});
            QApplication::processEvents();  // laid out and painted
            double ms = static_cast<double>(timer.nsecsElapsed()) / 1e6;
            double added = rss_mib() - before;
            bool met = ms < 300 && added < 60;
            status |= met ? 0 : 1;
            std::printf("%-5s view   %7.1f ms   %6.1f MB added   (goal under 300 ms and 60 MB: %s)\n", view,
                        ms, added, met ? "met" : "missed");
        }
    }
    {
        // The peer: one push button per entry in a grid of five columns.
        QScrollArea area;
        auto* tiles = new QWidget();
        auto* grid = new QGridLayout(tiles);
        area.setWidget(tiles);
        area.setWidgetResizable(true);
        area.resize(1000, 600);
        area.show();
        QApplication::processEvents();
        double before = rss_mib();
        QElapsedTimer timer;
        timer.start();
        std::vector<velmora::RemoteEntry> entries = folder();
        for (int i = 0; i < ENTRIES; ++i) {
            grid->addWidget(new QPushButton(QString::fromStdString("▢\n" + entries[i].name), tiles), i / 5,
                            i % 5);
        }
        QApplication::processEvents();
        std::printf("peer: %d push buttons %7.1f ms   %6.1f MB added\n", ENTRIES,
                    static_cast<double>(timer.nsecsElapsed()) / 1e6, rss_mib() - before);
    }
    std::filesystem::remove_all(home);
    return status;
}
