#pragma once
// A small HTTP server for tests: a thread on 127.0.0.1 at a port the kernel picks, started by
// the constructor and stopped by the destructor. It serves one connection at a time, records
// each request and answers the way the test asks, including the ways a server misbehaves.
// Every loop is bounded: by a byte count, by the client leaving or by the stop request.

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace qztest {

struct HttpExchange {
    std::string requestLine;                    // "GET /path?x=1 HTTP/1.1"
    std::map<std::string, std::string> headers; // names lower-case
    std::string body;
};

class TestHttpServer {
public:
    enum class Behaviour {
        Answer,    // the status and body set with SetAnswer
        Silent,    // reads the request and never answers
        Garbage,   // answers bytes that are not HTTP
        Stream,    // announces 1 GiB and sends it as fast as the client takes it
        Trickle,   // announces 1000 bytes and sends one a second
        CutOff,    // announces 100 bytes, sends 10 and closes
    };

    TestHttpServer();
    ~TestHttpServer();
    TestHttpServer(const TestHttpServer&) = delete;
    TestHttpServer& operator=(const TestHttpServer&) = delete;

    int Port() const { return m_port; }
    // "127.0.0.1:port", the form of the setting "site".
    std::string Site() const;
    std::string Url(const std::string& path) const;

    void SetAnswer(int status, const std::string& body);
    void SetBehaviour(Behaviour behaviour);
    std::vector<HttpExchange> Requests() const;

    // A port on 127.0.0.1 where nothing listens.
    static int RefusingPort();

private:
    void Serve();
    void Handle(int connection);

    int m_listener = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    mutable std::mutex m_lock;
    Behaviour m_behaviour = Behaviour::Answer;
    int m_status = 200;
    std::string m_answer;
    std::vector<HttpExchange> m_requests;
    std::thread m_thread;
};

} // namespace qztest
