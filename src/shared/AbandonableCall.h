// A blocking call that cannot be interrupted itself (the resolver's getaddrinfo and getnameinfo
// can sit out a silent DNS server for many seconds) run so that its caller can walk away from it:
// the call runs on a detached thread and the caller waits for its answer or for the CancelSignal,
// whichever comes first. An abandoned call runs on to its own end; its late answer goes into the
// state both sides share (shared_ptr-owned) and is dropped with it by whichever lets go last.
#pragma once

#include "shared/CancelSignal.h"

#include <cerrno>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <type_traits>
#include <utility>

#include <poll.h>

namespace tarvelin {

namespace detail {

// Waits until done has fired (true) or cancel has (false).
inline bool waitDoneOrCancelled(const CancelSignal& done, const CancelSignal& cancel)
{
    // A signal without a descriptor is only looked at, so the wait then goes in short steps.
    const bool bothFds = done.fd() >= 0 && cancel.fd() >= 0;
    for (;;) {
        if (cancel.fired())
            return false;
        if (done.fired())
            return true;
        pollfd fds[2] = {{done.fd(), POLLIN, 0}, {cancel.fd(), POLLIN, 0}};
        if (::poll(fds, 2, bothFds ? -1 : 20) < 0 && errno != EINTR && errno != ENOMEM)
            return done.fired();  // cannot wait at all: treat it as ended by whichever fired
    }
}

}  // namespace detail

// Runs call() and returns its result, or none when cancel fired before the result came (also
// when it had fired before the call). Without a signal the call runs on the calling thread, as
// it does when no thread can be had. An exception of the call reaches the caller. The call is
// moved to the worker: it must own everything it uses (copies, not references to the caller's
// locals), since it may outlive the caller's wait.
template <class Call>
std::optional<std::invoke_result_t<Call&>> runAbandonable(Call call, const CancelSignal* cancel)
{
    using Result = std::invoke_result_t<Call&>;
    if (cancel == nullptr)
        return call();
    if (cancel->fired())
        return std::nullopt;

    // The call lives in the shared state too, so that it is still there to be run here when no
    // thread can be had.
    struct Shared {
        explicit Shared(Call&& c) : call(std::move(c)) {}
        Call call;
        CancelSignal done;
        std::mutex mutex;
        std::optional<Result> answer;
        std::exception_ptr error;
    };
    auto shared = std::make_shared<Shared>(std::move(call));
    try {
        std::thread([shared] {
            std::optional<Result> answer;
            std::exception_ptr error;
            try {
                answer.emplace(shared->call());
            } catch (...) {
                error = std::current_exception();
            }
            {
                std::lock_guard lock(shared->mutex);
                shared->answer = std::move(answer);
                shared->error = error;
            }
            shared->done.fire();
        }).detach();
    } catch (const std::system_error&) {
        return shared->call();
    }

    if (!detail::waitDoneOrCancelled(shared->done, *cancel))
        return std::nullopt;  // abandoned: the worker drops its answer with the shared state
    std::lock_guard lock(shared->mutex);
    if (shared->error)
        std::rethrow_exception(shared->error);
    return std::move(shared->answer);
}

}  // namespace tarvelin
