#pragma once
// The program's JSON files: UTF-8, indent 2, keys in insertion order, non-ASCII escaped, written
// whole through a temporary file renamed over the old one.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace velmora {

using Json = nlohmann::ordered_json;

// Deeper nesting than this is refused: the program's own files are a few levels deep.
inline constexpr int MAX_JSON_DEPTH = 64;

// The value of a stored file's text, or nothing when it is not UTF-8, not valid JSON or nested
// deeper than MAX_JSON_DEPTH.
std::optional<Json> parse_stored_json(const std::string& text);

// The file's value, or nothing when it is missing, unreadable or refused by parse_stored_json.
std::optional<Json> read_json_file(const std::filesystem::path& path);

// The text the program writes for a value.
std::string json_text(const Json& value);

// Writes the whole value atomically (see write_file_atomic). Throws std::filesystem::filesystem_error.
void write_json_file(const std::filesystem::path& path, const Json& value,
                     std::optional<unsigned> mode = std::nullopt);

// Truth of a stored value as the program reads settings: false, null, 0, "" and empty containers
// are false, every other value is true.
bool json_truthy(const Json& value);

// Members read with their expected type; a missing member or another type gives the fallback.
bool json_bool(const Json& object, const char* key, bool fallback);
std::string json_string(const Json& object, const char* key, const std::string& fallback = "");
std::int64_t json_int(const Json& object, const char* key, std::int64_t fallback = 0);

// The text of an error for messages.
std::string error_text(const std::exception& error);

}  // namespace velmora
