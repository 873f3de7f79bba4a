#include "platform/net/net_http.h"

#include <curl/curl.h>

#include <atomic>
#include <mutex>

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
    if (bytes > transfer.request->maxAnswerBytes - transfer.body.size()) {
        transfer.overCap = true;
        return 0;  // ends the transfer with CURLE_WRITE_ERROR
    }
    transfer.body.append(data, bytes);
    return bytes;
}

int Progress(void* context, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    const Transfer& transfer = *static_cast<Transfer*>(context);
    return transfer.request->cancelled && transfer.request->cancelled() ? 1 : 0;
}

// A request to the loopback interface never needs a proxy, whatever the environment says.
constexpr const char* kNoProxy = "localhost,127.0.0.1,::1";

} // namespace

void HttpGlobalInit() {
    std::lock_guard<std::mutex> lock(gInitLock);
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

    curl_slist* headers = nullptr;
    headers = curl_slist_append(headers, "Pragma: no-cache");
    // The server is never asked to confirm before a POST body is sent.
    headers = curl_slist_append(headers, "Expect:");
    if (request.post)
        headers = curl_slist_append(headers, "Content-Type: application/x-www-form-urlencoded");

    curl_easy_setopt(curl, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    // A redirect never takes an https request to plain http.
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, https ? "https" : "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(curl, CURLOPT_USERAGENT, "qzlib");
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_NOPROXY, kNoProxy);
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
    if (code == CURLE_OK)
        result.body = std::move(transfer.body);
    curl_easy_cleanup(curl);
    curl_slist_free_all(headers);
    return result;
}

} // namespace qznet
