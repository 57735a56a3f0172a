/*
 * Builds the effect builder from whatever template is set by then.
 */
#include "toolkit/VFXcaster.h"

void VFXcaster::OnStart() { VFX_ = std::make_unique<VFX>(VFXprefab_); }
