#pragma once
// Text conversions between the engines' UTF-8 (paths through path_text) and the window's strings.

#include <QString>
#include <filesystem>
#include <string>

namespace velmora {

QString qtext(const std::string& text);
QString qpath(const std::filesystem::path& path);
std::string utf8(const QString& text);
std::filesystem::path path_of(const QString& text);

}  // namespace velmora
