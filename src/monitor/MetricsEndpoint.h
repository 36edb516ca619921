// MetricsEndpoint: the monitor's metrics feed for Prometheus (--listen ADDR:PORT). It takes the
// monitor's records as a ProbeSink (ProbeMetrics keeps the figures) and serves them at
// GET /metrics in the Prometheus text format, from a bounded pool of its own threads.
//
//   std::string error;
//   const std::optional<ListenAddress> listen = parseListenAddress(value, error);  // --listen's
//   const auto metrics = listen ? MetricsEndpoint::start(*listen, error) : nullptr;
//   if (!metrics)
//       return usageError(error);  // "tarvelin: --listen 127.0.0.1:9100: cannot listen there: ..."
//   std::cerr << "tarvelin: metrics at http://" << metrics->address().text() << "/metrics\n";
//   run.addSink(*metrics);         // onRoute() and onProbe() come on the probing threads
//   ...                            // destroyed after the run's last record: stops serving
//
// The library: prometheus-cpp (Debian's prometheus-cpp-dev 1.0.1), its core for the metric
// families and the text format (label values escaped there) and its pull part for HTTP, which is
// civetweb 1.15. Measured against cpp-httplib 0.11.4, the other Debian choice, on loopback: a
// client trickling header lines holds a cpp-httplib worker as long as it likes (its time-out is
// per read) and one streaming headers grew its memory by 850 MB in 4 s, where civetweb ends a
// request whose headers are not in within request_timeout_ms altogether and answers 400 to headers
// over max_request_size; and prometheus-cpp's pull part puts its serializer behind HTTP as it
// stands, where with cpp-httplib that would be ours to write. Debian's civetweb is built without
// IPv6, so an IPv6 --listen address is refused with that reason (it works as soon as the
// library has it).
//
// What a client can and cannot do:
//  - GET /metrics is all it gets (and a page at / naming it); any other path is 404, any other
//    method 405. Nothing is read from a request but its line and headers: there is nothing to set.
//  - One request per connection (no keep-alive), kWorkers served at a time, kQueued accepted ones
//    waiting, the rest in the kernel's listen queue: no client can make this process hold more
//    sockets, threads or memory than that.
//  - A connection that sends nothing stays in the kernel for kDeferSeconds (TCP_DEFER_ACCEPT):
//    hundreds of silent connections hold no worker.
//  - Once it has sent something, a connection holds its worker at most kRequestTimeoutMs to send
//    its request and as long again to take the answer: a slow or never-reading client is dropped
//    then. With n such connections ahead of it, a normal client waits at most about
//    ceil(n / kWorkers) times that.
//  - It never delays probing: the records only touch ProbeMetrics' figures under a short lock,
//    and the workers run at the lowest priority (nice 19, as the probing threads), so serving
//    takes no processor from the game either.
#pragma once

#include "monitor/ListenAddress.h"
#include "monitor/ProbeMetrics.h"
#include "shared/ProbeRecord.h"

#include <cstdint>
#include <memory>
#include <string>

namespace prometheus {
class Exposer;
}

namespace tarvelin {

class MetricsEndpoint final : public ProbeSink {
public:
    static constexpr int kWorkers = 32;
    static constexpr int kQueued = 32;
    static constexpr int kRequestTimeoutMs = 1000;
    static constexpr int kMaxRequestBytes = 8192;  // request line and headers; Prometheus sends < 300
    static constexpr int kDeferSeconds = 10;       // a silent connection waits in the kernel this long
    static constexpr int kBacklog = 1024;          // connections the kernel holds for civetweb

    // Listens and serves until destroyed. None when it cannot listen there (the port is taken,
    // the address is not this machine's, IPv6 without the library's support): error then says
    // why in one line without "tarvelin: " in front ("--listen 127.0.0.1:9100: ...").
    static std::unique_ptr<MetricsEndpoint> start(const ListenAddress& listen, std::string& error,
                                                  std::string version = defaultVersion());
    // Stops serving: waits for the workers, each done within its time-outs.
    ~MetricsEndpoint() override;
    MetricsEndpoint(const MetricsEndpoint&) = delete;
    MetricsEndpoint& operator=(const MetricsEndpoint&) = delete;

    // Where it listens, the port as bound (the one chosen for port 0).
    const ListenAddress& address() const { return m_address; }
    uint16_t port() const { return m_address.port; }
    const ProbeMetrics& metrics() const { return *m_metrics; }
    // Whether silent connections wait in the kernel (TCP_DEFER_ACCEPT could be set).
    bool defersAccept() const { return m_defersAccept; }

    void onRoute(const RouteRecord& route) override { m_metrics->onRoute(route); }
    void onProbe(const ProbeRecord& probe) override { m_metrics->onProbe(probe); }

    // The program's version, as tarvelin_build_info says it.
    static std::string defaultVersion();

private:
    MetricsEndpoint() = default;

    ListenAddress m_address;
    bool m_defersAccept = false;
    std::shared_ptr<ProbeMetrics> m_metrics;      // the server holds it weakly
    std::unique_ptr<prometheus::Exposer> m_exposer;  // last: stopped first
};

}  // namespace tarvelin
