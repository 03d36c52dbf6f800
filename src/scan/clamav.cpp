/*
 * Finds the clamscan program and its signature database folder, and runs one clamscan check per
 * file. clamav_check builds the command with clamav_command, runs it through run_process with the
 * caller's stop flag, and reads the exit code and output. find_clamav_program looks on the search
 * path first and then, on Windows, in fixed folders beside the program and under Program Files.
 */
#include "scan/clamav.h"

#include "common/path_text.h"
#include "platform/find_executable.h"
#include "platform/process.h"
#include "platform/system_paths.h"
#include "storage/storage_paths.h"

namespace fs = std::filesystem;

namespace velmora {

fs::path clamav_database_dir() {
#ifdef _WIN32
    fs::path folder = storage_paths().DATA_DIR / "clamav-db";
#else
    fs::path folder = home_dir() / ".clamtk" / "db";
#endif
    std::error_code ec;
    // Errors are ignored, and the folder is returned even when it could not be made.
    fs::create_directories(folder, ec);
    return folder;
}

bool folder_has_clamav_database(const fs::path& folder) {
    std::error_code ec;
    // Any listing error, a missing folder among them, ends the loop with false.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = path_to_text(it->path().filename());
        // One file with a .cld or .cvd suffix is enough.
        if (name.ends_with(".cld") || name.ends_with(".cvd")) {
            return true;
        }
    }
    return false;
}

std::optional<fs::path> find_clamscan_executable() {
    return find_clamav_program("clamscan");
}

std::optional<fs::path> find_clamav_program(const std::string& program) {
    if (auto found = find_executable(program)) {
        return found;
    }
#ifdef _WIN32
    fs::path exe = executable_dir();
    fs::path resources = resource_dir();
    auto program_files = env_value("ProgramFiles");
    fs::path installed = program_files && !program_files->empty() ? path_from_text(*program_files)
                                                                  : fs::path(L"C:/Program Files");
    fs::path file = path_from_text(program + ".exe");
    // The folders are tried in this order and the first file that exists wins, so
    // clamav\clamscan.exe beside the program comes before one under Program Files.
    for (const fs::path& candidate :
         {exe / L"clamav" / file, exe / L"clamav" / L"bin" / file, resources / L"clamav" / file,
          resources / L"dist" / L"clamav" / file, installed / L"ClamAV" / file}) {
        std::error_code ec;
        if (fs::exists(candidate, ec)) {
            return candidate;
        }
    }
#endif
    return std::nullopt;
}

std::vector<std::string> clamav_command(const fs::path& clamscan, const fs::path& file) {
    std::vector<std::string> command{path_arg(clamscan)};
    fs::path database = clamav_database_dir();
#ifdef _WIN32
    // On Windows the database option is always passed; elsewhere only when the folder already
    // holds a database file, and otherwise clamscan gets no --database option.
    bool with_database = true;
#else
    bool with_database = folder_has_clamav_database(database);
#endif
    if (with_database) {
        command.push_back("--database=" + path_arg(fs::absolute(database)));
    }
    // With --infected, clamscan lists only infected files, and --no-summary drops the closing
    // report.
    command.push_back("--infected");
    command.push_back("--no-summary");
    // Absolute, so that no file name can be read as an option.
    command.push_back(path_arg(fs::absolute(file)));
    return command;
}

bool clamav_check(const fs::path& clamscan, const fs::path& file, const std::atomic<bool>& stop) {
    ProcessOptions options;
    options.argv = clamav_command(clamscan, file);
    options.working_dir = clamscan.parent_path();
    // Captured by reference, so stop must outlive run_process, which reads it at every 50 ms poll.
    options.should_stop = [&stop] { return stop.load(); };
    options.poll_interval = std::chrono::milliseconds(50);
    options.terminate_grace = std::chrono::milliseconds(500);
    ProcessResult result = run_process(options);
    // A failed start or a stop counts as not infected.
    if (!result.started || result.stopped) {
        return false;
    }
    // clamscan exits with 1 when it finds a virus, and a " FOUND" line in the output counts as a
    // finding too.
    return result.exit_code == 1 || result.out.find(" FOUND") != std::string::npos;
}

}  // namespace velmora
