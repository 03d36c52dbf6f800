/*
 * Writes a result beside its destination and swaps it in only on commit. The constructor resolves
 * the target and creates the temporary file, commit renames it over the target, and the destructor
 * deletes a temporary that was never committed.
 */
#include "pdf/pending_output.h"

#include "platform/file_ops.h"

namespace fs = std::filesystem;

namespace velmora {

PendingOutput::PendingOutput(fs::path destination)
    : target_(file_to_replace(destination)), temporary_(create_temporary_sibling(target_.path)) {}

PendingOutput::~PendingOutput() {
    if (!committed_) {
        std::error_code ignore;
        fs::remove(temporary_, ignore);
    }
}

void PendingOutput::commit() {
    if (target_.mode) {
        // When the target has a mode, the new file gets it before the rename, so the replaced file
        // keeps its permissions.
        fs::permissions(temporary_, static_cast<fs::perms>(*target_.mode), fs::perm_options::replace);
    }
    replace_file(temporary_, target_.path);
    committed_ = true;
}

}  // namespace velmora
