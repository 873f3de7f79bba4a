#pragma once
// The texture-thrash meter: the textures that draws used, least recently used first, against a
// budget of bytes ("virtualvram"). A texture that enters the set counts its bytes as the frame's
// thrash. It only counts: it never touches a texture and holds none alive.
#include "core/render/TTexture.h"

#include <cstdint>
#include <list>
#include <map>
#include <memory>

class TTextureTracker {
public:
    struct Entry {
        std::weak_ptr<OC50::TTexture> texture;
        int64_t bytes = 0;
    };

    // Made on first use, deleted at program exit.
    static TTextureTracker* GetInstance();

    virtual ~TTextureTracker() = default;
    // Reads "virtualvram"; a changed budget empties the set. The frame's thrash starts at 0.
    virtual void BeginFrame();
    // One draw of a texture (may be empty: nothing happens).
    virtual void UseTexture(OC50::TTexturePtr texture);
    // Bytes that entered the set since the frame began.
    virtual int64_t GetFrameThrash();
    // Empties the set; the budget and the frame's thrash stay.
    virtual void Clear();

    // The texture that holds a drawn texture's storage: a surface texture itself, a proxy's
    // source, an animated texture's current frame taken as a proxy; empty otherwise.
    static OC50::TTexturePtr ResolveTexture(const OC50::TTexturePtr& texture);
    // Storage bytes of a resolved texture as its data stands (nothing is loaded); 0 for other kinds.
    static int64_t GetTextureBytes(const OC50::TTexturePtr& texture);

    // Animated textures live above the renderer: their library answers, for a texture of its
    // kind, true with the current frame's texture (possibly empty), and false for other kinds.
    using FrameQuery = bool (*)(OC50::TTexture* texture, OC50::TTexturePtr* frame);
    static void SetFrameQuery(FrameQuery query);

    int64_t GetTotal() const { return mTotal; }
    int64_t GetLimit() const { return mLimit; }
    size_t GetCount() const { return mEntries.size(); }

protected:
    TTextureTracker() = default;

private:
    using Key = std::weak_ptr<OC50::TTexture>;
    std::list<Entry> mEntries;
    std::map<Key, std::list<Entry>::iterator, std::owner_less<Key>> mIndex;
    // 64 bits: a few large textures or a long frame pass 2^31 bytes.
    int64_t mTotal = 0;
    int64_t mLimit = 0;
    int64_t mFrameThrash = 0;
};
