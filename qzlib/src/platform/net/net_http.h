#pragma once
// One HTTP or HTTPS exchange, made on the calling thread. Only this layer includes curl.
#include <cstddef>
#include <functional>
#include <string>

namespace qznet {

struct HttpRequest {
    std::string url;               // http:// or https:// only
    bool post = false;             // POST the body as a form, else GET
    std::string body;              // a POST's form text
    std::size_t maxAnswerBytes = 1u << 20;  // a longer answer fails the exchange
    // Polled while the exchange runs; answering true ends it at once as a failure.
    std::function<bool()> cancelled;
    // The exchange must not leave this machine: it fails (CURLE_COULDNT_RESOLVE_HOST) unless
    // every address of the host is a loopback one, connects to exactly those addresses (no
    // second look-up, no proxy) and follows redirects to https only.
    bool loopbackOnly = false;
};

struct HttpResult {
    int error = 0;         // curl's error number, 0 when an answer arrived whole
    long status = 0;       // the answer's HTTP status, 0 without an answer
    std::string body;      // the answer's body (empty on failure)
    bool cancelled = false;
    bool Succeeded() const { return error == 0 && status >= 200 && status <= 299; }
};

// The library's process-wide set-up; call on the main thread before the first exchange.
// Calling again is harmless.
void HttpGlobalInit();
// Undoes HttpGlobalInit. No exchange may run while or after it runs (until the next init).
void HttpGlobalCleanup();

HttpResult HttpPerform(const HttpRequest& request);

// Whether the host (a name, an address, an IPv6 address in brackets or not) has addresses and
// every one of them is on the loopback interface. Looks the name up.
bool IsLoopbackHost(const std::string& host);

// Connect and total time-outs in milliseconds; zero or less restores the defaults (5 s, 15 s).
void SetHttpTimeouts(long connectMs, long totalMs);

} // namespace qznet
