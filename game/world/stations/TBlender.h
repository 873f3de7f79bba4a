#pragma once
// One blender of the juice bar: the waiter hands it a fruit, its lid shows the fruit going in, it
// blends for the fruit's blend time with a progress bar, and the finished juice goes onto the
// engine's juice places as soon as one can take it; until then the juice waits in the blender.
// The blender engine owns, steps, hovers and starts its blenders; a blender is never queued or
// clicked by itself.

#include "game/world/stations/TStation.h"

#include <cstdint>

class TBlenderEngine;
class TGraphics;
class TSpriteSystemElement;

class TBlender : public TStation {
public:
    enum EState : int32_t {
        kEmpty = 0,
        // The lid animation shows the fruit going in.
        kFilled = 1,
        kBlendingFirst = 2,
        kBlendingSecond = 3,
        // Idle like kEmpty; never set by the blender itself.
        kIdle = 4,
    };

    // Blender `index` (from 0) of the engine, at the engine's upgrade level; it stands where
    // "position%02d" numbered by `blenderCount` (the engine's number of blenders) puts it. Loads
    // "lvl<level>" of the world's "o_blender<index + 1>" file.
    TBlender(int32_t index, int32_t level, TBlenderEngine* engine, int32_t blenderCount);

    int32_t GetType() override;
    // The lid, then the blending, as the states say.
    void Update(float seconds) override;
    // The station part, the position by the number of blenders, its layer, and empty.
    void LoadFromXml(TDataElement element) override;
    // The juice being blended: 0x80 in state 2, 0x100 in state 3, else 0.
    int32_t GetProducedItemMask() override;
    bool CanGiveItem(int32_t) override { return false; }
    // Only while empty: the waiter hands over one fruit (an ordered juice's first); without one
    // the blender finishes at once.
    void StartTask() override;
    // The juice onto the engine's places (none unless blending), then empty and the ready sound.
    void FinishTask() override;

    void SetState(int32_t state);
    // The engine is under the pointer: an empty blender's lid lifts one frame, and lowers again
    // when the pointer leaves; the blender's glow follows.
    void SetHover(bool hovered);
    // Neither empty nor idle.
    bool IsBusy() const { return m_state != kEmpty && m_state != kIdle; }

    int32_t GetState() const { return m_state; }
    float GetTimeLeft() const { return m_timeLeft; }
    float GetBlendTime() const { return m_blendTime; }
    int32_t GetFruit() const { return m_fruit; }

private:
    TBlenderEngine* m_engine;
    int32_t m_blenderCount;
    int32_t m_state = kEmpty;
    float m_timeLeft = 0.0f;
    float m_blendTime = 0.0f;
    int32_t m_fruit = 0;
    TSpriteSystemElement* m_openRed = nullptr;
    TSpriteSystemElement* m_openYellow = nullptr;
    TSpriteSystemElement* m_workRed = nullptr;
    TSpriteSystemElement* m_workYellow = nullptr;
};
