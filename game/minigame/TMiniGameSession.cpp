#include "game/minigame/TMiniGameSession.h"

#include "core/foundation/log.h"
#include "core/shell/TPrefsDB.h"
#include "game/core/runtime/TGlobals.h"
#include "game/core/level/TLevelSession.h"
#include "game/core/sound/TMusicPlayer.h"
#include "game/core/player/TPlayerSettings.h"
#include "game/core/sound/TSoundPlayer.h"
#include "game/core/data/game_tables.h"
#include "game/core/data/TResourceManager.h"
#include "game/core/data/data_ranges.h"
#include "game/core/runtime/game_lua.h"
#include "game/core/data/game_utils.h"
#include "game/core/player/player_progress.h"
#include "game/minigame/TMiniGameEffectHolder.h"
#include "game/minigame/TMiniGameEnvironment.h"
#include "game/minigame/TMiniGameObjectHolder.h"
#include "game/minigame/mg_level_file.h"
#include "game/screens/hints/TPanelHint.h"
#include "game/screens/hints/TTimedHint.h"
#include "game/screens/hints/hint_names.h"

#include "game/core/data/data_element.h"

#include <cmath>

using OC50::TString;

namespace {

constexpr float kMgTickSeconds = 5.0f;
constexpr const char* kMgHintFile = "config/hints/minigame.xml";
// The tutorial: the pointer at the tutorial fruit, whose start stops the fruits and the time until
// the fruit is clicked, and the goal, whose end lets them go.
constexpr THintName kMgHints[] = {{"hint01", true}, {"hint02"}};
constexpr int kMgCurrentPlayer = -2;
// Where the pointer is taken to be once the level is finished: over no fruit.
constexpr OC50::TPoint kMgNoPointer{-1000, -1000};

// "level_time" of the current mini-game level. A time that is no positive number would make the
// time ratio undefined and the level endless: such a level has no time. One past an hour lasts
// an hour.
double ReadLevelTime(TDataElement element) {
    const int level = GetMgLevelNumber();
    const TString text = element.QuotedText("level_time");
    double seconds = 0.0;
    if (ParseDataNumber(element, "level_time", &seconds) && seconds > 0.0)
        return seconds > kLevelSeconds.high ? RangedNumber(element, "level_time", kLevelSeconds, 0.0) : seconds;
    // A missing time reads none without a word of its own: a misspelt name is named by the file's
    // sweep, once.
    if (element && !element->Has("level_time"))
        return 0.0;
    OC50::WriteLog(TString::Format("Warning: %s: mini-game level %d has the level_time \"%s\"; the level has no time",
                                   kMgLevelFilePath, level, text));
    return 0.0;
}

} // namespace

TMiniGameSession* TMiniGameSession::sInstance = nullptr;
TMiniGameSession::TCreator TMiniGameSession::sCreator = nullptr;

void TMiniGameSession::SetCreator(TCreator creator) { sCreator = creator; }

void TMiniGameSession::Create() {
    Destroy();
    // A line is written once while the files hold what they held: a level played again does not
    // name again what the last one named (files read again, ReloadConfig, are named again).
    // The new session makes itself the instance.
    if (sCreator)
        sCreator();
    else
        new TMiniGameSession();
}

void TMiniGameSession::Destroy() {
    TMiniGameSession* session = sInstance;
    // The instance is null while its parts go: whatever they reach finds no session.
    sInstance = nullptr;
    delete session;
}

TMiniGameSession::TMiniGameSession() : m_reading(std::make_unique<OC50::TDataReading>(nullptr, false)) {
    TGlobals::GetInstance()->ResetTimeScale();
    if (TMusicPlayer* music = TMusicPlayer::GetInstance())
        music->PlayMiniGameMusic();
    sInstance = this;
    TFXHandOver::SetMiniGame(this);
    // One lookup for the level's readers: its warnings are written once.
    m_levelElement = FindMgLevelElement(GetMgLevelNumber());
    m_levelTime = ReadLevelTime(m_levelElement);
    m_timeLeft = m_levelTime;
    m_environment = std::make_unique<TMiniGameEnvironment>();
    m_objectHolder = std::make_unique<TMiniGameObjectHolder>();
    m_effectHolder = std::make_unique<TMiniGameEffectHolder>();
    // The document may be read again later (the configuration reloaded): the element is not kept.
    m_levelElement = nullptr;
    LoadHints();
}

TMiniGameSession::~TMiniGameSession() {
    // Effects that their holder deletes now hand nothing over.
    TFXHandOver::ClearMiniGame(this);
    // Each part's pointer is cleared before the part goes, so its accessor answers null meanwhile.
    std::unique_ptr<TMiniGameEnvironment> environment = std::move(m_environment);
    environment.reset();
    std::unique_ptr<TMiniGameObjectHolder> objects = std::move(m_objectHolder);
    objects.reset();
    std::unique_ptr<TMiniGameEffectHolder> effects = std::move(m_effectHolder);
    effects.reset();
    DeleteHints();
    // A level left before its result read only what it showed: what its reading held is
    // forgotten unnamed.
    m_reading.reset();
    if (sInstance == this)
        sInstance = nullptr;
}

void TMiniGameSession::NameUnknownNamesOfTheLevel() {
    if (m_reading)
        m_reading->Sweep();
    m_reading.reset();
}

void TMiniGameSession::Update() {
    const double seconds = TGlobals::GetInstance()->GetGameTimer().GetDelta();
    // The level-start banner and the tutorial's stopped time count as play.
    if (!m_finished) {
        m_playTime += seconds;
        if (m_playTime > m_levelTime + kLevelEndGraceSeconds && !IsLevelOver())
            EndWhatHoldsTheLevel();
    }
    m_environment->Update();
    m_effectHolder->Update();
    if (!m_effectHolder->IsLevelStartOver()) {
        // A level without time is over as its start banner runs: its result all the same.
        FinishIfOver();
        return;
    }
    m_objectHolder->UpdateHover(m_finished ? kMgNoPointer : m_mousePosition);
    m_objectHolder->Update();
    SetGameCursor(m_objectHolder->GetHoveredObject() ? 1 : 0);
    UpdateHints();
    if (m_finished)
        return;
    if (!m_timerFrozen)
        m_timeLeft -= seconds;
    if (m_tickPending && m_timeLeft < kMgTickSeconds) {
        PlayGameSound("audio/sfx/time_tick.ogg");
        m_tickPending = false;
    }
    FinishIfOver();
}

void TMiniGameSession::FinishIfOver() {
    if (m_finished || !IsLevelOver())
        return;
    m_finished = true;
    NameUnknownNamesOfTheLevel();
}

void TMiniGameSession::OnMouseDown(const OC50::TPoint& point) {
    TPanelHint* panel = m_currentHint ? m_currentHint->GetPanel() : nullptr;
    if (panel && panel->IsShown() && panel->HasButton()) {
        panel->Dismiss();
        // A bubble that asks for the click on its fruit lets the click go on to it.
        if (!HintAsksAction(kMgHints, m_currentHint->GetName().CStr()))
            return;
    }
    if (!m_effectHolder->IsLevelStartOver())
        m_effectHolder->SkipLevelStart();
    if (!m_finished)
        m_objectHolder->OnClick(point);
}

bool TMiniGameSession::IsLevelOver() const {
    return GetTimeRatio() <= 0.0f && m_objectHolder && m_objectHolder->IsEmpty() && m_effectHolder &&
           m_effectHolder->IsEmpty();
}

bool TMiniGameSession::AreTutorialsEnabled() {
    if (GetMgLevelNumber() != 1)
        return false;
    TPlayerSettings* settings = TPlayerSettings::GetInstance();
    OC50::TPrefsDB* prefs = settings ? settings->GetPrefsDB() : nullptr;
    return !prefs || prefs->GetInt("tutorialsoff", 0, kMgCurrentPlayer) == 0;
}

void TMiniGameSession::AddScore(int32_t piasters) { m_score = SaturateToInt32(int64_t(m_score) + piasters); }

float TMiniGameSession::GetTimeRatio() const { return m_levelTime > 0.0 ? float(m_timeLeft / m_levelTime) : 0.0f; }

void TMiniGameSession::EndWhatHoldsTheLevel() {
    if (!m_graceEnded) {
        const bool fruits = m_objectHolder && !m_objectHolder->IsEmpty();
        const char* held = m_timeLeft > 0.0 ? "its time, held by config/hints/minigame.xml"
                           : fruits         ? "fruits of config/minigame/object.xml"
                                            : "effects of config/minigame/fx_params.xml";
        OC50::WriteLog(TString::Format(
            "Warning: mini-game level %d still runs %g s past its time of %g s (%s); it ends now", GetMgLevelNumber(),
            kLevelEndGraceSeconds, m_levelTime, held));
    }
    m_graceEnded = true;
    // The tutorial goes too: nothing may stand still any more.
    if (m_currentHint)
        m_currentHint->Hide();
    m_currentHint.reset();
    m_hintQueue.clear();
    ReleaseTutorial();
    m_timeLeft = 0.0;
    if (m_objectHolder)
        m_objectHolder->RemoveAll();
    if (m_effectHolder)
        m_effectHolder->EndAll();
}

void TMiniGameSession::AddEffect(TFXGameEffect* effect) {
    if (m_effectHolder)
        m_effectHolder->AddEffect(effect);
    else
        TFXHandOver::HandEffect(nullptr, effect);
}

void TMiniGameSession::OnObjectCollected() {
    if (m_objectHolder)
        m_objectHolder->OnObjectCollected();
}

TGameGlobals<TMiniGameSession> TMiniGameSession::LuaGlobals() {
    static constexpr TGameGlobal<TMiniGameSession> kGlobals[] = {
        {"MiniGameHintButtonClick", &PushGameMember<&TMiniGameSession::MiniGameHintButtonClick>,
         "dismisses the mini-game's tutorial bubble", true},
    };
    return kGlobals;
}

void TMiniGameSession::LoadHints() {
    if (!AreTutorialsEnabled())
        return;
    if (lua_State* L = GameLuaState()) {
        BindLuaGlobals(L, *this, LuaGlobals(), true);
        m_hintsBound = true;
    }
    TDataElement root = TResourceManager::FindConfigRoot(kMgHintFile);
    if (!root) {
        OC50::WriteLog(TString::Format("Warning: TMiniGameSession: no \"root\" element in \"%s\"; no hints", kMgHintFile));
        return;
    }
    for (const TKnownHint& hint : ReadKnownHints(root, kMgHints))
        m_hintQueue.push_back(TTimedHint::Make(hint, "MiniGameHintButtonClick()"));
}

void TMiniGameSession::RequestTutorialHint() {
    if (AreTutorialsEnabled())
        m_hintRequested = true;
}

void TMiniGameSession::OnTutorialObjectClicked() {
    if (m_hintRequested && m_currentHint && m_currentHint->GetName() == "hint01")
        m_currentHint->Hide();
}

void TMiniGameSession::OnTutorialFruitLost() {
    if (!AreTutorialsEnabled() || m_hintRequested)
        return;
    WriteWarningOnce(TString::Format("Warning: %s: the tutorial fruit left the screen before it passed "
                                     "\"tutorial_activation_position\"; the tutorial is left out",
                                     TMiniGameObjectHolder::kEmitterFile));
    if (m_currentHint)
        m_currentHint->Hide();
    m_currentHint.reset();
    m_hintQueue.clear();
    ReleaseTutorial();
}

void TMiniGameSession::MiniGameHintButtonClick() {
    if (TPanelHint* panel = m_currentHint ? m_currentHint->GetPanel() : nullptr)
        panel->Dismiss();
}

void TMiniGameSession::ReleaseTutorial() {
    m_hintRequested = false;
    if (m_objectHolder) {
        m_objectHolder->UnlockAll();
        m_objectHolder->SetTutorialPause(false);
    }
    m_timerFrozen = false;
}

void TMiniGameSession::UpdateHints() {
    if (!AreTutorialsEnabled()) {
        // Every frame: the fruits locked after the first wave wait for no hint once they are off.
        if (m_currentHint)
            m_currentHint->Hide();
        m_currentHint.reset();
        m_hintQueue.clear();
        ReleaseTutorial();
        return;
    }
    if (m_currentHint) {
        m_currentHint->Update();
        // A hint nothing ends (no button, no finish delay, nothing clicked) must not hold the
        // level's time for good.
        m_hintSeconds += TGlobals::GetInstance()->GetUITimer().GetDelta();
        if (m_hintSeconds > kMaxHintSeconds && m_currentHint->GetState() != TTimedHint::kHidden) {
            WriteWarningOnce(TString::Format("Warning: %s: \"%s\" showed %g s; it goes", kMgHintFile,
                                             m_currentHint->GetName(), kMaxHintSeconds));
            m_currentHint->Hide();
        }
        // Done once its panel has faded out and gone: a hint still waiting for its start delay
        // has a hidden panel too.
        if (m_currentHint->IsDone()) {
            // A file without "hint02" still plays its end, without a bubble, in its place; one
            // that gives it before "hint01" holds the fruits no longer than its last hint.
            if (m_currentHint->GetName() == "hint02" || m_hintQueue.empty())
                ReleaseTutorial();
            m_currentHint.reset();
        }
        return;
    }
    if (m_hintQueue.empty() || !m_hintRequested)
        return;
    m_currentHint = std::move(m_hintQueue.front());
    m_hintQueue.pop_front();
    m_hintSeconds = 0.0;
    if (m_currentHint->GetName() == "hint01" && m_objectHolder) {
        m_objectHolder->LockAll();
        m_objectHolder->UnlockTutorialObject();
        m_objectHolder->SetTutorialPause(true);
        m_timerFrozen = true;
    }
}

void TMiniGameSession::DeleteHints() {
    m_currentHint.reset();
    m_hintQueue.clear();
    if (m_hintsBound)
        UnbindGameGlobals(*this, LuaGlobals());
    m_hintsBound = false;
}
