#pragma once

// One HTTP or HTTPS request at a time without blocking the caller: a GET whose answer replaces
// a file, or a POST of a URL-encoded form. Each request runs on a thread of its own; the caller
// polls the status. An answer replaces its file only when it arrived whole with a 2xx status and
// within the size cap, so a failure leaves the old file as it was.

#include "core/foundation/TString.h"

#include <atomic>
#include <memory>
#include <string>

namespace OC50 {

// The record one request thread works on; shared by the owner until it abandons it.
class TSimpleHttpRequest {
public:
    enum Status { Running = 0, Done = 1, Failed = 2, FileFailed = 3 };

    std::string url;
    std::string outputFile;  // engine file name; empty keeps no answer
    std::string body;
    bool post = false;
    bool loopbackOnly = false;  // see TSimpleHttp::SetLoopbackOnly
    int flags = 0;           // bit 0: keep the answer out of any cache (nothing caches here)
    std::atomic<bool> abandoned{false};
    std::atomic<int> status{Running};

    void Run();
};

class TSimpleHttp {
public:
    // Longest answer kept; a longer one fails the request.
    static constexpr unsigned MaxAnswerBytes = 1u << 20;

    TSimpleHttp() = default;
    virtual ~TSimpleHttp();
    TSimpleHttp(const TSimpleHttp&) = delete;
    TSimpleHttp& operator=(const TSimpleHttp&) = delete;

    // Abandons a running request and prepares a new one.
    void SetRequest(const TString& url, bool post, const TString& outputFile);
    // The prepared request must not leave this machine (it carries what only travels over
    // https elsewhere): it fails unless its host has loopback addresses only, which it then
    // uses without a second look-up or a proxy. Reset by SetRequest.
    void SetLoopbackOnly(bool loopbackOnly) { m_loopbackOnly = loopbackOnly; }
    // Adds name=value (the value URL-encoded) to the POST body or the GET query.
    void AddParameter(const TString& name, const TString& value);
    // Abandons a running request and starts the prepared one on its own thread.
    void Start(int flags);
    // 0 running, 1 done, 2 failed, 3 the output file could not be written; 2 when no request
    // was started.
    int GetStatus() const;

    // Abandons every running request, waits for the request threads (each ends within the
    // time-outs) and releases the HTTP library; a later request sets it up again.
    static void Shutdown();

private:
    void Abandon();

    TString m_url;
    TString m_outputFile;
    TString m_body;
    bool m_firstParameter = true;
    bool m_post = false;
    bool m_loopbackOnly = false;
    std::shared_ptr<TSimpleHttpRequest> m_request;
};

// Replaces the URL-reserved characters, control characters and bytes beyond ASCII by "%XX".
TString UrlEncode(const TString& text);

} // namespace OC50
