// The client side of the metrics tests: an HTTP exchange over a plain TCP connection (the request
// sent as given, the answer read until the server closes), so that tests can send what no
// well-behaved client would.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace tarvelin::test {

struct HttpAnswer {
    bool complete = false;  // the server closed the connection after its answer, within the limit
    int status = 0;         // from the status line; 0 when none came
    std::string head;       // the status line and headers
    std::string body;
    double ms = 0;          // from the connect to the end of the answer
};

// A blocking TCP connection to address:port; -1 when it cannot be made.
int connectTo(const std::string& address, uint16_t port);

// Sends request as it stands and reads the answer until the server closes, at most limit.
HttpAnswer httpExchange(const std::string& address, uint16_t port, const std::string& request,
                        std::chrono::milliseconds limit = std::chrono::seconds(10));

// GET path as Prometheus asks for it (HTTP/1.1, Connection: close).
HttpAnswer httpGet(uint16_t port, const std::string& path, std::chrono::milliseconds limit = std::chrono::seconds(10),
                   const std::string& address = "127.0.0.1");

// The text with every byte but unreserved ones percent-encoded, for a query string.
std::string urlEncoded(const std::string& text);

// A TCP port nobody listens on now (bound, then let go).
uint16_t freePort();

}  // namespace tarvelin::test
