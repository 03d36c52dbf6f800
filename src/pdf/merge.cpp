/*
 * Merges PDFs by loading every input first, appending their pages in list order to an empty
 * document and writing it once; any exception becomes the result's error text.
 */
#include "pdf/merge.h"

#include <memory>

#include "pdf/qpdf_document.h"
#include "storage/json_file.h"

namespace fs = std::filesystem;

namespace velmora {

MergeResult merge_pdf_files(const std::vector<fs::path>& inputs, const fs::path& destination) {
    MergeResult result;
    try {
        std::vector<std::unique_ptr<LoadedPdf>> documents;
        for (const auto& input : inputs) {
            documents.push_back(std::make_unique<LoadedPdf>(input));
        }
        std::unique_ptr<QPDF> merged = new_empty_pdf();
        std::vector<QPDF*> made_from;
        for (auto& document : documents) {
            append_pages(*merged, document->qpdf());
            made_from.push_back(&document->qpdf());
        }
        // The loaded inputs stay alive until this write, which is told they are where the pages
        // came from.
        write_pdf(*merged, destination, StreamWriting::as_stored, made_from);
    } catch (const std::exception& e) {
        result.error = error_text(e);
        return result;
    }
    result.ok = true;
    result.merged = static_cast<int>(inputs.size());
    return result;
}

}  // namespace velmora
