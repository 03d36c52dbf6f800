#pragma once
// Helpers for the pages that hand addresses to other programs and show small icons: recording
// stand-ins for the programs they start, the texts a page shows, icon files of a given size.

#include <QAbstractButton>
#include <QImage>
#include <QLabel>
#include <QStringList>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/ui/text_convert.h"
#include "app/window/velmora_secure.h"
#include "support/stand_in.h"
#include "support/temp_dir.h"
#include "window_fixture.h"

namespace velmora::test {

// A stand-in `name` on `tools` that writes its arguments, one a line, to `record` and ends.
inline void add_recorder(const StandInPath& tools, const std::string& name,
                         const std::filesystem::path& record) {
    tools.add(name, "printf '%s\\n' \"$@\" > '" + record.string() + ".tmp' && mv '" + record.string() +
                        ".tmp' '" + record.string() + "'");
}

// The arguments a recorder saw, once it has run.
inline std::optional<std::vector<std::string>> wait_for_record(const std::filesystem::path& record) {
    if (!qt_wait_until([&] { return std::filesystem::exists(record); })) {
        return std::nullopt;
    }
    std::istringstream lines(read_file(record));
    std::vector<std::string> args;
    for (std::string arg; std::getline(lines, arg);) {
        args.push_back(arg);
    }
    return args;
}

// The texts of the page area's labels and buttons.
inline QStringList page_texts(VelmoraSecure& window) {
    QStringList texts;
    for (QWidget* widget : window.page->findChildren<QWidget*>()) {
        if (auto* label = qobject_cast<QLabel*>(widget)) {
            texts << label->text();
        } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
            texts << button->text();
        }
    }
    return texts;
}

// A PNG file of one colour.
inline void write_png(const std::filesystem::path& file, int width, int height) {
    std::filesystem::create_directories(file.parent_path());
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(QColor(11, 116, 201));
    ASSERT_TRUE(image.save(qpath(file), "PNG"));
}

// The size at which a button shows its icon; empty when it has none.
inline QSize shown_icon_size(const QAbstractButton* button) {
    if (button->icon().isNull()) {
        return {};
    }
    QSize available = button->icon().availableSizes().value(0);
    return button->iconSize() == available ? available : QSize();
}

}  // namespace velmora::test
