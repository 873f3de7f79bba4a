#include "core/render/TRendererData.h"

#include "core/render/TDrawCache.h"
#include "core/render/TTextGraphic.h"

#include <atomic>

namespace OC50 {

namespace {

// Texture code on any thread reaches the renderer lock through this.
std::atomic<TRendererData*> gRendererData{nullptr};

}  // namespace

TRendererData::TRendererData() { gRendererData.store(this); }

TRendererData::~TRendererData() { gRendererData.store(nullptr); }

TRendererData* TRendererData::GetInstance() { return gRendererData.load(); }

}  // namespace OC50
