// The report's CSV cells: a row read back by a CSV reader gives every cell as it was written, apart
// from the apostrophe put before a text a spreadsheet would take as a formula.

#include <cstdlib>

#include "fuzz_input.h"
#include "storage/report_export.h"

using namespace velmora;

namespace {

// One CSV row ended by CRLF, read as a spreadsheet does: commas separate cells, a cell that begins
// with a double quote runs to the next lone double quote, and "" inside it is one double quote.
std::vector<std::string> read_csv_row(std::string_view row) {
    if (row.size() < 2 || row.substr(row.size() - 2) != "\r\n") {
        std::abort();
    }
    row.remove_suffix(2);
    std::vector<std::string> cells(1);
    std::size_t i = 0;
    while (i <= row.size()) {
        if (i < row.size() && row[i] == '"') {
            for (++i;; ++i) {
                if (i >= row.size()) {
                    std::abort();  // an unclosed quote
                }
                if (row[i] == '"') {
                    if (i + 1 < row.size() && row[i + 1] == '"') {
                        cells.back() += '"';
                        ++i;
                        continue;
                    }
                    ++i;
                    break;
                }
                cells.back() += row[i];
            }
            if (i < row.size() && row[i] != ',') {
                std::abort();  // text after a closing quote
            }
        } else {
            while (i < row.size() && row[i] != ',') {
                if (row[i] == '"' || row[i] == '\r' || row[i] == '\n') {
                    std::abort();  // a quote or line break in a cell that is not quoted
                }
                cells.back() += row[i++];
            }
        }
        if (i >= row.size()) {
            break;
        }
        ++i;  // the comma
        cells.emplace_back();
    }
    return cells;
}

bool starts_like_a_formula(const std::string& text) {
    return !text.empty() && std::string_view("=+-@\t\r").find(text.front()) != std::string_view::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> texts = fuzz::nul_separated(fuzz::as_text(data, size));
    std::vector<std::string> cells;
    for (const std::string& text : texts) {
        cells.push_back(csv_text_cell(text));
    }
    std::vector<std::string> read = read_csv_row(csv_row(cells));
    if (read.size() != texts.size()) {
        std::abort();
    }
    for (std::size_t i = 0; i < texts.size(); ++i) {
        std::string expected = starts_like_a_formula(texts[i]) ? "'" + texts[i] : texts[i];
        if (read[i] != expected) {
            std::abort();
        }
    }
    return 0;
}
