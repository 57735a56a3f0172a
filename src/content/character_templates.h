// People, made in code: seated passengers (and drivers) for the car seats and the dancers the
// finish sets out, each with the animator states the game plays.
#pragma once

#include <vector>

#include "platform/templates.h"

namespace character_templates {
// The models a seat chooses from; the last one of the list is never drawn, as seats choose.
std::vector<Template> Passengers();
// The finish's dancers; likewise.
std::vector<Template> Dancers();
constexpr const char* kMoneyVfx = "Effects/Money";
}  // namespace character_templates

void RegisterCharacterTemplates();
