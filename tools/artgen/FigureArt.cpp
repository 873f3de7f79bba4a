// The people: the guests of each type (a face, clothes and a pose per state) and the two heroes,
// Mirra and Ned, walking five ways with their tray, standing, cutting a coconut, lighting the
// fireworks, blending and showing a drink is ready.
#include "Art.h"
#include "Figure.h"
#include "Motifs.h"

#include <algorithm>
#include <cmath>

namespace artgen {

// Each guest type's look, its main colour the recipe's. Types 04, 08 and 10 are the hurried
// guest in each world, 07, 09 and 11 the one hard to please.
Look GuestLook(int type, Rgb main) {
    Look look;
    look.top = main;
    switch (type) {
    case 1:  // a tourist in a flowered shirt and a straw hat
        look.skin = Skin(0);
        look.hair = Byte(160, 100, 60);
        look.topStyle = "shirt";
        look.flowers = true;
        look.bottom = Byte(215, 195, 140);
        look.bottomStyle = "shorts";
        look.hat = "straw";
        look.hatColour = Byte(235, 205, 120);
        look.pattern = Byte(200, 60, 50);
        look.extras = "mustache";
        look.width = 1.1;
        break;
    case 2:  // a lady in a sundress and a wide hat
        look.skin = Skin(1);
        look.hair = Byte(235, 195, 90);
        look.hairStyle = "long";
        look.topStyle = "dress";
        look.hat = "sunhat";
        look.hatColour = Byte(250, 240, 215);
        look.pattern = Byte(240, 120, 150);
        look.extras = "lashes earrings";
        look.shoes = Byte(230, 120, 140);
        break;
    case 3:  // a young man in a cap
        look.skin = Skin(2);
        look.hair = Byte(40, 30, 25);
        look.topStyle = "tshirt";
        look.bottom = Byte(70, 100, 160);
        look.hat = "cap";
        look.hatColour = Byte(250, 250, 245);
        break;
    case 4:  // a jogger in a hurry
        look.skin = Skin(3);
        look.hair = Byte(30, 25, 25);
        look.hairStyle = "curly";
        look.topStyle = "tshirt";
        look.bottom = Byte(50, 60, 70);
        look.bottomStyle = "shorts";
        look.hat = "headband";
        look.hatColour = Byte(250, 250, 250);
        look.shoes = Byte(240, 240, 240);
        break;
    case 5:  // a patient grandmother
        look.skin = Skin(0);
        look.hair = Byte(215, 215, 220);
        look.hairStyle = "bun";
        look.topStyle = "cardigan";
        look.pattern = Byte(250, 245, 230);
        look.bottom = Byte(130, 110, 150);
        look.bottomStyle = "skirt";
        look.extras = "glasses necklace";
        break;
    case 6:  // an old fisherman, slow and bearded
        look.skin = Skin(1);
        look.hair = Byte(235, 235, 235);
        look.hairStyle = "bald";
        look.topStyle = "vest";
        look.pattern = Byte(220, 210, 180);
        look.bottom = Byte(90, 90, 110);
        look.hat = "bucket";
        look.hatColour = Byte(120, 140, 90);
        look.extras = "beard";
        look.width = 1.15;
        break;
    case 7:  // an elegant lady, hard to please
        look.skin = Skin(1);
        look.hair = Byte(30, 25, 35);
        look.hairStyle = "bob";
        look.topStyle = "dress";
        look.pattern = Byte(245, 245, 250);
        look.extras = "necklace lashes earrings";
        look.shoes = Byte(30, 30, 40);
        break;
    case 8:  // a diver in a hurry (Coral Cove)
        look.skin = Skin(2);
        look.hair = Byte(60, 40, 30);
        look.hairStyle = "ponytail";
        look.topStyle = "wetsuit";
        look.bottom = Tint(main, -0.35);
        look.hat = "mask";
        look.hatColour = Byte(250, 200, 60);
        look.shoes = Byte(40, 40, 50);
        look.extras = "lashes";
        break;
    case 9:  // a captain with a tricorn, hard to please (Coral Cove)
        look.skin = Skin(1);
        look.hair = Byte(35, 30, 30);
        look.topStyle = "coat";
        look.pattern = Byte(240, 235, 220);
        look.bottom = Byte(40, 35, 45);
        look.hat = "tricorn";
        look.hatColour = Byte(30, 30, 40);
        look.extras = "beard";
        look.shoes = Byte(25, 20, 20);
        look.width = 1.1;
        break;
    case 10:  // a sailor in a hurry (Sunset Reef)
        look.skin = Skin(0);
        look.hair = Byte(200, 120, 60);
        look.hairStyle = "spiky";
        look.topStyle = "striped";
        look.pattern = Byte(60, 60, 110);
        look.bottom = Byte(240, 240, 245);
        look.hat = "captain";
        look.hatColour = Byte(250, 250, 250);
        break;
    default:  // a fortune teller in a turban, hard to please (Sunset Reef)
        look.skin = Skin(3);
        look.hair = Byte(30, 20, 20);
        look.topStyle = "coat";
        look.pattern = Byte(250, 215, 90);
        look.bottom = Byte(120, 60, 140);
        look.hat = "turban";
        look.hatColour = Byte(150, 70, 170);
        look.extras = "earrings beard";
        break;
    }
    return look;
}

Look HeroLook(const std::string& who, Rgb main) {
    Look look;
    look.top = main;
    if (who == "ned") {
        look.skin = Skin(2);
        look.hair = Byte(35, 28, 25);
        look.hairStyle = "curly";
        look.topStyle = "shirt";
        look.flowers = true;
        look.pattern = Byte(250, 250, 245);
        look.bottom = Byte(205, 185, 135);
        look.bottomStyle = "shorts";
        look.shoes = Byte(120, 80, 50);
        look.width = 1.1;
    } else {
        look.skin = Skin(1);
        look.hair = Byte(90, 45, 25);
        look.hairStyle = "ponytail";
        look.topStyle = "tshirt";
        look.bottom = Byte(250, 250, 245);
        look.bottomStyle = "skirt";
        look.shoes = Byte(200, 110, 80);
        look.extras = "lashes flower apron";
    }
    return look;
}

namespace {
constexpr double kPi = 3.14159265358979323846;

Pose GuestPose(const std::string& state, int frame, int frames, int type) {
    Pose pose;
    const double phase = 2 * kPi * frame / std::max(1, frames);
    pose.bob = 0.7 * std::sin(phase);
    pose.arm[0] = pose.arm[1] = 0.15;
    pose.elbow[0] = pose.elbow[1] = 0.15;
    if (state == "happy") {
        pose.eyes = "happy";
        pose.mouth = "grin";
        pose.blush = true;
        pose.bob = 1.5 * std::fabs(std::sin(phase));
        for (int i = 0; i < 2; ++i) {
            pose.arm[i] = 2.5 + 0.25 * std::sin(phase + i * kPi);
            pose.elbow[i] = 0.35;
        }
    } else if (state == "angry") {
        pose.brows = "angry";
        pose.mouth = frame % 2 ? "shout" : "frown";
        pose.flush = true;
        pose.shake = frame % 2 ? 0.8 : -0.8;
        for (int i = 0; i < 2; ++i) {
            pose.arm[i] = 0.75;
            pose.elbow[i] = -1.95;
        }
    } else if (state == "order") {
        pose.eyes = "down";
        pose.mouth = frame % 2 ? "o" : "flat";
        pose.brows = "raised";
        pose.bob = 0.4 * std::sin(phase);
        for (int i = 0; i < 2; ++i) {
            pose.arm[i] = 0.3;
            pose.elbow[i] = -1.55 - 0.08 * std::sin(phase);
            pose.hold[i] = "menu";
        }
    } else if (state == "pay") {
        pose.mouth = "smile";
        pose.arm[1] = 0.85 + 0.1 * std::sin(phase);
        pose.elbow[1] = 0.75;
        pose.hold[1] = type == 1 || type == 7 || type == 9 ? "note" : "coin";
    } else {
        pose.eyes = frame == 2 ? "closed" : "open";
    }
    return pose;
}

// Scales the figure's units into the frame, its feet near the bottom.
void Place(const Piece& p, double units) {
    const double s = (p.h - 3) / units;
    cairo_translate(p.cr, p.w / 2, p.h - 2);
    cairo_scale(p.cr, s, s);
}

// A guest: type=<01..11> pose=normal|happy|angry|order|pay.
void Guest(const Piece& p) {
    const int type = std::clamp(int(p.opt.Number("type", 1)), 1, 11);
    const Look look = GuestLook(type, p.colour);
    const Pose pose = GuestPose(p.opt.Get("pose", "normal"), p.frame, p.frames, type);
    Saved saved(p.cr);
    Place(p, 118);
    Canvas units(p.cr, 1.4);
    DrawFigure(units, look, pose);
}

// The tray hand: up at the shoulder from the front and behind, forward in profile.
void HoldTray(Pose& pose, double turn) {
    pose.arm[1] = turn > 0.6 ? 0.75 : 0.4;
    pose.elbow[1] = turn > 0.6 ? 0.75 : 2.2;
    pose.hold[1] = "tray";
}

// A hero: who=mirra|ned act=stand1|stand2|stand3|run|cut|burn|blend|ready [dir=u|ur|r|dr|d].
void Hero(const Piece& p) {
    const std::string who = p.opt.Get("who", "mirra"), act = p.opt.Get("act", "stand1"), dir = p.opt.Get("dir", "d");
    const Look look = HeroLook(who, p.colour);
    // Ned keeps the bar: he stands with his hands free.
    const bool bartender = who == "ned";
    Pose pose;
    pose.tick = p.frame;
    const double phase = 2 * kPi * p.frame / std::max(1, p.frames);
    pose.arm[0] = pose.arm[1] = 0.15;
    pose.elbow[0] = pose.elbow[1] = 0.2;
    if (act == "run") {
        pose.turn = dir == "r" ? 1 : (dir == "dr" || dir == "ur") ? 0.5 : 0;
        pose.back = dir == "u" || dir == "ur";
        const double s = std::sin(phase);
        pose.bob = 2 * std::fabs(std::cos(phase));
        if (pose.turn > 0.6) {
            pose.legSwing[0] = 0.5 * s;
            pose.legSwing[1] = -0.5 * s;
            pose.footLift[0] = std::max(0.0, std::cos(phase)) * 4;
            pose.footLift[1] = std::max(0.0, -std::cos(phase)) * 4;
            pose.arm[0] = -0.55 * s;
            pose.lean = 0.08;
        } else {
            pose.legSwing[0] = 0.35 * s;
            pose.legSwing[1] = -0.35 * s;
            pose.footLift[0] = std::max(0.0, s) * 6;
            pose.footLift[1] = std::max(0.0, -s) * 6;
            pose.arm[0] = 0.2 + 0.15 * s;
        }
        HoldTray(pose, pose.turn);
    } else if (act == "stand1") {
        pose.bob = 0.6 * std::sin(phase);
        pose.eyes = p.frame == 2 ? "closed" : "open";
        if (!bartender)
            HoldTray(pose, 0);
    } else if (act == "stand2") {
        // A wave of the free hand.
        pose.arm[0] = 2.55;
        pose.elbow[0] = 0.25 + 0.45 * std::sin(phase);
        pose.mouth = "grin";
        if (!bartender)
            HoldTray(pose, 0);
    } else if (act == "stand3") {
        // Whistling, swaying.
        pose.shake = 1.2 * std::sin(phase);
        pose.mouth = "o";
        pose.eyes = "happy";
        if (!bartender)
            HoldTray(pose, 0);
    } else if (act == "cut") {
        // Coconut in the left hand, the knife chopping in the right.
        const double chop = 0.5 + 0.5 * std::cos(phase);
        pose.arm[0] = 0.35;
        pose.elbow[0] = -1.5;
        pose.hold[0] = "coconut";
        pose.arm[1] = 0.9 + 1.5 * chop;
        pose.elbow[1] = 0.6 - 1.4 * (1 - chop);
        pose.hold[1] = "knife";
        pose.mouth = p.frame == p.frames / 2 ? "open" : "flat";
        pose.brows = "raised";
    } else if (act == "burn") {
        // Crouched, holding the lit torch out to the fireworks.
        pose.crouch = 5;
        pose.arm[1] = 0.8;
        pose.elbow[1] = 0.1;
        pose.hold[1] = "torch";
        pose.arm[0] = 0.5;
        pose.elbow[0] = 1.2;
        pose.mouth = "o";
        pose.eyes = "wide";
    } else if (act == "blend") {
        // Shaking a drink over the shoulder.
        const double s = std::sin(phase * 2);
        pose.arm[1] = 2.45 + 0.25 * s;
        pose.elbow[1] = 0.65;
        pose.hold[1] = "shaker";
        pose.arm[0] = 2.0 + 0.25 * s;
        pose.elbow[0] = 1.25;
        pose.bob = 1.0 * std::fabs(s);
        pose.mouth = "grin";
    } else if (act == "ready") {
        // A hand up: ready.
        const double t = p.Run();
        pose.arm[1] = 1.2 + 1.6 * t;
        pose.elbow[1] = 0.2;
        pose.mouth = "grin";
        pose.eyes = "happy";
        pose.bob = 2 * t;
    }
    Saved saved(p.cr);
    Place(p, 106);
    Canvas units(p.cr, 1.4);
    DrawFigure(units, look, pose);
}
}  // namespace

void AddFigurePainters(Painters& table) {
    table["guest"] = Guest;
    table["hero"] = Hero;
}

}  // namespace artgen
