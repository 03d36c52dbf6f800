// The libcurl self-check.

#include <curl/curl.h>

#include "explorer/library_checks.h"

namespace velmora {

// True when libcurl reports a non-empty version string for the running library.
bool libcurl_loads() {
    const curl_version_info_data* info = curl_version_info(CURLVERSION_NOW);
    return info && info->version && info->version[0] != '\0';
}

}  // namespace velmora
