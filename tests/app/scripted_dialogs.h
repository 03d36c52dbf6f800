#pragma once
// Dialog answers for window tests: every message box and file dialog is recorded, and answered
// from the script (no answer left: "No" and cancel).

#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/ui/dialogs.h"

namespace velmora::test {

struct DialogCall {
    std::string kind;  // question, info, warning, error, folder, open, save, text
    QString title;
    QString text;  // the message, or the start path of a file dialog
    QString filters;
    QString suffix;  // a save dialog's default suffix
};

struct DialogScript {
    std::deque<bool> answers;   // yes/no questions
    std::deque<QString> paths;  // folder, open and save dialogs; empty text is cancel
    std::vector<DialogCall> calls;
    // Runs as each dialog opens, to see the window as the user sees it behind the dialog.
    std::function<void(const DialogCall&)> on_call;

    void record(DialogCall call) {
        calls.push_back(std::move(call));
        if (on_call) {
            on_call(calls.back());
        }
    }

    std::vector<DialogCall> of(const std::string& kind) const {
        std::vector<DialogCall> out;
        for (const auto& call : calls) {
            if (call.kind == kind) {
                out.push_back(call);
            }
        }
        return out;
    }
};

class ScriptedDialogs : public Dialogs {
  public:
    explicit ScriptedDialogs(std::shared_ptr<DialogScript> script) : script_(std::move(script)) {}

    bool ask_yes_no(QWidget*, const QString& title, const QString& text) override {
        script_->record({"question", title, text, {}, {}});
        if (script_->answers.empty()) {
            return false;
        }
        bool answer = script_->answers.front();
        script_->answers.pop_front();
        return answer;
    }
    void show_info(QWidget*, const QString& title, const QString& text) override {
        script_->record({"info", title, text, {}, {}});
    }
    void show_warning(QWidget*, const QString& title, const QString& text) override {
        script_->record({"warning", title, text, {}, {}});
    }
    void show_error(QWidget*, const QString& title, const QString& text) override {
        script_->record({"error", title, text, {}, {}});
    }
    QString choose_folder(QWidget*, const QString& title, const QString& start) override {
        script_->record({"folder", title, start, {}, {}});
        return next_path();
    }
    QString open_file(QWidget*, const QString& title, const QString& start, const QString& filters) override {
        script_->record({"open", title, start, filters, {}});
        return next_path();
    }
    // One scripted path answers the whole dialog; several files are written one per line.
    QStringList open_files(QWidget*, const QString& title, const QString& start,
                           const QString& filters) override {
        script_->record({"open", title, start, filters, {}});
        QString answer = next_path();
        return answer.isEmpty() ? QStringList{} : answer.split(QLatin1Char('\n'));
    }
    // Like the real dialog, a name without an extension gets the default suffix.
    QString save_file(QWidget*, const QString& title, const QString& start, const QString& filters,
                      const QString& default_suffix) override {
        script_->record({"save", title, start, filters, default_suffix});
        QString path = next_path();
        if (!path.isEmpty() && !default_suffix.isEmpty() && QFileInfo(path).suffix().isEmpty()) {
            path += QLatin1Char('.') + default_suffix;
        }
        return path;
    }
    std::optional<QString> ask_text(QWidget*, const QString& title, const QString& label, const QString&,
                                    bool) override {
        script_->record({"text", title, label, {}, {}});
        if (script_->paths.empty()) {
            return std::nullopt;
        }
        return next_path();
    }

  private:
    QString next_path() {
        if (script_->paths.empty()) {
            return {};
        }
        QString path = script_->paths.front();
        script_->paths.pop_front();
        return path;
    }

    std::shared_ptr<DialogScript> script_;
};

}  // namespace velmora::test
