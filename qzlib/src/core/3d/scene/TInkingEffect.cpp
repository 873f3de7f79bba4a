/*
 * Turns a lit mesh into flat-coloured outline quads, and stores the two settings that shape them.
 * Apply sets the material and render state; Draw then has TSilhouette build the quads, swaps the
 * renderer's matrices for a pixel projection, batches the quads and puts the matrices back. Line
 * width and ink colour feed both the drawing and the messages.
 */
#include "core/3d/scene/TInkingEffect.h"

#include "core/3d/effect.pb.h"
#include "core/3d/scene/TSilhouette.h"
#include "core/3d/scene/o3d_convert.h"
#include "core/render/TDrawCache.h"
#include "core/render/TRenderer.h"
#include "core/render/TRendererImpl.h"
#include "core/render/TVertexSet.h"

namespace OC50 {

TInkingEffect::TInkingEffect() { TBasicEffect::SetDefaults(); }

TInkingEffect::~TInkingEffect() = default;

std::shared_ptr<TInkingEffect> TInkingEffect::Create() { return std::make_shared<TInkingEffect>(); }

// The function's own address serves as the id, so it holds only within one run and must not be
// stored.
TClassId TInkingEffect::ClassId() { return reinterpret_cast<TClassId>(&TInkingEffect::ClassId); }
const char* TInkingEffect::GetClassName() const { return "TInkingEffect"; }
bool TInkingEffect::IsKindOf(TClassId id) const { return id == ClassId() || T3dEffect::IsKindOf(id); }
bool TInkingEffect::IsA(TClassId id) const { return IsKindOf(id); }

// Uses new because the copy constructor is protected and std::make_shared could not reach it.
std::shared_ptr<TEffect> TInkingEffect::Clone() const { return std::shared_ptr<TEffect>(new TInkingEffect(*this)); }

bool TInkingEffect::Apply(TRendererImpl& impl, TRendererData& data) {
    TMaterial ink;
    ink.diffuse = ink.ambient = ink.specular = ink.emissive = mInkColor;
    ink.power = 0;
    SetMaterial(ink);
    SetAmbientColor(mInkColor);
    SetOwnAmbient(true);
    T3dEffect::Apply(impl, data);
    // Set after the base Apply, so these two modes stand over whatever it chose.
    impl.SetShadeMode(1);
    impl.SetCullMode(1);
    return false;
}

void TInkingEffect::Draw(TRendererData& data, int primitiveType, const TVertexSet& set, const uint16_t* indices,
                         int indexCount) {
    (void)primitiveType;
    TRenderer* renderer = TRenderer::PeekInstance();
    if (renderer == nullptr || !data.drawCache) return;
    // Another layout read as lit vertices would be read past its end.
    if (set.GetFormat() != TVertexSet::kLit || set.GetVertices() == nullptr) return;

    TSilhouette silhouette(mLineWidth, mInkColor);
    uint32_t count = 0;
    TColorVertex* quads =
        silhouette.Build(static_cast<const TLitVertex*>(set.GetVertices()), set.GetCount(), indices, indexCount, count);
    if (quads == nullptr || count == 0) return;

    // Held by value, since the setters below replace the renderer's matrices and these copies
    // restore them.
    const TMat4 world = renderer->GetWorldMatrix();
    const TMat4 view = renderer->GetViewMatrix();
    const TMat4 projection = renderer->GetProjectionMatrix();
    const TMat4 identity;
    renderer->SetWorldMatrix(identity);
    renderer->SetViewMatrix(identity);
    // Pixels from the viewport's top left corner; depth passes through unchanged.
    const TRect& viewport = renderer->GetViewport();
    TMat4 pixels;
    // A viewport from (100, 50) to (740, 530) gives x from 0 to 640 and y from 0 at the top to 480
    // at the bottom. On failure the quads are skipped, but the matrices are still restored.
    if (pixels.SetOrthoOffCenter(0, static_cast<float>(viewport.right - viewport.left),
                                 static_cast<float>(viewport.bottom - viewport.top), 0, 0, 1)) {
        renderer->SetProjectionMatrix(pixels);
        data.drawCache->AddVertices(kTriangleList, TVertexSet(quads, static_cast<int>(count)));
    }
    // Each setter draws what was batched under the matrices before it.
    renderer->SetWorldMatrix(world);
    renderer->SetViewMatrix(view);
    renderer->SetProjectionMatrix(projection);
}

void TInkingEffect::WriteMessage(OcProtoBuf::Effect& message) const {
    T3dEffect::WriteMessage(message);
    OcProtoBuf::InkingEffect* part = message.mutable_inking();
    part->set_width(mLineWidth);
    ToMessage(mInkColor, *part->mutable_color());
}

void TInkingEffect::ReadMessage(const TString& fileName, const OcProtoBuf::Effect& message) {
    T3dEffect::ReadMessage(fileName, message);
    // Without an inking part protobuf hands back its default instance, so the width is overwritten
    // even then.
    const OcProtoBuf::InkingEffect& part = message.inking();
    mLineWidth = part.width();
    FromMessage(part.color(), mInkColor);
}

}  // namespace OC50
