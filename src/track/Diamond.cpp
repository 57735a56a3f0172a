#include "track/Diamond.h"

#include "storage/PlayerPrefsWrapper.h"

void Diamond::OnTriggerContact(Collider& /*other*/) {
    // Two colliders entering in one step would each count it before the removal takes effect;
    // a diamond pays once.
    if (Owner().IsPendingRemoval()) return;
    PickUp(&Owner(), _vfx, GetTransform().Position(), true);
    PlayerPrefsWrapper::SetDiamonds(PlayerPrefsWrapper::Diamonds() + 1);
}
