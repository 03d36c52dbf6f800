#pragma once
// The helper program that Windows launcher tests start (tests/support/test_child_main.cpp); it is
// built beside the test programs.

#include <filesystem>

#include "platform/system_paths.h"

namespace velmora::test {

inline std::filesystem::path test_child_program() {
    return executable_dir() / L"velmora_test_child.exe";
}

}  // namespace velmora::test
