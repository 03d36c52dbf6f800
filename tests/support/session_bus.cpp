/*
 * Starts a private dbus-daemon from a generated configuration that listens on a socket in the
 * given folder, points DBUS_SESSION_BUS_ADDRESS and XDG_RUNTIME_DIR there, and waits until the bus
 * answers for its own name. When asked, it then starts gnome-keyring-daemon on that bus with HOME
 * and the XDG data and configuration folders inside the bus folder, and judges it ready once the
 * Secret Service name has an owner. Every query goes through dbus-send on the session bus, which
 * uses the address just set. start_keyring derives its paths from log_, which is set only after
 * the bus has started.
 */
#include "support/session_bus.h"

#include <gtest/gtest.h>

#include "platform/process.h"
#include "support/temp_dir.h"
#include "support/wait.h"

namespace fs = std::filesystem;

namespace velmora::test {
namespace {

// Each call runs one dbus-send on the session bus with a five-second limit.
ProcessResult dbus_send(const std::vector<std::string>& arguments) {
    ProcessOptions options;
    options.argv = {"dbus-send", "--session"};
    options.argv.insert(options.argv.end(), arguments.begin(), arguments.end());
    options.timeout = std::chrono::seconds(5);
    return run_process(options);
}

// Asks the bus daemon itself; --print-reply=literal prints the boolean as a bare word, so a search
// for "true" is enough, and a failed call counts as no owner, which lets wait_until keep polling
// while the bus starts.
bool name_has_owner(const std::string& name) {
    ProcessResult r =
        dbus_send({"--print-reply=literal", "--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
                   "org.freedesktop.DBus.NameHasOwner", "string:" + name});
    return r.exit_code == 0 && r.out.find("true") != std::string::npos;
}

}  // namespace

SessionBus::SessionBus(const fs::path& folder, Keyring keyring) {
    fs::create_directories(folder / "runtime");
    // permissions replaces the mode by default, so the runtime folder ends up open to its owner
    // only.
    fs::permissions(folder / "runtime", fs::perms::owner_all);
    fs::path socket = folder / "bus";
    // The policy lets any connection own any name and send to any destination, so the keyring and
    // the program under test can both register and call each other.
    write_file(folder / "bus.conf",
               "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
               " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
               "<busconfig><type>session</type><listen>unix:path=" +
                   socket.string() +
                   "</listen><auth>EXTERNAL</auth>\n"
                   "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                   "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n");
    // Both variables stay set until this object is destroyed, when the guards restore their
    // earlier values.
    runtime_env_ = std::make_unique<ScopedEnv>("XDG_RUNTIME_DIR", (folder / "runtime").string());
    address_env_ = std::make_unique<ScopedEnv>("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + socket.string());
    // With --nofork the daemon stays in the foreground, so the BackgroundProcess holds the daemon
    // itself, and bus.log is what a failed start prints below.
    bus_ = std::make_unique<BackgroundProcess>(
        std::vector<std::string>{"dbus-daemon", "--config-file=" + (folder / "bus.conf").string(),
                                 "--nofork"},
        folder / "bus.log");
    // Generous limits: on a machine busy with builds a start can take many seconds.
    if (!wait_until([&] { return fs::exists(socket) && name_has_owner("org.freedesktop.DBus"); },
                    std::chrono::seconds(60))) {
        ADD_FAILURE() << "the session bus did not start: " << read_file(folder / "bus.log");
        // The failure is non-fatal and the constructor returns early, leaving log_ empty and no
        // keyring started.
        return;
    }
    log_ = folder / "keyring.log";
    if (keyring == Keyring::unlocked) {
        start_keyring();
    }
}

void SessionBus::start_keyring(const std::optional<std::string>& test_prompter) {
    // The prompter variable is held by a guard that is restored when this method returns.
    ScopedEnv prompter("GNOME_KEYRING_TEST_PROMPTER", test_prompter);
    // --unlock reads the login password from standard input and creates the login collection,
    // which becomes the default one. Its files go to the data folder of its HOME: both point into
    // the bus's folder, never the test's HOME.
    fs::path home = log_.parent_path() / "home";
    // home sits beside the keyring log in the bus folder, which is why this needs log_ set by a
    // started bus.
    fs::create_directories(home);
    // The login password is passed as the daemon's standard input, where --unlock reads it.
    keyring_ = std::make_unique<BackgroundProcess>(
        std::vector<std::string>{"env", "HOME=" + home.string(),
                                 "XDG_DATA_HOME=" + (home / ".local/share").string(),
                                 "XDG_CONFIG_HOME=" + (home / ".config").string(), "gnome-keyring-daemon",
                                 "--foreground", "--unlock", "--components=secrets"},
        log_, std::string(KEYRING_LOGIN_PASSWORD));
    // The failure is recorded but not fatal, and keyring_ stays set, so the caller can still reach
    // the process.
    if (!wait_until([] { return name_has_owner("org.freedesktop.secrets"); }, std::chrono::seconds(60))) {
        ADD_FAILURE() << "gnome-keyring did not start: " << read_file(log_);
    }
}

// The keyring is stopped before the bus it is connected to; the environment guards, as members,
// are restored only after both processes are gone.
SessionBus::~SessionBus() {
    keyring_.reset();
    bus_.reset();
}

// Any non-zero status ends the test through ASSERT_EQ, which returns from this void method before
// the wait.
void SessionBus::lock_default_collection() const {
    ProcessResult r = dbus_send({"--print-reply", "--dest=org.freedesktop.secrets",
                                 "/org/freedesktop/secrets", "org.freedesktop.Secret.Service.Lock",
                                 "array:objpath:/org/freedesktop/secrets/aliases/default"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    // The collection says it is locked before the test goes on, so its next call meets the lock.
    EXPECT_TRUE(wait_until(
        [] {
            // Reads the collection's Locked property; the literal reply prints the boolean,
            // matched as in name_has_owner.
            ProcessResult locked =
                dbus_send({"--print-reply=literal", "--dest=org.freedesktop.secrets",
                           "/org/freedesktop/secrets/aliases/default", "org.freedesktop.DBus.Properties.Get",
                           "string:org.freedesktop.Secret.Collection", "string:Locked"});
            return locked.exit_code == 0 && locked.out.find("true") != std::string::npos;
        },
        std::chrono::seconds(30)))
        << "the default collection did not lock";
}

// The path names a file in the folder that is never created, so a connection attempt finds no
// socket.
std::string absent_bus_address(const fs::path& folder) {
    return "unix:path=" + (folder / "no-bus-here").string();
}

}  // namespace velmora::test
