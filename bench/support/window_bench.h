#pragma once
// What the window benchmarks share: a private home folder on the offscreen platform, and the
// window as the user first sees it.

#include <unistd.h>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/pages/settings/virus_database.h"
#include "app/window/velmora_secure.h"

namespace velmora::bench {

// Makes /tmp/velmora-bench-NAME-XXXXXX the home and data folder and picks the offscreen platform;
// call before the QApplication. Empty when the folder cannot be made.
inline std::string use_private_home(const std::string& name) {
    std::string home = "/tmp/velmora-bench-" + name + "-XXXXXX";
    if (mkdtemp(home.data()) == nullptr) {
        std::perror("mkdtemp");
        return {};
    }
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_DATA_HOME", (home + "/.local/share").c_str(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    return home;
}

// Shows the window; a slow run must not start freshclam 5 s in.
inline void show_window(VelmoraSecure& window) {
    window.setAttribute(Qt::WA_DeleteOnClose, false);
    window.virus_database().database_check->stop();
    window.show();
}

}  // namespace velmora::bench
