// Summons an instance of a particle-effect template, recolours it, plays it and removes it
// once its duration has run out. Calls chain: summon, then colours, then play-and-destroy.
#pragma once

#include "platform/effects.h"
#include "platform/math.h"
#include "platform/object.h"
#include "platform/scene_object.h"
#include "platform/templates.h"

class VFX {
public:
    explicit VFX(Template vfxPrefab);

    const Template& VfxPrefab() const { return _vfxPrefab; }

    // A fresh instance at the world position with no rotation; earlier instances live on unmanaged.
    VFX& SummonEffect(Vec3 position);
    VFX& SetSartColor(Color color);
    // Colours this instance's own particle material; the template and other instances keep theirs.
    VFX& SetMaterialColor(Color color);
    void PlayAndDestroy();

    ParticleEffect* Effect() const { return _ps.Get(); }
    SceneObject* Instance() const { return _vfxInstantiated.Get(); }

private:
    bool HasEffect(const char* operation) const;

    Ref<ParticleEffect> _ps;
    Template _vfxPrefab;
    Ref<SceneObject> _vfxInstantiated;
};
