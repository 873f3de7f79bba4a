/*
 * Holds what the station kinds build on: sprites kept in step with the station's place and layer,
 * and a count of queued tasks shown by pointers. A kind's constructor loads its configuration, and
 * LoadPlaced then places the new graphics. From there a click goes to the character holder,
 * Enqueue shows a pointer, StartTask takes one off and FinishTask refreshes the glow; these task
 * steps are also reported to the hints. The level session is looked up at each use and may be
 * null, in which case that step is skipped.
 */
#include "game/world/stations/TStation.h"

#include "core/foundation/log.h"
#include "core/render/TDrawSpec.h"
#include "game/core/hints/THintEvents.h"
#include "game/core/hints/THintStationEvent.h"
#include "game/core/level/TLevelSession.h"
#include "game/core/data/TResourceManager.h"
#include "game/core/data/data_ranges.h"
#include "game/core/data/game_utils.h"
#include "game/effects/sprites/TGraphics.h"
#include "game/effects/sprites/TSpriteHolder.h"
#include "game/effects/sprites/TSpriteSystemElement.h"
#include "game/world/characters/TCharacterHolder.h"
#include "game/world/stations/TStationHolder.h"
#include "game/world/characters/TWaiter.h"

#include "game/core/data/data_element.h"

namespace {

// Pointers and the progress bar live in this set of the registry.
constexpr int32_t kStationRegistryLayer = 0;
constexpr int kStationNormalBlend = 0;
constexpr int32_t kProgressFillLayer = 1;
// The bar draws above the station's own layer.
constexpr int64_t kProgressLayerShift = 2;

// A texture of the current part; none for an empty name, so a station without a bar asks for
// nothing.
std::shared_ptr<OC50::TTexture> StationTexture(const OC50::TString& name) {
    TResourceManager* resources = TResourceManager::GetInstance();
    return resources && !name.IsEmpty() ? resources->GetTexture(name) : nullptr;
}

// Out of the set, at its new layer, and back in: the registry keeps the layer a sprite was
// added with.
void MoveStationSprite(const OC50::TSpritePtr& sprite, int64_t layer) {
    TSpriteHolder* holder = TSpriteHolder::Instance();
    holder->RemoveSprite(sprite, kStationRegistryLayer);
    sprite->SetLayer(SaturateToInt32(layer));
    holder->AddSprite(sprite, kStationRegistryLayer);
}

} // namespace

TStationPointer::TStationPointer(TDataElement element)
    : m_offset(RangedPlace(element, "position")), m_layerOffset(RangedLayer(element, "layer")) {
    // Not registered yet: the first SetLayer removes and adds the sprite, and that is what puts it
    // in the registry. A station that has loaded pointers must therefore be layered afterwards.
    m_sprite = OC50::TSprite::Create(m_layerOffset, StationTexture(OC50::TString("game/pointer")));
    m_sprite->GetDrawSpec().blendMode = kStationNormalBlend;
    m_sprite->SetVisible(false);
}

TStationPointer::~TStationPointer() {
    if (TSpriteHolder* holder = TSpriteHolder::PeekInstance())
        holder->RemoveSprite(m_sprite, kStationRegistryLayer);
}

int32_t TStation::ParseTaskState(const OC50::TString& name) {
    if (name == OC50::TString("enqueued"))
        return kEnqueued;
    if (name == OC50::TString("dequeued"))
        return kDequeued;
    if (name == OC50::TString("started"))
        return kStarted;
    if (name == OC50::TString("finished"))
        return kFinished;
    return kAnyTaskState;
}

// Loading is left to the kind's constructor: a virtual call from here would reach this class's
// LoadFromXml and not the kind's.
TStation::TStation(int32_t level, int32_t index) : m_level(level), m_index(index) {
    m_progressFill = OC50::TSprite::Create(kProgressFillLayer);
    OC50::TDrawSpec& fill = m_progressFill->GetDrawSpec();
    fill.blendMode = kStationNormalBlend;
    // Drawn from its top-left corner through a rectangle that grows with the work.
    fill.flags |= OC50::TDrawSpec::kDrawPivotOffset | OC50::TDrawSpec::kDrawSourceRect;
    fill.sourceRect = OC50::TRect(0, 0, 0, 0);
    m_progressBack = OC50::TSprite::Create(0);
    m_progressBack->GetDrawSpec().blendMode = kStationNormalBlend;
    m_progressBack->SetVisible(false);
    // Only the back is registered, shown and hidden; the fill goes along as its child.
    m_progressBack->AddChild(m_progressFill);
    TSpriteHolder::Instance()->AddSprite(m_progressBack, kStationRegistryLayer);
}

TStation::~TStation() {
    m_pointers.clear();
    if (TSpriteHolder* holder = TSpriteHolder::PeekInstance())
        holder->RemoveSprite(m_progressBack, kStationRegistryLayer);
    m_graphics.reset();
}

void TStation::LoadFromXml(TDataElement element) {
    // On a repeated load without an element, what the earlier load built stays as it is.
    if (!element) {
        // The configuration is expected to be complete; without it the station still works,
        // only unseen and never hit. Said once: a level loads its stations more than once.
        WriteWarningOnce(OC50::TString::Format(
            "Warning: TStation: no configuration element for kind %d, level %d, index %d; the station has no graphics",
            GetType(), m_level, m_index));
        return;
    }
    TObject::LoadFromXml(element);
    CreateGraphics(element->FirstChildElement("graphics"));
    m_controlPoint = element.KeyText("control_pnt");
    // Loaded again, the old pointers go with their sprites.
    m_pointers.clear();
    if (TDataElement pointers = element->FirstChildElement("pointers"))
        for (TDataElement child = pointers->FirstChildElement(); child; child = child->NextSiblingElement())
            m_pointers.push_back(std::make_unique<TStationPointer>(child));
    m_progressBack->SetTexture(StationTexture(element.FileText("texture_progress_back")));
    m_progressFill->SetTexture(StationTexture(element.FileText("texture_progress")));
    m_barPosition = RangedPlace(element, "pos_progress_back");
    m_fillOffset = RangedPlace(element, "off_progress");
    SetSpritePosition(m_progressFill, m_fillOffset);
}

void TStation::CreateGraphics(TDataElement element) { m_graphics = std::make_unique<TGraphics>(element); }

void TStation::SetPosition(OC50::TVec2 position) {
    TObject::SetPosition(position);
    if (m_graphics)
        m_graphics->SetPosition(position);
    // With the station at (100, 50), a pointer offset by (0, -40) goes to (100, 10) and follows
    // each later move. The bar below takes its own position with no station offset added.
    for (const auto& pointer : m_pointers)
        SetSpritePosition(pointer->GetSprite(), position + pointer->GetOffset());
    SetSpritePosition(m_progressBack, m_barPosition);
}

void TStation::SetLayer(int32_t layer) {
    TObject::SetLayer(layer);
    if (m_graphics)
        m_graphics->SetLayer(layer);
    // The sum is made in 64 bits and then held to the 32-bit range: a layer of 2147483647 with an
    // offset of 2 stays 2147483647, where a 32-bit sum would overflow.
    for (const auto& pointer : m_pointers)
        MoveStationSprite(pointer->GetSprite(), int64_t(layer) + pointer->GetLayerOffset());
    MoveStationSprite(m_progressBack, int64_t(layer) + kProgressLayerShift);
}

void TStation::Enqueue() {
    ++m_taskCount;
    // Shows the first hidden pointer. With three pointers and a fourth task only the count grows,
    // and Dequeue allows for the difference.
    for (const auto& pointer : m_pointers)
        if (!pointer->GetSprite()->IsVisible()) {
            pointer->GetSprite()->SetVisible(true);
            break;
        }
    NotifyTaskState(kEnqueued);
}

void TStation::Dequeue() {
    if (m_taskCount > 0)
        --m_taskCount;
    // The limit fits a row of three pointers: going from four tasks to three leaves all three lit,
    // and going from three to two hides the last visible one.
    if (m_taskCount < 3)
        for (auto pointer = m_pointers.rbegin(); pointer != m_pointers.rend(); ++pointer)
            if ((*pointer)->GetSprite()->IsVisible()) {
                (*pointer)->GetSprite()->SetVisible(false);
                break;
            }
    // Sent even when the count was already 0, as for a task started with none queued.
    NotifyTaskState(kDequeued);
}

// An override calls this before its own work, so that the hints hear dequeued, then started, and
// finished only after both.
void TStation::StartTask() {
    Dequeue();
    NotifyTaskState(kStarted);
}

// An override changes the tray first and calls this last; called earlier, the glow would be worked
// out from the tray as it was before the handover.
void TStation::FinishTask() {
    // The customers' and monkeys' glow follows what the waiter now carries.
    TLevelSession* session = TLevelSession::GetInstance();
    if (TCharacterHolder* characters = session ? session->GetCharacterHolder() : nullptr)
        characters->UpdateHighlights();
    NotifyTaskState(kFinished);
}

void TStation::NotifyTaskState(int32_t state) {
    TLevelSession* session = TLevelSession::GetInstance();
    THintEvents* hints = session ? session->GetHintHolder() : nullptr;
    if (!hints)
        return;
    // Lives on the stack, so the pointer handed over is good only during the call.
    const THintStationEvent record(0, m_index, GetType(), state, 0);
    hints->OnObjectEvent(THintStationEvent::kSourceKind, &record);
}

bool TStation::HitTestAndHighlight(OC50::TVec2 point) {
    const bool hit = !IsLocked() && TObject::HitTest(point);
    // Set on a miss too, so a station locked under the pointer loses its glow at the next test.
    if (m_graphics)
        m_graphics->SetHighlight(hit, 1.0f, OC50::TColor(1.0f, 1.0f, 1.0f, 1.0f));
    return hit;
}

void TStation::ShowProgress(float fraction, bool horizontal) {
    m_progressBack->SetVisible(true);
    SetSpriteProgress(m_progressFill, fraction, horizontal);
}

void TStation::HideProgress() { m_progressBack->SetVisible(false); }

void TStation::LoadPlaced(TDataElement element) {
    TStation::LoadFromXml(element);
    // Setting the place to itself is not idle: the base load reads the attributes before the
    // graphics and pointers exist, and these two calls carry the values over to them.
    SetPosition(GetPosition());
    SetLayer(GetLayer());
}

void TStation::EnqueueForWaiter() {
    if (IsLocked())
        return;
    TLevelSession* session = TLevelSession::GetInstance();
    // The task count and the pointers are not touched here; Enqueue raises them.
    if (TCharacterHolder* characters = session ? session->GetCharacterHolder() : nullptr)
        characters->EnqueueStation(this);
}

TWaiter* TStation::LevelWaiter() {
    TLevelSession* session = TLevelSession::GetInstance();
    TCharacterHolder* characters = session ? session->GetCharacterHolder() : nullptr;
    return characters ? characters->GetWaiter() : nullptr;
}

TSpriteSystemElement* TStation::FindHoverElement(const char* name) {
    return TGraphics::FindElementOrWarn(m_graphics.get(), name, OC50::TString::Format("TStation: kind %d", GetType()),
                                        "it does not open under the pointer");
}

bool TStation::HitTestAndStep(OC50::TVec2 point, TSpriteSystemElement* element) {
    const bool hit = !IsLocked() && TObject::HitTest(point);
    if (!m_graphics)
        return hit;
    // The highlight left by the previous call tells whether the pointer was here, so it must be
    // read before it is set below. That is why staying over the station moves the element once and
    // not at each test.
    const bool wasHighlighted = m_graphics->IsHighlighted();
    // With frames 0 to 2 and the element at 0, arriving sets 1 and leaving sets 0 again. If a work
    // animation ended on 2 under the pointer, leaving sets 1 and the next test away sets 0.
    if (element && hit != wasHighlighted && !element->IsAnimating(-1)) {
        const int32_t frame = element->GetFrame();
        if (hit && frame < element->GetFrameCount() - 1)
            element->SetFrame(frame + 1);
        else if (!hit && frame > 0)
            element->SetFrame(frame - 1);
    } else if (element && !hit && !wasHighlighted && element->GetFrame() > 0 && !element->IsAnimating(-1)) {
        // A work animation that ended away from the pointer leaves the last frame (the bin's lid
        // open): with nothing over it the element rests shut.
        element->SetFrame(0);
    }
    m_graphics->SetHighlight(hit, 1.0f, OC50::TColor(1.0f, 1.0f, 1.0f, 1.0f));
    return hit;
}

void TStation::PlayUnlessAnimating(TSpriteSystemElement* element) {
    if (element && !element->IsAnimating(-1))
        element->Play(OC50::TString("main"), -1);
}

void TStation::SignalTrayFull() {
    if (TWaiter* waiter = LevelWaiter())
        waiter->ShowTrayFull();
    TLevelSession* session = TLevelSession::GetInstance();
    TStationHolder* stations = session ? session->GetStationHolder() : nullptr;
    if (TStation* bin = stations ? stations->GetTrashBin() : nullptr)
        bin->Blink();
}
