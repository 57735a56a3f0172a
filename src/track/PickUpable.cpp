/*
 * Looks up the effect collector by its tag at start, then parents each pickup effect to it.
 */
#include "track/PickUpable.h"

#include "platform/scenes.h"
#include "toolkit/REnum.h"
#include "toolkit/Utils.h"

void PickUpable::OnStart() {
    if (SceneObject* collector = SceneObject::FindWithTag(REnum::Name(Utils::Tags::VFXcollector))) {
        _parentForVfx = &collector->GetTransform();
    }
}

void PickUpable::PickUp(SceneObject* item, const Template& vfxPickUp, Vec3 VfxPosition, bool needToDestroyPickUpItem) {
    if (SceneObject* vfx = Instantiate(vfxPickUp, VfxPosition, Quat(1, 0, 0, 0))) {
        // The item may be destroyed below, so the effect is not parented to it. Without a
        // collector it is moved into the owner's scene if it was created in another.
        if (_parentForVfx) {
            vfx->GetTransform().SetParent(_parentForVfx.Get(), true);
        } else if (Scene* scene = Owner().GetScene(); scene && vfx->GetScene() != scene) {
            Scenes::MoveObjectToScene(vfx, scene);
        }
    }
    if (needToDestroyPickUpItem && item) Destroy(item);
}
