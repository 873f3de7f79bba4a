/*
 * Plays a web server with a chosen behaviour on a background thread. Serve accepts a connection,
 * Handle reads the request, records it and acts out the behaviour, and Serve then closes the
 * socket. The test's thread and the server's share the behaviour, the answer and the recorded
 * requests under one mutex, while the stop flag is atomic and is looked at between short waits. A
 * behaviour counts for a request only if it is set before that request has been read in full.
 */
#include "support/TestHttpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/time.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <stdexcept>

namespace qztest {

namespace {


// Sends everything or gives up when the client has gone.
bool SendAll(int fd, const std::string& bytes) {
    size_t sent = 0;
    while (sent < bytes.size()) {
        // MSG_NOSIGNAL turns a write to a closed connection into an error; otherwise SIGPIPE could
        // end the whole test process. One send may take only part of the bytes, hence the loop.
        const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        sent += static_cast<size_t>(n);
    }
    return true;
}

// Waits for the fd to become readable (a client that hangs up makes it so), looking at the stop
// request every 50 ms; false on stop.
bool WaitReadable(int fd, const std::atomic<bool>& stop) {
    while (!stop) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 50) > 0)
            return true;
    }
    return false;
}

// Whether the client has hung up (what it still sends is dropped).
bool PeerClosed(int fd) {
    pollfd p{fd, POLLIN | POLLRDHUP, 0};
    if (::poll(&p, 1, 0) <= 0)
        return false;
    // POLLRDHUP shows the client's hang-up even while bytes it sent earlier are still unread.
    if (p.revents & (POLLRDHUP | POLLHUP | POLLERR))
        return true;
    char buffer[256];
    // Zero means the end of the stream; -1 with nothing to read means the client is still there.
    return ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT) == 0;
}

// Sleeps in 50 ms steps; false when asked to stop or the client has gone.
bool Pause(int fd, const std::atomic<bool>& stop, int ms) {
    // The wait is rounded up to whole steps: 1000 ms takes 20 of them, 120 ms takes three, so 150
    // ms.
    for (int waited = 0; waited < ms; waited += 50) {
        if (stop || PeerClosed(fd))
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return !stop;
}

// Header names are case-insensitive, so they are stored in one form for lookup. The cast matters
// because tolower is undefined for negative char values.
std::string Lower(std::string text) {
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

const char* Reason(int status) {
    switch (status) {
    case 200: return "OK";
    case 204: return "No Content";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    default: return "Status";
    }
}

} // namespace

TestHttpServer::TestHttpServer() {
    m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 asks the kernel for a free port, and getsockname below reads back which one it gave.
    address.sin_port = 0;
    socklen_t length = sizeof address;
    if (m_listener < 0 || ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(m_listener, 8) != 0 ||
        ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        throw std::runtime_error("the test HTTP server cannot listen");
    m_port = ntohs(address.sin_port);
    // The thread starts last, when the socket listens and the port is known. A client that
    // connects at once waits in the listen queue.
    m_thread = std::thread([this] { Serve(); });
}

TestHttpServer::~TestHttpServer() {
    // The flag must be set before the join, or Serve would not end; the listener is closed only
    // after the join, as the thread still polls it until then.
    m_stop = true;
    m_thread.join();
    ::close(m_listener);
}

std::string TestHttpServer::Site() const { return "127.0.0.1:" + std::to_string(m_port); }

std::string TestHttpServer::Url(const std::string& path) const { return "http://" + Site() + path; }

void TestHttpServer::SetAnswer(int status, const std::string& body) {
    std::lock_guard<std::mutex> lock(m_lock);
    // Setting an answer also ends any misbehaviour chosen before.
    m_behaviour = Behaviour::Answer;
    m_status = status;
    m_answer = body;
}

void TestHttpServer::SetBehaviour(Behaviour behaviour) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_behaviour = behaviour;
}

std::vector<HttpExchange> TestHttpServer::Requests() const {
    // The caller gets a copy, because the server thread may append to the list at any time.
    std::lock_guard<std::mutex> lock(m_lock);
    return m_requests;
}

int TestHttpServer::RefusingPort() {
    // Binding with port 0 obtains a free number; the socket never listens and is closed before the
    // number is returned.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    return ntohs(address.sin_port);
}

void TestHttpServer::Serve() {
    while (!m_stop) {
        pollfd p{m_listener, POLLIN, 0};
        // The 50 ms limit bounds how long a stop request goes unnoticed while no client comes.
        if (::poll(&p, 1, 50) <= 0)
            continue;
        const int connection = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0)
            continue;
        Handle(connection);
        ::close(connection);
    }
}

void TestHttpServer::Handle(int connection) {
    // A client that stops reading cannot hold a send for long.
    const timeval sendLimit{1, 0};
    ::setsockopt(connection, SOL_SOCKET, SO_SNDTIMEO, &sendLimit, sizeof sendLimit);
    // The request head, then as many body bytes as it announces, however slowly they come.
    std::string received;
    size_t headEnd = std::string::npos;
    while (headEnd == std::string::npos && received.size() < (1u << 20)) {
        if (!WaitReadable(connection, m_stop))
            return;
        char buffer[4096];
        const ssize_t n = ::recv(connection, buffer, sizeof buffer, 0);
        if (n <= 0)
            return;
        received.append(buffer, static_cast<size_t>(n));
        // Not HTTP (a TLS hello): say so in plain HTTP and hang up.
        if (!std::isupper(static_cast<unsigned char>(received[0]))) {
            SendAll(connection, "HTTP/1.1 400 Bad Request\r\nConnection: close\r\nContent-Length: 0\r\n\r\n");
            return;
        }
        // The search covers all bytes so far, so a blank line split between two reads is still
        // found.
        headEnd = received.find("\r\n\r\n");
    }
    // A head that reaches 1 MiB without a blank line is neither recorded nor answered.
    if (headEnd == std::string::npos)
        return;

    HttpExchange exchange;
    const std::string head = received.substr(0, headEnd);
    size_t lineEnd = head.find("\r\n");
    exchange.requestLine = head.substr(0, lineEnd);
    // For "GET / HTTP/1.1\r\nHost: a" lineEnd is 14 and the next line starts at 16. No further
    // line break is found, so "Host: a" runs to the end of the head, is stored as "host" with
    // value "a", and the loop ends.
    while (lineEnd != std::string::npos) {
        const size_t start = lineEnd + 2;
        lineEnd = head.find("\r\n", start);
        const std::string line = head.substr(start, lineEnd == std::string::npos ? std::string::npos : lineEnd - start);
        const size_t colon = line.find(':');
        if (colon == std::string::npos)
            continue;
        size_t valueStart = colon + 1;
        while (valueStart < line.size() && line[valueStart] == ' ')
            ++valueStart;
        // A header sent twice keeps its last value.
        exchange.headers[Lower(line.substr(0, colon))] = line.substr(valueStart);
    }
    const auto lengthHeader = exchange.headers.find("content-length");
    // Without the header, or when its value does not start with a number, no body is waited for.
    const size_t bodyLength = lengthHeader == exchange.headers.end() ? 0 : std::strtoul(lengthHeader->second.c_str(), nullptr, 10);
    // Body bytes may have arrived together with the head; the 4 skips the blank line's "\r\n\r\n".
    exchange.body = received.substr(headEnd + 4);
    while (exchange.body.size() < bodyLength && bodyLength < (64u << 20)) {
        if (!WaitReadable(connection, m_stop))
            return;
        char buffer[65536];
        const ssize_t n = ::recv(connection, buffer, sizeof buffer, 0);
        if (n <= 0)
            return;
        exchange.body.append(buffer, static_cast<size_t>(n));
    }

    Behaviour behaviour;
    int status;
    std::string answer;
    {
        // The request is recorded before anything is answered, so a test whose client has the
        // answer finds it in Requests. Copying the settings frees the lock before the sends, which
        // may be slow.
        std::lock_guard<std::mutex> lock(m_lock);
        m_requests.push_back(exchange);
        behaviour = m_behaviour;
        status = m_status;
        answer = m_answer;
    }

    switch (behaviour) {
    case Behaviour::Answer:
        SendAll(connection, "HTTP/1.1 " + std::to_string(status) + " " + Reason(status) +
                                "\r\nConnection: close\r\nContent-Length: " + std::to_string(answer.size()) +
                                "\r\n\r\n" + answer);
        break;
    case Behaviour::Silent:
        // Holds the connection until the client leaves or the server stops.
        while (WaitReadable(connection, m_stop)) {
            char buffer[256];
            if (::recv(connection, buffer, sizeof buffer, 0) <= 0)
                break;
        }
        break;
    case Behaviour::Garbage:
        SendAll(connection, "\x01\x02 this is not an answer\r\n\r\n");
        break;
    case Behaviour::Stream: {
        const size_t total = size_t(1) << 30;
        if (!SendAll(connection, "HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Length: " + std::to_string(total) + "\r\n\r\n"))
            break;
        const std::string chunk(65536, 'x');
        // 1 GiB is exactly 16384 chunks of 65536 bytes, so a client that stays gets the announced
        // length.
        for (size_t sent = 0; sent < total && !m_stop; sent += chunk.size())
            if (!SendAll(connection, chunk))
                break;
        break;
    }
    case Behaviour::Trickle:
        if (!SendAll(connection, "HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Length: 1000\r\n\r\n"))
            break;
        // The pause comes before each byte, so the first arrives about a second after the head,
        // and a client that leaves ends the loop.
        for (int i = 0; i < 1000 && Pause(connection, m_stop, 1000); ++i)
            if (!SendAll(connection, "x"))
                break;
        break;
    case Behaviour::CutOff:
        // Returning from here makes Serve close the connection, which leaves the client 90 bytes
        // short.
        SendAll(connection, "HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Length: 100\r\n\r\n0123456789");
        break;
    }
}

} // namespace qztest
