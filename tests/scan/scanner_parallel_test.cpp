// A scan on several workers reports exactly what a scan on one thread reports: the same rows in the
// same order, the same counters and log lines, with errors, refused files, skips and stops; its
// stop ends it at once; and it reads no further ahead of its report than its window.
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <fstream>
#include <random>
#include <thread>

#include "common/verdict.h"
#include "scan/scanner.h"
#include "scan/sha256.h"
#include "storage/activity_log.h"
#include "support/data_dir_fixture.h"
#include "support/event_sink.h"
#include "support/open_files.h"
#include "support/stand_in.h"
#include "support/unprivileged.h"
#include "support/wait.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace velmora {
namespace {

const std::string SIGNED = "a file whose digest is on the signature list\n";

struct Workers {
    std::size_t workers;
    std::size_t window;
};
constexpr Workers ONE_THREAD{1, 1};
// A window smaller than the tree, so that it fills and drains many times, and the default one.
const Workers PARALLEL[] = {{4, 8}, {8, 512}};

// One line per event, so that two streams compare as texts and a difference shows where it is.
std::string line_of(const UiEvent& event) {
    if (auto* r = std::get_if<ResultEvent>(&event)) {
        return "result " + r->path.string() + " " + r->verdict + " " + r->digest;
    }
    if (auto* e = std::get_if<ErrorEvent>(&event)) {
        return "error " + e->path.string() + " " + e->error + " [" + e->extra + "]";
    }
    if (auto* d = std::get_if<ScanDoneEvent>(&event)) {
        return "done " + std::to_string(d->counted) + " " + std::to_string(d->onedrive_skipped) + " " +
               std::to_string(d->locked_skipped);
    }
    return "another event";
}

std::string lines_of(const std::vector<UiEvent>& events) {
    std::string text;
    for (const auto& event : events) {
        text += line_of(event) + "\n";
    }
    return text;
}

std::string random_bytes(std::mt19937& random, std::size_t size) {
    std::string bytes(size, '\0');
    for (char& c : bytes) {
        c = static_cast<char>(random());
    }
    return bytes;
}

fs::path sparse_file(const fs::path& file) {
    fs::create_directories(file.parent_path());
    test::write_file(file, "");
    fs::resize_file(file, 64ULL << 30);  // hashing it whole would take half a minute
    return file;
}

class ParallelScan : public test::DataDirTest {
  protected:
    void SetUp() override {
        Scanner::heuristics = true;
        // No ClamAV unless a test puts one first on the search path.
        no_tools_ = std::make_unique<test::ScopedEnv>("PATH", (root_ / "no-tools").string());
    }

    // Files of every kind the walk meets, in nested folders, more of them than a small window:
    // plain and risky names, high and low entropy, double extensions, empty files, a signed file,
    // a link to a file, files that cannot be read (an I/O error), files refused to an unprivileged
    // reader, a folder it cannot list, online-only OneDrive files and the quarantine.
    fs::path make_tree() {
        fs::path tree = root_ / "tree";
        const char* extensions[] = {".txt", ".exe", ".zip", ".pdf.exe", ".dll", "", ".jpg.txt", ".js"};
        std::mt19937 random(11);
        for (int i = 0; i < 240; ++i) {
            fs::path file = tree / ("d" + std::to_string(i % 6)) / ("s" + std::to_string(i % 4)) /
                            ("f" + std::to_string(i) + extensions[i % 8]);
            std::string content = i % 29 == 0   ? ""
                                  : i % 31 == 0 ? SIGNED
                                  : i % 3 == 0  ? random_bytes(random, 4096 + i * 64)
                                                : std::string(2048 + i, static_cast<char>('a' + i % 5));
            root_.write(file.lexically_relative(root_.path()), content);
        }
        root_.write("outside/target.exe", "linked to");
        fs::create_symlink(root_ / "outside" / "target.exe", tree / "d1" / "link.exe");
        for (const char* folder : {"d0", "d3/s1", "d5/s3"}) {
            fs::create_symlink("/proc/self/mem", tree / folder / "unreadable.bin");
            root_.write(fs::path("tree") / folder / "refused.exe", "not for others");
            online_only_.insert((tree / folder / "online.exe").string());
            root_.write(fs::path("tree") / folder / "online.exe", "only in the cloud");
        }
        root_.write("tree/d2/closed/never.txt", "in a folder nobody may list");
        root_.write("tree/quarantine/20250101-000000_x.exe.quarantined", "quarantined");
        return tree;
    }

    // The rights of the tree as an unprivileged scan meets them.
    void close_for_others(const fs::path& tree) {
        test::give_to_unprivileged(root_.path());
        for (const char* file : {"d0/refused.exe", "d3/s1/refused.exe", "d5/s3/refused.exe"}) {
            fs::permissions(tree / file, fs::perms::none);
        }
        fs::permissions(tree / "d2" / "closed", fs::perms::none);
    }

    // Scans `target` with the given workers and returns its events and its log lines, without
    // their times.
    std::string scan_lines(const fs::path& target, Workers workers,
                           const std::function<bool(const UiEvent&)>& stop_at = {}) {
        test::EventSink sink;
        Report record = sink.callback();
        Scanner* running = nullptr;
        Scanner scanner([&](UiEvent event) {
            bool stop = stop_at && stop_at(event);
            record(std::move(event));
            if (stop) {
                running->stop = true;
            }
        });
        running = &scanner;
        scanner.workers = workers.workers;
        scanner.window = workers.window;
        scanner.signatures.insert(*sha256(root_.write("signed-sample", SIGNED)));
        scanner.one_drive_roots = online_only_;  // each such file is a root of its own
        scanner.attribute_reader = [](const fs::path&) {
            return std::optional<std::uint32_t>(ATTRIBUTE_OFFLINE);
        };
        std::uintmax_t log_before = log_size();
        scanner.scan(target);
        return lines_of(sink.events()) + log_since(log_before);
    }

    static std::uintmax_t log_size() {
        std::error_code ec;
        auto file = log_destination();
        auto size = file ? fs::file_size(*file, ec) : 0;
        return ec ? 0 : size;
    }

    static std::string log_since(std::uintmax_t offset) {
        auto file = log_destination();
        if (!file) {
            return "";
        }
        std::ifstream in(*file, std::ios::binary);
        in.seekg(static_cast<std::streamoff>(offset));
        std::string lines;
        for (std::string line; std::getline(in, line);) {
            // "2025-01-31 14:05:09,123 " goes: two scans differ in their times only.
            lines += "log " + (line.size() > 24 ? line.substr(24) : line) + "\n";
        }
        return lines;
    }

    std::set<std::string> online_only_;
    std::unique_ptr<test::ScopedEnv> no_tools_;
};

TEST_F(ParallelScan, ReportsWhatAOneThreadScanReports) {
    init_storage();
    // Cases that share a process share its log; then this case's lines are not its own to check.
    bool own_log = log_destination() == paths().LOG_FILE;
    fs::path tree = make_tree();
    fs::create_directories(root_ / "empty");
    fs::path quarantine = tree / "quarantine";
    StoragePaths moved = storage_paths();
    moved.QUARANTINE = quarantine;  // inside the scanned tree, as when the home folder is scanned
    set_storage_paths(moved);
    close_for_others(tree);

    struct Case {
        const char* name;
        fs::path target;
        std::function<bool(const UiEvent&)> stop_at;
    };
    std::size_t rows = 0;
    const Case cases[] = {
        {"the whole tree", tree, {}},
        {"a stop at the 40th row", tree, [&rows](const UiEvent&) { return ++rows == 40; }},
        {"a stop at the first error", tree,
         [](const UiEvent& e) { return std::holds_alternative<ErrorEvent>(e); }},
        {"one file", tree / "d3" / "s3" / "f3.pdf.exe", {}},
        {"a file that cannot be read", tree / "d0" / "unreadable.bin", {}},
        {"a refused file", tree / "d0" / "refused.exe", {}},
        {"an empty folder", root_ / "empty", {}},
        {"the quarantine", quarantine, {}},
    };
    const fs::path streams = root_ / "streams";
    fs::create_directories(streams);
    test::give_to_unprivileged(streams);
    int status = test::run_in_child([&] {
        // Dropping root made this process undumpable, which closes its own /proc files to it.
        ::prctl(PR_SET_DUMPABLE, 1);
        init_storage();
        for (std::size_t c = 0; c < std::size(cases); ++c) {
            rows = 0;
            std::ofstream(streams / (std::to_string(c) + "-one"))
                << scan_lines(cases[c].target, ONE_THREAD, cases[c].stop_at);
            for (std::size_t p = 0; p < std::size(PARALLEL); ++p) {
                rows = 0;
                std::ofstream(streams / (std::to_string(c) + "-" + std::to_string(p)))
                    << scan_lines(cases[c].target, PARALLEL[p], cases[c].stop_at);
            }
        }
        return 0;
    });
    ASSERT_EQ(status, 0);
    for (std::size_t c = 0; c < std::size(cases); ++c) {
        SCOPED_TRACE(cases[c].name);
        std::string one = test::read_file(streams / (std::to_string(c) + "-one"));
        EXPECT_NE(("\n" + one).find("\ndone "), std::string::npos) << one;
        for (std::size_t p = 0; p < std::size(PARALLEL); ++p) {
            SCOPED_TRACE(PARALLEL[p].workers);
            EXPECT_EQ(test::read_file(streams / (std::to_string(c) + "-" + std::to_string(p))), one);
        }
    }
    // The tree shows every kind of row and count.
    std::string whole = test::read_file(streams / "0-one");
    for (const char* seen : {" SAFE ", " REVIEW ", " THREAT ", "\nerror ", "Input/output error"}) {
        EXPECT_NE(whole.find(seen), std::string::npos) << seen << "\n" << whole;
    }
    for (const char* logged : {"\nlog INFO Skipped inaccessible file", "\nlog WARNING Cannot scan"}) {
        EXPECT_TRUE(!own_log || whole.find(logged) != std::string::npos) << logged << "\n" << whole;
    }
    EXPECT_EQ(whole.find("quarantined"), std::string::npos);
    EXPECT_NE(whole.find("\ndone 247 3 3\n"), std::string::npos) << whole;
}

// clamscan checks one file at a time, whichever worker asks; the verdicts stay those of one thread.
TEST_F(ParallelScan, ClamAvVerdictsAreThoseOfAOneThreadScan) {
    test::StandInPath tools(root_ / "bin");
    tools.add("clamscan", "for last; do :; done\ncase \"$last\" in *infected*) exit 1 ;; esac\nexit 0");
    for (int i = 0; i < 16; ++i) {
        root_.write("clam/" + std::string(i % 3 == 0 ? "infected" : "clean") + std::to_string(i) + ".exe",
                    "content " + std::to_string(i));
    }
    root_.write("clam/notes.txt", "never sent to ClamAV");
    std::string one = scan_lines(root_ / "clam", ONE_THREAD);
    EXPECT_NE(one.find(" THREAT "), std::string::npos) << one;
    for (const Workers& workers : PARALLEL) {
        SCOPED_TRACE(workers.workers);
        EXPECT_EQ(scan_lines(root_ / "clam", workers), one);
    }
}

// The user stops while a huge file is hashed, every row before it shown: the walk ends there, the
// file counted without a row, and nothing of the files judged beyond it is reported.
TEST_F(ParallelScan, AStopWhileAHugeFileIsHashedEndsWhereAOneThreadScanEnds) {
    for (int i = 0; i < 20; ++i) {
        root_.write("huge/a" + std::to_string(i) + ".txt", "before " + std::to_string(i));
    }
    fs::path big = sparse_file(root_ / "huge" / "sub" / "disk.img");
    for (int i = 0; i < 20; ++i) {
        root_.write("huge/sub/later/b" + std::to_string(i) + ".txt", "after " + std::to_string(i));
    }
    auto stopped_scan = [&](Workers workers) {
        test::EventSink sink;
        Scanner scanner(sink.callback());
        scanner.workers = workers.workers;
        scanner.window = workers.window;
        std::thread worker([&] { scanner.scan(root_ / "huge"); });
        // Well into the huge file, so that its turn has surely come.
        EXPECT_TRUE(test::wait_until(
            [&] { return test::read_position(big) >= (256u << 20) && sink.events().size() == 20; }));
        scanner.stop = true;
        worker.join();
        return lines_of(sink.events());
    };
    std::string one = stopped_scan(ONE_THREAD);
    EXPECT_NE(one.find("\ndone 21 0 0\n"), std::string::npos) << one;
    for (const Workers& workers : PARALLEL) {
        SCOPED_TRACE(workers.workers);
        EXPECT_EQ(stopped_scan(workers), one);
    }
}

TEST_F(ParallelScan, AStopEndsTheScanAtOnceWhileEveryWorkerIsBusy) {
    std::vector<fs::path> huge;
    for (int i = 0; i < 4; ++i) {
        huge.push_back(sparse_file(root_ / "busy" / ("disk" + std::to_string(i) + ".img")));
    }
    test::EventSink sink;
    Scanner scanner(sink.callback());
    scanner.workers = 4;
    std::thread worker([&] { scanner.scan(root_ / "busy"); });
    ASSERT_TRUE(test::wait_until([&] {
        return std::all_of(huge.begin(), huge.end(),
                           [](const fs::path& f) { return test::file_is_open_here(f); });
    }));
    auto stopped_at = std::chrono::steady_clock::now();
    scanner.stop = true;
    ASSERT_TRUE(test::wait_until([&] { return !sink.of<ScanDoneEvent>().empty(); }, 5s));
    auto took = std::chrono::steady_clock::now() - stopped_at;
    worker.join();
    EXPECT_LT(took, 2s);
    // Only the done event, with the file whose turn it was counted; nothing came after it, and no
    // worker still holds a file.
    EXPECT_EQ(lines_of(sink.events()), "done 1 0 0\n");
    for (const auto& file : huge) {
        EXPECT_FALSE(test::file_is_open_here(file)) << file;
    }
}

// Files opened and closed in one folder, as inotify reports them.
class OpenedFiles {
  public:
    explicit OpenedFiles(const fs::path& folder) : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        ::inotify_add_watch(fd_, folder.c_str(), IN_OPEN | IN_CLOSE_NOWRITE);
    }
    ~OpenedFiles() { ::close(fd_); }
    // Reads what has come so far.
    void update() {
        alignas(inotify_event) char buffer[4096];
        for (ssize_t n; (n = ::read(fd_, buffer, sizeof buffer)) > 0;) {
            for (char* p = buffer; p < buffer + n;) {
                auto* event = reinterpret_cast<inotify_event*>(p);
                if (event->len > 0 && !(event->mask & IN_ISDIR)) {
                    (event->mask & IN_OPEN ? opened : closed) += 1;
                }
                p += sizeof(inotify_event) + event->len;
            }
        }
    }
    int opened = 0;
    int closed = 0;

  private:
    int fd_;
};

// A huge file holds the report at its turn: the workers read on only as far as the window reaches,
// however many files the walk has left.
TEST_F(ParallelScan, TheFilesReadAheadOfTheReportStayWithinTheWindow) {
    sparse_file(root_ / "window" / "disk.img");  // a folder's files come before its sub-folders
    for (int i = 0; i < 300; ++i) {
        root_.write("window/small/f" + std::to_string(i) + ".txt", "small " + std::to_string(i));
    }
    OpenedFiles small(root_ / "window" / "small");
    test::EventSink sink;
    Scanner scanner(sink.callback());
    scanner.workers = 4;
    scanner.window = 8;
    std::thread worker([&] { scanner.scan(root_ / "window"); });
    // The huge file and the next seven fill the window; those seven are read while it is hashed.
    EXPECT_TRUE(test::wait_until([&] {
        small.update();
        return small.closed >= 7;
    }));
    scanner.stop = true;
    worker.join();
    small.update();
    EXPECT_EQ(small.opened, 7);
    EXPECT_EQ(lines_of(sink.events()), "done 1 0 0\n");
}

}  // namespace
}  // namespace velmora
