/*
 * The user-facing texts of the VPN code: the validation messages, the status lines, prefixes for
 * failure details, and fallbacks when a tool prints nothing.
 */
#pragma once
// The VPN's own texts, shown as they stand.

namespace velmora {

inline constexpr const char* VPN_TITLE = "VPN";
// vpn_form_problem returns this text, the PSK text and the server text, checking them in that
// order and returning only the first that applies.
inline constexpr const char* VPN_TEXT_LOGIN_REQUIRED = "Username dan password wajib diisi.";
inline constexpr const char* VPN_TEXT_PSK_REQUIRED = "IPsec PSK wajib diisi untuk L2TP/IPsec.";
inline constexpr const char* VPN_TEXT_BAD_SERVER = "IP server tidak valid.";
// The muted NOT_CONNECTED status line of the session uses this text.
inline constexpr const char* VPN_TEXT_NOT_CONNECTED = "Belum tersambung";
// vpn_connected_text appends the trimmed server and then the type in parentheses.
inline constexpr const char* VPN_TEXT_CONNECTED_PREFIX = "Tersambung \xE2\x80\xA2 ";
inline constexpr const char* VPN_TEXT_PREPARING_WINDOWS = "Menyiapkan profil VPN Windows\xE2\x80\xA6";
inline constexpr const char* VPN_TEXT_PROFILE_FAILED = "Profil VPN gagal dibuat";
inline constexpr const char* VPN_TEXT_CONFIGURE_FAILED = "Gagal menjalankan konfigurasi VPN Windows: ";
inline constexpr const char* VPN_TEXT_PROFILE_REFUSED = "Profil VPN tidak dapat dibuat.\n\n";
inline constexpr const char* VPN_TEXT_WINDOWS_REFUSED = "Windows menolak pembuatan profil VPN.";
inline constexpr const char* VPN_TEXT_RASDIAL_FAILED = "Gagal menjalankan rasdial: ";
inline constexpr const char* VPN_TEXT_NO_NMCLI = "NetworkManager (nmcli) belum terpasang.";
inline constexpr const char* VPN_TEXT_TIMEOUT = "Koneksi timeout: ";
// nmcli takes the secrets as lines of its editor, where a control character cannot travel.
inline constexpr const char* VPN_TEXT_PASSWORD_CONTROL =
    "Password tidak boleh berisi karakter kontrol (tab, baris baru).";
inline constexpr const char* VPN_TEXT_PSK_CONTROL =
    "IPsec PSK tidak boleh berisi karakter kontrol (tab, baris baru).";
// error_box uses this and the disconnect text as fallbacks when both of a tool's streams are empty
// or blank.
inline constexpr const char* VPN_TEXT_CONNECT_FAILED = "Koneksi gagal";
inline constexpr const char* VPN_TEXT_DISCONNECT_FAILED = "Gagal memutuskan VPN";

}  // namespace velmora
