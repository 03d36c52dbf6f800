#pragma once
// preferences.json: the one object in which every page keeps its settings. Every writer loads the
// whole object, replaces its own key and saves the whole object.

#include "storage/json_file.h"

namespace velmora {

// The stored object; a missing, unreadable or invalid file, or a value that is not an object,
// gives an empty object.
Json load_preferences();

// Writes the whole object (mode 0600 on Linux). A failure is logged as a WARNING and not reported.
void save_preferences(const Json& preferences);

// Loads, sets one key and saves.
void set_preference(const std::string& key, const Json& value);

}  // namespace velmora
