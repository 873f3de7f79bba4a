#include "game/minigame/TMiniGameEnvironment.h"

TMiniGameEnvironment::TMiniGameEnvironment() = default;

TMiniGameEnvironment::~TMiniGameEnvironment() = default;

void TMiniGameEnvironment::Update() {}
