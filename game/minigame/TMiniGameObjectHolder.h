#pragma once
// The fruits of one mini-game level and the emitters that throw them: a new wave whenever the
// screen is empty, until the level's time is up, faster and larger as the time runs out (the
// level's ranges of "minigame/levels.xml"). Only the oldest fruit under the pointer is
// highlighted and clickable; a goal fruit clicked flies into the glass and counts, any other is
// thrown away and empties the count. On the first mini-game level the first fruit is the
// tutorial fruit. Main thread only.

#include "core/foundation/TPoint.h"
#include "core/foundation/TVec2.h"

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <vector>

class TMiniGameObject;
class TMiniGameObjectEmitter;

class TMiniGameObjectHolder {
public:
    // The most fruits one wave throws, whatever the level file asks.
    static constexpr int32_t kMaxWaveSize = 256;
    static constexpr const char* kEmitterFile = "config/minigame/emitters.xml";
    static constexpr int32_t kKindCount = 5;

    // Reads the current mini-game level's values (a "goal_type" outside 0..4 reads 0, logged),
    // makes the emitters and reads the tutorial fruit's points.
    TMiniGameObjectHolder();
    virtual ~TMiniGameObjectHolder();
    TMiniGameObjectHolder(const TMiniGameObjectHolder&) = delete;
    TMiniGameObjectHolder& operator=(const TMiniGameObjectHolder&) = delete;

    // The fruits fly on the game timer (not during the tutorial pause); done ones go; on an
    // empty screen a new wave starts while the level has time.
    void Update();
    // The oldest fruit under the point is the hovered one; the others' highlights go.
    bool UpdateHover(const OC50::TPoint& point);
    bool OnClick(const OC50::TPoint& point);
    // A collected fruit reached the glass: a full glass starts again from 0.
    void OnObjectCollected();
    // Throws one wave: `goalCount` goal fruits first, then the kinds (and start emitters) with
    // the fewest fruits so far, in shuffled turns; at most kMaxWaveSize fruits.
    void EmitWave(int32_t goalType, int32_t goalCount, int32_t totalCount);
    void LockAll();
    void UnlockAll();
    void UnlockTutorialObject();
    void SetTutorialPause(bool pause) { m_tutorialPause = pause; }

    // No fruit in flight.
    bool IsEmpty() const { return m_objects.empty(); }
    // Every fruit goes at once (a level whose time is long over).
    void RemoveAll();
    TMiniGameObject* GetHoveredObject() const { return m_hovered; }
    TMiniGameObject* GetTutorialObject() const { return m_tutorialObject; }
    const std::list<std::unique_ptr<TMiniGameObject>>& GetObjects() const { return m_objects; }
    int32_t GetGoalType() const { return m_goalType; }
    int32_t GetGoalPoints() const { return m_goalPoints; }
    int32_t GetCollectedCount() const { return m_collected; }
    // The glasses filled in this level.
    int32_t GetFullGlassCount() const { return m_fullGlasses; }
    OC50::TVec2 GetTutorialActivationPosition() const { return m_tutorialActivationPosition; }

private:
    void CreateEmitters();
    // The kind (or emitter) with the fewest so far, drawn from a shuffled refill of the ties.
    static int32_t PickFewest(const int32_t* counts, int32_t size, std::vector<int32_t>& picks);

    std::list<std::unique_ptr<TMiniGameObject>> m_objects;
    TMiniGameObject* m_hovered = nullptr;
    bool m_tutorialPause = false;
    OC50::TVec2 m_speedRange;
    float m_speed = 0.0f;
    OC50::TVec2 m_totalNumberRange;
    int32_t m_totalNumber = 0;
    OC50::TVec2 m_goalNumberRange;
    int32_t m_goalNumber = 0;
    int32_t m_goalType = 0;
    int32_t m_goalPoints = 0;
    int32_t m_collected = 0;
    int32_t m_fullGlasses = 0;
    std::map<int32_t, std::unique_ptr<TMiniGameObjectEmitter>> m_emitters;
    std::unique_ptr<TMiniGameObjectEmitter> m_focusEmitter;
    bool m_firstFruitPending = true;
    TMiniGameObject* m_tutorialObject = nullptr;
    OC50::TVec2 m_firstEmitterPosition;
    OC50::TVec2 m_firstFocusPosition;
    OC50::TVec2 m_tutorialActivationPosition;
};
