/*
 * Reads and writes the program's JSON files and reads typed settings from them. Text is parsed
 * with a depth limit into ordered_json, so keys keep their insertion order. Writing turns a value
 * into indented, ASCII-only text and hands it to write_file_atomic. The json_ readers return the
 * fallback instead of throwing when the value is not an object or the member is missing or of
 * another type. error_text shapes exceptions for messages.
 */
#include "storage/json_file.h"

#include "common/path_text.h"
#include "platform/file_ops.h"
#include "platform/read_file.h"

namespace fs = std::filesystem;

namespace velmora {

std::optional<Json> parse_stored_json(const std::string& text) {
    // The parser keeps its own stack, but copying, comparing and writing a value recurse once per
    // level: a file nested deeper than any the program writes is refused here, before it is built.
    // A container opened inside MAX_JSON_DEPTH others is one level too many.
    bool too_deep = false;
    // `depth` is the nesting level at which a container starts. With MAX_JSON_DEPTH 64, a
    // container starting at depth 63 is kept, while one at depth 64 makes the callback return
    // false and sets too_deep.
    Json::parser_callback_t depth_check = [&too_deep](int depth, Json::parse_event_t event, Json&) {
        bool opens = event == Json::parse_event_t::object_start || event == Json::parse_event_t::array_start;
        if (opens && depth >= MAX_JSON_DEPTH) {
            too_deep = true;
            return false;
        }
        return true;
    };
    // The parser rejects text that is not valid UTF-8.
    Json value = Json::parse(text, depth_check, false);
    // Returning false from the callback only drops the refused container while the rest may still
    // parse, so too_deep must be checked as well as is_discarded.
    if (too_deep || value.is_discarded()) {
        return std::nullopt;
    }
    return value;
}

std::optional<Json> read_json_file(const fs::path& path) {
    auto text = read_whole_file(path);
    return text ? parse_stored_json(*text) : std::nullopt;
}

std::string json_text(const Json& value) {
    return value.dump(2, ' ', true);
}

void write_json_file(const fs::path& path, const Json& value, std::optional<unsigned> mode) {
    std::string text;
    // dump throws on a string that is not valid UTF-8. It is rethrown as filesystem_error, so
    // callers need to catch only the one type the header names.
    try {
        text = json_text(value);
    } catch (const Json::exception& error) {
        throw fs::filesystem_error(error.what(), path, std::make_error_code(std::errc::invalid_argument));
    }
    write_file_atomic(path, text, mode);
}

bool json_truthy(const Json& value) {
    switch (value.type()) {
        case Json::value_t::null:
        case Json::value_t::discarded:
            return false;
        case Json::value_t::boolean:
            return value.get<bool>();
        case Json::value_t::number_integer:
        case Json::value_t::number_unsigned:
            // An unsigned value above INT64_MAX reads as a negative number, which is still
            // non-zero, so the test holds.
            return value.get<std::int64_t>() != 0;
        case Json::value_t::number_float:
            return value.get<double>() != 0.0;
        case Json::value_t::string:
            return !value.get_ref<const std::string&>().empty();
        case Json::value_t::array:
        case Json::value_t::object:
        case Json::value_t::binary:
            return !value.empty();
    }
    return false;
}

bool json_bool(const Json& object, const char* key, bool fallback) {
    if (!object.is_object()) {
        return fallback;
    }
    auto it = object.find(key);
    return it == object.end() ? fallback : json_truthy(*it);
}

std::string json_string(const Json& object, const char* key, const std::string& fallback) {
    if (!object.is_object()) {
        return fallback;
    }
    auto it = object.find(key);
    return it != object.end() && it->is_string() ? it->get<std::string>() : fallback;
}

std::int64_t json_int(const Json& object, const char* key, std::int64_t fallback) {
    if (!object.is_object()) {
        return fallback;
    }
    auto it = object.find(key);
    if (it == object.end() || !it->is_number_integer()) {
        return fallback;
    }
    return it->get<std::int64_t>();
}

std::string error_text(const std::exception& error) {
    // For filesystem errors the system's message replaces what(), and only the first path is
    // appended.
    if (auto* fs_error = dynamic_cast<const fs::filesystem_error*>(&error)) {
        // The system's message and the path it concerns.
        std::string text = fs_error->code().message();
        if (!fs_error->path1().empty()) {
            text += ": '" + path_to_text(fs_error->path1()) + "'";
        }
        return text;
    }
    return error.what();
}

}  // namespace velmora
