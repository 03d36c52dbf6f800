#pragma once
// The VPN page: the connection form (server, user, password, pre-shared key, tunnel type, the
// remember box), the status line, one visible button (connect or disconnect) and the VPN's message
// dialog. The form's values and the last known state live in the window's VpnSession, which also
// decides what each operation shows; the page draws it. Connecting and disconnecting wait for the
// system's tools on a worker while the window keeps painting with its input blocked.

#include <QPointer>
#include <QString>
#include <functional>

#include "app/ui/page.h"
#include "common/ui_event.h"
#include "vpn/vpn_outcome.h"

class QCheckBox;
class QComboBox;
class QDialog;
class QLabel;
class QLineEdit;
class QPushButton;

namespace velmora {

class VpnSession;

class VpnPage : public Page {
  public:
    VpnPage(Shell& shell, VpnSession& session);

    void show() override;  // show_vpn
    // apply_vpn_status: the probe's answer from the drain.
    void on_event(const VpnStatusStateEvent& event);

    void set_vpn_connection_controls(bool connected);
    void edit_vpn_server();
    void lock_vpn_server();
    void toggle_vpn_psk();
    void vpn_popup(const QString& title, const QString& message);

    void connect_vpn();
    void disconnect_vpn();
    // Starts the status probe on a worker; its answer comes back through the drain.
    void refresh_vpn_status();
    void vpn_remember_changed();

    VpnSession& session;

    // ---- widgets, while the page is shown
    QPointer<QLineEdit> vpn_server_entry;
    QPointer<QLineEdit> vpn_user_entry;
    QPointer<QLineEdit> vpn_password_entry;
    QPointer<QLabel> vpn_psk_label;
    QPointer<QLineEdit> vpn_psk_entry;
    QPointer<QComboBox> vpn_type_combo;
    QPointer<QCheckBox> vpn_remember_box;
    QPointer<QLabel> vpn_status;
    QPointer<QPushButton> connect_vpn_button;
    QPointer<QPushButton> disconnect_button;
    QPointer<QDialog> popup;

  private:
    // Draws what an operation of the session asks for.
    void apply(const VpnOutcome& outcome);
    void set_status_line(const VpnStatusLine& line);
    // Runs `work` on a worker and waits for it with the window's input blocked, a busy cursor and
    // the drain paused; the window keeps painting.
    void wait_for(std::function<void()> work);

    QMetaObject::Connection lock_on_return_;
};

}  // namespace velmora
