/*
 * Runs each HTTP request on its own thread while the owner polls an atomic status. SetRequest and
 * AddParameter build up the prepared request, and Start copies it into a shared record, which Run
 * then works on and finishes by setting the status. Owner and thread each hold a reference to the
 * record, so either may let go first. The threads are kept in one locked list, which Start thins
 * out and Shutdown empties.
 */
#include "core/shell/TSimpleHttp.h"

#include "core/foundation/file_map.h"
#include "core/foundation/log.h"
#include "platform/net/net_http.h"
#include "platform/os/os_atomic_write.h"

#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace OC50 {

namespace {

// Request threads are joined at Shutdown, so none outlives the HTTP library's clean-up.
struct Worker {
    std::thread thread;
    // Set as the thread's last act, so a join after seeing it true hardly waits.
    std::shared_ptr<std::atomic<bool>> finished;
};

std::mutex gWorkersLock;
// Never destroyed: a process that ends without Shutdown must not destroy running threads.
std::vector<Worker>& gWorkers = *new std::vector<Worker>;
std::atomic<bool> gShuttingDown{false};

// Joins the threads that have ended. Called with the lock held.
void ReapFinishedWorkers() {
    // erase already yields the following element, so the iterator advances only when nothing was
    // removed.
    for (auto it = gWorkers.begin(); it != gWorkers.end();) {
        if (it->finished->load()) {
            it->thread.join();
            it = gWorkers.erase(it);
        } else {
            ++it;
        }
    }
}

// The scheme is tested before the method, so a POST over https is reported as HTTPS.
TString ConnectionError(const std::string& url, bool post, int code) {
    if (url.rfind("https:", 0) == 0)
        return TString::FormatPrintf("Error creating connection (HTTPS) %d", code);
    if (post)
        return TString::FormatPrintf("Error creating connection (POST) %d", code);
    return TString::FormatPrintf("Error creating connection (InternetOpenUrl) %d", code);
}

bool IsReservedInUrl(unsigned char c) {
    // The range test comes first and catches NUL, which strchr would otherwise find as the list's
    // terminator.
    return c <= 0x20 || c >= 0x7F || std::strchr("\"#$%&+,/:;<=>?@[\\]^`{|}", c) != nullptr;
}

} // namespace

void TSimpleHttpRequest::Run() {
    qznet::HttpRequest request;
    request.url = url;
    request.post = post;
    request.body = body;
    request.maxAnswerBytes = TSimpleHttp::MaxAnswerBytes;
    request.loopbackOnly = loopbackOnly;
    // Lets either the owner or Shutdown stop the transfer while it runs.
    request.cancelled = [this] { return abandoned.load() || gShuttingDown.load(); };
    const qznet::HttpResult result = qznet::HttpPerform(request);

    // The second test catches an owner that let go just as the answer arrived; its file is then
    // left alone, and nothing is logged.
    if (result.cancelled || abandoned.load()) {
        status = Failed;
        return;
    }
    if (result.error != 0) {
        WriteLog(ConnectionError(url, post, result.error));
        status = Failed;
        return;
    }
    if (!result.Succeeded()) {
        WriteLog(TString::FormatPrintf("ERROR: HTTP request answered with status %ld", result.status));
        status = Failed;
        return;
    }
    if (outputFile.empty()) {
        status = Done;
        return;
    }
    const TFileMapValue target = ResolveFilePath(TString(outputFile.c_str()), false);
    std::string error;
    if (!target.IsDisk()) {
        WriteLog(TString::FormatPrintf("ERROR: Cannot write the answer to %s", outputFile.c_str()));
        status = FileFailed;
        return;
    }
    if (!qzos::WriteFileAtomic(target.path.CStr(), result.body, std::string(), &error)) {
        WriteLog(TString::FormatPrintf("ERROR: Cannot write the answer to %s: %s", outputFile.c_str(), error.c_str()));
        status = FileFailed;
        return;
    }
    // Set only after the file is written, so a poller that sees Done can open it.
    status = Done;
}

TSimpleHttp::~TSimpleHttp() { Abandon(); }

void TSimpleHttp::Abandon() {
    // Only raises the flag and drops the owner's reference; the thread keeps the record alive
    // until it ends.
    if (m_request)
        m_request->abandoned = true;
    m_request.reset();
}

void TSimpleHttp::SetRequest(const TString& url, bool post, const TString& outputFile) {
    // The library's global set-up belongs on the main thread, before any request thread.
    qznet::HttpGlobalInit();
    Abandon();
    m_url = url;
    m_post = post;
    m_outputFile = outputFile;
    m_body = TString();
    m_firstParameter = true;
    m_loopbackOnly = false;
}

void TSimpleHttp::AddParameter(const TString& name, const TString& value) {
    TString& target = m_post ? m_body : m_url;
    // With a=1 and then b=x y, a GET address gains "?a=1&b=x%20y" and a POST body becomes
    // "a=1&b=x%20y". The name is added unencoded.
    if (!m_post || !m_firstParameter)
        target += m_firstParameter ? TString("?") : TString("&");
    target += name;
    target += TString("=");
    target += UrlEncode(value);
    m_firstParameter = false;
}

void TSimpleHttp::Start(int flags) {
    qznet::HttpGlobalInit();
    Abandon();
    // The thread gets copies, so preparing the next request cannot disturb a running one.
    auto request = std::make_shared<TSimpleHttpRequest>();
    request->url = m_url.CStr();
    request->outputFile = m_outputFile.CStr();
    request->body = m_body.CStr();
    request->post = m_post;
    request->loopbackOnly = m_loopbackOnly;
    request->flags = flags;
    m_request = request;

    auto finished = std::make_shared<std::atomic<bool>>(false);
    std::lock_guard<std::mutex> lock(gWorkersLock);
    ReapFinishedWorkers();
    try {
        gWorkers.push_back({std::thread([request, finished] {
                                request->Run();
                                finished->store(true);
                            }),
                            finished});
    } catch (const std::system_error& e) {
        WriteLog(TString::FormatPrintf("ERROR: Cannot start the HTTP request thread: %s", e.what()));
        // No thread will ever set the status, so without this the owner would poll Running
        // forever.
        request->status = TSimpleHttpRequest::Failed;
    }
}

int TSimpleHttp::GetStatus() const {
    return m_request ? m_request->status.load() : static_cast<int>(TSimpleHttpRequest::Failed);
}

void TSimpleHttp::Shutdown() {
    gShuttingDown = true;
    std::vector<Worker> workers;
    {
        std::lock_guard<std::mutex> lock(gWorkersLock);
        // Taking the list out lets the joins run without holding the lock.
        workers.swap(gWorkers);
    }
    for (Worker& worker : workers)
        worker.thread.join();
    qznet::HttpGlobalCleanup();
    // Lowered only after the joins; while it is up, every request counts as cancelled.
    gShuttingDown = false;
}

TString UrlEncode(const TString& text) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (const char* p = text.CStr(); *p; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (IsReservedInUrl(c)) {
            out += '%';
            // The high four bits give the first digit: '/' is 0x2F and becomes "%2F".
            out += kHex[c >> 4];
            out += kHex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    return TString(out.c_str(), static_cast<int>(out.size()));
}

} // namespace OC50
