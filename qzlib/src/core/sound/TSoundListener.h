#pragma once

#include <memory>

namespace OC50 {

class TSoundInstance;

// Hears a spooler's end of source (position 0) or a position of an instance's play clock; called
// on the main thread by the sound manager's delivery.
class TSoundListener {
public:
    virtual ~TSoundListener() = default;
    virtual void OnNotify(std::shared_ptr<TSoundInstance> instance) = 0;
    virtual void OnPositionReached(std::shared_ptr<TSoundInstance> instance) = 0;
};

} // namespace OC50
