#pragma once
// One running copy per installation. The first instance holds an flock on "<name>.lock" and
// listens on a Unix socket in the abstract namespace, whose random name it writes into the lock
// file; a later start finds the lock taken, reads the name there, asks the first one to raise its
// window and learns that it should end. An abstract name needs no path, so the guard works
// however long the folder of its lock file is. Other users' processes can see such a name, so
// each side checks that the other runs as the same user before it says anything.
// The kernel drops the lock and the name when a process dies, so a crashed instance leaves
// nothing that blocks the next start.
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

    // `name` becomes the lock file's name (a name that cannot be a file name is replaced by a
    // hash of it); `folder` holds it. `onRaise` runs on the listener thread for every raise
    // request the first instance receives.
    Result Acquire(const std::string& folder, const std::string& name, std::function<void()> onRaise);

    // After AnotherRunning: whether the other instance confirmed the request.
    bool OtherAnswered() const { return m_otherAnswered; }
    // The lock file the last Acquire took or found taken, until Release; empty when it made none.
    const std::string& LockPath() const { return m_lockPath; }
    void Release();

private:
    bool StartListening();
    void Listen();

    int m_lockFd = -1;
    int m_listenFd = -1;
    int m_wakeFd[2] = {-1, -1};
    std::string m_lockPath;
    std::function<void()> m_onRaise;
    std::thread m_listener;
    bool m_otherAnswered = false;
};

} // namespace qzos
