/*
 * Builds a tree of nodes from a graphics XML element, one engine sprite per node, and passes
 * changes of look down that tree. Build makes a node's sprite through CreateSprite, then its
 * texture list, then its child nodes, each finished before AddChild hangs its sprite under the
 * parent's. m_kind records which class m_sprite really has, and the downcasts below rest on it, so
 * the two must change together. Operations that take a depth act on their own node first and then
 * recurse, with ReachesChildren and ChildDepth deciding how far.
 */
#include "game/effects/sprites/TSpriteSystemElement.h"

#include "core/render/TTexture.h"
#include "core/sprites/TAnimatedSprite.h"
#include "core/sprites/TAnimatedTexture.h"
#include "core/sprites/TTextSprite.h"
#include "core/windows/TScript.h"
#include "game/core/data/TGameStrings.h"
#include "game/core/runtime/TGlobals.h"
#include "game/core/data/TResourceManager.h"
#include "game/core/data/data_ranges.h"
#include "game/core/data/game_utils.h"
#include "game/effects/sprites/TAnimSpriteHL.h"
#include "game/effects/sprites/TCustomSprite.h"
#include "game/effects/sprites/TFxSprite.h"
#include "game/effects/sprites/TSpriteHL.h"

#include "game/core/data/data_element.h"

#include <cstdio>
#include <iterator>
#include <utility>

using OC50::TSpritePtr;
using OC50::TString;
using OC50::TVec2;

namespace {

// The index is the EKind value: "animated_sprite" at index 2 is kKindAnimatedSprite. A new kind
// needs its name at the matching place, or GetKindByName returns the wrong number.
constexpr const char* kKindNames[] = {"sprite",       "sprite_hl",   "animated_sprite", "animated_sprite_hl",
                                      "fx_sprite",    "text_sprite", "custom_sprite"};

// The same 0 that TSpriteHolder::AddSprite puts in place of an unset -1; a child sprite hung under
// a root does not pass through there.
constexpr int kNormalBlend = 0;

// Null without a resource manager; the callers hand the result to the sprite unchecked.
std::shared_ptr<OC50::TTexture> ElementTexture(const TString& name) {
    TResourceManager* resources = TResourceManager::GetInstance();
    return resources ? resources->GetTexture(name) : nullptr;
}

std::shared_ptr<OC50::TAnimatedTexture> ElementAnimatedTexture(const TString& name) {
    TResourceManager* resources = TResourceManager::GetInstance();
    return resources ? resources->GetAnimatedTexture(name) : nullptr;
}

// "frame" when given, else the timeline "main".
void StartFrames(OC50::TAnimatedSprite& sprite, TDataElement element) {
    // Only one of the two calls is made, so a sprite with a "frame" does not get its timeline
    // started here.
    if (element.HasText("frame"))
        sprite.SetFrame(AttributeInt(element, "frame"));
    else
        sprite.Play(TString("main"));
}

// The text sprite's alignment bits: centred unless "left"/"right", "top"/"bottom".
uint32_t HorizontalAlignment(const TString& text) {
    // Left has no bit of its own, so 0 stands for it; a missing or unknown word ends up centred.
    if (text == TString("left"))
        return 0;
    return text == TString("right") ? OC50::TTextSprite::kAlignRight : OC50::TTextSprite::kAlignCenter;
}

uint32_t VerticalAlignment(const TString& text) {
    if (text == TString("top"))
        return 0;
    return text == TString("bottom") ? OC50::TTextSprite::kAlignBottom : OC50::TTextSprite::kAlignVCenter;
}

// Applies only what is particular to the kind; CreateSprite adds the attributes common to all
// kinds afterwards. The result can be empty, for no kind or when no text sprite was made.
TSpritePtr CreateKindSprite(int32_t kind, TDataElement element, int32_t layer) {
    const TString texture = element.FileText("texture");
    switch (kind) {
    case TSpriteSystemElement::kKindSprite: {
        TSpritePtr sprite = OC50::TSprite::Create(layer);
        sprite->SetTexture(ElementTexture(texture));
        sprite->GetDrawSpec().blendMode = kNormalBlend;
        return sprite;
    }
    case TSpriteSystemElement::kKindSpriteHL: {
        std::shared_ptr<TSpriteHL> sprite = TSpriteHL::Create(layer, ElementTexture(texture));
        // "hl_alpha" goes through the highlight sprite's own SetAlpha and is 0 when absent, while
        // CreateSprite writes the common "alpha" into the draw spec.
        sprite->SetAlpha(RangedFloat(element, "hl_alpha", kAlpha, 0.0f));
        return sprite;
    }
    case TSpriteSystemElement::kKindAnimatedSprite: {
        std::shared_ptr<OC50::TAnimatedSprite> sprite = OC50::TAnimatedSprite::Create(layer);
        sprite->SetTexture(ElementAnimatedTexture(texture));
        sprite->GetDrawSpec().blendMode = kNormalBlend;
        StartFrames(*sprite, element);
        return sprite;
    }
    case TSpriteSystemElement::kKindAnimSpriteHL: {
        std::shared_ptr<TAnimSpriteHL> sprite = TAnimSpriteHL::Create(layer);
        sprite->SetTexture(ElementAnimatedTexture(texture));
        sprite->SetAlpha(RangedFloat(element, "hl_alpha", kAlpha, 0.0f));
        StartFrames(*sprite, element);
        return sprite;
    }
    case TSpriteSystemElement::kKindFxSprite: {
        TFxSpritePtr sprite = TFxSprite::Create(layer, element.FileText("effect"), nullptr, element);
        // Without "active" no Lua runs here, so the effect's script keeps its own value of
        // gActive.
        if (element.HasText("active")) {
            OC50::TScript* script = sprite->GetParticleSystem().GetScript();
            if (script)
                script->DoLuaString(AttributeInt(element, "active") != 0 ? TString("gActive = true;")
                                                                          : TString("gActive = false;"));
        }
        return sprite;
    }
    case TSpriteSystemElement::kKindTextSprite: {
        // Always on sprite layer 1, whatever "layer" says; the box sides come out of the style
        // reader at 0 or more.
        OC50::TTextSpritePtr sprite =
            CreateTextSprite(element, HorizontalAlignment(element.KeyText("halign")),
                             VerticalAlignment(element.KeyText("valign")));
        // The label is a key looked up in TGameStrings, not the text to show.
        if (sprite && element.Has("label")) {
            const TString none;
            sprite->SetText(TGameStrings::GetInstance()->GetStringXML(element.KeyText("label"), none, none,
                                                                      none, none, none));
        }
        return sprite;
    }
    case TSpriteSystemElement::kKindCustomSprite: {
        TCustomSpritePtr sprite = TCustomSprite::Create(layer, ElementTexture(texture));
        sprite->SetClock(TGlobals::GetInstance()->GetGameTimer().GetClock());
        sprite->GetDrawSpec().sourceRect =
            RangedRect(element, "source_rect");
        sprite->GetDrawSpec().blendMode = kNormalBlend;
        // kScreenSpeed.high bounds both ends, so either component may be negative and scroll the
        // other way.
        sprite->SetCustomVector(
            RangedPair(element, "scroll_speed", TDataRange{-kScreenSpeed.high, kScreenSpeed.high}, TVec2(0.0f, 0.0f)));
        return sprite;
    }
    default:
        return nullptr;
    }
}

} // namespace

int32_t TSpriteSystemElement::GetKindByName(const TString& type) {
    for (int32_t kind = 0; kind < static_cast<int32_t>(std::size(kKindNames)); ++kind)
        if (type == TString(kKindNames[kind]))
            return kind;
    return kKindNone;
}

TSpritePtr TSpriteSystemElement::CreateSprite(TDataElement element) {
    if (!element)
        return nullptr;
    // Read before the sprite exists because the layer is an argument of most kinds' factories; the
    // position is applied further down.
    const TVec2 position = RangedPlace(element, "position");
    const int32_t layer = RangedLayer(element, "layer");
    // Only exactly 1 flips, whereas "visible" below takes any value other than 0 as true: a 2
    // shows the sprite but does not flip it.
    const bool flipHorizontal = AttributeInt(element, "flip_horizontal") == 1;
    const bool flipVertical = AttributeInt(element, "flip_vertical") == 1;
    const bool scale = element.HasText("scale");
    const bool alpha = element.HasText("alpha");
    const bool visible = element.HasText("visible");

    TSpritePtr sprite = CreateKindSprite(GetKindByName(element.KeyText("type")), element, layer);
    if (!sprite)
        return nullptr;
    // Scale, alpha and visibility are touched only when the attribute has text; otherwise the
    // sprite keeps what its factory gave it.
    if (scale) {
        const TVec2 factors = RangedScalePair(element, "scale");
        SetSpriteScale(sprite, factors.x, factors.y);
    }
    OC50::TDrawSpec& spec = sprite->GetDrawSpec();
    if (alpha)
        spec.alpha = RangedFloat(element, "alpha", kAlpha, 1.0f);
    SetSpritePosition(sprite, position);
    // ORed in, so both flips can hold together and flags set by the factory survive.
    if (flipHorizontal)
        spec.flags |= OC50::TDrawSpec::kDrawFlipHorizontal;
    if (flipVertical)
        spec.flags |= OC50::TDrawSpec::kDrawFlipVertical;
    if (visible)
        sprite->SetVisible(AttributeInt(element, "visible") != 0);
    return sprite;
}

TSpriteSystemElement::TSpriteSystemElement(TDataElement element) {
    // Lives for the whole recursion and is passed by reference, which is what limits the depth
    // warning to one per tree.
    bool depthReported = false;
    Build(element, 1, depthReported);
}

TSpriteSystemElement::~TSpriteSystemElement() {
    // The child nodes go first, while this node still holds the sprite that theirs were hung
    // under.
    m_children.clear();
    m_textures.clear();
    m_name = TString();
    m_sprite.reset();
}

void TSpriteSystemElement::Build(TDataElement element, int32_t level, bool& depthReported) {
    m_sprite = CreateSprite(element);
    if (m_sprite) {
        // Set only once a sprite was made. A "text_sprite" whose factory returned nothing becomes
        // kKindNone, so no later cast takes the plain carrier sprite for a TTextSprite.
        m_kind = GetKindByName(element.KeyText("type"));
    } else {
        // Carries its children's sprites and nothing of its own.
        m_sprite = OC50::TSprite::Create(0);
        m_kind = kKindNone;
    }
    // A null element leaves here with a carrier sprite already in place, so GetSprite() has
    // something to register or hang children under.
    if (!element)
        return;
    // This is what Find compares; siblings with an equal Value() differ only by their order.
    m_name = TString(element->Value());
    // Has to follow the choice of m_kind, which decides whether textures are loaded and of which
    // type.
    LoadTextures(element);
    TDataElement child = element->FirstChildElement();
    // The root is level 1. A node at level 63 still builds its children at 64; a node at level 64
    // stays but drops its child elements.
    if (child && level >= kMaxLevels) {
        if (!depthReported)
            WarnDataElement(element, TString::Format("its elements, nested deeper than %d levels, are left out",
                                                     kMaxLevels));
        depthReported = true;
        return;
    }
    for (; child; child = child->NextSiblingElement()) {
        // The tag constructor makes an empty node, so that Build can carry the level and the
        // warning flag on; the public constructor would start again at level 1.
        std::unique_ptr<TSpriteSystemElement> node(new TSpriteSystemElement(TChildTag{}));
        node->Build(child, level + 1, depthReported);
        AddChild(std::move(node));
    }
}

void TSpriteSystemElement::LoadTextures(TDataElement element) {
    const int32_t count = RangedInt(element, "textures_number", 0, kMaxTextures, 0);
    // Sized before the kind test, so effect, text and custom nodes keep this many null entries,
    // which SetTextureIndex refuses by kind.
    m_textures.assign(static_cast<size_t>(count), nullptr);
    if (m_kind < kKindSprite || m_kind > kKindAnimSpriteHL)
        return;
    for (int32_t i = 0; i < count; ++i) {
        char attribute[32];
        // Names count from 1 and are padded to two digits: entry 0 reads "texture01", entry 9
        // "texture10" and entry 99 "texture100".
        std::snprintf(attribute, sizeof attribute, "texture%02d", i + 1);
        const TString name = element.FileText(attribute);
        if (IsAnimated())
            m_textures[static_cast<size_t>(i)] = ElementAnimatedTexture(name);
        else
            m_textures[static_cast<size_t>(i)] = ElementTexture(name);
    }
}

// The parent node owns the child node, while the child's sprite is shared with the sprite tree.
// The sprites are joined before the move, since `child` is null after it.
void TSpriteSystemElement::AddChild(std::unique_ptr<TSpriteSystemElement> child) {
    if (!child)
        return;
    if (m_sprite && child->m_sprite)
        m_sprite->AddChild(child->m_sprite);
    m_children.push_back(std::move(child));
}

// A node of no kind ignores this, so hiding it leaves its children's sprites as they were.
void TSpriteSystemElement::SetVisible(bool visible) {
    if (HasKind())
        m_sprite->SetVisible(visible);
}

void TSpriteSystemElement::SetAlpha(float alpha) {
    if (HasKind())
        m_sprite->GetDrawSpec().alpha = alpha;
}

void TSpriteSystemElement::SetColor(float r, float g, float b, float a) {
    // Relies on the four textured kinds being numbered 0 to 3 without a gap; effect and custom
    // sprites fall through both tests.
    if (m_kind >= kKindSprite && m_kind <= kKindAnimSpriteHL)
        m_sprite->GetDrawSpec().color = OC50::TColor(r, g, b, a);
    else if (m_kind == kKindTextSprite)
        static_cast<OC50::TTextSprite&>(*m_sprite).SetColor(OC50::TColor(r, g, b, a));
}

void TSpriteSystemElement::SetText(const TString& text) {
    if (m_kind == kKindTextSprite)
        static_cast<OC50::TTextSprite&>(*m_sprite).SetText(text);
}

void TSpriteSystemElement::SetTextureIndex(int32_t index) {
    // The cast turns a negative index into a huge one (-1 becomes 4294967295), so one comparison
    // rejects both ends, and an empty list rejects every index.
    if (m_kind < kKindSprite || m_kind > kKindAnimSpriteHL || static_cast<uint32_t>(index) >= m_textures.size())
        return;
    m_sprite->SetTexture(m_textures[static_cast<size_t>(index)]);
}

// Other kinds count as a single frame, number 0, so callers need not ask for the kind first.
int32_t TSpriteSystemElement::GetFrameCount() {
    return IsAnimated() ? static_cast<OC50::TAnimatedSprite&>(*m_sprite).GetFrameCount() : 1;
}

int32_t TSpriteSystemElement::GetFrame() {
    return IsAnimated() ? static_cast<OC50::TAnimatedSprite&>(*m_sprite).GetFrame() : 0;
}

void TSpriteSystemElement::SetFrame(int32_t frame) {
    if (!IsAnimated())
        return;
    auto& sprite = static_cast<OC50::TAnimatedSprite&>(*m_sprite);
    sprite.StopAnimation();
    sprite.SetFrame(frame);
}

bool TSpriteSystemElement::IsAnimating(int32_t depth) {
    return IsAnimated() && static_cast<OC50::TAnimatedSprite&>(*m_sprite).IsAnimating(depth);
}

void TSpriteSystemElement::SetFlipHorizontal(bool on, int32_t depth) {
    if (HasKind()) {
        uint32_t& flags = m_sprite->GetDrawSpec().flags;
        flags = on ? flags | OC50::TDrawSpec::kDrawFlipHorizontal : 0;
    }
    // Outside the kind test, so a node of no kind still passes the call on. With depth 2 the
    // children get 1 and the grandchildren 0, which ends the walk; -1 is handed down unchanged,
    // and -2 stops here.
    if (ReachesChildren(depth))
        for (const auto& child : m_children)
            child->SetFlipHorizontal(on, ChildDepth(depth));
}

void TSpriteSystemElement::SetScale(float scale, int32_t depth) {
    if (HasKind())
        SetSpriteScale(m_sprite, scale);
    if (ReachesChildren(depth))
        for (const auto& child : m_children)
            child->SetScale(scale, ChildDepth(depth));
}

void TSpriteSystemElement::AddCustomVector(const TVec2& vector, int32_t depth) {
    if (m_kind == kKindCustomSprite) {
        auto& sprite = static_cast<TCustomSprite&>(*m_sprite);
        // Accumulates: adding (1, 0) twice moves the x component by 2.
        sprite.SetCustomVector(sprite.GetCustomVector() + vector);
    }
    if (ReachesChildren(depth))
        for (const auto& child : m_children)
            child->AddCustomVector(vector, ChildDepth(depth));
}

// The cast is unchecked: call it only when m_kind is kKindFxSprite, as Play and Stop do.
void TSpriteSystemElement::SetEffectActive(bool active) {
    OC50::TScript* script = static_cast<TFxSprite&>(*m_sprite).GetParticleSystem().GetScript();
    if (script)
        script->DoLuaString(active ? TString("gActive = true;") : TString("gActive = false;"));
}

// The name matters to animated kinds only; effect sprites are switched on whatever it is.
void TSpriteSystemElement::Play(const TString& name, int32_t depth) {
    if (IsAnimated())
        static_cast<OC50::TAnimatedSprite&>(*m_sprite).Play(name);
    else if (m_kind == kKindFxSprite)
        SetEffectActive(true);
    if (ReachesChildren(depth))
        for (const auto& child : m_children)
            child->Play(name, ChildDepth(depth));
}

void TSpriteSystemElement::Stop(int32_t depth) {
    if (IsAnimated())
        static_cast<OC50::TAnimatedSprite&>(*m_sprite).StopAnimation();
    else if (m_kind == kKindFxSprite)
        SetEffectActive(false);
    if (ReachesChildren(depth))
        for (const auto& child : m_children)
            child->Stop(ChildDepth(depth));
}

void TSpriteSystemElement::StopAndHide() {
    // Stops the whole subtree but hides just this node. The children's own visible flags stay
    // untouched, so ShowAndPlay does not reveal a child that was hidden by itself.
    Stop(-1);
    SetVisible(false);
}

void TSpriteSystemElement::ShowAndPlay() {
    SetVisible(true);
    // Reaches every animated node below, including those that StartFrames had set to a fixed
    // "frame".
    Play(TString("main"), -1);
}

void TSpriteSystemElement::SetHighlight(bool on, float alpha, const OC50::TColor& color) {
    if (m_kind == kKindSpriteHL)
        static_cast<TSpriteHL&>(*m_sprite).SetHighlight(on, alpha, color);
    else if (m_kind == kKindAnimSpriteHL)
        static_cast<TAnimSpriteHL&>(*m_sprite).SetHighlight(on, alpha, color);
    const OC50::TColor white(1, 1, 1, 1);
    // Each level hands on white, so the caller's colour stops at the node it was called on; nodes
    // without an overlay still pass the call down.
    for (const auto& child : m_children)
        child->SetHighlight(on, alpha, white);
}

TSpriteSystemElement* TSpriteSystemElement::Find(const TString& name) {
    if (m_name == name)
        return this;
    // Depth first: if a holds b and c, and b holds another c, Find("c") on a returns the one
    // inside b.
    for (const auto& child : m_children)
        if (TSpriteSystemElement* found = child->Find(name))
            return found;
    return nullptr;
}
