#pragma once
// The display modes of the adapter, ordered by width, then height, then colour depth; a mode
// appears once however many refresh rates it is offered at.

#include <cstdint>
#include <memory>
#include <vector>

namespace OC50 {

struct TDisplayMode {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t bitsPerPixel = 0;
};

class TDisplayModeList {
public:
    static TDisplayModeList* Create();
    // Frees every record and the list.
    void Destroy();

    // The list takes the record; a record equal to one already listed is freed.
    void Add(std::unique_ptr<TDisplayMode> mode);
    // The record after the given one (the first for null); null after the last, for an empty
    // list, or when no listed record equals the given one.
    const TDisplayMode* GetNext(const TDisplayMode* mode) const;
    size_t GetCount() const { return m_modes.size(); }

private:
    TDisplayModeList() = default;
    ~TDisplayModeList() = default;

    std::vector<std::unique_ptr<TDisplayMode>> m_modes;
};

} // namespace OC50
