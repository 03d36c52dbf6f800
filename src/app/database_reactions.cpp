// Reaction to the end of a virus database update, made by the database update code.

#include "app/velmora_secure.h"

namespace velmora {

void VelmoraSecure::on_event(const DatabaseDoneEvent&) {}

}  // namespace velmora
