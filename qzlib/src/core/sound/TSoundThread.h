#pragma once

#include "core/foundation/TThread.h"

namespace OC50 {

// Services the sound manager's playing instances every 30 ms.
class TSoundThread : public TThread {
public:
    static constexpr unsigned kPeriodMs = 30;

    TSoundThread() = default;
    ~TSoundThread() override;

protected:
    void Run(const std::atomic<bool>* stop) override;
};

} // namespace OC50
