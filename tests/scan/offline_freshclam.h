#pragma once
// Settings that keep the real freshclam on this machine: a mirror on a closed local port (it fails
// at once) or a database copied from a local file (it succeeds), and never a name lookup.

#include <filesystem>
#include <string>

#include "support/closed_port.h"

namespace velmora::test {

// The installed freshclam; the test fails when it is missing.
std::filesystem::path real_freshclam();

// Configuration lines whose mirror is http://127.0.0.1:{port}, one attempt, no scripted updates,
// owned by the current user (so root does not switch to the clamav user).
std::string failing_mirror_settings(int port);

// Those lines plus a custom database fetched from `hdb` (file://) with the official databases
// excluded: a complete, successful update without the network.
std::string local_database_settings(int port, const std::filesystem::path& hdb);

// Writes a one-signature .hdb database for a small payload file in `folder`, returns its path.
std::filesystem::path write_test_hdb(const std::filesystem::path& folder);

}  // namespace velmora::test
