/*
 * Spawns the money effect at the character, then parents it to it, so that it follows 3 units
 * above.
 */
#include "track/Character.h"

#include "platform/effects.h"

void Character::Money() {
    Transform& me = GetTransform();
    SceneObject* vfx = Instantiate(_moneyVfx, me.Position(), math::Euler(-90, 0, 0));
    if (!vfx) return;
    vfx->GetTransform().SetParent(&me, true);
    vfx->GetTransform().SetLocalPosition(Vec3(0, 3, 0));
    if (auto* effect = vfx->GetComponent<ParticleEffect>()) effect->Play();
}
