#include "platform/os/os_single_instance.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace qzos {
namespace {

constexpr char kRequest[] = "raise\n";
constexpr char kAnswer[] = "ok\n";

std::string HashedName(const std::string& name) {
    std::uint64_t h = 1469598103934665603ull;
    for (unsigned char c : name) {
        h ^= c;
        h *= 1099511628211ull;
    }
    char text[32];
    std::snprintf(text, sizeof text, "qz-%016llx", static_cast<unsigned long long>(h));
    return text;
}

bool FillAddress(const std::string& path, sockaddr_un* address) {
    std::memset(address, 0, sizeof *address);
    address->sun_family = AF_UNIX;
    if (path.size() >= sizeof address->sun_path)
        return false;
    std::memcpy(address->sun_path, path.c_str(), path.size() + 1);
    return true;
}

// Reads until a line end, the buffer is full, the peer closes or the time is up.
std::string ReadLine(int fd, int timeoutMs) {
    std::string text;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (text.size() < 16 && text.find('\n') == std::string::npos) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            break;
        pollfd p{fd, POLLIN, 0};
        const int ready = ::poll(&p, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            break;
        char buf[16];
        const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        text.append(buf, static_cast<std::size_t>(n));
    }
    return text;
}

bool SendAll(int fd, const char* text) {
    std::size_t left = std::strlen(text);
    while (left > 0) {
        const ssize_t n = ::send(fd, text, left, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        text += n;
        left -= static_cast<std::size_t>(n);
    }
    return true;
}

// Only a process of the same user may ask us to raise the window.
bool PeerIsSameUser(int fd) {
    ucred cred{};
    socklen_t size = sizeof cred;
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &size) == 0 && cred.uid == ::getuid();
}

} // namespace

SingleInstance::~SingleInstance() { Release(); }

SingleInstance::Result SingleInstance::Acquire(const std::string& folder, const std::string& name,
                                               std::function<void()> onRaise) {
    Release();
    if (folder.empty())
        return Result::Unavailable;
    std::string base = name;
    const bool plain = !base.empty() && base != "." && base != ".." && base.find('/') == std::string::npos;
    // ".sock" must fit the socket address with its NUL.
    if (!plain || folder.size() + 1 + base.size() + 5 >= sizeof(sockaddr_un::sun_path))
        base = HashedName(name);
    const std::string stem = folder + (folder.back() == '/' ? "" : "/") + base;
    const std::string lockPath = stem + ".lock";

    m_lockFd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (m_lockFd < 0)
        return Result::Unavailable;

    int locked;
    do {
        locked = ::flock(m_lockFd, LOCK_EX | LOCK_NB);
    } while (locked != 0 && errno == EINTR);

    if (locked != 0) {
        const bool busy = errno == EWOULDBLOCK;
        ::close(m_lockFd);
        m_lockFd = -1;
        if (!busy)
            return Result::Unavailable;
        // The holder may still be starting and not listen yet: try for a while.
        sockaddr_un address;
        if (FillAddress(stem + ".sock", &address)) {
            for (int attempt = 0; attempt < 60 && !m_otherAnswered; ++attempt) {
                const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
                if (fd < 0)
                    break;
                if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
                    m_otherAnswered = SendAll(fd, kRequest) && ReadLine(fd, 2000) == kAnswer;
                    ::close(fd);
                    break;
                }
                ::close(fd);
                ::usleep(50 * 1000);
            }
        }
        return Result::AnotherRunning;
    }

    // First instance. A socket file left by a crashed holder is replaced.
    m_onRaise = std::move(onRaise);
    m_socketPath = stem + ".sock";
    sockaddr_un address;
    if (!FillAddress(m_socketPath, &address)) {
        m_socketPath.clear();
        return Result::First;
    }
    ::unlink(m_socketPath.c_str());
    m_listenFd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (m_listenFd < 0 || ::bind(m_listenFd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(m_listenFd, 8) != 0 || ::pipe2(m_wakeFd, O_CLOEXEC) != 0) {
        if (m_listenFd >= 0)
            ::close(m_listenFd);
        m_listenFd = -1;
        return Result::First;
    }
    m_listener = std::thread([this] { Listen(); });
    return Result::First;
}

void SingleInstance::Listen() {
    for (;;) {
        pollfd p[2] = {{m_listenFd, POLLIN, 0}, {m_wakeFd[0], POLLIN, 0}};
        const int ready = ::poll(p, 2, -1);
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (p[1].revents != 0)
            return;
        const int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        if (PeerIsSameUser(fd) && ReadLine(fd, 1000) == kRequest) {
            if (m_onRaise)
                m_onRaise();
            SendAll(fd, kAnswer);
        }
        ::close(fd);
    }
}

void SingleInstance::Release() {
    if (m_listener.joinable()) {
        const char stop = 'x';
        while (::write(m_wakeFd[1], &stop, 1) < 0 && errno == EINTR) {
        }
        m_listener.join();
    }
    for (int& fd : m_wakeFd) {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
    if (m_listenFd >= 0) {
        ::close(m_listenFd);
        m_listenFd = -1;
        ::unlink(m_socketPath.c_str());
    }
    m_socketPath.clear();
    // The lock file stays: removing it would let a third start lock a new file while a second
    // still holds the old one.
    if (m_lockFd >= 0) {
        ::close(m_lockFd);
        m_lockFd = -1;
    }
    m_onRaise = nullptr;
    m_otherAnswered = false;
}

} // namespace qzos
