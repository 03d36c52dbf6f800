#pragma once
// Text conversions between the engines' UTF-8 (paths through path_text) and the window's strings,
// and the size text every page shows.

#include <QString>
#include <cstdint>
#include <filesystem>
#include <string>

namespace velmora {

QString qtext(const std::string& text);
QString qpath(const std::filesystem::path& path);
std::string utf8(const QString& text);
std::filesystem::path path_of(const QString& text);

// A byte count with one decimal and its unit: "1.5 KB".
QString _format_size(std::uint64_t size);

}  // namespace velmora
