#pragma once
// One running copy per installation. The first instance holds an flock on "<name>.lock" and
// listens on the Unix socket "<name>.sock" beside it; a later start finds the lock taken, asks
// the first one (through the socket) to raise its window and learns that it should end.
// The kernel drops the lock when a process dies, so a crashed instance leaves nothing that
// blocks the next start; its socket file is replaced when the next first instance binds.
#include <atomic>
#include <functional>
#include <string>
#include <thread>

namespace qzos {

class SingleInstance {
public:
    enum class Result {
        First,           // this process holds the lock and listens for raise requests
        AnotherRunning,  // the lock is held by another process; it was asked to raise its window
        Unavailable,     // no lock could be made (unwritable folder): run unguarded
    };

    SingleInstance() = default;
    // Stops listening and gives up the lock.
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // `name` becomes the lock and socket file names (a name too long for a socket path is
    // replaced by a hash of it); `folder` holds them. `onRaise` runs on the listener thread
    // for every raise request the first instance receives.
    Result Acquire(const std::string& folder, const std::string& name, std::function<void()> onRaise);

    // After AnotherRunning: whether the other instance confirmed the request.
    bool OtherAnswered() const { return m_otherAnswered; }
    void Release();

private:
    void Listen();

    int m_lockFd = -1;
    int m_listenFd = -1;
    int m_wakeFd[2] = {-1, -1};
    std::string m_socketPath;
    std::function<void()> m_onRaise;
    std::thread m_listener;
    bool m_otherAnswered = false;
};

} // namespace qzos
