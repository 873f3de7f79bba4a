#include "core/render/TRendererData.h"

#include "core/render/TDrawCache.h"
#include "core/render/TTextGraphic.h"

#include <atomic>

namespace OC50 {

namespace {

// Texture code on any thread reaches the renderer lock through this.
std::atomic<TRendererData*> gInstance{nullptr};

}  // namespace

TRendererData::TRendererData() { gInstance.store(this); }

TRendererData::~TRendererData() { gInstance.store(nullptr); }

TRendererData* TRendererData::GetInstance() { return gInstance.load(); }

}  // namespace OC50
