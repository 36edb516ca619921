// OwnerDns: the TXT queries of the network owner lookup through the system's resolver
// (res_nquery over a per-call resolver state, so any number of threads may ask at once).
#pragma once

#include "probes/OwnerRecords.h"

#include <string>
#include <string_view>
#include <vector>

namespace tarvelin {

class CancelSignal;

struct TxtQueryResult {
    enum class Outcome : uint8_t {
        Records,    // records holds the name's TXT records (at least one)
        NoRecords,  // the server said: no such name, or no TXT record there
        TimedOut,   // no server answered within the resolver's time-out and attempts
        Failed,     // a server failure or refusal, or an answer that was rejected
        Abandoned,  // the signal fired first
    };
    Outcome outcome = Outcome::Failed;
    std::vector<std::string> records;
};

// One TXT query of name (taken as a full name: no search domains are added). The resolver
// cannot be interrupted: with a signal the query runs on a worker of its own and a fired signal
// ends the wait at once (the query runs on to its end and its answer is dropped), as the name
// service's cancellable lookups do. Without a signal it runs on the calling thread.
TxtQueryResult queryTxtRecords(std::string_view name, const CancelSignal* cancel);

}  // namespace tarvelin
