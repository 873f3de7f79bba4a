#pragma once
// Draws a mesh's outline instead of the mesh: its pass lets the renderer call Draw, which builds
// the mesh's silhouette and batches its line quads in the ink colour under a pixel projection.
// Chained after an ordinary effect it outlines the mesh that effect drew.
#include "core/3d/scene/T3dEffect.h"

namespace OC50 {

class TInkingEffect : public T3dEffect {
public:
    // Opaque black lines 3 pixels wide.
    TInkingEffect();
    ~TInkingEffect() override;

    static std::shared_ptr<TInkingEffect> Create();

    static TClassId ClassId();
    const char* GetClassName() const override;
    bool IsKindOf(TClassId id) const override;
    bool IsA(TClassId id) const override;

    std::shared_ptr<TEffect> Clone() const override;
    // Keeps a flat material and its own ambient light in the ink colour (marking the effect dirty
    // when that changes anything) and answers false.
    bool Apply(TRendererImpl& impl, TRendererData& data) override;
    // Only lit vertices (format 0) have the normals a silhouette needs; other sets draw nothing.
    void Draw(TRendererData& data, int primitiveType, const TVertexSet& set, const uint16_t* indices,
              int indexCount) override;
    void WriteMessage(OcProtoBuf::Effect& message) const override;
    void ReadMessage(const TString& fileName, const OcProtoBuf::Effect& message) override;

    void SetInkColor(const TColor& color) { mInkColor = color; }
    const TColor& GetInkColor() const { return mInkColor; }
    void SetLineWidth(float width) { mLineWidth = width; }
    float GetLineWidth() const { return mLineWidth; }

protected:
    TInkingEffect(const TInkingEffect& other) = default;

    TColor mInkColor{0, 0, 0, 1};
    float mLineWidth = 3.0f;
};

}  // namespace OC50
