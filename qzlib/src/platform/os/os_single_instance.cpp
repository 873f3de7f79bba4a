#include "platform/os/os_single_instance.h"

#include "platform/os/os_random.h"

#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace qzos {
namespace {

constexpr char kRequest[] = "raise\n";
constexpr char kAnswer[] = "ok\n";
constexpr char kNamePrefix[] = "qz-instance-";
constexpr std::size_t kRandomBytes = 16;
constexpr std::size_t kNameSize = sizeof kNamePrefix - 1 + 2 * kRandomBytes;
constexpr char kHex[] = "0123456789abcdef";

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

// A name no other process can guess, so none can take it before we do.
std::string RandomSocketName() {
    unsigned char bytes[kRandomBytes];
    if (!FillRandom(bytes, sizeof bytes))
        return std::string();
    std::string name = kNamePrefix;
    for (unsigned char b : bytes) {
        name += kHex[b >> 4];
        name += kHex[b & 15];
    }
    return name;
}

// An abstract address: a NUL, then the name; its length counts no NUL after the name.
socklen_t AbstractAddress(const std::string& name, sockaddr_un* address) {
    std::memset(address, 0, sizeof *address);
    address->sun_family = AF_UNIX;
    std::memcpy(address->sun_path + 1, name.data(), name.size());
    return static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
}

// The socket name the lock's holder wrote into the lock file; empty while it has written none
// whole (it may still be starting, or it could not listen).
std::string PublishedName(int lockFd) {
    char text[kNameSize + 2];
    const ssize_t got = ::pread(lockFd, text, sizeof text, 0);
    if (got != static_cast<ssize_t>(kNameSize + 1) || text[kNameSize] != '\n' ||
        std::memcmp(text, kNamePrefix, sizeof kNamePrefix - 1) != 0)
        return std::string();
    return std::string(text, kNameSize);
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

// Whether the process at the other end of a connection runs as our user: any user may reach an
// abstract name, so neither side trusts a peer of another user (one asking us to raise the window,
// or one that took a name a crashed holder left in the lock file).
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
    // ".lock" must still fit a file name.
    if (!plain || base.size() + 5 > NAME_MAX)
        base = HashedName(name);
    m_lockPath = folder + (folder.back() == '/' ? "" : "/") + base + ".lock";

    m_lockFd = ::open(m_lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (m_lockFd < 0) {
        m_lockPath.clear();
        return Result::Unavailable;
    }

    int locked;
    do {
        locked = ::flock(m_lockFd, LOCK_EX | LOCK_NB);
    } while (locked != 0 && errno == EINTR);

    if (locked != 0) {
        const bool busy = errno == EWOULDBLOCK;
        if (!busy) {
            ::close(m_lockFd);
            m_lockFd = -1;
            m_lockPath.clear();
            return Result::Unavailable;
        }
        // The holder may still be starting and not listen yet: try for a while.
        for (int attempt = 0; attempt < 60 && !m_otherAnswered; ++attempt) {
            const std::string socketName = PublishedName(m_lockFd);
            if (!socketName.empty()) {
                const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
                if (fd < 0)
                    break;
                sockaddr_un address;
                const socklen_t size = AbstractAddress(socketName, &address);
                if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), size) == 0 && PeerIsSameUser(fd)) {
                    m_otherAnswered = SendAll(fd, kRequest) && ReadLine(fd, 2000) == kAnswer;
                    ::close(fd);
                    break;
                }
                ::close(fd);
            }
            ::usleep(50 * 1000);
        }
        ::close(m_lockFd);
        m_lockFd = -1;
        return Result::AnotherRunning;
    }

    // First instance. Without a listener it still runs first; later starts then get no answer.
    m_onRaise = std::move(onRaise);
    if (StartListening())
        m_listener = std::thread([this] { Listen(); });
    return Result::First;
}

bool SingleInstance::StartListening() {
    const std::string socketName = RandomSocketName();
    if (socketName.empty())
        return false;
    m_listenFd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (m_listenFd < 0)
        return false;
    sockaddr_un address;
    const socklen_t size = AbstractAddress(socketName, &address);
    // The name is written only once it is ours: a later start never reads one that nobody holds
    // but a crashed holder's.
    const std::string line = socketName + "\n";
    if (::bind(m_listenFd, reinterpret_cast<const sockaddr*>(&address), size) != 0 || ::listen(m_listenFd, 8) != 0 ||
        ::pipe2(m_wakeFd, O_CLOEXEC) != 0 || ::ftruncate(m_lockFd, 0) != 0 ||
        ::pwrite(m_lockFd, line.data(), line.size(), 0) != static_cast<ssize_t>(line.size())) {
        ::close(m_listenFd);
        m_listenFd = -1;
        return false;
    }
    return true;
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
    }
    // The lock file stays: removing it would let a third start lock a new file while a second
    // still holds the old one.
    if (m_lockFd >= 0) {
        ::close(m_lockFd);
        m_lockFd = -1;
    }
    m_lockPath.clear();
    m_onRaise = nullptr;
    m_otherAnswered = false;
}

} // namespace qzos
