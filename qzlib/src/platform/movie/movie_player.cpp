/*
 * Holds the process-wide movie back end and log sink, and supplies the byte sources that movies
 * are read from. The back end starts as the "none" one and changes only through SetBackend; the
 * sink sits behind a mutex because lines come from several threads. An opener makes a fresh source
 * on each call, so two readers of one movie each keep a position of their own.
 */
#include "platform/movie/movie_player.h"

#include "platform/os/os_files.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <utility>

namespace qzmovie {

namespace {

std::unique_ptr<Backend>& Current() {
    static std::unique_ptr<Backend> backend = MakeNoneBackend();
    return backend;
}

struct LogSinkSlot {
    std::mutex lock;
    std::function<void(const std::string&)> sink;
};

LogSinkSlot& LogSlot() {
    static LogSinkSlot slot;
    return slot;
}

class FileMovieSource : public Source {
public:
    explicit FileMovieSource(std::FILE* file) : mFile(file) {
        // The size stays -1 when the end cannot be reached; Seek then turns down only negative
        // positions before trying.
        if (std::fseek(mFile, 0, SEEK_END) == 0) mSize = std::ftell(mFile);
        std::fseek(mFile, 0, SEEK_SET);
    }
    ~FileMovieSource() override { std::fclose(mFile); }
    long Read(unsigned char* buffer, int size) override {
        if (size <= 0) return 0;
        const std::size_t got = std::fread(buffer, 1, static_cast<std::size_t>(size), mFile);
        // Bytes read before an error are still handed over: -1 comes only from a read that got
        // none.
        if (got == 0 && std::ferror(mFile)) return -1;
        return static_cast<long>(got);
    }
    bool Seek(std::int64_t position) override {
        if (position < 0 || (mSize >= 0 && position > mSize)) return false;
        return std::fseek(mFile, static_cast<long>(position), SEEK_SET) == 0;
    }
    std::int64_t Tell() override { return std::ftell(mFile); }
    std::int64_t Size() override { return mSize; }

private:
    std::FILE* mFile;
    std::int64_t mSize = -1;
};

class MemoryMovieSource : public Source {
public:
    MemoryMovieSource(const unsigned char* data, std::size_t size) : mData(data), mSize(size) {}
    long Read(unsigned char* buffer, int size) override {
        if (size <= 0 || mAt >= mSize) return 0;
        const std::size_t n = std::min(static_cast<std::size_t>(size), mSize - mAt);
        std::memcpy(buffer, mData + mAt, n);
        mAt += n;
        return static_cast<long>(n);
    }
    bool Seek(std::int64_t position) override {
        // The end itself is a valid position: in 100 bytes, Seek(100) succeeds and the next Read
        // returns 0, while Seek(101) leaves mAt alone.
        if (position < 0 || static_cast<std::uint64_t>(position) > mSize) return false;
        mAt = static_cast<std::size_t>(position);
        return true;
    }
    std::int64_t Tell() override { return static_cast<std::int64_t>(mAt); }
    std::int64_t Size() override { return static_cast<std::int64_t>(mSize); }

private:
    const unsigned char* mData;
    std::size_t mSize;
    std::size_t mAt = 0;
};

} // namespace

Backend& GetBackend() {
    return *Current();
}

void SetBackend(std::unique_ptr<Backend> backend) {
    // The back end being replaced is destroyed here, so references taken from GetBackend earlier
    // become invalid.
    Current() = backend ? std::move(backend) : MakeNoneBackend();
}

std::unique_ptr<Backend> MakePlatformBackend() {
#ifdef QZ_HAVE_FFMPEG
    return MakeFfmpegBackend();
#else
    return MakeNoneBackend();
#endif
}

SourceOpener FileOpener(const std::string& path) {
    return [path]() -> std::unique_ptr<Source> {
        // A regular file only: a pipe named as a movie would block the opening thread.
        std::FILE* file = qzos::OpenStream(path, "rb");
        if (!file) return nullptr;
        return std::make_unique<FileMovieSource>(file);
    };
}

SourceOpener MemoryOpener(const void* data, std::size_t size) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    return [bytes, size]() -> std::unique_ptr<Source> { return std::make_unique<MemoryMovieSource>(bytes, size); };
}

void SetLogSink(std::function<void(const std::string&)> sink) {
    LogSinkSlot& slot = LogSlot();
    std::lock_guard<std::mutex> guard(slot.lock);
    slot.sink = std::move(sink);
}

void Log(const std::string& line) {
    LogSinkSlot& slot = LogSlot();
    std::lock_guard<std::mutex> guard(slot.lock);
    // The sink runs with the lock held, so lines never overlap; a sink must not call Log or
    // SetLogSink itself, as the mutex is not recursive.
    if (slot.sink) slot.sink(line);
}

} // namespace qzmovie
