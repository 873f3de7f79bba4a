#pragma once
// The drawing state of one pass: blend mode, alpha handling, alpha test, culling, depth test and
// write. Effects chain through their next effect; the renderer draws a vertex set once per effect
// of the chain. An effect either writes its state into the back end and lets the draw cache batch
// the pass (Apply answers true), or draws the pass itself (Draw).
//
// Held only through shared references. Main thread only.
#include "core/foundation/TClassId.h"
#include "core/foundation/TString.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace OcProtoBuf {
class Effect;
}

namespace OC50 {

class TRendererData;
class TRendererImpl;
class TTexture;
class TVertexSet;

class TEffect : public std::enable_shared_from_this<TEffect> {
public:
    TEffect();
    virtual ~TEffect();
    TEffect& operator=(const TEffect&) = delete;

    static TClassId ClassId();
    virtual const char* GetClassName() const;
    virtual bool IsKindOf(TClassId id) const;
    virtual bool IsA(TClassId id) const;

    // A new effect of the same class with every field copied; the next effect is shared.
    virtual std::shared_ptr<TEffect> Clone() const;
    // Writes the wanted back-end state; true lets the draw cache batch the pass.
    virtual bool Apply(TRendererImpl& impl, TRendererData& data);
    // Draws a pass whose Apply answered false; indices null and count 0 for a plain draw.
    virtual void Draw(TRendererData& data, int primitiveType, const TVertexSet& set, const uint16_t* indices,
                      int indexCount);
    // Answered by the first dirty effect along the chain, which alone is cleared.
    virtual bool IsDirty();
    // The 3D drawing defaults (culling, depth); do not mark the effect dirty.
    virtual void SetDefaults();
    virtual std::shared_ptr<TTexture> GetTexture() const;
    // Effect messages of the model files; the next effect writes into and reads from `next`.
    virtual void WriteMessage(OcProtoBuf::Effect& message) const;
    virtual void ReadMessage(const TString& fileName, const OcProtoBuf::Effect& message);

    // The effect a message describes (the first present of the inking, toon-shading, 3D, 2D,
    // basic and abstract parts decides), having read the message; empty when it describes none.
    static std::shared_ptr<TEffect> CreateFromMessage(const TString& fileName, const OcProtoBuf::Effect& message);

    // The 3D effect classes register how they are made; until then such a part makes no effect.
    enum class TMessagePart { Inking, ToonShading, Effect3d };
    using TCreator = std::function<std::shared_ptr<TEffect>()>;
    static void RegisterCreator(TMessagePart part, TCreator creator);

    // Setters mark the effect dirty only when the value changes.
    void SetBlendMode(int32_t mode);
    int32_t GetBlendMode() const { return mBlendMode; }
    void SetCullMode(int32_t mode) { Change(mCullMode, mode); }
    int32_t GetCullMode() const { return mCullMode; }
    void SetPlainAlphaBlend(bool on) { Change(mPlainAlphaBlend, on); }
    bool GetPlainAlphaBlend() const { return mPlainAlphaBlend; }
    void SetAlphaWrite(bool on) { Change(mAlphaWrite, on); }
    bool GetAlphaWrite() const { return mAlphaWrite; }
    void SetDepthTest(bool on) { Change(mDepthTest, on); }
    bool GetDepthTest() const { return mDepthTest; }
    void SetDepthWrite(bool on) { Change(mDepthWrite, on); }
    bool GetDepthWrite() const { return mDepthWrite; }
    void SetAlphaTestRef(uint8_t ref) { Change(mAlphaTestRef, ref); }
    uint8_t GetAlphaTestRef() const { return mAlphaTestRef; }

    std::shared_ptr<TEffect> GetNext() const { return mNext; }
    void SetNext(std::shared_ptr<TEffect> next);

protected:
    TEffect(const TEffect& other);

    // Records (materials, lights, colours) compare with == alone.
    template <typename T, typename U>
    void Change(T& field, const U& value) {
        if (!(field == static_cast<T>(value))) {
            field = static_cast<T>(value);
            mDirty = true;
        }
    }

    std::shared_ptr<TEffect> mNext;
    int32_t mBlendMode = 0;
    int32_t mCullMode = 1;
    bool mPlainAlphaBlend = true;
    bool mAlphaWrite = true;
    bool mDepthTest = false;
    bool mDepthWrite = false;
    uint8_t mAlphaTestRef = 1;
    bool mDirty = true;
};

// Value maps between the effect's fields and the message enumerations: a value without a row
// is written as 1, and 1 (or anything without a row) reads as -1.
int32_t BlendModeToMessage(int32_t mode);
int32_t BlendModeFromMessage(int32_t value);
int32_t CullModeToMessage(int32_t mode);
int32_t CullModeFromMessage(int32_t value);
int32_t FilterToMessage(int32_t filter);
int32_t FilterFromMessage(int32_t value);
int32_t AddressToMessage(int32_t code);
int32_t AddressFromMessage(int32_t value);

}  // namespace OC50
