// The daemon's texts: answers to a check, its list of commands, the socket in its settings, and
// the settings of our own daemon.
#include <gtest/gtest.h>

#include "scan/clamd_protocol.h"

namespace velmora {
namespace {

TEST(ClamdProtocol, AnswersToACheck) {
    struct Case {
        std::string answer;
        ClamdVerdict verdict;
    };
    const Case cases[] = {
        {std::string("fd[9]: OK\0", 10), ClamdVerdict::clean},
        {"stream: OK\n", ClamdVerdict::clean},
        {std::string("fd[9]: Velmora.Test.UNOFFICIAL FOUND\0", 37), ClamdVerdict::found},
        {"stream: Eicar-Signature FOUND", ClamdVerdict::found},
        {"fd[9]: lstat() failed: No such file or directory. ERROR", ClamdVerdict::failed},
        {"INSTREAM size limit exceeded. ERROR", ClamdVerdict::failed},
        {"fd[9]: FOUND", ClamdVerdict::failed},  // no signature name: not an answer of the daemon
        {"UNKNOWN COMMAND", ClamdVerdict::failed},
        {"", ClamdVerdict::failed},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(clamd_verdict(c.answer), c.verdict) << c.answer;
    }
}

TEST(ClamdProtocol, FdPassingOnlyWhenTheDaemonListsIt) {
    EXPECT_TRUE(clamd_accepts_fd_passing(
        std::string("ClamAV 1.4.6| COMMANDS: SCAN QUIT RELOAD PING FILDES STATS INSTREAM\0", 68)));
    EXPECT_TRUE(clamd_accepts_fd_passing("ClamAV 1.4.6| COMMANDS: PING INSTREAM FILDES"));
    EXPECT_FALSE(clamd_accepts_fd_passing("ClamAV 1.4.6| COMMANDS: SCAN PING INSTREAM"));
    EXPECT_FALSE(clamd_accepts_fd_passing("ClamAV 0.95 FILDES"));  // no command list at all
}

TEST(ClamdProtocol, TheSocketOfTheSystemSettings) {
    struct Case {
        const char* config;
        std::optional<std::string> socket;
    };
    const Case cases[] = {
        {"#Automatically Generated\nLocalSocket /var/run/clamav/clamd.ctl\nLocalSocketMode 666\n",
         "/var/run/clamav/clamd.ctl"},
        {"  LocalSocket\t/run/clamd.scan/clamd.sock  \r\n", "/run/clamd.scan/clamd.sock"},
        {"LocalSocket \"/run/with blank/clamd.sock\"\n", "/run/with blank/clamd.sock"},
        {"#LocalSocket /run/commented.sock\nTCPSocket 3310\n", std::nullopt},
        {"LocalSocketGroup clamav\nLocalSocketMode 660\n", std::nullopt},
        {"LocalSocket /first.sock\nLocalSocket /second.sock\n", "/second.sock"},
        {"LocalSocket\n", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(clamd_local_socket(c.config), c.socket) << c.config;
    }
}

TEST(ClamdProtocol, OurDaemonListensOnlyOnItsPrivateSocket) {
    auto config = private_clamd_config("/tmp/velmora-0/clamd-12/clamd.sock");
    ASSERT_TRUE(config);
    EXPECT_EQ(clamd_local_socket(*config), "/tmp/velmora-0/clamd-12/clamd.sock");
    EXPECT_NE(config->find("\nLocalSocketMode 600\n"), std::string::npos);
    EXPECT_NE(config->find("\nForeground yes\n"), std::string::npos);
    EXPECT_EQ(config->find("TCPSocket"), std::string::npos);
    // A name that is no valid text is written as its bytes, which the daemon opens.
    const std::string bytes = "/tmp/velmora-0/clamd-12/clam\xA4.sock";
    EXPECT_EQ(clamd_local_socket(private_clamd_config(bytes).value_or("")), bytes);
    // A path the settings file would read differently is refused rather than written.
    for (const char* bad : {"/tmp/with blank/clamd.sock", "/tmp/x#y/clamd.sock", "/tmp/x\ny/clamd.sock",
                            "/tmp/x\vy/clamd.sock", ""}) {
        EXPECT_FALSE(private_clamd_config(bad)) << bad;
    }
}

}  // namespace
}  // namespace velmora
