/*
 * Produces PowerShell source for the Windows VPN profile. powershell_literal single-quotes a text.
 * powershell_text uses utf16_units to rewrite any value as a printable-ASCII expression of literal
 * runs and [char] codes. windows_vpn_script joins these into one statement sequence: remove the
 * same-named profile and the legacy ones, add the new profile, then verify it exists.
 * powershell_stdin_input wraps that script for standard input.
 */
#include "vpn/powershell_script.h"

#include <cstdint>
#include <cstdio>

#include "common/utf8.h"
#include "vpn/vpn_form.h"

namespace velmora {
namespace {

// The UTF-16 code units of the text; bytes that are not UTF-8 count as Latin-1 characters.
std::u16string utf16_units(const std::string& text) {
    // Text that fails UTF-8 decoding is taken byte by byte, each byte becoming code point 0 to
    // 255.
    std::u32string points;
    if (auto decoded = utf8_code_points(text)) {
        points = *decoded;
    } else {
        for (char c : text) {
            points += static_cast<char32_t>(static_cast<unsigned char>(c));
        }
    }
    std::u16string out;
    for (char32_t code : points) {
        // Code points above the BMP become a surrogate pair. Example: U+1F600 gives 0xF600, so
        // high = 0xD800 + 0x3D = 0xD83D and low = 0xDC00 + 0x200 = 0xDE00.
        if (code >= 0x10000) {
            code -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (code >> 10));
            out += static_cast<char16_t>(0xDC00 + (code & 0x3FF));
        } else {
            out += static_cast<char16_t>(code);
        }
    }
    return out;
}

bool printable_ascii(char16_t unit) {
    // This is the range 0x20 to 0x7E, so tab, line breaks, DEL and every non-ASCII unit are
    // excluded.
    return unit >= 0x20 && unit < 0x7F;
}

}  // namespace

std::string powershell_literal(const std::string& value) {
    std::string out = "'";
    for (char c : value) {
        out += c;
        if (c == '\'') {
            out += '\'';
        }
    }
    return out + "'";
}

std::string powershell_text(const std::string& value) {
    std::u16string units = utf16_units(value);
    bool plain = true;
    for (char16_t unit : units) {
        plain = plain && printable_ascii(unit);
    }
    // An empty value is plain as well and becomes ''.
    if (plain) {
        return powershell_literal(value);
    }
    // ('' + 'abc' + [char]0x00E9 + ...): a string first, so every [char] joins as text.
    std::string out = "(''";
    std::string run;
    // Pending printable units are emitted as one quoted literal before each [char] code and once
    // at the end, so the original order is kept. Example: "aé" becomes ('' + 'a' + [char]0x00E9).
    auto flush = [&] {
        if (!run.empty()) {
            out += " + " + powershell_literal(run);
            run.clear();
        }
    };
    for (char16_t unit : units) {
        if (printable_ascii(unit)) {
            run += static_cast<char>(unit);
        } else {
            flush();
            char code[16];
            // Every UTF-16 unit fits in four hex digits. " + [char]0x" plus four digits plus the
            // terminator is exactly 16 bytes.
            std::snprintf(code, sizeof code, " + [char]0x%04X", static_cast<unsigned>(unit));
            out += code;
        }
    }
    flush();
    return out + ")";
}

std::string windows_vpn_script(const std::string& name, const std::string& server,
                               const std::string& type_word, const std::string& psk) {
    std::string literal_name = powershell_text(name);
    std::string address = powershell_text(server);
    // Any type_word other than "l2tp" takes the PPTP branch. Only L2TP passes the pre-shared key,
    // and it requires encryption while PPTP leaves it optional.
    std::string profile = type_word == "l2tp"
                              ? "Add-VpnConnection -Name " + literal_name + " -ServerAddress " + address +
                                    " -TunnelType L2tp -L2tpPsk " + powershell_text(psk) +
                                    " -EncryptionLevel Required -AuthenticationMethod MSChapv2 "
                                    "-RememberCredential -Force | Out-Null"
                              : "Add-VpnConnection -Name " + literal_name + " -ServerAddress " + address +
                                    " -TunnelType Pptp -EncryptionLevel Optional -AuthenticationMethod "
                                    "MSChapv2 -RememberCredential "
                                    "-Force | Out-Null";
    std::string legacy;
    for (const char* old : LEGACY_VPN_NAMES) {
        legacy += (legacy.empty() ? "" : ", ") + powershell_literal(old);
    }
    // The same-named profile is removed with -ErrorAction Stop, so a failed removal aborts before
    // Add-VpnConnection. Legacy removals continue silently on error. The final Get-VpnConnection
    // throws when the profile still does not exist after the add.
    return "$ErrorActionPreference = 'Stop'; $name = " + literal_name +
           "; Get-VpnConnection -Name $name -ErrorAction SilentlyContinue | Remove-VpnConnection -Force "
           "-ErrorAction Stop; foreach ($old in " +
           legacy +
           ") { Get-VpnConnection -Name $old -ErrorAction SilentlyContinue | Remove-VpnConnection -Force "
           "-ErrorAction SilentlyContinue }; " +
           profile +
           "; if (-not (Get-VpnConnection -Name $name -ErrorAction SilentlyContinue)) { throw 'Windows "
           "tidak dapat membuat profil VPN.' }";
}

std::string powershell_stdin_input(const std::string& script) {
    return "try { " + script + " } catch { [Console]::Error.WriteLine($_.Exception.Message); exit 1 }\n\n";
}

}  // namespace velmora
