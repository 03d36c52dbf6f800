#pragma once
// Everything the File Explorer page shows and changes, kept for the program's lifetime: the form's
// values, the folder history, the connection state and the last listing. The page draws it and
// forwards the user's actions here; nothing in it depends on the window toolkit.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/ui_event.h"
#include "explorer/remote_listing.h"

namespace velmora {

// The credential section of the remembered explorer login.
inline constexpr const char* EXPLORER_SECTION = "explorer";

// "445" for SMB, "21" for FTP, "22" for SFTP.
std::string explorer_default_port(const std::string& protocol);

// One line of the list view, and the glyph of a tile: "▣" for a folder, "▢" for a file.
std::string explorer_entry_glyph(bool is_folder);
std::string explorer_entry_line(const RemoteEntry& entry);

class ExplorerSession {
  public:
    // The form.
    std::string protocol = "SMB";
    std::string host;
    std::string port = "445";
    std::string user;
    std::string password;
    std::string path;  // the folder
    bool remember = false;
    std::string view = "list";  // or "icon"

    // The state.
    std::string status = "Enter a server and select Connect.";
    bool connected = false;
    bool loading = false;
    std::vector<RemoteEntry> entries;
    std::vector<std::string> history;  // empty until the first refresh
    std::size_t history_index = 0;

    // Takes the remembered login (the fields of the saved section; empty when nothing is saved).
    void restore(const std::map<std::string, std::string>& saved);

    // A protocol choice: with `reset_values` the port becomes the protocol's default and the folder
    // empty (SMB) or "/" (FTP, SFTP).
    void change_protocol(bool reset_values = true);
    // SMB folders are chosen by opening shares and folders, never typed.
    bool folder_row_visible() const { return protocol != "SMB"; }

    // What each listing may take; tests shorten it.
    ListingLimits limits;

    // Checks the form and, when a listing may start, marks it running and returns its request;
    // otherwise the status tells why. While a listing runs nothing happens, unless
    // `replace_running` (a Connect, another folder): that listing is then given up for the new one.
    std::optional<ListingRequest> begin_refresh(bool reset_history = false, bool replace_running = false);
    // The limits, the give-up flag and the number of the listing that begin_refresh started.
    ListingControl running_listing() const;
    // Gives the running listing up: it ends as soon as it can, and its answer changes nothing.
    void give_up_listing();
    // Whether an answer belongs to the listing that runs now (any other is stale).
    bool answers_running_listing(std::uint64_t listing) const { return loading && listing == listing_; }

    // Navigation. Each changes the folder and the history; the caller then refreshes when it
    // returns true (open_entry: a folder was opened; back: a step was taken). parent always asks for
    // a refresh, which reloads the folder when it is already the top.
    bool open_entry(std::size_t index);
    bool parent();
    bool back();

    // The drain's reactions to the running listing's answer (stale answers are ignored).
    // take_entries returns true when this listing made the connection, the moment at which a
    // ticked remember box stores the login that worked.
    bool take_entries(const ExplorerEntriesEvent& event);
    void take_error(const ExplorerErrorEvent& event);

    // Ends the connection state (the connect button, and the VPN going down): gives up a running
    // listing, closes what Windows holds open for an SMB server, clears the entries and says
    // "Disconnected.". Folder and history stay.
    void disconnect();

    // The remember box's values in their stored order; stored only while `remember` is set.
    std::vector<std::pair<std::string, std::string>> login_to_remember() const;

    std::string badge_text() const { return connected ? "● Connected" : ""; }
    std::string connect_button_text() const { return connected ? "Disconnect" : "Connect"; }

  private:
    void move_to(const std::string& next);

    std::uint64_t listing_ = 0;                   // the number of the latest listing
    std::shared_ptr<std::atomic<bool>> running_;  // its give-up flag while it runs
};

}  // namespace velmora
