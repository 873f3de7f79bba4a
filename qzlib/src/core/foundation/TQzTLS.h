#pragma once

#include <cstdint>

namespace OC50 {

// A thread-local slot: each thread sees its own value, null until it sets one. A new slot reads
// null on every thread, even when it reuses the place of a destroyed one.
class TQzTLS {
public:
    TQzTLS();
    virtual ~TQzTLS();

    TQzTLS(const TQzTLS&) = delete;
    TQzTLS& operator=(const TQzTLS&) = delete;

    void SetValue(void* value);
    void* GetValue() const;

private:
    std::uint32_t mIndex;
    std::uint64_t mGeneration;
};

} // namespace OC50
