#include "core/engine/TDisplayModeList.h"

#include <algorithm>
#include <tuple>

namespace OC50 {

namespace {

// Width, height and depth together: a product of the three would let different modes (such as
// 1024 x 768 x 32 and 2048 x 768 x 16) count as one.
auto Key(const TDisplayMode& mode) { return std::make_tuple(mode.width, mode.height, mode.bitsPerPixel); }

} // namespace

TDisplayModeList* TDisplayModeList::Create() { return new TDisplayModeList; }

void TDisplayModeList::Destroy() { delete this; }

void TDisplayModeList::Add(std::unique_ptr<TDisplayMode> mode) {
    if (!mode)
        return;
    const auto at = std::lower_bound(m_modes.begin(), m_modes.end(), Key(*mode),
                                     [](const std::unique_ptr<TDisplayMode>& m, const auto& key) { return Key(*m) < key; });
    if (at != m_modes.end() && Key(**at) == Key(*mode))
        return;
    m_modes.insert(at, std::move(mode));
}

const TDisplayMode* TDisplayModeList::GetNext(const TDisplayMode* mode) const {
    if (!mode)
        return m_modes.empty() ? nullptr : m_modes.front().get();
    const auto at = std::lower_bound(m_modes.begin(), m_modes.end(), Key(*mode),
                                     [](const std::unique_ptr<TDisplayMode>& m, const auto& key) { return Key(*m) < key; });
    if (at == m_modes.end() || Key(**at) != Key(*mode) || at + 1 == m_modes.end())
        return nullptr;
    return (at + 1)->get();
}

} // namespace OC50
