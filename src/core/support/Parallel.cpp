/*
 * Runs one worker on several threads, the caller's included, and reports failures only after every
 * started thread has been joined. Each thread stores its exception in a slot of its own, in a
 * vector that is not resized afterwards, so no lock is needed; the joins make the slots readable
 * here. A process-wide atomic pointer lets a living FailingStarts object make thread starts fail.
 */
#include "support/Parallel.h"

#include <system_error>
#include <thread>
#include <vector>

namespace vok {

namespace {

std::atomic<Parallel::FailingStarts*> g_failingStarts = nullptr;

} // namespace

void Parallel::run(std::size_t threads, const std::function<void()>& worker) {
    const std::size_t helpers = threads > 1 ? threads - 1 : 0;
    std::vector<std::exception_ptr> errors(helpers + 1);
    std::vector<std::thread> started;
    started.reserve(helpers);
    for (std::size_t i = 0; i < helpers; ++i) {
        std::exception_ptr& error = errors[i + 1];
        try {
            if (FailingStarts* failing = g_failingStarts.load();
                failing && failing->m_tried++ >= failing->m_allowed)
                throw std::system_error(
                    std::make_error_code(std::errc::resource_unavailable_try_again));
            // Capturing by reference relies on the joins below: the worker and the error slots
            // outlive every helper.
            started.emplace_back([&worker, &error] {
                try {
                    worker();
                } catch (...) {
                    error = std::current_exception();
                }
            });
        } catch (...) {
            break; // fewer threads; the ones running, this one at least, take what is left
        }
    }
    // The caller's exception has to wait as well, because destroying a std::thread that is still
    // joinable terminates the process.
    try {
        worker();
    } catch (...) {
        errors[0] = std::current_exception();
    }
    for (std::thread& thread : started)
        thread.join();
    for (const std::exception_ptr& error : errors)
        if (error)
            std::rethrow_exception(error);
}

Parallel::FailingStarts::FailingStarts(std::size_t allowed)
    : m_allowed(allowed) {
    g_failingStarts = this;
}

Parallel::FailingStarts::~FailingStarts() {
    g_failingStarts = nullptr;
}

} // namespace vok
