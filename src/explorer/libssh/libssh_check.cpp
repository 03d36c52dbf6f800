// The libssh self-check.

#include <libssh/libssh.h>

#include "explorer/library_checks.h"

namespace velmora {

// Creates one libssh session and frees it again; returns false only when ssh_new gives no session.
bool libssh_loads() {
    ssh_session session = ssh_new();
    if (!session) {
        return false;
    }
    ssh_free(session);
    return true;
}

}  // namespace velmora
