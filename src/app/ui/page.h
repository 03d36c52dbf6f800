#pragma once
// The page protocol. Every page but the dashboard is built afresh into the page area when its rail
// item is pressed, after the previous page's widgets are destroyed, and is translated into the
// chosen language once the window is idle. A page object lives as long as the window; its widgets
// only while the page is shown, so what must outlive them lives in the feature's state object.

#include <QObject>
#include <QString>

class QVBoxLayout;
class QWidget;

namespace velmora {

class Dialogs;
class Shell;

class Page : public QObject {
  public:
    explicit Page(Shell& shell);

    // Builds the page into the page area (the dashboard: raises it again).
    virtual void show() = 0;

  protected:
    // Covers the dashboard with the emptied page area; the page builds into the returned layout.
    QVBoxLayout* begin_page();
    // The page area: the parent of every widget a page builds.
    QWidget* area() const;
    // The translation pass, when the window is next idle.
    void schedule_translation();
    // The main window, the parent of the page's dialogs.
    QWidget* window() const;

    Dialogs& dialogs() const;
    bool english() const;
    // `text` in the chosen language when the translation table knows it, else as it is.
    QString shown(const QString& text) const;

    Shell& shell_;
};

}  // namespace velmora
