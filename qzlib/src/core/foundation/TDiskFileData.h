#pragma once

#include "core/foundation/TFileData.h"

#include <cstdio>

namespace OC50 {

// A file on disk through a buffered stream.
class TDiskFileData : public TFileData {
public:
    TDiskFileData() = default;
    ~TDiskFileData() override;

    bool Open(const TFileMapValue& resolved, int mode) override;
    // The same for a real path.
    bool OpenPath(const char* path, int mode);
    void Close() override;
    void Unget() override;
    void Seek(long offset, int origin) override;
    long GetSize() override;
    long Tell() override;
    unsigned Read(void* buffer, unsigned size) override;
    unsigned Write(const void* buffer, unsigned size) override;
    bool IsEOF() override;

private:
    std::FILE* m_stream = nullptr;
    int m_lastByte = -1;
};

} // namespace OC50
