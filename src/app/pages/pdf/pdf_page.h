#pragma once
// The PDF Tools page: three tabs (compress, merge, the editor's entry), the merge list, and the two
// whole-file operations, which the user waits for while the window keeps painting.

#include <QMap>
#include <QPointer>
#include <QString>
#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

#include "app/pages/pdf/pdf_merge_list.h"
#include "app/ui/page.h"
#include "pdf/compress.h"
#include "pdf/page_renderer.h"
#include "pdf/pdf_library.h"

class QListWidget;
class QPushButton;
class QWidget;

namespace velmora {

class PdfEditor;

class PdfPage : public Page {
  public:
    explicit PdfPage(Shell& shell);

    void show() override;

    void select_tab(const QString& name);
    void add_pdf_files();
    void refresh_pdf_list();
    void remove_pdf();
    void move_pdf(int direction);
    void compress_pdf();
    void merge_pdf();
    // Asks for the file, prepares its preview and opens an editor window on it.
    void open_pdf_editor();

    // The tools the operations use, replaceable for tests.
    std::function<std::optional<PdfLibrary>()> pdf_library = _pdf_library;
    std::function<CompressOptions()> compress_tools = CompressOptions::installed;
    std::function<OpenResult(const std::filesystem::path&)> open_renderer =
        [](const std::filesystem::path& source) { return open_page_renderer(source); };

    // ---- state and widgets
    PdfMergeList pdf_merge_selection;
    QPointer<QListWidget> pdf_merge_list;
    QMap<QString, QPointer<QPushButton>> tab_buttons;
    QMap<QString, QPointer<QWidget>> tab_panels;
    QString current_tab;
    // The editor windows opened from this page that are still open, oldest first.
    std::vector<QPointer<PdfEditor>> editors;

  private:
    QWidget* _compress_panel(QWidget* parent);
    QWidget* _merge_panel(QWidget* parent);
    QWidget* _edit_panel(QWidget* parent);
};

}  // namespace velmora
