#pragma once
// A result file that replaces its destination only once it is complete: it is written under a
// temporary name in the destination's folder and renamed over the destination on success. Until
// then, and after any failure, the destination stays exactly as it was. A destination that is a
// symbolic link stays one: the file it names is replaced, in its own folder, and keeps its mode; a
// read-only destination is refused before anything is written.

#include <filesystem>

#include "platform/replaced_file.h"

namespace velmora {

class PendingOutput {
  public:
    // Creates the empty temporary file. Throws std::filesystem::filesystem_error, also for a
    // read-only destination.
    explicit PendingOutput(std::filesystem::path destination);
    // Removes the temporary file unless it was committed.
    ~PendingOutput();
    PendingOutput(const PendingOutput&) = delete;
    PendingOutput& operator=(const PendingOutput&) = delete;

    // Where the writer writes. Its name holds no '%' and no part of the destination's name.
    const std::filesystem::path& path() const { return temporary_; }
    // Renames the written file over the destination. Throws std::filesystem::filesystem_error.
    void commit();

  private:
    ReplacedFile target_;
    std::filesystem::path temporary_;
    bool committed_ = false;
};

}  // namespace velmora
