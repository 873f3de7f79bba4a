#pragma once
// One block of memory that objects of T get whenever it is free, as an allocator that hands out
// the block freed last would (and the sanitizers' quarantine never does): an object made after
// another one's deletion has its address. T names it as its own operator new and delete; while
// the block is taken, objects come from the heap.

#include <cstddef>
#include <new>

namespace qztest {

template <class T>
class ReusedAddress {
public:
    static void* Allocate(std::size_t size) {
        if (size > sizeof(T) || sTaken)
            return ::operator new(size);
        sTaken = true;
        return sBlock;
    }
    static void Free(void* pointer) noexcept {
        if (pointer == sBlock)
            sTaken = false;
        else
            ::operator delete(pointer);
    }
    static const void* Address() { return sBlock; }

private:
    alignas(T) static inline unsigned char sBlock[sizeof(T)];
    static inline bool sTaken = false;
};

} // namespace qztest
