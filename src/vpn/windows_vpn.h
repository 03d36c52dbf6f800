#pragma once
// The Windows profile, created for the current user by PowerShell's VPN cmdlets.

#ifndef _WIN32
#error "Windows only"
#endif

#include <string>

#include "platform/process.h"

namespace velmora {

// Runs the profile script (windows_vpn_script) through powershell.exe, which reads it on standard
// input; `vpn_type` is "l2tp" or "pptp". The result says whether PowerShell could start, timed out
// (20 seconds), and its status and output.
ProcessResult configure_windows_vpn(const std::string& name, const std::string& server,
                                    const std::string& vpn_type, const std::string& psk);

}  // namespace velmora
