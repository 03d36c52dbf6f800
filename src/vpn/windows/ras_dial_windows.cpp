// windows.h first: the other system headers build on its types.
#include <windows.h>

#include <ras.h>
#include <raserror.h>

#include <cwchar>
#include <mutex>

#include "common/path_text.h"
#include "vpn/ras_dial.h"

namespace velmora {
namespace {

std::mutex dialer_mutex;
RasDialer& chosen_dialer() {
    static RasDialer dialer;
    return dialer;
}

std::string ras_error_text(DWORD code) {
    wchar_t text[512] = {};
    if (RasGetErrorStringW(code, text, 512) == 0) {
        return wide_to_utf8(text);
    }
    return "Remote Access error " + std::to_string(code);
}

template <std::size_t N>
void copy_into(WCHAR (&field)[N], const std::string& text) {
    std::wstring wide = utf8_to_wide(text);
    wcsncpy(field, wide.c_str(), N - 1);
    field[N - 1] = L'\0';
    SecureZeroMemory(wide.data(), wide.size() * sizeof(wchar_t));
}

// RasDial's notifier of type 2 (RasDialFunc2): called on a thread of the system at every change of
// the connection's state. It only wakes the dialling worker, which asks for the state itself.
DWORD WINAPI on_dial_state(ULONG_PTR callback_id, DWORD, HRASCONN, UINT, RASCONNSTATE, DWORD, DWORD) {
    SetEvent(reinterpret_cast<HANDLE>(callback_id));
    return 1;  // keep the notifications coming
}

// Hangs up and waits (briefly) until the system has released the connection, as RasHangUp asks.
void hang_up(HRASCONN connection) {
    RasHangUpW(connection);
    for (int i = 0; i < 60; ++i) {
        RASCONNSTATUSW status{};
        status.dwSize = sizeof status;
        if (RasGetConnectStatusW(connection, &status) == ERROR_INVALID_HANDLE) {
            return;
        }
        Sleep(50);
    }
}

}  // namespace

RasDialOutcome ras_dial(const std::string& entry, const std::string& user, const std::string& password,
                        std::chrono::milliseconds limit) {
    RasDialOutcome outcome;
    RASDIALPARAMSW params{};
    params.dwSize = sizeof params;
    copy_into(params.szEntryName, entry);
    copy_into(params.szUserName, user);
    copy_into(params.szPassword, password);
    HANDLE changed = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    if (!changed) {
        outcome.started = false;
        outcome.error = "CreateEvent failed";
        SecureZeroMemory(params.szPassword, sizeof params.szPassword);
        return outcome;
    }
    // With a notifier the call returns at once. No notifier type takes an event handle (0xFFFFFFFF
    // means a window for WM_RASDIALEVENT), so a RasDialFunc2 callback signals the event; its
    // callback id carries the handle.
    params.dwCallbackId = reinterpret_cast<ULONG_PTR>(changed);
    HRASCONN connection = nullptr;
    DWORD code =
        RasDialW(nullptr, nullptr, &params, 2, reinterpret_cast<LPVOID>(&on_dial_state), &connection);
    SecureZeroMemory(params.szPassword, sizeof params.szPassword);
    ULONGLONG end = GetTickCount64() + static_cast<ULONGLONG>(limit.count());
    while (code == 0) {
        RASCONNSTATUSW status{};
        status.dwSize = sizeof status;
        DWORD asked = RasGetConnectStatusW(connection, &status);
        if (asked != 0) {
            code = asked;
            break;
        }
        if (status.dwError != 0) {
            code = status.dwError;
            break;
        }
        if (status.rasconnstate == RASCS_Connected) {
            CloseHandle(changed);
            return outcome;
        }
        ULONGLONG now = GetTickCount64();
        if (now >= end) {
            hang_up(connection);
            CloseHandle(changed);
            outcome.timed_out = true;
            return outcome;
        }
        WaitForSingleObject(changed, static_cast<DWORD>(end - now));
    }
    if (connection) {
        hang_up(connection);
    }
    CloseHandle(changed);
    outcome.code = code;
    outcome.error = ras_error_text(code);
    return outcome;
}

void set_ras_dialer(RasDialer dialer) {
    std::lock_guard<std::mutex> lock(dialer_mutex);
    chosen_dialer() = std::move(dialer);
}

RasDialOutcome dial_vpn_entry(const std::string& entry, const std::string& user, const std::string& password,
                              std::chrono::milliseconds limit) {
    RasDialer dialer;
    {
        std::lock_guard<std::mutex> lock(dialer_mutex);
        dialer = chosen_dialer();
    }
    return dialer ? dialer(entry, user, password, limit) : ras_dial(entry, user, password, limit);
}

}  // namespace velmora
