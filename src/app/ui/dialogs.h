#pragma once
// Every message box, file dialog and one-line prompt of the window goes through this seam, so
// tests can answer them. The window owns one; QtDialogs shows the real ones.

#include <QString>
#include <QStringList>
#include <optional>

class QWidget;

namespace velmora {

class Dialogs {
  public:
    virtual ~Dialogs() = default;

    // Yes/no question; true for "Yes".
    virtual bool ask_yes_no(QWidget* parent, const QString& title, const QString& text) = 0;
    virtual void show_info(QWidget* parent, const QString& title, const QString& text) = 0;
    virtual void show_warning(QWidget* parent, const QString& title, const QString& text) = 0;
    virtual void show_error(QWidget* parent, const QString& title, const QString& text) = 0;

    // The chosen path, or an empty text on cancel. `filters` in the "Name (*.ext);;Other (*)" form.
    virtual QString choose_folder(QWidget* parent, const QString& title, const QString& start) = 0;
    virtual QString open_file(QWidget* parent, const QString& title, const QString& start,
                              const QString& filters) = 0;
    // Several files at once, or an empty list on cancel.
    virtual QStringList open_files(QWidget* parent, const QString& title, const QString& start,
                                   const QString& filters) {
        QString one = open_file(parent, title, start, filters);
        return one.isEmpty() ? QStringList{} : QStringList{one};
    }
    // `start` is the proposed path (folder and file name); asks before replacing a file. A name typed
    // without an extension gets `default_suffix` (without its dot) before that question, so the
    // question names the file that will be written.
    virtual QString save_file(QWidget* parent, const QString& title, const QString& start,
                              const QString& filters, const QString& default_suffix = {}) = 0;

    // One line of text, or nothing on cancel; `masked` hides what is typed.
    virtual std::optional<QString> ask_text(QWidget* parent, const QString& title, const QString& label,
                                            const QString& text, bool masked) = 0;
};

// The real dialogs of the window toolkit.
class QtDialogs : public Dialogs {
  public:
    bool ask_yes_no(QWidget* parent, const QString& title, const QString& text) override;
    void show_info(QWidget* parent, const QString& title, const QString& text) override;
    void show_warning(QWidget* parent, const QString& title, const QString& text) override;
    void show_error(QWidget* parent, const QString& title, const QString& text) override;
    QString choose_folder(QWidget* parent, const QString& title, const QString& start) override;
    QString open_file(QWidget* parent, const QString& title, const QString& start,
                      const QString& filters) override;
    QStringList open_files(QWidget* parent, const QString& title, const QString& start,
                           const QString& filters) override;
    QString save_file(QWidget* parent, const QString& title, const QString& start, const QString& filters,
                      const QString& default_suffix = {}) override;
    std::optional<QString> ask_text(QWidget* parent, const QString& title, const QString& label,
                                    const QString& text, bool masked) override;
};

}  // namespace velmora
