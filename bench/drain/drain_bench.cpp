// 100,000 `result` events drained into the dashboard's activity table in one pass, against the
// same rows appended one by one to a standard item model behind a table view.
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
#include "app/window/theme.h"
#include "app/window/velmora_secure.h"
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

}  // namespace

int main(int argc, char** argv) {
    int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 100000;
    std::string home = velmora::bench::use_private_home("drain");
    if (home.empty()) {
        return 1;
    }
    QApplication app(argc, argv);

    double ours_ms = 0;
    {
        velmora::VelmoraSecure window;
        velmora::bench::show_window(window);
        QApplication::processEvents();
        for (int i = 0; i < count; ++i) {
            window.events->put(velmora::ResultEvent{path_for(i), verdict_for(i), digest_for(i)});
        }
        QElapsedTimer timer;
        timer.start();
        window.drain();
        QApplication::processEvents();  // the view takes in the new rows and repaints
        ours_ms = static_cast<double>(timer.nsecsElapsed()) / 1e6;
        if (window.dashboard().activity->rowCount() != count) {
            std::fprintf(stderr, "expected %d rows, got %d\n", count,
                         window.dashboard().activity->rowCount());
            return 1;
        }
    }

    double peer_ms = 0;
    {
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
    }

    std::printf("%d result events into the activity table\n", count);
    std::printf("velmora drain (batched rows)     %8.1f ms\n", ours_ms);
    std::printf("row-by-row item model (peer)     %8.1f ms\n", peer_ms);
    std::printf("ratio velmora/peer: %.3f (below 1 is faster)\n", ours_ms / peer_ms);
    std::printf("goal under 1000 ms: %s\n", ours_ms < 1000 ? "met" : "missed");
    std::filesystem::remove_all(home);
    return 0;
}
