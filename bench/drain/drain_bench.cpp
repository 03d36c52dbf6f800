// A million `result` events drained into the dashboard's activity table in one pass, against the
// same rows appended one by one to a standard item model behind a table view. Each side prints
// its time and the resident memory its rows added (read before the rows and after they are drawn,
// with freed memory handed back first: the queued events are gone once drained).
//
//   bench_drain [events]

#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QStandardItemModel>
#include <QTableView>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/events/event_queue.h"
#include "app/pages/dashboard/activity_model.h"
#include "app/pages/dashboard/dashboard_page.h"
#include "app/pages/settings/virus_database.h"
#include "app/ui/theme.h"
#include "app/window/velmora_secure.h"
#include "support/bench_util.h"
#include "support/window_bench.h"

namespace {

std::string digest_for(int i) {
    char text[65];
    std::snprintf(text, sizeof text, "%064x", i);
    return text;
}

const char* verdict_for(int i) {
    return i % 97 == 0 ? "THREAT" : i % 13 == 0 ? "REVIEW" : "SAFE";
}

std::string path_for(int i) {
    return "/home/user/Documents/projects/folder-" + std::to_string(i / 100) + "/file-" + std::to_string(i) +
           ".txt";
}

// Resident bytes added per row between two readings.
double per_row(long long before, long long after, int rows) {
    return static_cast<double>(after - before) / rows;
}

}  // namespace

int main(int argc, char** argv) {
    int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1000000;
    std::string home = velmora::bench::use_private_home("drain");
    if (home.empty()) {
        return 1;
    }
    QApplication app(argc, argv);

    double ours_ms = 0;
    double ours_bytes = 0;
    {
        velmora::VelmoraSecure window;
        velmora::bench::show_window(window);
        QApplication::processEvents();
        long long before = velmora::bench::settled_rss_bytes();
        for (int i = 0; i < count; ++i) {
            window.events->put(velmora::ResultEvent{path_for(i), verdict_for(i), digest_for(i)});
        }
        QElapsedTimer timer;
        timer.start();
        window.drain();
        QApplication::processEvents();  // the view takes in the new rows and repaints
        ours_ms = static_cast<double>(timer.nsecsElapsed()) / 1e6;
        ours_bytes = per_row(before, velmora::bench::settled_rss_bytes(), count);
        if (window.dashboard().activity->rowCount() != count) {
            std::fprintf(stderr, "expected %d rows, got %d\n", count,
                         window.dashboard().activity->rowCount());
            return 1;
        }
    }

    double peer_ms = 0;
    double peer_bytes = 0;
    {
        long long before = velmora::bench::settled_rss_bytes();
        QStandardItemModel model(0, 3);
        QTableView view;
        view.setModel(&model);
        view.verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        view.verticalHeader()->setDefaultSectionSize(38);
        view.resize(860, 500);
        view.show();
        QApplication::processEvents();
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < count; ++i) {
            QList<QStandardItem*> row;
            row << new QStandardItem(QString::fromStdString(path_for(i)))
                << new QStandardItem(QString::fromLatin1(verdict_for(i)))
                << new QStandardItem(QString::fromStdString(digest_for(i).substr(0, 16)) +
                                     QStringLiteral("…"));
            if (i % 2 == 1) {
                for (QStandardItem* item : row) {
                    item->setBackground(QColor(velmora::ODD_ROW_BACKGROUND));
                }
            }
            model.appendRow(row);
        }
        QApplication::processEvents();
        peer_ms = static_cast<double>(timer.nsecsElapsed()) / 1e6;
        peer_bytes = per_row(before, velmora::bench::settled_rss_bytes(), count);
    }

    std::printf("%d result events into the activity table\n", count);
    std::printf("velmora drain (batched rows)     %8.1f ms  %7.1f bytes per row\n", ours_ms, ours_bytes);
    std::printf("row-by-row item model (peer)     %8.1f ms  %7.1f bytes per row\n", peer_ms, peer_bytes);
    std::printf("ratio velmora/peer: time %.3f, memory %.3f (below 1 is better)\n", ours_ms / peer_ms,
                ours_bytes / peer_bytes);
    std::printf("goal drain under 1000 ms: %s\n", ours_ms < 1000 ? "met" : "missed");
    std::printf("goal at most 250 bytes per row: %s\n", ours_bytes <= 250 ? "met" : "missed");
    std::filesystem::remove_all(home);
    return 0;
}
