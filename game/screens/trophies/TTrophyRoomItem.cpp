/*
 * Builds a picture and its information panel, registers both with the sprite holder and animates
 * them by one hover flag. The picture's own element gives its image, place, hover area and title,
 * while the panel's look and the text style come from the document's root and are the same for
 * each item. SetHover only sets the flag; the next Update turns it into playing or pausing and
 * into a step of the panel's opacity.
 */
#include "game/screens/trophies/TTrophyRoomItem.h"

#include "core/sprites/TAnimatedTexture.h"
#include "game/core/data/TGameStrings.h"
#include "game/core/runtime/TGlobals.h"
#include "game/core/data/TResourceManager.h"
#include "game/core/data/data_ranges.h"
#include "game/core/data/game_utils.h"
#include "game/effects/sprites/TSpriteHolder.h"

#include "game/core/data/data_element.h"

#include <cmath>
#include <utility>

using OC50::TString;

namespace {

constexpr const char* kTrophyRoomDocument = "config/trophies/trophies.xml";

// A position that is no finite number would place the sprite nowhere.
OC50::TVec2 RoomItemPoint(TDataElement element, const char* name) {
    return RangedPlace(element, name);
}

// Kept within 0..1: NaN (an endless speed times a zero step) reads 0, so it cannot stick.
float RoomItemAlpha(float alpha) {
    // Written as a negation because a comparison with NaN is false; "alpha <= 0" would let NaN
    // through.
    if (!(alpha > 0.0f))
        return 0.0f;
    return alpha < 1.0f ? alpha : 1.0f;
}

} // namespace

const char* TTrophyRoomItem::GetDocumentPath() { return kTrophyRoomDocument; }

TDataElement TTrophyRoomItem::FindDocumentRoot() {
    return TResourceManager::FindConfigRoot(kTrophyRoomDocument);
}

TTrophyRoomItem::TTrophyRoomItem(TDataElement element) { LoadFromXml(element); }

// The holder is only looked up, and skipped when there is none. The sprites are unregistered
// before the handles are reset, since RemoveSprite needs them to name what to remove.
TTrophyRoomItem::~TTrophyRoomItem() {
    if (TSpriteHolder* holder = TSpriteHolder::PeekInstance()) {
        holder->RemoveSprite(m_sprite, kHolderLayer);
        holder->RemoveSprite(m_panel, kHolderLayer);
    }
    m_text.reset();
    m_panel.reset();
    m_sprite.reset();
}

void TTrophyRoomItem::LoadFromXml(TDataElement element) {
    TResourceManager* resources = TResourceManager::GetInstance();

    m_bbox.Parse(element, "bbox");
    m_pos = RoomItemPoint(element, "pos");

    m_sprite = OC50::TAnimatedSprite::Create(0);
    // A name that is no animated texture leaves the picture empty: Play then does nothing.
    if (const TString image = element.FileText("image"); resources && !image.IsEmpty())
        if (auto texture = resources->GetAnimatedTexture(image))
            m_sprite->SetTexture(std::move(texture));
    m_sprite->SetLayer(RangedLayer(element, "layer"));
    SetSpritePosition(m_sprite, m_pos);
    // Runs on the interface timer's clock, not on the game timer's.
    m_sprite->SetClock(TGlobals::GetInstance()->GetUITimer().GetClock());

    TDataElement root = FindDocumentRoot();
    TDataElement panelStyle = root ? root->FirstChildElement("panel") : nullptr;
    TDataElement textStyle = root ? root->FirstChildElement("text") : nullptr;

    m_panel = OC50::TSprite::Create(0);
    if (const TString image = panelStyle.FileText("image_panel"); resources && !image.IsEmpty())
        m_panel->SetTexture(resources->GetTexture(image));
    m_panel->SetLayer(RangedLayer(panelStyle, "layer"));
    SetSpritePosition(m_panel, RoomItemPoint(element, "panel_pos"));

    // An endless speed would turn the opacity into NaN at the first zero step.
    m_alphaSpeed = RangedFloat(panelStyle, "alpha_speed", kAnyAmount, 0.0f);

    if (textStyle) {
        m_text = CreateTextSprite(textStyle, OC50::TTextSprite::kAlignCenter, OC50::TTextSprite::kAlignVCenter);
        if (m_text) {
            const TString label = element.KeyText("label");
            m_text->SetText(TGameStrings::GetInstance()->GetStringXML(label, "", "", "", "", ""));
            // As the panel's child the title is not registered with the holder itself.
            m_panel->AddChild(m_text);
        }
    }

    // Starts a new item at opacity 0, so the panel is hidden until the first hovered step.
    m_panel->GetDrawSpec().alpha = m_alpha;

    TSpriteHolder* holder = TSpriteHolder::Instance();
    holder->AddSprite(m_sprite, kHolderLayer);
    holder->AddSprite(m_panel, kHolderLayer);
}

void TTrophyRoomItem::Update(float seconds) {
    if (m_hovered) {
        // Play is called only when nothing is running; calling it at each step would hold the
        // animation at its start.
        if (!m_sprite->IsAnimating(-1))
            m_sprite->Play("main");
        m_sprite->SetPaused(false, -1);
        m_alpha = RoomItemAlpha(m_alpha + seconds * m_alphaSpeed);
    } else {
        // A paused picture keeps the frame it shows.
        m_sprite->SetPaused(true, -1);
        m_alpha = RoomItemAlpha(m_alpha - seconds * m_alphaSpeed);
    }
    m_panel->GetDrawSpec().alpha = m_alpha;
}

// The area's points are tested relative to the picture's position, so the area moves with it. A
// forced call ignores the point altogether.
void TTrophyRoomItem::SetHover(const OC50::TVec2& point, bool forced, bool value) {
    if (forced)
        m_hovered = value;
    else
        m_hovered = m_bbox.GetPoints().size() >= 3 && PointInPolygon(point, m_pos, m_bbox);
}
