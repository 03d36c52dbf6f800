#pragma once
// What the cleaner keeps while its page comes and goes: the inspection and the cleaning pass under
// way (each known by its own number, so the end of one never ends the record of the other), the
// errors of the running pass and the last duplicate search's result.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace velmora {

class Cleaner;

struct CleanerPass {
    std::shared_ptr<Cleaner> cleaner;
    std::uint64_t number = 0;
    explicit operator bool() const { return cleaner != nullptr; }
};

class CleanerState {
  public:
    CleanerPass inspection;
    CleanerPass cleaning;
    std::vector<std::string> cleaner_errors;
    std::vector<std::filesystem::path> duplicate_files;

    // An inspection or a cleaning pass is under way.
    bool busy() const { return inspection || cleaning; }

    // A number no earlier pass had.
    std::uint64_t next_pass() { return ++passes_; }

  private:
    std::uint64_t passes_ = 0;
};

}  // namespace velmora
