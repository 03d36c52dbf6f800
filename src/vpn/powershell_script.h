#pragma once
// The PowerShell script that creates the Windows VPN profile. It reaches PowerShell on standard
// input (`-Command -`), never on the command line, because it carries the pre-shared key.

#include <string>

namespace velmora {

// A single-quoted PowerShell literal: every single quote doubled.
std::string powershell_literal(const std::string& value);

// The value as a PowerShell expression made only of printable ASCII: the literal itself when the
// value is printable ASCII, else single-quoted pieces joined with [char] codes, so that no code page
// on the way to PowerShell can change a character and no line break can end the statement.
std::string powershell_text(const std::string& value);

// The one-line script; `type_word` is "l2tp" or "pptp".
std::string windows_vpn_script(const std::string& name, const std::string& server,
                               const std::string& type_word, const std::string& psk);

// What PowerShell reads on standard input for a script. Input read there runs statement by statement,
// as if typed at a prompt, where neither $ErrorActionPreference nor the exit status reports a failed
// step: the script runs as one try statement whose catch writes the error and exits with status 1.
// The blank line completes the statement (a try may be followed by more clauses).
std::string powershell_stdin_input(const std::string& script);

}  // namespace velmora
