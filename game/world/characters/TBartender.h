#pragma once
// The second hero, who stays behind the bar counter and mixes the drinks: never walking, it
// passes the time with stand animations and shows what the bar blender asks for, blending while
// a drink is made and a short ready gesture when the last queued one is done. It wears the looks
// of the hero the player did not choose. The character holder owns it for the level. Main
// thread only.

#include "core/foundation/TString.h"
#include "game/world/characters/TCharacter.h"
#include "game/world/characters/TIdlePauses.h"

#include <cstdint>
#include <memory>

namespace OC50 {
class TAnimatedSprite;
} // namespace OC50

class TBartender : public TCharacter {
public:
    enum EAction : int32_t {
        kStanding = 0,
        kReady = 1,
        // Blending drink 1 to 4.
        kBlendingFirst = 2,
        kBlendingLast = 5,
        // Only before the first SetState.
        kNoAction = 6,
    };

    // Reads "config/c_bartender.xml", stands where it says and starts a pause.
    TBartender();
    ~TBartender() override;

    int32_t GetType() override { return 1; }
    void Update(float seconds) override;
    // The configuration's root: the object, the shadow and the stand pauses.
    void LoadFromXml(TDataElement element) override;
    void UpdateAnimation() override;

    // Standing always starts the next pause; another action restarts the look only when it
    // changes (each drink number is an action of its own).
    void SetState(int32_t action);

    int32_t GetAction() const { return m_action; }
    float GetStandTimer() const { return m_standTimer; }
    int32_t GetStandIndex() const { return m_stand.GetIndex(); }
    const OC50::TString& GetFolder() const { return m_folder; }
    const std::shared_ptr<OC50::TAnimatedSprite>& GetBody() const { return m_body; }

private:
    static bool IsBlending(int32_t action) { return action >= kBlendingFirst && action <= kBlendingLast; }

    std::shared_ptr<OC50::TAnimatedSprite> m_body;
    OC50::TString m_folder;
    int32_t m_action = kNoAction;
    float m_standTimer = 0.0f;
    TIdlePauses m_stand;
};
