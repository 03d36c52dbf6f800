/*
 * Starts `work` on a detached thread, and turns std::thread's std::system_error into returned
 * text.
 */
#include "app/events/worker_start.h"

#include <system_error>
#include <thread>

namespace velmora {

std::string start_worker(std::function<void()> work) {
    try {
        std::thread(std::move(work)).detach();
    } catch (const std::system_error& error) {
        return error.what();
    }
    return {};
}

}  // namespace velmora
