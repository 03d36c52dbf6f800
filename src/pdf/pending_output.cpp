#include "pdf/pending_output.h"

#include "platform/file_ops.h"

namespace fs = std::filesystem;

namespace velmora {

PendingOutput::PendingOutput(fs::path destination)
    : destination_(std::move(destination)), temporary_(create_temporary_sibling(destination_)) {}

PendingOutput::~PendingOutput() {
    if (!committed_) {
        std::error_code ignore;
        fs::remove(temporary_, ignore);
    }
}

void PendingOutput::commit() {
    replace_file(temporary_, destination_);
    committed_ = true;
}

}  // namespace velmora
