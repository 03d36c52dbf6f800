/*
 * Builds the benchmark's file tree and the matching find command. make_home_tree creates Desktop,
 * Documents and Downloads under home, puts up to top_level files directly in Desktop and
 * Downloads, then fills numbered folders of at most 50 files, rotating over the three roots. The
 * returned roots feed both find_states_command and the shield. make_scratch_folder gives a unique
 * parent folder.
 */
#include "support/file_tree.h"

#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>

namespace fs = std::filesystem;

namespace velmora::bench {

std::vector<fs::path> make_home_tree(const fs::path& home, std::size_t files, std::size_t top_level) {
    std::vector<fs::path> roots{home / "Desktop", home / "Documents", home / "Downloads"};
    for (const auto& root : roots) {
        fs::create_directories(root);
    }
    auto write = [](const fs::path& file, std::size_t i) {
        std::ofstream out(file, std::ios::binary);
        out << "file " << i << '\n';
    };
    std::size_t i = 0;
    for (; i < top_level && i < files; ++i) {
        // Odd i goes to Desktop (roots[0]) and even i to Downloads (roots[2]).
        write((i % 2 ? roots[0] : roots[2]) / ("top" + std::to_string(i) + ".dat"), i);
    }
    for (std::size_t folder = 0; i < files; ++folder) {
        // 30 folders share a group: folder 31 lands in Documents/group1/folder31.
        fs::path parent =
            roots[folder % 3] / ("group" + std::to_string(folder / 30)) / ("folder" + std::to_string(folder));
        fs::create_directories(parent);
        // i keeps counting across both loops, so exactly `files` files are written in total.
        for (int k = 0; k < 50 && i < files; ++k, ++i) {
            write(parent / ("file" + std::to_string(i) + ".txt"), i);
        }
    }
    return roots;
}

std::vector<std::string> find_states_command(const std::vector<fs::path>& roots) {
    std::vector<std::string> command{"find"};
    for (const auto& root : roots) {
        command.push_back(root.string());
    }
    for (const char* arg : {"-type", "f", "-printf", "%s %T@\n"}) {
        command.push_back(arg);
    }
    return command;
}

fs::path make_scratch_folder(const char* name) {
    std::string pattern = (fs::temp_directory_path() / (std::string(name) + "-XXXXXX")).string();
    // mkdtemp replaces the XXXXXX in place in the string's buffer, so pattern then holds the
    // created path.
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("cannot create a scratch folder");
    }
    return fs::path(pattern);
}

}  // namespace velmora::bench
