#pragma once

#include <string>

#include "platform/process.h"

namespace velmora {

// The probe's reading of `rasdial` without arguments: status 0, neither "no connections" nor "not
// connected" anywhere in its output, and one output line, trimmed, equal to the profile name
// without regard to case.
bool rasdial_lists_connection(const ProcessResult& result, const std::string& name);

}  // namespace velmora
