#include "game/minigame/TMiniGameEffectHolder.h"

#include "game/effects/TFXHandOver.h"

TMiniGameEffectHolder::TMiniGameEffectHolder() = default;

TMiniGameEffectHolder::~TMiniGameEffectHolder() = default;

void TMiniGameEffectHolder::Update() {}

void TMiniGameEffectHolder::AddGlassIn() {}

void TMiniGameEffectHolder::AddLevelStart() {}

void TMiniGameEffectHolder::SkipLevelStart() {}

void TMiniGameEffectHolder::AddEffect(TFXGameEffect* effect) { TFXHandOver::HandEffect(nullptr, effect); }

bool TMiniGameEffectHolder::IsLevelStartOver() const { return true; }

bool TMiniGameEffectHolder::IsEmpty() const { return true; }
