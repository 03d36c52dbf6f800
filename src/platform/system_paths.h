#pragma once
// Folders the operating system gives us.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace velmora {

// The value of an environment variable, or nothing when it is unset.
std::optional<std::string> env_value(const std::string& name);

// How code that reads the environment asks for a variable: env_value, or a test's own answers.
using EnvLookup = std::function<std::optional<std::string>(const std::string&)>;

// The user's home folder ($HOME, else the password database; %USERPROFILE% on Windows).
std::filesystem::path home_dir();

// The running executable's full path, and the folder that holds it.
std::filesystem::path executable_path();
std::filesystem::path executable_dir();

// The folder with the program's own read-only files (logo, icons): "assets" beside the executable
// when it exists, else the executable's own folder.
std::filesystem::path resource_dir();

// Puts a folder first on the search path for libraries loaded at run time (Windows); on Linux the
// optional libraries are linked at build time, so this does nothing there.
void add_library_search_dir(const std::filesystem::path& folder);

}  // namespace velmora
