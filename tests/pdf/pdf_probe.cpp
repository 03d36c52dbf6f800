/*
 * Asks poppler's command-line tools what a PDF holds, so tests can judge results by a reader other
 * than the code under test. pdfinfo gives the page count, and pdftotext then runs once per page to
 * get that page's text. The folder listing is sorted so that comparisons do not depend on the
 * order the directory is read in.
 */
#include "pdf/pdf_probe.h"

#include <algorithm>

#include "common/text_util.h"
#include "pdf/page_renderer.h"
#include "platform/process.h"

namespace fs = std::filesystem;

namespace velmora::test {

int probe_page_count(const fs::path& pdf) {
    ProcessOptions options;
    options.argv = {"pdfinfo", pdf.string()};
    ProcessResult run = run_process(options);
    if (run.exit_code != 0) {
        return -1;
    }
    return pdfinfo_page_count(run.out);
}

std::vector<std::string> probe_page_texts(const fs::path& pdf) {
    std::vector<std::string> texts;
    int count = probe_page_count(pdf);
    // When pdfinfo failed, count is -1, the loop never runs and the result is empty. Pages count
    // from 1 here because that is how -f and -l number them.
    for (int page = 1; page <= count; ++page) {
        ProcessOptions options;
        options.argv = {"pdftotext",  "-f", std::to_string(page), "-l", std::to_string(page),
                        pdf.string(), "-"};
        texts.push_back(trim(run_process(options).out));
    }
    return texts;
}

std::vector<std::string> folder_names(const fs::path& folder) {
    std::vector<std::string> names;
    // Only the bare file names are kept, so a caller can compare them with literal names such as
    // "keep.pdf".
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace velmora::test
