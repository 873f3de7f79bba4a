#pragma once
// What every character that walks the bar shares: a sprite tree with a shadow, a walking speed,
// a facing direction of eight, the route still to walk and the step that moves along it each
// frame. The kinds fill the route from the walk-path graph, say when to walk and swap their
// animation when the facing changes. Main thread only.

#include "core/foundation/TVec2.h"
#include "core/sprites/TSprite.h"
#include "game/core/level/TObject.h"
#include "game/core/data/data_ranges.h"
#include "game/world/path/TPathGraph.h"

#include <cstdint>

namespace OC50 {
class TAnimatedSprite;
class TString;
} // namespace OC50

class TCharacter : public TObject {
public:
    // Facing codes; y grows downwards on screen.
    enum EDirection : int32_t {
        kUp = 0,
        kUpRight = 1,
        kRight = 2,
        kDownRight = 3,
        kDown = 4,
        kDownLeft = 5,
        kLeft = 6,
        kUpLeft = 7,
    };

    // Pixels a second a character's file may give it.
    static constexpr TDataRange kWalkSpeed{40.0, 2000.0};

    TCharacter();
    // Out of the sprite registry, when there still is one.
    ~TCharacter() override;

    // The object's attributes, then "shadow_offset" and "shadow_layer".
    void LoadFromXml(TDataElement element) override;
    // Registered again at the new layer: the first call is what shows a new character.
    void SetLayer(int32_t layer) override;
    // The sprite goes to the whole pixel toward zero.
    void SetPosition(OC50::TVec2 position) override;
    // Faces the leg from `from` to `to`; the animation changes with the code.
    virtual void SetDirection(OC50::TVec2 from, OC50::TVec2 to);
    // The kind's look for its action and facing.
    virtual void UpdateAnimation() {}

    // One frame along the route; true once no route is left. Without a speed above 0 it reaches
    // the route's end at once, so it can neither stand on its way for good nor keep a guest or
    // the level waiting; a point of the route that is no finite number is passed over.
    bool Walk(float seconds);

    // Pixels per second; a value that is no finite number counts as 0 (logged).
    void SetSpeed(float speed);
    // The speed of the element: "speed", or with a collection grade above 0 "speed_upg0<grade>"
    // ("speed" when the file lacks it, named once), held to kWalkSpeed. A "speed" that is missing
    // (named) or no number (named) reads `normal`, the kind's usual pace; so does a missing element.
    // A kind whose speed has no grades passes kNoGrades: its file has only "speed".
    static constexpr int kNoGrades = -1;
    static float ReadWalkSpeed(TDataElement element, int grade, float normal);
    // The name of a value at a collection grade: "speed_upg02" for "speed" at grade 2.
    static OC50::TString GradeName(const char* name, int grade);
    // Every grade's name of the value, bronze to gold, counts as asked of the element whatever
    // grade the player has: the file's other grades are known, a misspelt one ("speed_upg011")
    // is named once the reader closes the element.
    static void AskGradeNames(TDataElement element, const char* name);
    float GetSpeed() const { return m_speed; }
    const OC50::TVec2& GetDirection() const { return m_direction; }
    int32_t GetDirectionCode() const { return m_directionCode; }
    TPathGraph::TRoute& GetRoute() { return m_route; }
    const OC50::TSpritePtr& GetRootSprite() const { return m_root; }

protected:
    // Faces that code without a new look; the kind shows it itself.
    void SetDirectionCode(int32_t code) { m_directionCode = code; }
    // The run animation's name for a facing code ("run_u" .. "run_d", the left half mirrored).
    static const char* RunAnimationName(int32_t directionCode);
    // A route to `dest` from the point it walks to now (or its position when it stands), over the
    // level's walk graph; it turns back at once only when the new way leads back along its leg.
    // It then faces the route's first point.
    void RouteTo(OC50::TVec2 dest);
    // The body shows the folder's animation of that name, mirrored or not, from its first frame
    // when `play`; the shadow shows the folder's "shadow" image.
    void ShowAnimation(OC50::TAnimatedSprite& body, const OC50::TString& folder, const OC50::TString& name,
                       bool mirrored, bool play);

private:
    OC50::TSpritePtr m_root;
    OC50::TSpritePtr m_shadow;
    float m_speed = 0.0f;
    OC50::TVec2 m_direction;
    int32_t m_directionCode = kDown;
    TPathGraph::TRoute m_route;
};
