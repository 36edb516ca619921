// Engine::Job: one running operation as the engine keeps it (its id, cancel signal and thread).
// Only the engine's own files include this.
#pragma once

#include "engine/Engine.h"
#include "shared/CancelSignal.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace tarvelin {

struct Engine::Job {
    OperationId id = 0;
    OperationKind kind = OperationKind::Ping;
    OperationId parent = 0;          // the Link Test running it, 0 for an operation of its own
    CancelSignal cancel;             // ends every wait of the operation
    std::thread thread;              // none for an operation run on its parent's thread
    std::atomic<bool> ended{false};  // its EndedEvent is being sent or has been
    bool endTold = false;            // its EndedEvent has been sent (the engine's jobs lock)
    std::thread::id teller;          // the thread sending it (the engine's jobs lock)
    std::atomic<bool> userStop{false};  // stopped by a front end (not by the engine shutting down)
    std::atomic<bool> stopAfterRound{false};  // a poll ends once the round under way has landed
    bool roundInFlight = false;      // a poll's round is out (statusMutex)
    bool finished = false;           // its thread is done (the engine's jobs lock)
    std::mutex statusMutex;          // a poll's "Pinging ..." and its stop's "halted" never cross
    std::vector<std::weak_ptr<Job>> children;  // what a Link Test runs (the engine's jobs lock)

    // Fires this operation's signal and its children's (the engine's jobs lock held).
    void fireAll(bool byUser)
    {
        if (byUser)
            userStop = true;
        cancel.fire();
        for (const auto& weak : children)
            if (const auto child = weak.lock())
                child->fireAll(byUser);
    }
};

}  // namespace tarvelin
