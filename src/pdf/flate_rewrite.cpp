/*
 * Rebuilds a PDF from its pages and Flate-compresses their content: the pages are appended to an
 * empty document, each page's content streams are decoded and deflated again, and the result is
 * written with every stream compressed. The loaded source is passed to the writer as the document
 * the pages came from, so it stays alive until the write.
 */
#include "pdf/flate_rewrite.h"

#include <qpdf/Buffer.hh>
#include <qpdf/Pl_Buffer.hh>
#include <qpdf/Pl_Flate.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>

#include <memory>
#include <vector>

#include "pdf/qpdf_document.h"

namespace velmora {
namespace {

std::vector<QPDFObjectHandle> content_streams(QPDFPageObjectHelper& page) {
    std::vector<QPDFObjectHandle> streams;
    // /Contents may be one stream or an array of them; a missing entry or non-stream items yield
    // nothing, so such a page is left untouched.
    QPDFObjectHandle contents = page.getObjectHandle().getKey("/Contents");
    if (contents.isStream()) {
        streams.push_back(contents);
    } else if (contents.isArray()) {
        for (auto& item : contents.aitems()) {
            if (item.isStream()) {
                streams.push_back(item);
            }
        }
    }
    return streams;
}

std::shared_ptr<Buffer> deflate(const Buffer& data) {
    Pl_Buffer out("deflated");
    Pl_Flate flate("deflate", &out, Pl_Flate::a_deflate);
    flate.write(data.getBuffer(), data.getSize());
    // finish flushes the deflater's last data into the buffer before it is taken.
    flate.finish();
    return out.getBufferSharedPointer();
}

// All streams of the page are decoded before any is replaced, so a page is compressed whole or not
// at all.
void compress_page_contents(QPDFPageObjectHelper& page) {
    std::vector<QPDFObjectHandle> streams = content_streams(page);
    std::vector<std::shared_ptr<Buffer>> compressed;
    try {
        for (auto& stream : streams) {
            compressed.push_back(deflate(*stream.getStreamData(qpdf_dl_generalized)));
        }
    } catch (const std::exception&) {
        return;
    }
    for (std::size_t i = 0; i < streams.size(); ++i) {
        // Null DecodeParms, since the newly deflated data needs none beyond plain Flate.
        streams[i].replaceStreamData(compressed[i], QPDFObjectHandle::newName("/FlateDecode"),
                                     QPDFObjectHandle::newNull());
    }
}

}  // namespace

void rewrite_with_flate(const std::filesystem::path& source, const std::filesystem::path& destination) {
    LoadedPdf input(source);
    std::unique_ptr<QPDF> output = new_empty_pdf();
    append_pages(*output, input.qpdf());
    for (auto& page : QPDFPageDocumentHelper(*output).getAllPages()) {
        compress_page_contents(page);
    }
    write_pdf(*output, destination, StreamWriting::compress_all, {&input.qpdf()});
}

}  // namespace velmora
