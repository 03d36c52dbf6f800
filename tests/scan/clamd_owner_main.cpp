// A program that checks one file through its own ClamAV daemon, writes "{daemon pid} {verdict}"
// to a file, and then waits to be killed: the test kills it and watches the daemon end with it.
//
//   clamd_owner CLAMSCAN CLAMD DATABASE FILE ANSWER_FILE

#include <unistd.h>

#include <atomic>
#include <fstream>

#include "scan/clamav_engine.h"

int main(int argc, char** argv) {
    if (argc != 6) {
        return 2;
    }
    velmora::ClamavEngine engine(
        {argv[1], std::filesystem::path(argv[2]), std::nullopt, std::filesystem::path(argv[3])});
    std::atomic<bool> stop{false};
    bool found = engine.detect(argv[4], stop);
    {
        std::ofstream answer(std::string(argv[5]) + ".part");
        answer << velmora::PrivateClamd::instance().pid() << ' ' << (found ? "found" : "clean") << '\n';
    }
    std::filesystem::rename(std::string(argv[5]) + ".part", argv[5]);
    while (true) {
        ::pause();
    }
}
