// Reactions to the cleaner's events. They concern the cleaner page only; until it exists nothing
// shows them.

#include "app/velmora_secure.h"

namespace velmora {

void VelmoraSecure::on_event(const FoundEvent&) {}

void VelmoraSecure::on_event(const InspectDoneEvent&) {}

void VelmoraSecure::on_event(const CleanedEvent&) {}

void VelmoraSecure::on_event(const CleanerErrorEvent& event) {
    cleaner_errors.push_back(event.category + ": " + event.error);
}

void VelmoraSecure::on_event(const CleanDoneEvent&) {}

void VelmoraSecure::on_event(const DuplicatesDoneEvent& event) {
    duplicate_files = event.duplicates;
}

}  // namespace velmora
