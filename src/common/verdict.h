#pragma once

namespace velmora {

// The verdict words of a classification; the activity table also shows ERROR for an unreadable file.
inline constexpr const char* SAFE = "SAFE";
inline constexpr const char* REVIEW = "REVIEW";
inline constexpr const char* THREAT = "THREAT";
inline constexpr const char* ERROR_WORD = "ERROR";

}  // namespace velmora
