#pragma once
// A person drawn from a look (skin, hair, clothes, hat, extras) and a pose (facing, limbs, face,
// what the hands hold). Units: the feet at y = 0 and the top of the head near y = -100, x = 0 in
// the middle; the caller scales and places it.
#include "Canvas.h"

#include <string>

namespace artgen {

struct Look {
    Rgb skin{0.95, 0.78, 0.62};
    Rgb hair{0.35, 0.22, 0.12};
    std::string hairStyle = "short";  // short, long, ponytail, bun, bald, curly, bob, spiky
    Rgb top{0.3, 0.6, 0.9};
    std::string topStyle = "shirt";  // shirt, tshirt, dress, vest, coat, wetsuit, cardigan, striped
    Rgb pattern{1, 1, 1};             // flowers of a shirt, stripes, buttons
    bool flowers = false;
    Rgb bottom{0.35, 0.35, 0.45};
    std::string bottomStyle = "trousers";  // trousers, shorts, skirt (a dress covers the legs itself)
    Rgb shoes{0.3, 0.2, 0.15};
    std::string hat;  // straw, sunhat, cap, bucket, captain, tricorn, turban, headband, mask, tophat
    Rgb hatColour{0.9, 0.8, 0.5};
    std::string extras;  // words: glasses, beard, mustache, necklace, tie, apron, flower, earrings, lashes
    double width = 1;    // build
    bool Has(const std::string& word) const;
};

struct Pose {
    double turn = 0;    // 0 facing the viewer, 1 in profile facing right
    bool back = false;  // seen from behind
    double bob = 0;     // the body raised (units)
    double shake = 0;   // sideways jitter (units)
    double lean = 0;    // forward lean of the upper body (radians)
    // Legs: forward swing (radians) and the foot lifted (units).
    double legSwing[2] = {0, 0};
    double footLift[2] = {0, 0};
    // Arms, [0] the viewer's left one: shoulder angle from hanging down (radians, outward or, in
    // profile, forward) and the elbow's further bend.
    double arm[2] = {0.12, 0.12};
    double elbow[2] = {0.15, 0.15};
    std::string hold[2];  // tray, menu, coin, note, knife, coconut, torch, shaker, fist
    // Face.
    std::string mouth = "smile";  // smile, grin, open, frown, flat, o, shout
    std::string brows = "calm";   // calm, angry, raised, sad
    std::string eyes = "open";    // open, closed, happy, down, wide
    bool flush = false;           // red with anger
    bool blush = false;
    double crouch = 0;  // knees bent (units the hips drop)
    int tick = 0;       // the frame, for what flickers (a torch's flame)
};

void DrawFigure(Canvas& c, const Look& look, const Pose& pose);

// The sample's cast: the guest of a type (1-11) dressed in its main colour, and the heroes
// ("mirra" or "ned").
Look GuestLook(int type, Rgb main);
Look HeroLook(const std::string& who, Rgb main);

}  // namespace artgen
