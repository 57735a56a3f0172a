// Holds one effect builder for its scene object, made on the first frame.
#pragma once

#include <memory>

#include "platform/scene_object.h"
#include "platform/templates.h"
#include "toolkit/VFX.h"

class VFXcaster : public Behaviour {
public:
    // The effect template, set by the scene.
    Template VFXprefab_;

    // None before the first frame.
    VFX* GetVFX() const { return VFX_.get(); }

protected:
    void OnStart() override;

private:
    std::unique_ptr<VFX> VFX_;
};
