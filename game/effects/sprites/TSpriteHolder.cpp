#include "game/effects/sprites/TSpriteHolder.h"

#include "core/foundation/TString.h"
#include "core/foundation/log.h"
#include "core/render/TDrawSpec.h"
#include "core/render/TRenderer.h"

#include <utility>

using OC50::TSpritePtr;
using OC50::TString;

TSpriteHolder* TSpriteHolder::sInstance = nullptr;

void TSpriteHolder::Create() {
    Destroy();
    sInstance = new TSpriteHolder();
}

TSpriteHolder* TSpriteHolder::Instance() {
    if (!sInstance)
        sInstance = new TSpriteHolder();
    return sInstance;
}

TSpriteHolder* TSpriteHolder::PeekInstance() { return sInstance; }

void TSpriteHolder::Destroy() {
    // Taken down first: sprites freed by the destructor may ask for the registry.
    TSpriteHolder* holder = sInstance;
    sInstance = nullptr;
    delete holder;
}

TSpriteHolder::~TSpriteHolder() { Clear(); }

TSpriteHolder::TLayerSet* TSpriteHolder::FindSet(int32_t layer, const char* caller) {
    if (layer >= 0 && layer < kLayerCount)
        return &m_sets[layer];
    OC50::WriteLog(TString::Format("ERROR: TSpriteHolder::%s: layer %d is not 0, 1 or 2; nothing done", caller, layer));
    return nullptr;
}

void TSpriteHolder::AddSprite(const TSpritePtr& sprite, int32_t layer) {
    TLayerSet* set = FindSet(layer, "AddSprite");
    if (!set)
        return;
    if (!sprite) {
        OC50::WriteLog("ERROR: TSpriteHolder::AddSprite was given no sprite");
        return;
    }
    int& blendMode = sprite->GetDrawSpec().blendMode;
    if (blendMode == -1)
        blendMode = 0;
    const TOrderKey key{sprite->GetLayer(), ++m_serial};
    if (set->keys.emplace(sprite.get(), key).second)
        set->order.emplace(key, sprite);
}

void TSpriteHolder::RemoveSprite(const TSpritePtr& sprite, int32_t layer) {
    TLayerSet* set = FindSet(layer, "RemoveSprite");
    if (!set || !sprite)
        return;
    const auto found = set->keys.find(sprite.get());
    if (found == set->keys.end())
        return;
    // Released only once the set is consistent again: the sprite's destructor may reach us.
    const auto entry = set->order.find(found->second);
    TSpritePtr released = std::move(entry->second);
    set->order.erase(entry);
    set->keys.erase(found);
    ++set->changes;
}

void TSpriteHolder::Draw(int32_t layer) {
    if (layer != kAllLayers && !FindSet(layer, "Draw"))
        return;
    OC50::TRenderer* renderer = OC50::TRenderer::PeekInstance();
    if (!renderer || !renderer->IsIn2d()) {
        OC50::WriteLog("ERROR: TSpriteHolder::Draw was called outside a 2D block; nothing drawn");
        return;
    }
    const uint64_t lastSerial = m_serial;
    if (layer != kAllLayers) {
        DrawSet(m_sets[layer], lastSerial);
        return;
    }
    for (TLayerSet& set : m_sets)
        DrawSet(set, lastSerial);
}

void TSpriteHolder::DrawSet(TLayerSet& set, uint64_t lastSerial) {
    // A sprite's draw may run Lua keyframes that add or remove sprites: the walk holds the sprite
    // it draws and, after a removal, finds its place again by its key.
    for (auto walk = set.order.begin(); walk != set.order.end();) {
        const TOrderKey key = walk->first;
        if (key.serial > lastSerial) {
            ++walk;
            continue;
        }
        const TSpritePtr sprite = walk->second;
        const uint64_t changes = set.changes;
        sprite->Draw(OC50::TDrawSpec(OC50::TVec2(0.0f, 0.0f), 1.0f, 1.0f, 0), -1);
        if (set.changes == changes)
            ++walk;
        else
            walk = set.order.upper_bound(key);
    }
}

void TSpriteHolder::Clear() {
    // The sprites go after every set is empty: their destructors may reach the registry.
    std::vector<TSpritePtr> released;
    for (TLayerSet& set : m_sets) {
        for (auto& entry : set.order)
            released.push_back(std::move(entry.second));
        set.order.clear();
        set.keys.clear();
        ++set.changes;
    }
}
