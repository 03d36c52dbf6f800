#pragma once
// The File Explorer page: a server form and the remote folder as a list or as tiles. Every move
// reloads one folder through a listing worker; the page draws the ExplorerSession that the window
// keeps, so values, entries and history survive leaving the page.

#include <QPointer>
#include <QString>

#include "app/pages/explorer/explorer_login_store.h"
#include "app/ui/page.h"
#include "common/ui_event.h"

class QAbstractItemView;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QWidget;

namespace velmora {

class ExplorerSession;
class ExplorerEntryModel;

class ExplorerPage : public Page {
  public:
    ExplorerPage(Shell& shell, ExplorerSession& session, ExplorerLoginStore store = program_login_store());

    void show() override;  // show_file_explorer
    // Tests watch what the remember box stores.
    void set_login_store(ExplorerLoginStore store) { store_ = std::move(store); }
    void on_event(const ExplorerEntriesEvent& event);
    void on_event(const ExplorerErrorEvent& event);

    void change_protocol(bool reset_values = true);
    void explorer_render_entries();
    void explorer_toggle_connection();
    void explorer_set_connection(bool connected);
    void explorer_remember_changed();
    // Ends the connection state; the VPN going down calls it too.
    void explorer_disconnect();
    // `replace_running`: a Connect or another folder gives up a listing that still runs.
    void explorer_refresh(bool reset_history = false, bool replace_running = false);
    void explorer_open_selected();
    void explorer_open_entry(int index);
    void explorer_parent();
    void explorer_back();
    void explorer_open_windows();

    ExplorerSession& session;

    // ---- widgets, while the page is shown
    QPointer<QComboBox> protocol_box;
    QPointer<QLineEdit> host_field, port_field, user_field, password_field, path_field;
    QPointer<QLabel> path_label;
    QPointer<QCheckBox> explorer_remember_check;
    QPointer<QPushButton> explorer_connect_button;
    QPointer<QLabel> status_label;
    QPointer<QLabel> explorer_connection_badge;
    QPointer<QFrame> explorer_content;
    QPointer<QListView> explorer_list;   // the list view
    QPointer<QListView> explorer_tiles;  // the tile view
    QPointer<QPushButton> back_button, parent_button, refresh_button, open_windows_button;
    QPointer<QButtonGroup> view_switch;

  private:
    void set_status(const std::string& text);
    void show_form_values();

    ExplorerLoginStore store_;
    bool built_ = false;
};

}  // namespace velmora
