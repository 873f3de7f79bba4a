#pragma once

#include <cstdint>
#include <memory>

namespace OC50 {

class TSoundInstance;
class TSoundListener;

struct TSoundNotification {
    std::shared_ptr<TSoundInstance> instance;
    TSoundListener* listener = nullptr;  // not owned
    std::uint32_t position = 0;          // milliseconds of the instance's play clock; 0: at once
};

} // namespace OC50
