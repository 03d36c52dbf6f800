#pragma once
// signatures.json: {"version", "source", "updated", "clamav_sigs", "hashes"}; `hashes` holds the
// SHA-256 digests of known-bad files and is maintained outside the program.

#include <string>
#include <unordered_set>

namespace velmora {

// The digests of `hashes`; a missing, unreadable or invalid file, or items that are not text,
// give nothing.
std::unordered_set<std::string> load_signature_hashes();

}  // namespace velmora
