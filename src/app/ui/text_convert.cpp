/*
 * Converts between UTF-8 std::string and QString. Path conversions go through path_to_text and
 * path_from_text, so both directions share one text form.
 */
#include "app/ui/text_convert.h"

#include "common/path_text.h"
#include "common/size_text.h"

namespace velmora {

QString qtext(const std::string& text) {
    // The explicit length keeps embedded zero bytes.
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QString qpath(const std::filesystem::path& path) {
    return qtext(path_to_text(path));
}

std::string utf8(const QString& text) {
    return text.toUtf8().toStdString();
}

std::filesystem::path path_of(const QString& text) {
    return path_from_text(utf8(text));
}

QString _format_size(std::uint64_t size) {
    return qtext(format_size(size));
}

}  // namespace velmora
