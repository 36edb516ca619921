// The status codes of probes, traces and lookups: the one list of the numbers that the status
// messages of the string table are keyed by.
#pragma once

#include <cstdint>

namespace tarvelin {

// Unscoped on purpose: a code is stored and passed as a plain 32-bit number (an echo's status,
// a trace's completion, a thread's last error).
enum StatusCode : uint32_t {
    kStatusSuccess = 0,
    kStatusBufferTooSmall = 11001,
    kStatusNetUnreachable = 11002,
    kStatusHostUnreachable = 11003,
    kStatusProtocolUnreachable = 11004,
    kStatusPortUnreachable = 11005,
    kStatusPacketTooBig = 11009,
    kStatusTimedOut = 11010,
    kStatusBadRequest = 11011,
    kStatusBadRoute = 11012,
    kStatusTtlExpired = 11013,
    kStatusTtlExpiredReassembly = 11014,
    kStatusParameterProblem = 11015,
    kStatusSourceQuench = 11016,
    kStatusBadDestination = 11018,
    kStatusMaximumHopsExceeded = 11020,
    kStatusDnsLookupFailed = 11021,
    kStatusTraceAborted = 11022,
    kStatusGeneralFailure = 11023,
    kStatusCancelled = 11100,  // a wait ended by its cancel signal; never shown
};

}  // namespace tarvelin
