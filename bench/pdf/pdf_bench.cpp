// Merge and compress against the tools that do the same work by hand, in one run.
//
//   bench_pdf
//
// Merge: 100 files of 10 text pages each, against `qpdf --empty --pages ... -- OUT` (the same
// library behind a command) and `pdfunite`. Compress: a file with a large image and text pages,
// our whole operation (size figures, temporary file and rename included) against the same `gs`
// command run by hand.

#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "pdf/compress.h"
#include "pdf/merge.h"
#include "platform/find_executable.h"
#include "support/bench_util.h"
#include "support/pdf_files.h"
#include "support/quiet_run.h"

namespace fs = std::filesystem;
using namespace velmora;

int main() {
    fs::path root = fs::temp_directory_path() / ("velmora-bench-pdf-" + std::to_string(::getpid()));
    fs::create_directories(root);

    std::vector<fs::path> inputs;
    for (int f = 0; f < 100; ++f) {
        std::vector<std::string> texts;
        for (int p = 0; p < 10; ++p) {
            texts.push_back("File " + std::to_string(f) + " page " + std::to_string(p + 1));
        }
        inputs.push_back(root / ("part" + std::to_string(f) + ".pdf"));
        test::write_text_pdf(inputs.back(), texts);
    }
    std::vector<std::string> qpdf{"qpdf", "--empty", "--pages"}, pdfunite{"pdfunite"};
    for (const auto& input : inputs) {
        qpdf.push_back(input.string());
        pdfunite.push_back(input.string());
    }
    qpdf.insert(qpdf.end(), {"--", (root / "qpdf.pdf").string()});
    pdfunite.push_back((root / "pdfunite.pdf").string());

    MergeResult merged = merge_pdf_files(inputs, root / "ours.pdf");  // warm the file cache
    if (!merged.ok) {
        std::fprintf(stderr, "merge failed: %s\n", merged.error.c_str());
        return 1;
    }
    auto merge = [&] { merge_pdf_files(inputs, root / "ours.pdf"); };
    auto [ours, by_qpdf] = bench::best_seconds_alternating(merge, [&] { bench::run_quiet(qpdf); });
    bench::report("merge 100 x 10 pages", ours, "qpdf --empty --pages", by_qpdf, "goal <= 1.00");
    auto [ours_again, by_pdfunite] =
        bench::best_seconds_alternating(merge, [&] { bench::run_quiet(pdfunite); });
    bench::report("merge 100 x 10 pages", ours_again, "pdfunite", by_pdfunite, "goal < 1.00");

    auto gs = find_executable("gs");
    if (!gs) {
        std::printf("compress: Ghostscript is not installed, not measured\n");
    } else {
        fs::path source = root / "photo.pdf";
        test::write_pdf(source,
                        {test::image_page(1200), test::text_page("Caption one"), test::text_page("Two")});
        CompressOptions options = CompressOptions::installed();
        auto by_hand_argv = ghostscript_command(*gs, source, root / "gs.pdf");
        auto [compress, by_hand] =
            bench::best_seconds_alternating([&] { compress_pdf_file(source, root / "small.pdf", options); },
                                            [&] { bench::run_quiet(by_hand_argv); }, 7);
        bench::report("compress 4 MB image page", compress, "the same gs command", by_hand, "goal <= 1.05");
    }
    fs::remove_all(root);
    return 0;
}
