/*
 * Gives the abstract effect base its virtual destructor, so deleting an effect through a base
 * pointer runs the derived class's destructor.
 */
#include "game/effects/fx/TFXGameEffect.h"

TFXGameEffect::~TFXGameEffect() = default;
