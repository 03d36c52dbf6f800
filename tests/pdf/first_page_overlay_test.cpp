// An overlay laid over page 1 with qpdf, read back with poppler and qpdf.

#include <gtest/gtest.h>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include "pdf/first_page_overlay.h"
#include "pdf/pdf_probe.h"
#include "support/pdf_files.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace velmora::test {
namespace {

// Returns the raw, still-encoded bytes of one stream of one page, with the page counted from 0.
// wrapInArray treats a lone /Contents stream as a one-element array, so index 0 works whether
// /Contents is a stream or an array.
std::string first_content_stream(const fs::path& pdf, int page, size_t stream) {
    QPDF document;
    document.processFile(pdf.string().c_str());
    auto contents = QPDFPageDocumentHelper(document)
                        .getAllPages()
                        .at(page)
                        .getObjectHandle()
                        .getKey("/Contents")
                        .wrapInArray();
    auto data = contents.getArrayItem(static_cast<int>(stream)).getRawStreamData();
    return std::string(reinterpret_cast<const char*>(data->getBuffer()), data->getSize());
}

// The loop runs twice: once writing to a new file, and once writing over the source itself.
TEST(FirstPageOverlay, TheOverlayIsDrawnOnPageOneAboveItsOwnContent) {
    TempDir dir;
    fs::path source = dir / "in.pdf";
    fs::path overlay = dir / "over.pdf";
    write_text_pdf(source, {"First", "Second", "Third"});
    write_text_pdf(overlay, {"Stamped"});
    for (fs::path destination : {dir / "out.pdf", source}) {
        SCOPED_TRACE(destination.string());
        // The page's own bytes are read before each write, so on the second pass they are the
        // bytes from before the source is overwritten.
        std::string own = first_content_stream(source, 0, 0);
        FirstPageOverlay document(source);
        EXPECT_DOUBLE_EQ(document.first_page_size().width, 595);
        EXPECT_DOUBLE_EQ(document.first_page_size().height, 842);
        document.write(overlay, destination);
        auto texts = probe_page_texts(destination);
        ASSERT_EQ(texts.size(), 3u);
        EXPECT_NE(texts[0].find("First"), std::string::npos);
        EXPECT_NE(texts[0].find("Stamped"), std::string::npos);
        EXPECT_EQ(texts[1], "Second");
        EXPECT_EQ(texts[2], "Third");
        // Wrapped in q ... Q and followed by the form: the page's own bytes stay as they were.
        EXPECT_EQ(first_content_stream(destination, 0, 0), "q\n");
        EXPECT_EQ(first_content_stream(destination, 0, 1), own);
        // Only the start is checked: the Q that restores the graphics state comes first, and the
        // drawing of the overlay form follows it.
        EXPECT_EQ(first_content_stream(destination, 0, 2).substr(0, 3), "\nQ\n");
    }
    // No temporary files remain; out.pdf is from the first pass and in.pdf was replaced in place.
    EXPECT_EQ(folder_names(dir.path()), (std::vector<std::string>{"in.pdf", "out.pdf", "over.pdf"}));
}

TEST(FirstPageOverlay, PagesSharingPageOnesResourcesKeepThemAsTheyWere) {
    TempDir dir;
    fs::path source = dir / "in.pdf";
    write_text_pdf(source, {"First", "Second"});
    {
        // One indirect resource dictionary for both pages, as many producers write it.
        QPDF shared;
        shared.processFile(source.string().c_str());
        auto pages = QPDFPageDocumentHelper(shared).getAllPages();
        // makeIndirectObject turns page 1's resource dictionary into one indirect object, and both
        // pages are then pointed at it.
        QPDFObjectHandle resources =
            shared.makeIndirectObject(pages[0].getObjectHandle().getKey("/Resources"));
        for (auto& page : pages) {
            page.getObjectHandle().replaceKey("/Resources", resources);
        }
        // The writer keeps the name's pointer until it writes.
        const std::string shared_name = (dir / "shared.pdf").string();
        // shared_name has to outlive the writer, which is why it is a named local rather than a
        // temporary.
        QPDFWriter writer(shared, shared_name.c_str());
        writer.write();
    }
    write_text_pdf(dir / "over.pdf", {"Stamped"});
    FirstPageOverlay document(dir / "shared.pdf");
    document.write(dir / "over.pdf", dir / "out.pdf");

    QPDF result;
    result.processFile((dir / "out.pdf").string().c_str());
    auto pages = QPDFPageDocumentHelper(result).getAllPages();
    // Page 1 gains an /XObject entry for the overlay form.
    EXPECT_TRUE(pages[0].getObjectHandle().getKey("/Resources").getKey("/XObject").isDictionary());
    QPDFObjectHandle second = pages[1].getObjectHandle().getKey("/Resources");
    // Page 2 has no /XObject but still has its font, so the overlay went into a copy of page 1's
    // resources, not the shared object.
    EXPECT_FALSE(second.hasKey("/XObject"));
    EXPECT_TRUE(second.getKey("/Font").getKey("/F1").isDictionary());
    auto texts = probe_page_texts(dir / "out.pdf");
    EXPECT_EQ(texts[1], "Second");
}

TEST(FirstPageOverlay, AMissingOverlayLeavesTheDestinationAsItWas) {
    TempDir dir;
    fs::path source = dir / "in.pdf";
    write_text_pdf(source, {"First"});
    fs::path destination = dir.write("out.pdf", "earlier");
    FirstPageOverlay document(source);
    // The missing overlay makes write throw; the destination keeps its "earlier" content, and no
    // temporary file stays in the folder.
    EXPECT_THROW(document.write(dir / "missing.pdf", destination), std::exception);
    EXPECT_EQ(read_file(destination), "earlier");
    EXPECT_EQ(folder_names(dir.path()), (std::vector<std::string>{"in.pdf", "out.pdf"}));
}

TEST(FirstPageOverlay, ADamagedSourceIsRefused) {
    TempDir dir;
    // A header-only file and a missing path are both rejected by the constructor, before any write
    // is attempted.
    EXPECT_THROW(FirstPageOverlay(dir.write("in.pdf", "%PDF-1.4 nothing")), std::exception);
    EXPECT_THROW(FirstPageOverlay(dir / "missing.pdf"), std::exception);
}

}  // namespace
}  // namespace velmora::test
