#pragma once
// The base of every object of a level and of the mini-game: a hit polygon, a position and an
// offset, a drawing layer, the highlight's alpha, and the done and lock flags. The holders
// create, update, click and remove objects through its virtual operations without knowing
// their kind.

#include "core/foundation/TVec2.h"
#include "game/core/level/TBoundingBox.h"

#include <cstdint>

#include "game/core/data/data_element.h"

class TObject {
public:
    TObject() = default;
    virtual ~TObject() = default;
    TObject(const TObject&) = delete;
    TObject& operator=(const TObject&) = delete;

    // The object's kind code.
    virtual int32_t GetType() = 0;
    // One step of the object's behaviour with the game timer's frame time.
    virtual void Update(float seconds) = 0;
    // The player clicked the object (after a successful HitTest).
    virtual void OnClick() {}
    // First set-up step: "bbox", "hl_alpha", "position" and "layer". Kinds call this first.
    virtual void LoadFromXml(TDataElement element);
    // Second set-up step, with the level's element.
    virtual void InitFromLevel(TDataElement element) { (void)element; }
    // Inside the hit polygon placed at the position (the offset is not added).
    virtual bool HitTest(OC50::TVec2 point);
    virtual void SetLayer(int32_t layer) { m_layer = layer; }
    virtual void SetPosition(OC50::TVec2 position) { m_position = position; }
    virtual void SetOffset(OC50::TVec2 offset) { m_offset = offset; }
    virtual void Lock() { m_locked = true; }
    virtual void Unlock() { m_locked = false; }
    // Index among the objects of its kind; -1 for kinds that have none.
    virtual int32_t GetIndex() { return -1; }

    OC50::TVec2& GetPosition() { return m_position; }
    const OC50::TVec2& GetPosition() const { return m_position; }
    OC50::TVec2& GetOffset() { return m_offset; }
    int32_t GetLayer() const { return m_layer; }
    float GetHighlightAlpha() const { return m_highlightAlpha; }
    bool IsLocked() const { return m_locked; }
    bool IsDone() const { return m_done; }
    // A done object is removed and deleted by its holder at the next update.
    void SetDone(bool done) { m_done = done; }
    const TBoundingBox& GetBoundingBox() const { return m_boundingBox; }

private:
    TBoundingBox m_boundingBox;
    OC50::TVec2 m_position;
    OC50::TVec2 m_offset;
    int32_t m_layer = 0;
    float m_highlightAlpha = 0.0f;
    bool m_done = false;
    bool m_locked = false;
};
