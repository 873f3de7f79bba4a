#include "game/minigame/TMiniGameObjectHolder.h"

TMiniGameObjectHolder::TMiniGameObjectHolder() = default;

TMiniGameObjectHolder::~TMiniGameObjectHolder() = default;

void TMiniGameObjectHolder::Update() {}

void TMiniGameObjectHolder::UpdateHover(const OC50::TPoint&) {}

void TMiniGameObjectHolder::OnClick(const OC50::TPoint&) {}

void TMiniGameObjectHolder::OnObjectCollected() {}

bool TMiniGameObjectHolder::IsEmpty() const { return true; }

TMiniGameObject* TMiniGameObjectHolder::GetHoveredObject() const { return nullptr; }
