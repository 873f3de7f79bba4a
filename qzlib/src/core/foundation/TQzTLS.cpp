#include "core/foundation/TQzTLS.h"

#include <mutex>
#include <vector>

namespace OC50 {

namespace {
// Slot places are reused; the generation tells a live slot's values from those a destroyed slot
// left behind in threads that never cleared them.
struct SlotTable {
    std::mutex lock;
    std::vector<std::uint32_t> freePlaces;
    std::uint32_t nextPlace = 0;
    std::uint64_t nextGeneration = 1;
};

SlotTable& Slots() {
    static SlotTable* table = new SlotTable; // never destroyed: threads may outlive static teardown
    return *table;
}

struct Cell {
    std::uint64_t generation = 0;
    void* value = nullptr;
};
thread_local std::vector<Cell> tCells;
} // namespace

TQzTLS::TQzTLS() {
    SlotTable& slots = Slots();
    std::lock_guard<std::mutex> hold(slots.lock);
    if (!slots.freePlaces.empty()) {
        mIndex = slots.freePlaces.back();
        slots.freePlaces.pop_back();
    } else {
        mIndex = slots.nextPlace++;
    }
    mGeneration = slots.nextGeneration++;
}

TQzTLS::~TQzTLS() {
    SlotTable& slots = Slots();
    std::lock_guard<std::mutex> hold(slots.lock);
    slots.freePlaces.push_back(mIndex);
}

void TQzTLS::SetValue(void* value) {
    if (tCells.size() <= mIndex) tCells.resize(static_cast<std::size_t>(mIndex) + 1);
    tCells[mIndex] = Cell{mGeneration, value};
}

void* TQzTLS::GetValue() const {
    if (mIndex >= tCells.size()) return nullptr;
    const Cell& cell = tCells[mIndex];
    return cell.generation == mGeneration ? cell.value : nullptr;
}

} // namespace OC50
