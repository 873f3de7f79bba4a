/*
 * Keeps the drawing state of a pass, hands it to the renderer back end and converts it to and from
 * effect messages. The field setters and ReadMessage go through Change, which raises the dirty
 * flag that IsDirty later clears. Reading is a mutual recursion: CreateFromMessage picks the class
 * and calls ReadMessage, which calls CreateFromMessage again for the next link, while a counter
 * limits the depth. Three kinds of message part get their class from a creator table, so
 * RegisterCreator has to run before such a part is read.
 */
#include "core/render/TEffect.h"

#include "core/3d/effect.pb.h"
#include "core/3d/o3d_parse.h"
#include "core/foundation/log.h"
#include "core/render/T2dEffect.h"
#include "core/render/TRendererImpl.h"

#include <map>

namespace OC50 {

namespace {

// The function-local static is built on first use, so a creator can be registered from another
// file's static initializer whatever the order of initialization. Nothing here locks the map, so
// registrations must not overlap a read on another thread.
std::map<TEffect::TMessagePart, TEffect::TCreator>& Creators() {
    static std::map<TEffect::TMessagePart, TEffect::TCreator> creators;
    return creators;
}

// Levels of `next` being read; a chain built in memory may be deeper than any parsed one. Per
// thread: models read their parts' effects on the loader thread while the main thread may read
// others.
thread_local int gReadDepth = 0;

const char* PartName(TEffect::TMessagePart part) {
    switch (part) {
        case TEffect::TMessagePart::Inking: return "inking";
        case TEffect::TMessagePart::ToonShading: return "toon-shading";
        default: return "3D";
    }
}

// An entry holding an empty std::function counts as missing, because calling one would throw.
std::shared_ptr<TEffect> MakeRegistered(TEffect::TMessagePart part) {
    auto found = Creators().find(part);
    if (found == Creators().end() || !found->second) {
        WriteLog(TString::Format(TString("Warning: TEffect::CreateFromMessage: no %s effect class is available"),
                                 TString(PartName(part))));
        return {};
    }
    return found->second();
}

// With the blend mode row (0, 4, 2), 4 becomes 6 and 7 becomes 1. The shifted ranges below all
// begin at 2, so 1 stays free to mean "no row".
int32_t ToMessage(int32_t value, int32_t low, int32_t high, int32_t offset) {
    return value >= low && value <= high ? value + offset : 1;
}

// Tests the shifted range, then undoes the shift: with the cull mode row (1, 3, 1), 4 gives 3,
// while 1 lies below 2 and gives -1.
int32_t FromMessage(int32_t value, int32_t low, int32_t high, int32_t offset) {
    return value >= low + offset && value <= high + offset ? value - offset : -1;
}

}  // namespace

int32_t BlendModeToMessage(int32_t mode) { return ToMessage(mode, 0, 4, 2); }
int32_t BlendModeFromMessage(int32_t value) { return FromMessage(value, 0, 4, 2); }
int32_t CullModeToMessage(int32_t mode) { return ToMessage(mode, 1, 3, 1); }
int32_t CullModeFromMessage(int32_t value) { return FromMessage(value, 1, 3, 1); }
int32_t FilterToMessage(int32_t filter) { return ToMessage(filter, 0, 1, 2); }
int32_t FilterFromMessage(int32_t value) { return FromMessage(value, 0, 1, 2); }
int32_t AddressToMessage(int32_t code) { return ToMessage(code, 0, 2, 2); }
int32_t AddressFromMessage(int32_t value) { return FromMessage(value, 0, 2, 2); }

TEffect::TEffect() = default;

// The base is built afresh, so the copy gets its own ownership record once Clone wraps it. The
// dirty flag is copied as well. A new field has to be added to this list by hand.
TEffect::TEffect(const TEffect& other)
    : std::enable_shared_from_this<TEffect>(),
      mNext(other.mNext),
      mBlendMode(other.mBlendMode),
      mCullMode(other.mCullMode),
      mPlainAlphaBlend(other.mPlainAlphaBlend),
      mAlphaWrite(other.mAlphaWrite),
      mDepthTest(other.mDepthTest),
      mDepthWrite(other.mDepthWrite),
      mAlphaTestRef(other.mAlphaTestRef),
      mDirty(other.mDirty) {}

TEffect::~TEffect() = default;

// The address of this function serves as the id, so no table of ids has to be maintained.
TClassId TEffect::ClassId() { return reinterpret_cast<TClassId>(&TEffect::ClassId); }
const char* TEffect::GetClassName() const { return "TEffect"; }
bool TEffect::IsKindOf(TClassId id) const { return id == ClassId(); }
bool TEffect::IsA(TClassId id) const { return id == ClassId(); }

// Plain new, because std::make_shared cannot reach the protected copy constructor. A derived class
// must override this, or its clone would be a bare TEffect.
std::shared_ptr<TEffect> TEffect::Clone() const { return std::shared_ptr<TEffect>(new TEffect(*this)); }

// Sends the complete state on each call without looking at mDirty. The answer is always true here,
// which is why the base Draw can be empty.
bool TEffect::Apply(TRendererImpl& impl, TRendererData& data) {
    (void)data;
    impl.SetBlendMode(mBlendMode);
    impl.SetPlainAlphaBlend(mPlainAlphaBlend);
    impl.SetAlphaWrite(mAlphaWrite);
    impl.SetAlphaTestRef(mAlphaTestRef);
    impl.SetCullMode(mCullMode);
    impl.SetDepthTest(mDepthTest);
    impl.SetDepthWrite(mDepthWrite);
    return true;
}

void TEffect::Draw(TRendererData& data, int primitiveType, const TVertexSet& set, const uint16_t* indices,
                   int indexCount) {
    (void)data;
    (void)primitiveType;
    (void)set;
    (void)indices;
    (void)indexCount;
}

// With two dirty effects in the chain, two calls answer true and the third false. Later links are
// tested through their mDirty field, so an IsDirty override further down is not consulted.
bool TEffect::IsDirty() {
    // Iterative, so that a long chain made in memory cannot run the stack out.
    for (TEffect* e = this; e != nullptr; e = e->mNext.get()) {
        if (e->mDirty) {
            e->mDirty = false;
            return true;
        }
    }
    return false;
}

void TEffect::SetDefaults() {
    mCullMode = 3;
    mDepthTest = true;
    mDepthWrite = true;
}

std::shared_ptr<TTexture> TEffect::GetTexture() const { return {}; }

// Also resets the alpha test reference, even when the mode stays the same, so a caller wanting its
// own reference must set it after the blend mode.
void TEffect::SetBlendMode(int32_t mode) {
    Change(mBlendMode, mode);
    // The two modes that draw without blending need no alpha test.
    Change(mAlphaTestRef, (mBlendMode == 1 || mBlendMode == 5) ? 0 : 1);
}

// Compares pointers, not contents. The chain must never lead back to itself: IsDirty would walk it
// forever and the shared references would never be released.
void TEffect::SetNext(std::shared_ptr<TEffect> next) {
    if (next == mNext) return;
    mNext = std::move(next);
    mDirty = true;
}

void TEffect::WriteMessage(OcProtoBuf::Effect& message) const {
    OcProtoBuf::AbstractEffect* part = message.mutable_abstract_effect();
    part->set_depth_write(mDepthWrite);
    part->set_depth_test(mDepthTest);
    part->set_plain_alpha_blend(mPlainAlphaBlend);
    part->set_blend_mode(static_cast<OcProtoBuf::BlendMode>(BlendModeToMessage(mBlendMode)));
    part->set_cull_mode(static_cast<OcProtoBuf::CullMode>(CullModeToMessage(mCullMode)));
    // The nested message is created only when there is a next effect, so has_next stays false at
    // the end of the chain, where ReadMessage stops.
    if (mNext) mNext->WriteMessage(*message.mutable_next());
}

// Alpha write and the alpha test reference are neither written nor read, so they keep their
// present values.
void TEffect::ReadMessage(const TString& fileName, const OcProtoBuf::Effect& message) {
    const OcProtoBuf::AbstractEffect& part = message.abstract_effect();
    Change(mDepthWrite, part.depth_write());
    Change(mDepthTest, part.depth_test());
    Change(mPlainAlphaBlend, part.plain_alpha_blend());
    Change(mBlendMode, BlendModeFromMessage(part.blend_mode()));
    Change(mCullMode, CullModeFromMessage(part.cull_mode()));
    // Without a nested message the present next effect stays; a nested message that yields no
    // effect clears it.
    if (message.has_next()) SetNext(CreateFromMessage(fileName, message.next()));
}

void TEffect::RegisterCreator(TMessagePart part, TCreator creator) { Creators()[part] = std::move(creator); }

std::shared_ptr<TEffect> TEffect::CreateFromMessage(const TString& fileName, const OcProtoBuf::Effect& message) {
    if (gReadDepth >= kO3dMaxNesting) {
        WriteLog(TString("Warning: TEffect::CreateFromMessage: the effect chain is nested too deeply; the rest is dropped"));
        return {};
    }
    std::shared_ptr<TEffect> effect;
    // The base WriteMessage fills the abstract part, so a derived effect that calls it carries
    // that part too. The abstract test therefore comes last, or it would hide the more specific
    // class.
    if (message.has_inking()) {
        effect = MakeRegistered(TMessagePart::Inking);
    } else if (message.has_toon_shading()) {
        effect = MakeRegistered(TMessagePart::ToonShading);
    } else if (message.has_effect3d()) {
        effect = MakeRegistered(TMessagePart::Effect3d);
    } else if (message.has_effect2d()) {
        effect = T2dEffect::Create();
    } else if (message.has_basic_effect()) {
        WriteLog(UnescapePercent(TString(
            "An un-subclassed TBasicEffect was found in the o3d file.  TBasicEffects cannot be instantiated.")));
        return {};
    } else if (message.has_abstract_effect()) {
        effect = std::make_shared<TEffect>();
    }
    if (!effect) return {};
    // Raised around ReadMessage because the nested CreateFromMessage calls happen inside it. It
    // must come down again, or later reads on this thread would start part of the way to the
    // limit.
    ++gReadDepth;
    effect->ReadMessage(fileName, message);
    --gReadDepth;
    return effect;
}

}  // namespace OC50
