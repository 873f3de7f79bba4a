/*
 * Drives a dog that alternates between resting and fetching. An Update takes one of three
 * branches: at rest it steps the pause and looks for an item; with a live target it walks and
 * clicks the item on arrival; otherwise it picks a new item or walks on home. ChaseItem is where
 * the target changes and a run begins, while SetState picks the pause and the animation. A null
 * target while running means the way home.
 */
#include "game/world/characters/TDog.h"

#include "core/foundation/log.h"
#include "core/sprites/TAnimatedSprite.h"
#include "game/core/runtime/TGlobals.h"
#include "game/core/level/TLevelSession.h"
#include "game/core/data/TResourceManager.h"
#include "game/core/data/data_ranges.h"
#include "game/core/data/game_utils.h"
#include "game/core/player/player_progress.h"
#include "game/world/items/TItem.h"
#include "game/world/items/TItemHolder.h"
#include "game/world/path/TPathGraph.h"

#include "game/core/data/data_element.h"

using OC50::TString;
using OC50::TVec2;

namespace {

// The pace the dog walks at when its file gives no speed: the sample's.
constexpr float kUsualDogSpeed = 240.0f;

constexpr const char* kDogConfigPath = "config/c_dog.xml";
constexpr const char* kDogFolder = "characters/dog/";
constexpr int32_t kDogSpeedCollection = 4;
constexpr int kDogNormalBlend = 0;

TItemHolder* DogItems() {
    TLevelSession* session = TLevelSession::GetInstance();
    return session ? session->GetItemHolder() : nullptr;
}

TItem* FirstLyingItem() {
    TItemHolder* items = DogItems();
    return items ? items->GetFirstItem() : nullptr;
}

// Without a session or a path graph both the first place and the way home are (0, 0).
TVec2 DogStart() {
    TLevelSession* session = TLevelSession::GetInstance();
    const TPathGraph* graph = session ? session->GetPathGraph() : nullptr;
    return graph ? graph->GetPointByName(TString("dog_start")) : TVec2(0.0f, 0.0f);
}

} // namespace

TDog::TDog() {
    TDataElement root = TResourceManager::FindConfigRoot(kDogConfigPath);
    if (!root)
        OC50::WriteLog(TString::Format("Warning: TDog: %s has no \"root\" element; the dog sits", kDogConfigPath));
    LoadFromXml(root);
    // The body must exist before SetState, whose UpdateAnimation dereferences it, and the pauses
    // must be loaded by then, as sitting draws one at once.
    m_body = OC50::TAnimatedSprite::Create(0);
    m_body->GetDrawSpec().blendMode = kDogNormalBlend;
    m_body->SetClock(TGlobals::GetInstance()->GetGameTimer().GetClock());
    GetRootSprite()->AddChild(m_body);
    SetState(kSit);
    SetPosition(DogStart());
}

TDog::~TDog() { m_body.reset(); }

void TDog::LoadFromXml(TDataElement element) {
    TCharacter::LoadFromXml(element);
    SetSpeed(ReadWalkSpeed(element, GetCollectionItem(kDogSpeedCollection), kUsualDogSpeed));
    m_sit.Load(element, "time_sit_range", "num_sit_animations");
    // The prefix matches the folder and "sit" names UpdateAnimation asks for, so the count is held
    // to the very animations that are shown.
    m_sit.HoldToAnimations(element, "num_sit_animations", (TString(kDogFolder) + "sit").CStr());
}

void TDog::SetPosition(TVec2 position) {
    TCharacter::SetPosition(position);
    SetLayer(OC50::SaturateToInt32(position.y));
}

void TDog::SetState(int32_t action) {
    // Next comes before UpdateAnimation, which reads the index it moves on. Sitting again thus
    // shows a new animation, while running again leaves the current one undisturbed.
    if (action == kSit)
        m_sitTimer = m_sit.Next();
    if (action == kSit || action != m_action) {
        m_action = action;
        UpdateAnimation();
    }
}

TItem* TDog::LiveTarget() const {
    TItemHolder* items = DogItems();
    // The pointer may outlive its item, so it is followed only after its serial is found in the
    // holder; elsewhere it is just compared with null.
    return m_target && items && items->Contains(m_targetSerial) ? m_target : nullptr;
}

void TDog::ChaseItem(TItem* item) {
    // Nothing to fetch and nothing to give up: without this return a resting dog would start a run
    // on every frame.
    if (!item && !m_target)
        return;
    m_target = item;
    m_targetSerial = item ? item->GetSerial() : 0;
    TVec2 dest = DogStart();
    if (item) {
        TLevelSession* session = TLevelSession::GetInstance();
        const TPathGraph* graph = session ? session->GetPathGraph() : nullptr;
        dest = graph ? graph->GetNearestPoint(item->GetPosition()) : item->GetPosition();
    }
    RouteTo(dest);
    SetState(kRun);
}

void TDog::Update(float seconds) {
    if (m_action == kSit) {
        if (TIdlePauses::StepRest(m_sitTimer, *m_body, seconds))
            SetState(kSit);
        ChaseItem(FirstLyingItem());
        return;
    }
    if (TItem* target = LiveTarget()) {
        if (Walk(seconds)) {
            target->OnClick();
            ChaseItem(FirstLyingItem());
        }
        return;
    }
    ChaseItem(FirstLyingItem());
    // A target here was chosen just now, and the walk to it starts with the next Update. Null
    // means the dog is on its way home.
    if (m_target)
        return;
    if (Walk(seconds))
        SetState(kSit);
}

void TDog::UpdateAnimation() {
    m_body->StopAnimation();
    const bool running = m_action == kRun;
    const TString name =
        running ? TString(RunAnimationName(GetDirectionCode())) : TString::Format("sit%02d", int(m_sit.GetIndex()));
    ShowAnimation(*m_body, TString(kDogFolder), name, running && GetDirectionCode() >= kDownLeft, running);
}
