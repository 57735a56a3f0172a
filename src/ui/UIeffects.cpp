/*
 * Plays the win confetti, looking the effects up afresh on each call.
 */
#include "ui/UIeffects.h"

#include "platform/effects.h"

void UIeffects::FireConfeti() {
    for (ParticleEffect* effect : Owner().GetComponentsInChildren<ParticleEffect>()) effect->Play();
}
