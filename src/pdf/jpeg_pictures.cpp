#include "pdf/jpeg_pictures.h"

#include <qpdf/Buffer.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>

#include <memory>
#include <stdexcept>

#include "pdf/qpdf_document.h"

namespace fs = std::filesystem;

namespace velmora {
namespace {

bool is_frame_marker(unsigned marker) {
    // SOF0 to SOF15 without DHT (C4), JPG (C8) and DAC (CC).
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

// A one-pixel RGB image's colour, or nothing.
std::optional<std::array<std::uint8_t, 3>> one_pixel_colour(QPDFObjectHandle image) {
    QPDFObjectHandle dict = image.getDict();
    if (!dict.getKey("/Width").isInteger() || dict.getKey("/Width").getIntValue() != 1 ||
        !dict.getKey("/Height").isInteger() || dict.getKey("/Height").getIntValue() != 1) {
        return std::nullopt;
    }
    std::shared_ptr<Buffer> data = image.getStreamData(qpdf_dl_generalized);
    if (data->getSize() != 3) {
        return std::nullopt;
    }
    const unsigned char* rgb = data->getBuffer();
    return std::array<std::uint8_t, 3>{rgb[0], rgb[1], rgb[2]};
}

}  // namespace

std::optional<JpegInfo> jpeg_info(const std::string& bytes) {
    auto at = [&](std::size_t i) { return static_cast<unsigned>(static_cast<unsigned char>(bytes[i])); };
    if (bytes.size() < 4 || at(0) != 0xFF || at(1) != 0xD8) {
        return std::nullopt;
    }
    std::size_t i = 2;
    // Each segment needs its marker and two length bytes, so four bytes must remain.
    while (i + 4 <= bytes.size()) {
        if (at(i) != 0xFF) {
            return std::nullopt;
        }
        unsigned marker = at(i + 1);
        if (marker == 0xFF) {  // fill byte
            ++i;
            continue;
        }
        if (marker == 0xD9 || marker == 0xDA) {  // end of image, or the scan before any frame
            return std::nullopt;
        }
        // The big-endian length counts its own two bytes but not the marker: bytes 0x00 0x11 give
        // 17, and the next marker sits 19 bytes on.
        std::size_t length = (at(i + 2) << 8) | at(i + 3);
        if (length < 2 || i + 2 + length > bytes.size()) {
            return std::nullopt;
        }
        if (is_frame_marker(marker)) {
            if (length < 8) {
                return std::nullopt;
            }
            // In the frame header the byte after the length is the precision, then height and
            // width as two big-endian bytes each, then the component count.
            JpegInfo info{static_cast<int>((at(i + 7) << 8) | at(i + 8)),
                          static_cast<int>((at(i + 5) << 8) | at(i + 6)), static_cast<int>(at(i + 9))};
            bool usable = at(i + 4) == 8 && info.width > 0 && info.height > 0 &&
                          (info.components == 1 || info.components == 3);
            return usable ? std::optional(info) : std::nullopt;
        }
        i += 2 + length;
    }
    return std::nullopt;
}

void put_jpeg_pictures(const fs::path& path, const std::vector<JpegPicture>& pictures) {
    LoadedPdf pdf(path);
    std::vector<bool> placed(pictures.size(), false);
    for (auto& page : QPDFPageDocumentHelper(pdf.qpdf()).getAllPages()) {
        for (auto& [name, image] : page.getImages()) {
            std::optional<std::array<std::uint8_t, 3>> colour = one_pixel_colour(image);
            for (std::size_t k = 0; colour && k < pictures.size(); ++k) {
                if (pictures[k].key != *colour) {
                    continue;
                }
                const JpegPicture& picture = pictures[k];
                QPDFObjectHandle dict = image.getDict();
                dict.replaceKey("/Width", QPDFObjectHandle::newInteger(picture.info.width));
                dict.replaceKey("/Height", QPDFObjectHandle::newInteger(picture.info.height));
                dict.replaceKey("/BitsPerComponent", QPDFObjectHandle::newInteger(8));
                dict.replaceKey(
                    "/ColorSpace",
                    QPDFObjectHandle::newName(picture.info.components == 1 ? "/DeviceGray" : "/DeviceRGB"));
                for (const char* key : {"/SMask", "/Decode", "/Interpolate"}) {
                    dict.removeKey(key);
                }
                image.replaceStreamData(picture.bytes, QPDFObjectHandle::newName("/DCTDecode"),
                                        QPDFObjectHandle::newNull());
                placed[k] = true;
            }
        }
    }
    for (bool done : placed) {
        if (!done) {
            throw std::runtime_error("a JPEG picture found no place in " + path.string());
        }
    }
    write_pdf(pdf.qpdf(), path, StreamWriting::as_stored);
}

}  // namespace velmora
