#include "game/minigame/TMiniGameHud.h"

TMiniGameHud::TMiniGameHud() = default;

TMiniGameHud::~TMiniGameHud() = default;

void TMiniGameHud::Update() {}
