// Private launches through recording stand-ins for the browsers and xdg-open, first on a search path
// that holds nothing else: the command of each browser, the address handed to the default browser
// exactly as typed, the block, the fallbacks, and that nothing waits for a started browser.
#include <dirent.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "browser/launch_private.h"
#include "support/env_guard.h"
#include "support/stand_in.h"
#include "support/temp_dir.h"
#include "support/wait.h"

namespace fs = std::filesystem;

namespace velmora::test {
namespace {

const std::string RULE =
    "--host-resolver-rules=MAP doubleclick.net 0.0.0.0,MAP googlesyndication.com 0.0.0.0,"
    "MAP adnxs.com 0.0.0.0,MAP popads.net 0.0.0.0,EXCLUDE localhost";

// What a stand-in saw: where its output went and its arguments.
struct Record {
    std::string out;
    std::string err;
    std::vector<std::string> args;
};

// The processes this test program started that are still running (started stand-ins keep running
// until they are released).
int running_children() {
    int count = 0;
    DIR* proc = opendir("/proc");
    while (dirent* entry = proc ? readdir(proc) : nullptr) {
        std::ifstream stat(std::string("/proc/") + entry->d_name + "/stat");
        std::string line;
        if (!std::getline(stat, line) || line.rfind(')') == std::string::npos) {
            continue;
        }
        std::istringstream fields(line.substr(line.rfind(')') + 2));
        char state = 0;
        pid_t parent = 0;
        fields >> state >> parent;
        count += parent == getpid() && state != 'Z';
    }
    if (proc) {
        closedir(proc);
    }
    return count;
}

// A search path of stand-ins only, so no real browser can start. Recording stand-ins write what
// they saw, then keep running until the test ends.
class StandIns {
  public:
    StandIns() : path_(temp_ / "bin"), only_stand_ins_("PATH", (temp_ / "bin").string()) {
        fs::create_directories(temp_ / "records");
    }
    ~StandIns() {
        write_file(release(), "");
        wait_until([] { return running_children() == 0; });
    }

    void add_recording(const std::string& name) const {
        path_.add(name,
                  "PATH=/usr/bin:/bin\n"
                  "rec='" +
                      record(name).string() +
                      "'\n"
                      "out=$(readlink /proc/$$/fd/1); err=$(readlink /proc/$$/fd/2)\n"
                      "printf '%s\\n' \"$out\" \"$err\" \"$@\" > \"$rec.tmp\" && mv \"$rec.tmp\" \"$rec\"\n"
                      "echo noise; echo noise >&2\n"
                      "i=0\n"
                      "while [ ! -e '" +
                      release().string() +
                      "' ] && [ $i -lt 600 ]; do\n"
                      "  sleep 0.05; i=$((i+1))\n"
                      "done\n"
                      "touch \"$rec.finished\"");
    }
    // A program on the path that cannot be started: its interpreter does not exist.
    void add_broken(const std::string& name) const {
        fs::path file = temp_ / "bin" / name;
        write_file(file, "#!/nonexistent/interpreter\n");
        fs::permissions(file, fs::perms::owner_all);
    }

    // The stand-in's record once it has written it, or nothing when it does not within the limit.
    std::optional<Record> wait_for(const std::string& name) const {
        if (!wait_until([&] { return fs::exists(record(name)); })) {
            return std::nullopt;
        }
        std::istringstream lines(read_file(record(name)));
        Record seen;
        std::getline(lines, seen.out);
        std::getline(lines, seen.err);
        for (std::string arg; std::getline(lines, arg);) {
            seen.args.push_back(arg);
        }
        return seen;
    }
    bool finished(const std::string& name) const { return fs::exists(record(name) += ".finished"); }

  private:
    fs::path record(const std::string& name) const { return temp_ / "records" / name; }
    fs::path release() const { return temp_ / "release"; }

    TempDir temp_;
    StandInPath path_;
    ScopedEnv only_stand_ins_;
};

TEST(LaunchPrivate, EachBrowserStartsPrivatelyOnAboutBlankDetachedAndUnwaited) {
    const std::vector<std::string> expected[] = {
        {"--incognito", RULE, "about:blank"},
        {"--inprivate", RULE, "about:blank"},
        {"--private-window", "about:blank"},
    };
    for (std::size_t i = 0; i < BROWSERS.size(); ++i) {
        const BrowserInfo& browser = BROWSERS[i];
        SCOPED_TRACE(std::string(browser.linux_program));
        StandIns stand_ins;
        stand_ins.add_recording(std::string(browser.linux_program));
        stand_ins.add_recording("xdg-open");

        EXPECT_EQ(launch_private(browser.key), std::nullopt);
        // The stand-in runs until the test ends, so a launch that waited would not have returned yet.
        EXPECT_FALSE(stand_ins.finished(std::string(browser.linux_program)));
        auto seen = stand_ins.wait_for(std::string(browser.linux_program));
        ASSERT_TRUE(seen);
        EXPECT_EQ(seen->args, expected[i]);
        EXPECT_EQ(seen->out, "/dev/null");
        EXPECT_EQ(seen->err, "/dev/null");
        EXPECT_EQ(running_children(), 1) << "only the browser started";
    }
}

TEST(LaunchPrivate, TheDefaultBrowserGetsTheAddressExactlyAsTyped) {
    for (std::string typed :
         {"example.org/Some Page?q=1", "about:blank", "https://", "  https://Example.org  "}) {
        SCOPED_TRACE(typed);
        StandIns stand_ins;
        stand_ins.add_recording("xdg-open");
        EXPECT_EQ(launch_private(BrowserKey::default_browser, typed), std::nullopt);
        auto seen = stand_ins.wait_for("xdg-open");
        ASSERT_TRUE(seen);
        EXPECT_EQ(seen->args, std::vector<std::string>{typed});
        EXPECT_EQ(seen->out, "/dev/null");
    }
}

TEST(LaunchPrivate, BlockedOrUnparsableAddressesOpenNothing) {
    struct Case {
        BrowserKey key;
        std::string url;
        std::optional<LaunchWarning> warning;
    };
    const Case cases[] = {
        {BrowserKey::default_browser, "ADS.DoubleClick.net/track",
         LaunchWarning{"Web Protection",
                       "Blocked suspicious advertising or spam domain:\nads.doubleclick.net"}},
        {BrowserKey::chrome, "https://www.Taboola.com/",
         LaunchWarning{"Web Protection", "Blocked suspicious advertising or spam domain:\nwww.taboola.com"}},
        {BrowserKey::default_browser, "https://[::1/", std::nullopt},
        {BrowserKey::firefox, "https://exa]mple.org", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        StandIns stand_ins;
        stand_ins.add_recording("google-chrome");
        stand_ins.add_recording("firefox");
        stand_ins.add_recording("xdg-open");
        EXPECT_EQ(launch_private(c.key, c.url), c.warning);
        // Started stand-ins keep running, so one that was started would still be counted here.
        EXPECT_EQ(running_children(), 0);
    }
}

TEST(LaunchPrivate, ABrowserThatCannotStartFallsBackToTheDefaultBrowser) {
    enum class Opener { recording, broken, missing };
    struct Case {
        const char* what;
        BrowserKey key;
        bool browser_on_path;  // broken when on the path, else missing
        std::string url;
        Opener opener;
        std::optional<LaunchWarning> warning;
        bool opener_gets_url;
    };
    const LaunchWarning chrome_missing{"Secure Browser", "Chrome was not found on this device."};
    const Case cases[] = {
        {"an about: page is not handed over", BrowserKey::chrome, true, "about:blank", Opener::recording,
         chrome_missing, false},
        {"a missing browser, an about: page", BrowserKey::edge, false, "about:blank", Opener::recording,
         LaunchWarning{"Secure Browser", "Edge was not found on this device."}, false},
        {"an address goes to the default browser", BrowserKey::chrome, true, "https://example.org/a",
         Opener::recording, std::nullopt, true},
        {"a missing browser, an address", BrowserKey::firefox, false, "example.org", Opener::recording,
         std::nullopt, true},
        {"the default browser fails too", BrowserKey::chrome, true, "https://example.org/a", Opener::broken,
         chrome_missing, false},
        {"no default browser either", BrowserKey::chrome, false, "https://example.org/a", Opener::missing,
         chrome_missing, false},
        {"the default key reports nothing", BrowserKey::default_browser, false, "https://example.org/a",
         Opener::missing, std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StandIns stand_ins;
        const BrowserInfo* browser = browser_info(c.key);
        if (browser && c.browser_on_path) {
            stand_ins.add_broken(std::string(browser->linux_program));
        }
        if (c.opener == Opener::recording) {
            stand_ins.add_recording("xdg-open");
        } else if (c.opener == Opener::broken) {
            stand_ins.add_broken("xdg-open");
        }
        EXPECT_EQ(launch_private(c.key, c.url), c.warning);
        if (c.opener_gets_url) {
            auto seen = stand_ins.wait_for("xdg-open");
            ASSERT_TRUE(seen);
            EXPECT_EQ(seen->args, std::vector<std::string>{c.url});
        }
        EXPECT_EQ(running_children(), c.opener_gets_url ? 1 : 0);
    }
}

}  // namespace
}  // namespace velmora::test
