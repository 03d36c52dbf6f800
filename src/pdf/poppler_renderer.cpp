// The poppler path: pdfinfo for the page count, pdftoppm for every page image, written to the fixed
// preview name inside the program's private temporary folder.

#include <charconv>
#include <cmath>
#include <fstream>
#include <iterator>
#include <mutex>
#include <stdexcept>

#include "common/text_util.h"
#include "pdf/renderers.h"
#include "platform/find_executable.h"
#include "platform/private_temp.h"
#include "platform/process.h"
#include "storage/json_file.h"

namespace fs = std::filesystem;

namespace velmora {
namespace {

// The limit for each run of pdfinfo and pdftoppm.
constexpr std::chrono::seconds POPPLER_TIMEOUT{60};

// Case-insensitive, so either tool's wording about a password becomes PASSWORD_PROTECTED.
bool mentions_password(const std::string& text) {
    return to_lower_ascii(text).find("password") != std::string::npos;
}

// Width and height from a PNG's header chunk.
void read_png_size(const std::string& png, int& width, int& height) {
    // The signature is compared with an explicit length of 8. The 24-byte minimum covers the
    // signature (8), the chunk length (4), the "IHDR" type (4), then the width (4) and height (4).
    static const char signature[] = "\x89PNG\r\n\x1a\n";
    if (png.size() < 24 || png.compare(0, 8, signature, 8) != 0 || png.compare(12, 4, "IHDR") != 0) {
        throw std::runtime_error("pdftoppm tidak menulis gambar PNG");
    }
    // Big-endian: the bytes 00 00 02 58 give 600.
    auto be32 = [&](std::size_t at) {
        return static_cast<int>(
            (static_cast<unsigned char>(png[at]) << 24) | (static_cast<unsigned char>(png[at + 1]) << 16) |
            (static_cast<unsigned char>(png[at + 2]) << 8) | static_cast<unsigned char>(png[at + 3]));
    };
    width = be32(16);
    height = be32(20);
}

// Throws filesystem_error when the file cannot be opened, which render turns into its error text.
std::string read_whole(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw fs::filesystem_error("cannot open", path,
                                   std::make_error_code(std::errc::no_such_file_or_directory));
    }
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The constructor settles the page count once; render then runs one pdftoppm per page request.
class PopplerRenderer : public PageRenderer {
  public:
    PopplerRenderer(fs::path source, fs::path pdftoppm)
        : source_(std::move(source)), pdftoppm_(std::move(pdftoppm)) {
        // Without pdfinfo on the search path, the document opens as one page.
        page_count_ = 1;
        if (auto pdfinfo = find_executable("pdfinfo")) {
            ProcessOptions options;
            options.argv = {path_arg(*pdfinfo), path_arg(fs::absolute(source_))};
            options.timeout = POPPLER_TIMEOUT;
            ProcessResult run = run_process(options);
            if (!run.started) {
                throw std::runtime_error(run.error);
            }
            // Checked before the output is parsed, because a password failure also leaves no page
            // count.
            if (mentions_password(run.err)) {
                throw std::runtime_error(PASSWORD_PROTECTED);
            }
            // The exit status tells nothing more than the output does.
            try {
                // If parsing fails, pdfinfo's own error text is preferred. The parse failure is
                // rethrown only when pdfinfo wrote nothing to standard error.
                page_count_ = pdfinfo_page_count(run.out);
            } catch (const std::runtime_error&) {
                std::string err = trim(run.err);
                if (err.empty()) {
                    throw;
                }
                throw std::runtime_error(err);
            }
        }
    }

    RenderResult render(int index, double zoom) override {
        // Every editor on this path shares the one preview file.
        static std::mutex preview_file;
        std::lock_guard lock(preview_file);
        RenderResult result;
        try {
            // With -singlefile, pdftoppm writes exactly this prefix plus ".png", which is read
            // back below.
            fs::path prefix = private_temp_dir() / "velmora_preview";
            ProcessOptions options;
            options.argv = pdftoppm_command(pdftoppm_, source_, index, zoom, prefix);
            options.timeout = POPPLER_TIMEOUT;
            ProcessResult run = run_process(options);
            if (!run.started) {
                throw std::runtime_error(run.error);
            }
            // A timeout or a nonzero exit becomes a failure text: pdftoppm's trimmed standard
            // error, the password text, or a fixed message when it wrote nothing.
            if (run.timed_out || run.exit_code != 0) {
                std::string err = trim(run.err);
                if (mentions_password(err)) {
                    err = PASSWORD_PROTECTED;
                }
                throw std::runtime_error(err.empty() ? "pdftoppm gagal merender halaman" : err);
            }
            fs::path image = prefix;
            image += ".png";
            result.image.png = read_whole(image);
            // The size comes from the PNG header, not from the zoom, so it matches the image
            // pdftoppm produced.
            read_png_size(result.image.png, result.image.width, result.image.height);
        } catch (const std::exception& e) {
            // Every failure, including a missing or malformed PNG, ends up here. The image is
            // cleared so a failed result carries no partial bytes, and ok stays false.
            result.error = error_text(e);
            result.image = {};
            return result;
        }
        result.ok = true;
        return result;
    }

  private:
    fs::path source_;
    fs::path pdftoppm_;
};

}  // namespace

int poppler_resolution(double zoom) {
    // lround rounds halves away from zero, so a product of 107.5 gives 108.
    return static_cast<int>(std::lround(POPPLER_DPI * zoom));
}

std::vector<std::string> pdftoppm_command(const fs::path& pdftoppm, const fs::path& source, int index,
                                          double zoom, const fs::path& prefix) {
    // index is zero-based while pdftoppm pages start at 1. Index 0 gives "-f 1 -l 1", a single
    // page.
    std::string page = std::to_string(index + 1);
    return {path_arg(pdftoppm), "-f", page, "-l", page, "-singlefile", "-png",
            // The crop box, as MuPDF shows it and as the save maps the items.
            "-cropbox", "-r", std::to_string(poppler_resolution(zoom)), path_arg(fs::absolute(source)),
            path_arg(fs::absolute(prefix))};
}

// Takes the first "Pages:" label and skips its 6 characters. It reads to the end of that line, or
// to the end of the output when there is no newline, and trims the result. For example, "Pages:
// 12\n" gives 12.
int pdfinfo_page_count(const std::string& output) {
    std::size_t at = output.find("Pages:");
    if (at == std::string::npos) {
        throw std::runtime_error("pdfinfo tidak menyebutkan jumlah halaman");
    }
    at += 6;
    std::string value = trim(output.substr(at, output.find('\n', at) - at));
    int count = 0;
    auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), count);
    // from_chars must consume the whole value, so "12 pages" or an empty value is refused rather
    // than read as 12 or 0.
    if (value.empty() || ec != std::errc() || end != value.data() + value.size()) {
        throw std::runtime_error("pdfinfo: jumlah halaman bukan bilangan bulat: " + value);
    }
    return count;
}

// Throws whatever the constructor throws, such as a password or pdfinfo failure.
std::unique_ptr<PageRenderer> open_poppler_renderer(const fs::path& source, const fs::path& pdftoppm) {
    return std::make_unique<PopplerRenderer>(source, pdftoppm);
}

}  // namespace velmora
