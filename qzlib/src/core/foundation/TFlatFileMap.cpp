/*
 * Serves reads of one container entry straight from the mapped bytes, with the position counted
 * from the entry's start. Open closes first and sets the address and size only after the entry
 * passes its range checks, so a failed Open leaves an empty file at its end. Seek and Read then
 * move the one shared position through SeekTarget and ReadAt.
 */
#include "core/foundation/TFlatFileMap.h"

#include "core/foundation/TMutex.h"
#include "core/foundation/asset_packs.h"
#include "core/foundation/file_map.h"
#include "core/foundation/log.h"

namespace OC50 {

bool TFlatFileMap::Open(const TFileMapValue& resolved, int mode) {
    TMutexLock lock(&GetAssetPackLock());
    Close();
    if (resolved.kind != TFileMapValue::Kind::Container || resolved.container < 0 ||
        resolved.container >= GetAssetPackCount())
        return false;
    const std::uint8_t* start = nullptr;
    std::size_t mapped = 0;
    const bool haveBytes = GetAssetPackBytes(resolved.container, &start, &mapped) && start;
    // An entry that does not lie inside its container is as unreadable as an unmapped one.
    const bool inside = haveBytes && resolved.offset >= 0 && resolved.length >= 0 &&
                        resolved.length <= 0xFFFFFFFFll &&
                        static_cast<std::uint64_t>(resolved.offset) <= mapped &&
                        static_cast<std::uint64_t>(resolved.length) <=
                            mapped - static_cast<std::uint64_t>(resolved.offset);
    // The offset is compared with the mapped size before it is subtracted from it, so the
    // subtraction cannot wrap. With 100 bytes mapped, offset 90 takes length 10 but not 11.
    if (!inside) {
        WriteLog(TString("error reading ") + resolved.Describe() + TString(" from flat file"));
        return false;
    }
    m_address = start + resolved.offset;
    m_mode = mode;
    m_size = static_cast<std::uint32_t>(resolved.length);
    m_position = 0;
    m_eof = false;
    return true;
}

void TFlatFileMap::Close() {
    m_address = nullptr;
    m_size = 0;
    m_position = 0;
    m_eof = true;
}

void TFlatFileMap::Unget() {
    Seek(-1, FileSeekCurrent);
    m_eof = false;
}

void TFlatFileMap::Seek(long offset, int origin) {
    // Clamped to the end: the end-of-file flag stays as it was.
    if (SeekTarget(&m_position, m_size, offset, origin))
        m_eof = false;
}

unsigned TFlatFileMap::Read(void* buffer, unsigned size) {
    // The address is null after Close or a failed Open.
    if (!m_address || !buffer)
        return 0;
    return ReadAt(m_address, m_size, &m_position, &m_eof, buffer, size);
}

} // namespace OC50
