#pragma once
// The report history as a CSV file for a spreadsheet: UTF-8 with a byte-order mark, comma
// separated, CRLF line ends, the fixed texts in Indonesian whatever the interface language.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "storage/report_history.h"

namespace velmora {

// One text cell. A text that begins with =, +, -, @, a tab or a carriage return gets a leading
// apostrophe, so a hostile file name cannot run as a spreadsheet formula; a text with a comma, a
// double quote or a line break is enclosed in double quotes with inner quotes doubled.
std::string csv_text_cell(std::string_view text);

// One row of cells, already formed, ended with CRLF.
std::string csv_row(const std::vector<std::string>& cells);

// The whole file: the byte-order mark, the title row with `generated` (the local time), then the
// scans, the flagged files of every scan and the security events, each newest first.
std::string report_csv(const ReportHistory& history, const std::string& generated);

// Writes report_csv for the current local time to `path`, whole or not at all (a temporary file
// renamed over it). Throws std::filesystem::filesystem_error.
void export_report_csv(const std::filesystem::path& path, const ReportHistory& history);

}  // namespace velmora
