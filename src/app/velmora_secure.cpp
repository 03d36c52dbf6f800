#include "app/velmora_secure.h"

#include "storage/install_reset.h"

namespace velmora {

VelmoraSecure::VelmoraSecure(QWidget* parent) : QMainWindow(parent) {
    // A new installation starts with an empty report history, before any window exists.
    reset_history_after_install();
    setWindowTitle(QStringLiteral("Velmora Secure | Perlindungan perangkat"));
    resize(1180, 760);
}

}  // namespace velmora
