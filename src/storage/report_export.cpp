/*
 * Builds the CSV export as one string in memory and writes it in one step. Each text goes through
 * csv_text_cell, which guards against formulas and quotes as needed, and csv_row joins cells that
 * are already formed. report_csv lays out three sections, each with a heading row and a column
 * row, with blank lines between them.
 */
#include "storage/report_export.h"

#include "common/time_text.h"
#include "platform/file_ops.h"

namespace velmora {
namespace {

constexpr std::string_view BYTE_ORDER_MARK = "\xEF\xBB\xBF";
constexpr std::string_view LINE_END = "\r\n";

// Leading characters with which a spreadsheet starts a formula (or hides one behind).
bool starts_like_a_formula(std::string_view text) {
    // A leading minus counts too, so the text "-5" is exported as "'-5". Number cells skip this
    // check and keep negative values plain.
    return !text.empty() && std::string_view("=+-@\t\r").find(text.front()) != std::string_view::npos;
}

std::string number_cell(std::int64_t value) {
    return std::to_string(value);
}

}  // namespace

std::string csv_text_cell(std::string_view text) {
    std::string cell;
    if (starts_like_a_formula(text)) {
        cell += '\'';
    }
    cell += text;
    // The quoting test runs after the apostrophe is added, and the apostrophe itself never forces
    // quoting.
    if (cell.find_first_of(",\"\r\n") == std::string::npos) {
        return cell;
    }
    std::string quoted = "\"";
    for (char c : cell) {
        // For a"b the result is "a""b": each inner quote is doubled and the whole cell is enclosed
        // in quotes.
        if (c == '"') {
            quoted += '"';
        }
        quoted += c;
    }
    quoted += '"';
    return quoted;
}

std::string csv_row(const std::vector<std::string>& cells) {
    std::string row;
    for (std::size_t i = 0; i < cells.size(); ++i) {
        if (i > 0) {
            row += ',';
        }
        // Cells are joined exactly as given and csv_row quotes nothing itself, so callers pass
        // cells already formed by csv_text_cell or number_cell.
        row += cells[i];
    }
    row += LINE_END;
    return row;
}

std::string report_csv(const ReportHistory& history, const std::string& generated) {
    auto text = [](std::string_view value) { return csv_text_cell(value); };
    std::string out(BYTE_ORDER_MARK);
    out += csv_row({text("Velmora Secure - Laporan keamanan"), text(generated)});
    // An empty line follows the title row, as it follows each section, to separate the blocks.
    out += LINE_END;

    out += csv_row({text("Riwayat pemindaian")});
    out += csv_row({text("Waktu"), text("Lokasi"), text("File"), text("Ancaman"), text("Tinjau"),
                    text("Hasil"), text("Durasi (detik)")});
    // The history is kept oldest first, so iterating in reverse puts the newest scan on top.
    for (auto scan = history.scans.rbegin(); scan != history.scans.rend(); ++scan) {
        out += csv_row({text(scan->date), text(scan->target), number_cell(scan->files),
                        number_cell(scan->threats), number_cell(scan->reviews), text(scan->result),
                        number_cell(scan->duration)});
    }
    out += LINE_END;

    out += csv_row({text("File bermasalah")});
    out += csv_row({text("Waktu pemindaian"), text("File"), text("Status"), text("SHA-256")});
    for (auto scan = history.scans.rbegin(); scan != history.scans.rend(); ++scan) {
        for (const FlaggedItem& item : scan->flagged) {
            out += csv_row({text(scan->date), text(item.path), text(item.status), text(item.sha256)});
        }
    }
    out += LINE_END;

    out += csv_row({text("Aktivitas perlindungan")});
    out += csv_row({text("Waktu"), text("Jenis"), text("Detail")});
    for (auto event = history.events.rbegin(); event != history.events.rend(); ++event) {
        out += csv_row({text(event->date), text(event->kind), text(event->detail)});
    }
    return out;
}

void export_report_csv(const std::filesystem::path& path, const ReportHistory& history) {
    write_file_atomic(path, report_csv(history, local_time_text()));
}

}  // namespace velmora
