// Time from process start to the main window shown (mapped on the X display), for Velmora Secure
// and for a peer ClamAV front end when one is installed. Runs itself under a virtual display with a
// private home folder when no display is set.
//
//   bench_startup [runs]

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// Passed to posix_spawnp so the children inherit HOME, XDG_DATA_HOME and DISPLAY as this process
// has them.
extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

std::string lower(std::string text) {
    // The lambda takes unsigned char, so bytes above 127 reach tolower as valid non-negative
    // values.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// Name and class of a window, lowercased.
std::string window_words(Display* display, Window window) {
    // Joins the name, a space, res_name, a space and res_class, each only when X returns it, and
    // frees X's strings. The result is lowercased, so the lowercase needles used in main match
    // regardless of case.
    std::string words;
    char* name = nullptr;
    if (XFetchName(display, window, &name) && name != nullptr) {
        words += name;
        XFree(name);
    }
    XClassHint hint{};
    if (XGetClassHint(display, window, &hint)) {
        words += std::string(" ") + (hint.res_name ? hint.res_name : "") + " " +
                 (hint.res_class ? hint.res_class : "");
        XFree(hint.res_name);
        XFree(hint.res_class);
    }
    return lower(words);
}

void stop(pid_t pid) {
    // Sends SIGTERM, then polls up to 100 times 20 ms (2 s) for the child to exit, and only then
    // sends SIGKILL and waits without limit, so the child is always reaped.
    kill(pid, SIGTERM);
    for (int i = 0; i < 100; ++i) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) {
            return;
        }
        usleep(20000);
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

// Milliseconds from spawning `argv` until a mapped top-level window at least 200 px wide whose name
// or class contains `needle`; nothing when none appears within the limit.
std::optional<double> time_to_window(Display* display, const std::vector<std::string>& argv,
                                     const std::string& needle) {
    Window root = DefaultRootWindow(display);
    // SubstructureNotify on the root window delivers MapNotify for its children, the top-level
    // windows.
    XSelectInput(display, root, SubstructureNotifyMask);
    // Passing True throws away every queued event, so a window mapped by an earlier run's program
    // is never counted in this one.
    XSync(display, True);  // drop what earlier runs left

    // The pointers point into the strings in argv and stay valid while it lives; the trailing null
    // ends the list.
    std::vector<char*> args;
    for (const auto& a : argv) {
        args.push_back(const_cast<char*>(a.c_str()));
    }
    args.push_back(nullptr);
    pid_t pid = 0;
    // The clock starts before the spawn, so the cost of starting the process is part of the time.
    Clock::time_point started = Clock::now();
    if (posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0) {
        return std::nullopt;
    }
    std::optional<double> result;
    Clock::time_point limit = started + std::chrono::seconds(30);
    // Drains every pending event, then sleeps 0.5 ms if nothing matched, until a match or 30 s
    // have passed.
    while (Clock::now() < limit && !result) {
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type != MapNotify) {
                continue;
            }
            XWindowAttributes attributes{};
            // Windows whose attributes cannot be read, or that are narrower than 200 px, are
            // skipped.
            if (!XGetWindowAttributes(display, event.xmap.window, &attributes) || attributes.width < 200) {
                continue;
            }
            if (window_words(display, event.xmap.window).find(needle) != std::string::npos) {
                result = std::chrono::duration<double, std::milli>(Clock::now() - started).count();
                break;
            }
        }
        if (!result) {
            usleep(500);
        }
    }
    // The program is stopped whether its window was seen or the limit ran out.
    stop(pid);
    return result;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

std::optional<double> measure(Display* display, const char* label, const std::vector<std::string>& argv,
                              const std::string& needle, int runs) {
    std::vector<double> times;
    // One untimed run first; runs with no window are dropped from the sample.
    time_to_window(display, argv, needle);  // warm the file cache
    for (int i = 0; i < runs; ++i) {
        if (auto ms = time_to_window(display, argv, needle)) {
            times.push_back(*ms);
        }
    }
    if (times.empty()) {
        std::printf("%-16s no window appeared within 30 s\n", label);
        return std::nullopt;
    }
    std::printf("%-16s median %7.1f ms  (min %.1f, max %.1f, %zu runs)\n", label, median(times),
                *std::min_element(times.begin(), times.end()), *std::max_element(times.begin(), times.end()),
                times.size());
    // Recomputes the same median that was just printed.
    return median(times);
}

// Splits PATH on ':' and skips empty entries. The condition start <= size lets a trailing colon
// give one last empty entry: "/bin:" yields "/bin" and then "" at start 5. A name counts only if
// access finds it executable.
bool on_path(const char* name) {
    const char* path = std::getenv("PATH");
    std::string rest = path ? path : "";
    std::size_t start = 0;
    while (start <= rest.size()) {
        std::size_t end = rest.find(':', start);
        std::string dir = rest.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!dir.empty() && access((dir + "/" + name).c_str(), X_OK) == 0) {
            return true;
        }
        if (end == std::string::npos) {
            break;
        }
        start = end + 1;
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    // A missing argument gives 7 runs, and any value below 1 gives 1.
    int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    // With no display, this program runs itself again under dbus-run-session and xvfb-run (-a
    // picks a free display number) on a 1280x800, 24-bit screen. The child finds DISPLAY set and
    // takes the measuring branch below; HOME and XDG_DATA_HOME are set before the spawn so both
    // measured programs inherit the fresh folder.
    if (std::getenv("DISPLAY") == nullptr) {
        // A virtual display, a session bus and a private home folder for both programs.
        char home[] = "/tmp/velmora-bench-startup-XXXXXX";
        if (mkdtemp(home) == nullptr) {
            std::perror("mkdtemp");
            return 1;
        }
        setenv("HOME", home, 1);
        setenv("XDG_DATA_HOME", (std::string(home) + "/.local/share").c_str(), 1);
        // The canonical path of /proc/self/exe is the absolute path of this binary.
        std::string self = std::filesystem::canonical("/proc/self/exe").string();
        std::string count = std::to_string(runs);
        const char* args[] = {"dbus-run-session",      "--",         "xvfb-run",    "-a",   "-s",
                              "-screen 0 1280x800x24", self.c_str(), count.c_str(), nullptr};
        pid_t pid = 0;
        if (posix_spawnp(&pid, args[0], nullptr, nullptr, const_cast<char**>(args), environ) != 0) {
            std::perror("dbus-run-session");
            return 1;
        }
        int status = 0;
        // Waits for the whole nested run, removes the folder, and passes on the child's exit code,
        // or 1 if it ended abnormally.
        waitpid(pid, &status, 0);
        std::filesystem::remove_all(home);
        return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
    }

    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "cannot open the display\n");
        return 1;
    }
    std::printf("start-up to main window shown, %d runs each\n", runs);
    // VELMORA_EXECUTABLE comes from the build as a path string literal.
    auto ours = measure(display, "velmora", {VELMORA_EXECUTABLE}, "velmora", runs);
    std::optional<double> peer;
    if (on_path("clamtk")) {
        peer = measure(display, "clamtk (peer)", {"clamtk"}, "clamtk", runs);
    } else {
        std::printf("clamtk (peer)    not installed\n");
    }
    if (ours && peer) {
        std::printf("ratio velmora/clamtk: %.2f (below 1 is faster)\n", *ours / *peer);
    }
    if (ours) {
        std::printf("goal under 400 ms: %s\n", *ours < 400 ? "met" : "missed");
    }
    XCloseDisplay(display);
    // The exit code depends only on Velmora's window appearing; a missing or failing peer does not
    // fail the run.
    return ours ? 0 : 1;
}
