// Something on the track that is collected by touch: it leaves a pickup effect under the
// level's effect collector and goes.
#pragma once

#include "platform/scene_object.h"
#include "platform/templates.h"

class PickUpable : public Behaviour {
public:
    virtual void PickUp(SceneObject* item, const Template& vfxPickUp, Vec3 VfxPosition, bool needToDestroyPickUpItem);

protected:
    PickUpable() = default;
    void OnStart() override;

    Ref<Transform> _parentForVfx;
};
