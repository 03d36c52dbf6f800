#pragma once
// Compressing one PDF into a new file: Ghostscript when it is installed, else a rewrite with the PDF
// library that copies every page and Flate-compresses its content streams.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "pdf/pdf_library.h"

namespace velmora {

inline constexpr std::chrono::seconds GHOSTSCRIPT_TIMEOUT{180};
inline constexpr const char* GHOSTSCRIPT_FAILED = "Ghostscript gagal memproses PDF";

// True when both paths name the same file: equal once made absolute and normalised, or, when both
// exist, one file reached through a link or another spelling the system treats as equal.
bool same_file_path(const std::filesystem::path& a, const std::filesystem::path& b);

// Ghostscript's command line for writing `output` from `source`. Both paths are made absolute, so no
// name reads as an option, and '%' in the output name is doubled, since Ghostscript reads it as a
// page-number format there.
std::vector<std::string> ghostscript_command(const std::filesystem::path& gs,
                                             const std::filesystem::path& source,
                                             const std::filesystem::path& output);

struct CompressOptions {
    // Ghostscript's program, or nothing to use the library; by default the `gs` on the search path.
    std::optional<std::filesystem::path> ghostscript;
    std::optional<PdfLibrary> library;
    std::chrono::milliseconds ghostscript_timeout = GHOSTSCRIPT_TIMEOUT;

    // The tools as this system has them.
    static CompressOptions installed();
};

struct CompressResult {
    enum class Status {
        compressed,
        no_tool,  // neither Ghostscript nor the library: nothing was written
        failed,
    };
    Status status = Status::failed;
    std::string error;  // failed: the failure text
    bool by_ghostscript = false;
    std::uint64_t source_size = 0;
    std::uint64_t result_size = 0;
    int reduction = 0;  // whole percent, see reduction_percent
};

// Writes the compressed copy of `source` to `destination`, which is replaced only when the whole
// operation succeeded. Blocks up to the Ghostscript time limit; safe to call from any thread.
CompressResult compress_pdf_file(const std::filesystem::path& source,
                                 const std::filesystem::path& destination,
                                 const CompressOptions& options = CompressOptions::installed());

}  // namespace velmora
