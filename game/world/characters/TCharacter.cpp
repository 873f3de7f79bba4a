/*
 * Moves a character along a queue of route points and keeps its sprite tree in step with its
 * position, layer and facing. RouteTo fills the queue and faces its first point; Walk then takes
 * one step a frame and removes each point as it is reached. SetDirection turns a leg into a unit
 * vector for Walk and a facing code for the look, so it has to run again whenever the front of the
 * route changes. The constructor builds the sprites, but the root enters the sprite registry only
 * through SetLayer.
 */
#include "game/world/characters/TCharacter.h"

#include "core/foundation/TPoint.h"
#include "core/foundation/log.h"
#include "core/sprites/TAnimatedSprite.h"
#include "core/sprites/TAnimatedTexture.h"
#include "game/core/level/TLevelSession.h"
#include "game/core/data/TResourceManager.h"
#include "game/core/data/data_ranges.h"
#include "game/core/data/game_utils.h"
#include "game/core/player/player_progress.h"
#include "game/effects/sprites/TSpriteHolder.h"

#include <algorithm>

#include <cmath>

using OC50::TVec2;

namespace {

constexpr int32_t kCharacterRegistryLayer = 0;
constexpr int kCharacterNormalBlend = 0;

// The sines of -67.5, -22.5, 22.5 and 67.5 degrees: each sector spans 45 degrees.
constexpr double kSectorBounds[4] = {-0.9238790273666382, -0.38268300890922546, 0.38268300890922546,
                                     0.9238790273666382};

// Indexed by facing code. Codes 5 to 7 reuse the names of 3 to 1, so the body has to be drawn
// mirrored for them.
const char* const kCharacterRunNames[8] = {"run_u", "run_ur", "run_r", "run_dr",
                                           "run_d", "run_dr", "run_r", "run_ur"};

} // namespace

TCharacter::TCharacter() {
    m_root = OC50::TSprite::Create(0);
    m_shadow = OC50::TSprite::Create(0);
    m_shadow->GetDrawSpec().blendMode = kCharacterNormalBlend;
    m_root->AddChild(m_shadow);
}

TCharacter::~TCharacter() {
    if (TSpriteHolder* holder = TSpriteHolder::PeekInstance())
        holder->RemoveSprite(m_root, kCharacterRegistryLayer);
}

void TCharacter::LoadFromXml(TDataElement element) {
    TObject::LoadFromXml(element);
    SetSpritePosition(m_shadow, RangedPlace(element, "shadow_offset"));
    m_shadow->SetLayer(RangedLayer(element, "shadow_layer"));
}

// The removal also runs on the first call, when the root is not registered yet; without it, a
// later call would register the root twice.
void TCharacter::SetLayer(int32_t layer) {
    TObject::SetLayer(layer);
    TSpriteHolder* holder = TSpriteHolder::Instance();
    holder->RemoveSprite(m_root, kCharacterRegistryLayer);
    m_root->SetLayer(layer);
    holder->AddSprite(m_root, kCharacterRegistryLayer);
}

// The base gets the unrounded position and only the sprite gets whole pixels. At 40 pixels a
// second and 60 frames a second a step is about 0.67 pixel, which would be lost if the walk went
// on from the rounded place.
void TCharacter::SetPosition(TVec2 position) {
    TObject::SetPosition(position);
    SetSpritePosition(m_root, OC50::TPoint(OC50::SaturateToInt32(position.x), OC50::SaturateToInt32(position.y)));
}

void TCharacter::SetSpeed(float speed) {
    if (!std::isfinite(speed)) {
        OC50::WriteLog(OC50::TString::Format("Warning: TCharacter: speed %f is no finite number; kind %d goes at once",
                                             double(speed), GetType()));
        speed = 0.0f;
    }
    m_speed = speed;
}

// The unit vector's y alone picks one of five codes from up to down, and the sign of x then picks
// the side. For (-0.6, 0.8), y lies below the last bound only, giving 3 (down right), and the
// negative x turns it into 8 - 3 = 5 (down left).
void TCharacter::SetDirection(TVec2 from, TVec2 to) {
    TVec2 direction = to - from;
    direction.Normalize();
    m_direction = direction;
    int32_t code = kDown;
    for (int32_t sector = 0; sector < 4; ++sector)
        if (double(direction.y) < kSectorBounds[sector]) {
            code = sector;
            break;
        }
    if (direction.x < 0.0f && code >= kUpRight && code <= kDownRight)
        code = 8 - code;
    // The exact direction is already stored, so a slightly different angle still steers the walk
    // while the running animation is left alone.
    if (code == m_directionCode)
        return;
    m_directionCode = code;
    UpdateAnimation();
}

float TCharacter::ReadWalkSpeed(TDataElement element, int grade, float normal) {
    if (!element)
        return normal;
    // The answer is dropped on purpose: asking marks "speed" as known to the reader even when a
    // graded value is returned below.
    element->Has("speed");
    if (grade != kNoGrades)
        AskGradeNames(element, "speed");
    if (grade > 0) {
        const OC50::TString name = GradeName("speed", grade);
        if (element->Has(name.CStr()))
            return RangedFloat(element, name.CStr(), kWalkSpeed, normal);
        WriteWarningOnce(
            OC50::TString::Format("Warning: %s has no \"%s\"; \"speed\" is used", DescribeElement(element), name));
    }
    // Without a speed a character would arrive at once; it walks at the kind's usual pace instead.
    if (!element->Has("speed"))
        WriteWarningOnce(OC50::TString::Format("Warning: %s has no \"speed\"; %g is used", DescribeElement(element),
                                               double(normal)));
    return RangedFloat(element, "speed", kWalkSpeed, normal);
}

OC50::TString TCharacter::GradeName(const char* name, int grade) {
    return OC50::TString::Format("%s_upg%02d", name, grade);
}

void TCharacter::AskGradeNames(TDataElement element, const char* name) {
    for (int grade = 1; element && grade <= kCollectionGold; ++grade)
        element->Has(GradeName(name, grade).CStr());
}

bool TCharacter::Walk(float seconds) {
    bool skipped = false;
    while (!m_route.empty() && !(std::isfinite(m_route.front().x) && std::isfinite(m_route.front().y))) {
        m_route.pop_front();
        skipped = true;
    }
    if (m_route.empty())
        return true;
    if (!(m_speed > 0.0f)) {
        SetPosition(m_route.back());
        m_route.clear();
        m_direction = TVec2(0.0f, 0.0f);
        return true;
    }
    // The direction still aims at a point that was just dropped, so it is taken anew for the point
    // now in front.
    if (skipped)
        SetDirection(GetPosition(), m_route.front());
    // A point counts as reached once the step passes it on either axis, judged by the quadrant of
    // the direction. With direction (0.6, 0.8) and a 10 pixel step from (0, 0), next is (6, 8),
    // which is past a target at (3, 4). Landing exactly on the target is not past it; the equality
    // test below ends that leg a frame later.
    const TVec2 target = m_route.front();
    TVec2 next = GetPosition() + m_direction * m_speed * seconds;
    const float dx = m_direction.x;
    const float dy = m_direction.y;
    bool arrived = false;
    if (dx >= 0.0f && dy > 0.0f)
        arrived = next.x > target.x || next.y > target.y;
    else if (dx > 0.0f && dy <= 0.0f)
        arrived = next.x > target.x || next.y < target.y;
    else if (dx <= 0.0f && dy < 0.0f)
        arrived = next.x < target.x || next.y < target.y;
    else if (dx < 0.0f && dy >= 0.0f)
        arrived = next.x < target.x || next.y > target.y;
    // A leg of no length (standing on its point already) has no direction to pass it in; a step
    // too small to change the position (far out, or a leg the floats cannot split) would never
    // get there.
    if (target == GetPosition() || (m_speed * seconds > 0.0f && next == GetPosition()))
        arrived = true;
    if (arrived) {
        // The rest of the frame's way is dropped, not carried into the next leg.
        next = target;
        m_direction = TVec2(0.0f, 0.0f);
    }
    SetPosition(next);
    // A zeroed direction is the sign of arrival set above; otherwise the leg goes on next frame.
    if (!(m_direction == TVec2(0.0f, 0.0f)))
        return false;
    m_route.pop_front();
    if (m_route.empty())
        return true;
    SetDirection(GetPosition(), m_route.front());
    return false;
}

const char* TCharacter::RunAnimationName(int32_t directionCode) {
    return kCharacterRunNames[std::clamp(directionCode, 0, 7)];
}

void TCharacter::RouteTo(TVec2 dest) {
    TLevelSession* session = TLevelSession::GetInstance();
    const TPathGraph* graph = session ? session->GetPathGraph() : nullptr;
    TVec2 start = GetPosition();
    if (!m_route.empty()) {
        // A walking character plans from the point it is heading for, so that it does not leave
        // its current leg midway.
        start = m_route.front();
        m_route.clear();
    }
    if (graph) {
        graph->FindRoute(start, dest, m_route);
    } else {
        m_route.push_back(start);
        m_route.push_back(dest);
    }
    // Drops the start point, so the graph has to leave at least one point in the route. Example:
    // at (50, 0), heading for (100, 0), a new way on to (0, 0) passes the character and it turns
    // at once; a way on to (100, 80) does not, so (100, 0) is put back in front. An empty route
    // also gets the start back, which keeps front() valid below.
    m_route.pop_front();
    // Walking on to where it was going first, unless the new way leads back along its leg.
    if (m_route.empty() || !IsPointOnSegment(GetPosition(), start, m_route.front()))
        m_route.push_front(start);
    SetDirection(GetPosition(), m_route.front());
}

void TCharacter::ShowAnimation(OC50::TAnimatedSprite& body, const OC50::TString& folder, const OC50::TString& name,
                               bool mirrored, bool play) {
    uint32_t& flags = body.GetDrawSpec().flags;
    if (mirrored)
        flags |= OC50::TDrawSpec::kDrawFlipHorizontal;
    else
        flags &= ~uint32_t(OC50::TDrawSpec::kDrawFlipHorizontal);
    TResourceManager* resources = TResourceManager::GetInstance();
    // Without a resource manager both sprites keep their present textures.
    if (resources)
        body.SetTexture(resources->GetAnimatedTexture(folder + name));
    if (play)
        body.Play(OC50::TString("main"));
    if (resources)
        m_shadow->SetTexture(resources->GetTexture(folder + "shadow"));
}
