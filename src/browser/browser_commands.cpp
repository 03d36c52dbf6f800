/*
 * Holds the table of directly started browsers and builds the argument list that starts one
 * privately, adding a host resolver rule that maps chosen domains to 0.0.0.0.
 */
#include "browser/browser_commands.h"

namespace velmora {

const BrowserInfo* browser_info(BrowserKey key) {
    for (const BrowserInfo& browser : BROWSERS) {
        if (browser.key == key) {
            return &browser;
        }
    }
    return nullptr;
}

std::string resolver_rule(std::span<const std::string_view> domains) {
    std::string rules;
    for (std::string_view domain : domains) {
        rules += "MAP ";
        rules += domain;
        // Each domain ends with a comma, so the last one runs straight into the closing "EXCLUDE
        // localhost".
        rules += " 0.0.0.0,";
    }
    return "--host-resolver-rules=" + rules + "EXCLUDE localhost";
}

std::vector<std::string> browser_command(const BrowserInfo& browser, const std::string& program,
                                         const std::string& url) {
    std::vector<std::string> command = {program, std::string(browser.private_switch)};
    if (browser.resolver_rule) {
        command.push_back(resolver_rule());
    }
    command.push_back(url);
    return command;
}

}  // namespace velmora
