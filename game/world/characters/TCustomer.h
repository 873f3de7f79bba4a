#pragma once
// One guest at one of the five tables: comes in, waits for the menu, reads it, waits for each
// ordered item, pays, waits for the money to be collected and leaves, happy or (when its mood
// runs out while waiting) angry. The character holder builds, seats, steps and deletes it; the
// table station calls its waiter operations. Main thread only.

#include "core/foundation/TString.h"
#include "core/foundation/TVec2.h"
#include "game/core/level/TObject.h"
#include "game/world/items/TOrderGlow.h"
#include "game/world/characters/TTimeUpWait.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace OC50 {
class TAnimatedSprite;
class TSprite;
} // namespace OC50
class TFxSprite;
class TGraphics;
class TItem;

class TCustomer : public TObject {
public:
    enum EState : int32_t {
        kAppear = 0,
        kMenuWait = 1,
        kMenuRead = 2,
        kOrderWait = 3,
        kPay = 4,
        kPayWait = 5,
        kMoodUp = 6,
        kExitHappy = 7,
        kExitAngry = 8,
        kDisappear = 9,
        kNoState = 10,
    };

    static constexpr int32_t kMaxMood = 10;
    static constexpr int32_t kMaxOrders = 6;
    static constexpr int32_t kRequestMenu = 4;
    static constexpr int32_t kRequestMoney = 5;
    // The kinds' elements of the configuration, "customer01" to "customer09": a level's type t
    // is the kind t + 1, and its customer type t + 2.
    static constexpr int32_t kKinds = 9;

    static int32_t ParseState(const OC50::TString& name);
    // The type's element of the configuration, or null when the type has none (the holder then
    // builds no customer of it).
    static TDataElement FindTypeElement(int32_t customerType);
    // The top element of config/c_customers.xml, with every part its readers may read declared.
    static TDataElement ConfigRoot();

    TCustomer(int32_t customerType, int32_t table);
    ~TCustomer() override;

    int32_t GetType() override { return m_type; }
    void Update(float seconds) override;
    void LoadFromXml(TDataElement element) override;
    void InitFromLevel(TDataElement element) override;
    void SetLayer(int32_t layer) override;
    void SetPosition(OC50::TVec2 tablePosition) override;

    // Its particle effects are built here, not with the guest: a line of guests still to come
    // holds no Lua state.
    void Appear();
    bool IsDelayed() const { return m_delayed; }
    void SetDelayed() { m_delayed = true; }
    // Counts the delay down while delayed; true once it is 0.
    bool UpdateDelay(float seconds);
    void SetGlow(bool on);

    int32_t GetRequest() const;
    void GiveWater();
    void TakeOrder();
    void Serve();
    void CollectPayment();
    int32_t GetTipCoin() const;
    int32_t GetMoodFromStars() const { return m_moodFromStars; }
    void MoodUp(int32_t n);
    void MoodDown(int32_t n);
    void SetCloudHover(bool on);
    void StartSaluteSpray();
    void StopSaluteSpray();
    // A coin for the fireworks, from here to the table's bonus coin point: above salute level 2
    // gold, at 2 silver, else copper.
    void ProduceSaluteCoin();

    int32_t GetState() const { return m_state; }
    int32_t GetTable() const { return m_table; }
    int32_t GetMood() const { return m_mood; }
    float GetDelay() const { return m_delay; }
    float GetStateTimer() const { return m_stateTimer; }
    int32_t GetGlowPhase() const { return m_glow.GetPhase(); }
    float GetMoodPeriod() const { return m_moodPeriod; }
    int32_t GetAngryExitPenalty() const { return m_angryPenalty; }
    const std::vector<int32_t>& GetOrders() const { return m_orders; }
    TGraphics* GetCloud() const { return m_cloud.get(); }
    TItem* GetOrderItem() const { return m_orderItem.get(); }
    TItem* GetNextItem() const { return m_nextItem.get(); }
    const std::shared_ptr<OC50::TAnimatedSprite>& GetBody() const { return m_body; }
    // Null until the guest appears (or when the effect's script is refused).
    const std::shared_ptr<TFxSprite>& GetWave(int index) const { return m_waves[index]; }

private:
    void SetState(int32_t state);
    void EnterState(int32_t state);
    void UpdateWaiting(float seconds);
    void UpdateStateLook();
    void UpdateMoodLook();
    void ShowNextOrders();
    void SetMoodFrame();
    void BuildEffects();
    int32_t MoodFrame() const;
    void SetBodyAnimation(const char* name, bool play);
    void SetWaves(int first, bool active);
    void ShowCloudElement(const char* name, bool visible);
    void SetCloudTexture(int32_t index);
    void SendHintEvent();
    // The waiter hears the served step for her combo.
    void CountWaiterCombo(int32_t action);

    std::shared_ptr<OC50::TAnimatedSprite> m_body;
    std::shared_ptr<OC50::TSprite> m_shadow;
    std::shared_ptr<OC50::TAnimatedSprite> m_moodSprite;
    OC50::TVec2 m_moodOffset;
    OC50::TVec2 m_sprayOffset;
    std::unique_ptr<TGraphics> m_cloud;
    std::unique_ptr<TItem> m_orderItem;
    OC50::TVec2 m_itemOffset;
    float m_itemScale = 1.0f;
    std::unique_ptr<TItem> m_nextItem;
    OC50::TVec2 m_nextItemOffset;
    float m_nextItemScale = 1.0f;
    OC50::TVec2 m_tableOffset;
    OC50::TVec2 m_cloudOffset;
    std::vector<int32_t> m_orders;
    // Decrease up, decrease down, increase up, increase down.
    std::shared_ptr<TFxSprite> m_waves[4];
    OC50::TVec2 m_waveOffsets[4];
    std::shared_ptr<TFxSprite> m_spray;
    int32_t m_table = 0;
    int32_t m_type = 0;
    OC50::TString m_folder;
    int32_t m_state = kNoState;
    float m_stateTimer = 0.0f;
    float m_durations[kNoState] = {};
    float m_moodPeriod = 0.0f;
    float m_moodTimer = 0.0f;
    TTimeUpWait m_timeUpWait;
    int32_t m_bill = 0;
    int32_t m_mood = 0;
    int32_t m_moodFromWater = 0;
    int32_t m_moodFromStars = 0;
    int32_t m_angryPenalty = 0;
    int32_t m_happyBonus = 0;
    int32_t m_waiterBonus = 0;
    float m_delay = 0.0f;
    bool m_delayed = false;
    TOrderGlow m_glow{0};
};
