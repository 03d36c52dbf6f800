#pragma once
// An environment of one's own for code that takes its variables through an EnvLookup.

#include <map>
#include <optional>
#include <string>

#include "storage/storage_paths.h"

namespace velmora::test {

inline EnvLookup fake_env(std::map<std::string, std::string> values) {
    return [values = std::move(values)](const std::string& name) -> std::optional<std::string> {
        auto it = values.find(name);
        return it == values.end() ? std::nullopt : std::optional<std::string>(it->second);
    };
}

}  // namespace velmora::test
