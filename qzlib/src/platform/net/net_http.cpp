/*
 * Performs one blocking HTTP or HTTPS request through libcurl, and tells whether a host leads only
 * to the local machine. HttpPerform makes an easy handle per call; its callbacks collect the
 * answer and poll for cancellation through one Transfer on the stack. For a loopback-only request
 * the host is resolved and checked first, and a name's checked addresses are then pinned in curl.
 * The timeouts are atomics shared by all transfers, while a mutex guards libcurl's global start
 * and cleanup.
 */
#include "platform/net/net_http.h"

#include <curl/curl.h>

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <string>
#include <vector>

namespace qznet {

namespace {

constexpr long kDefaultConnectMs = 5000;
constexpr long kDefaultTotalMs = 15000;

std::atomic<long> gConnectMs{kDefaultConnectMs};
std::atomic<long> gTotalMs{kDefaultTotalMs};

std::mutex gInitLock;
bool gInitialised = false;

struct Transfer {
    const HttpRequest* request;
    std::string body;
    bool overCap = false;
};

size_t WriteAnswer(char* data, size_t size, size_t count, void* context) {
    Transfer& transfer = *static_cast<Transfer*>(context);
    const size_t bytes = size * count;
    // The subtraction cannot wrap, since body never grows past the cap. With a cap of 100 and 90
    // bytes held, a chunk of 20 exceeds the 10 left and is refused whole.
    if (bytes > transfer.request->maxAnswerBytes - transfer.body.size()) {
        transfer.overCap = true;
        return 0;  // ends the transfer with CURLE_WRITE_ERROR
    }
    transfer.body.append(data, bytes);
    return bytes;
}

// curl calls this repeatedly during a transfer; a nonzero return stops it with
// CURLE_ABORTED_BY_CALLBACK, which HttpPerform reports as cancelled. Without a cancelled function
// the request runs on.
int Progress(void* context, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    const Transfer& transfer = *static_cast<Transfer*>(context);
    return transfer.request->cancelled && transfer.request->cancelled() ? 1 : 0;
}

// A request to the loopback interface never needs a proxy, whatever the environment says.
constexpr const char* kNoProxy = "localhost,127.0.0.1,::1";

// URLs write an IPv6 host as [::1], but getaddrinfo takes the bare ::1.
std::string WithoutBrackets(const std::string& host) {
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') return host.substr(1, host.size() - 2);
    return host;
}

bool IsLoopbackAddress(const sockaddr* address) {
    if (address->sa_family == AF_INET) {
        const auto* v4 = reinterpret_cast<const sockaddr_in*>(address);
        return (ntohl(v4->sin_addr.s_addr) >> 24) == 127;
    }
    if (address->sa_family == AF_INET6) {
        const in6_addr& v6 = reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr;
        if (IN6_IS_ADDR_LOOPBACK(&v6)) return true;
        return IN6_IS_ADDR_V4MAPPED(&v6) && v6.s6_addr[12] == 127;
    }
    return false;
}

// The host's addresses as text ("127.0.0.1", "[::1]"), when it has some and all are loopback
// ones; *numeric tells whether the host was an address itself.
bool LoopbackAddresses(const std::string& host, std::vector<std::string>* addresses, bool* numeric) {
    const std::string name = WithoutBrackets(host);
    if (name.empty()) return false;
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    // The first try accepts only a literal address and asks no name server; the full look-up
    // follows only when that fails.
    hints.ai_flags = AI_NUMERICHOST;
    addrinfo* found = nullptr;
    *numeric = ::getaddrinfo(name.c_str(), nullptr, &hints, &found) == 0;
    if (!*numeric) {
        hints.ai_flags = 0;
        if (::getaddrinfo(name.c_str(), nullptr, &hints, &found) != 0) return false;
    }
    bool loopback = found != nullptr;
    // A single address outside loopback makes the answer false, since curl could connect to any of
    // them. The list may already hold earlier entries by then, so it counts only when the result
    // is true.
    for (const addrinfo* entry = found; entry && loopback; entry = entry->ai_next) {
        loopback = entry->ai_addr && IsLoopbackAddress(entry->ai_addr);
        if (!loopback) break;
        char text[INET6_ADDRSTRLEN] = {};
        const bool v6 = entry->ai_family == AF_INET6;
        const void* raw = v6 ? static_cast<const void*>(&reinterpret_cast<const sockaddr_in6*>(entry->ai_addr)->sin6_addr)
                             : static_cast<const void*>(&reinterpret_cast<const sockaddr_in*>(entry->ai_addr)->sin_addr);
        if (!::inet_ntop(entry->ai_family, raw, text, sizeof text)) {
            loopback = false;
            break;
        }
        const std::string address = v6 ? "[" + std::string(text) + "]" : std::string(text);
        if (std::find(addresses->begin(), addresses->end(), address) == addresses->end()) addresses->push_back(address);
    }
    ::freeaddrinfo(found);
    return loopback;
}

// The host and port of a URL as curl reads them.
bool UrlHostAndPort(const std::string& url, std::string* host, std::string* port) {
    CURLU* parsed = curl_url();
    if (!parsed) return false;
    char* hostPart = nullptr;
    char* portPart = nullptr;
    // CURLU_DEFAULT_PORT supplies the scheme's port when the URL has none, 443 for https, because
    // a pinned entry must name its port.
    const bool ok = curl_url_set(parsed, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK &&
                    curl_url_get(parsed, CURLUPART_HOST, &hostPart, 0) == CURLUE_OK &&
                    curl_url_get(parsed, CURLUPART_PORT, &portPart, CURLU_DEFAULT_PORT) == CURLUE_OK;
    if (ok) {
        *host = hostPart;
        *port = portPart;
    }
    curl_free(hostPart);
    curl_free(portPart);
    curl_url_cleanup(parsed);
    return ok;
}

} // namespace

bool IsLoopbackHost(const std::string& host) {
    std::vector<std::string> addresses;
    bool numeric = false;
    return LoopbackAddresses(host, &addresses, &numeric);
}

void HttpGlobalInit() {
    std::lock_guard<std::mutex> lock(gInitLock);
    // A failed start leaves the flag false, so a later call tries again; after a success further
    // calls do nothing until the cleanup.
    if (!gInitialised)
        gInitialised = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
}

void HttpGlobalCleanup() {
    std::lock_guard<std::mutex> lock(gInitLock);
    if (gInitialised)
        curl_global_cleanup();
    gInitialised = false;
}

void SetHttpTimeouts(long connectMs, long totalMs) {
    // Zero or a negative value brings the default back: SetHttpTimeouts(0, 3000) gives 5000 ms to
    // connect and 3000 ms in all. Transfers already running keep the values they were set up with.
    gConnectMs = connectMs > 0 ? connectMs : kDefaultConnectMs;
    gTotalMs = totalMs > 0 ? totalMs : kDefaultTotalMs;
}

HttpResult HttpPerform(const HttpRequest& request) {
    HttpResult result;
    CURL* curl = curl_easy_init();
    if (!curl) {
        result.error = CURLE_FAILED_INIT;
        return result;
    }
    Transfer transfer{&request, std::string(), false};
    const bool https = request.url.rfind("https:", 0) == 0;

    // Looked up here once and pinned: a second look-up by curl could answer another address.
    curl_slist* pinned = nullptr;
    if (request.loopbackOnly) {
        std::string host, port;
        std::vector<std::string> addresses;
        bool numeric = false;
        if (!UrlHostAndPort(request.url, &host, &port) || !LoopbackAddresses(host, &addresses, &numeric)) {
            curl_easy_cleanup(curl);
            result.error = CURLE_COULDNT_RESOLVE_HOST;
            return result;
        }
        if (!numeric) {
            std::string entry = host + ":" + port + ":";
            for (std::size_t i = 0; i < addresses.size(); ++i) entry += (i ? "," : "") + addresses[i];
            pinned = curl_slist_append(nullptr, entry.c_str());
            curl_easy_setopt(curl, CURLOPT_RESOLVE, pinned);
        }
    }

    curl_slist* headers = nullptr;
    headers = curl_slist_append(headers, "Pragma: no-cache");
    // The server is never asked to confirm before a POST body is sent.
    headers = curl_slist_append(headers, "Expect:");
    if (request.post)
        headers = curl_slist_append(headers, "Content-Type: application/x-www-form-urlencoded");

    curl_easy_setopt(curl, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    // A redirect never takes an https request to plain http.
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, https || request.loopbackOnly ? "https" : "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(curl, CURLOPT_USERAGENT, "qzlib");
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_NOPROXY, kNoProxy);
    if (request.loopbackOnly) curl_easy_setopt(curl, CURLOPT_PROXY, "");
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, gConnectMs.load());
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, gTotalMs.load());
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &WriteAnswer);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &Progress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    if (request.post) {
        curl_easy_setopt(curl, CURLOPT_POST, 1L);
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
        // curl keeps only the pointer, so request.body must stay unchanged until curl_easy_perform
        // returns. The size is set apart, so zero bytes in the body do not cut it short.
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request.body.data());
    } else {
        curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    }

    const CURLcode code = curl_easy_perform(curl);
    result.error = static_cast<int>(code);
    result.cancelled = code == CURLE_ABORTED_BY_CALLBACK;
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    result.status = status;
    // An HTTP error such as 404 still ends with CURLE_OK and brings its body; a transfer that
    // failed part-way leaves the body empty, though status may be set.
    if (code == CURLE_OK)
        result.body = std::move(transfer.body);
    // The handle refers to both lists, so they are freed only after it is gone; freeing a null
    // pinned list does nothing.
    curl_easy_cleanup(curl);
    curl_slist_free_all(headers);
    curl_slist_free_all(pinned);
    return result;
}

} // namespace qznet
