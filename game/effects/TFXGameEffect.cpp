/*
 * Defines the effect base class's destructor, which adds no work of its own.
 */
#include "game/effects/TFXGameEffect.h"

TFXGameEffect::~TFXGameEffect() = default;
