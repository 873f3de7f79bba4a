#pragma once
// A number each object that holds one gets when it is made, never given to another in the run.
// The level and mini-game sessions and the store's holder are one at a time, reached through a
// static instance: a window that made one tells it from a later one by this number, as the later
// one may well be allocated at the freed address of the first. Main thread only.

#include <cstdint>

class TInstanceSerial {
public:
    TInstanceSerial() : m_value(++sLast) {}
    // A copy is another object.
    TInstanceSerial(const TInstanceSerial&) : TInstanceSerial() {}
    TInstanceSerial& operator=(const TInstanceSerial&) { return *this; }

    uint64_t Get() const { return m_value; }

private:
    uint64_t m_value;
    static inline uint64_t sLast = 0;
};

// What an owner keeps of the instance it made: the instance while it is still the running one.
template <class T>
class TMadeInstance {
public:
    void Set(T* made) {
        m_made = made;
        m_serial = made ? made->GetSerial() : 0;
    }
    void Clear() { Set(nullptr); }
    // Null when another instance runs, or none.
    template <class R>
    T* IfRunning(const R* running) const {
        return m_made && running && running->GetSerial() == m_serial ? m_made : nullptr;
    }

private:
    T* m_made = nullptr;
    uint64_t m_serial = 0;
};
