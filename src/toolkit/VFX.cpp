/*
 * Holds an effect template and references to the instance summoned last. SummonEffect comes first;
 * the colour setters then act on that instance and return the object for chaining, and
 * PlayAndDestroy ends the chain.
 */
#include "toolkit/VFX.h"

#include <string>

#include "platform/log.h"

VFX::VFX(Template vfxPrefab) : _vfxPrefab(std::move(vfxPrefab)) {}

VFX& VFX::SummonEffect(Vec3 position) {
    SceneObject* instance = Instantiate(_vfxPrefab, position, Quat(1, 0, 0, 0));
    _vfxInstantiated = Ref<SceneObject>(instance);
    // Stays empty when there is no instance or no particle effect on it, which is what HasEffect
    // tests later. A summon without a particle effect therefore turns the later calls into
    // warnings too.
    _ps = Ref<ParticleEffect>(instance ? instance->GetComponent<ParticleEffect>() : nullptr);
    if (instance && !_ps) {
        Log::Warning("VFX: the effect template '" + _vfxPrefab.Name() + "' has no particle effect on its root");
    }
    return *this;
}

// Calling these before a summon is a set-up mistake; it is reported and ignored rather than
// allowed to crash the level.
bool VFX::HasEffect(const char* operation) const {
    if (_ps) return true;
    Log::Warning(std::string("VFX: ") + operation + " needs a summoned effect; call SummonEffect first");
    return false;
}

VFX& VFX::SetSartColor(Color color) {
    if (HasEffect("SetSartColor")) _ps->SetStartColor(color);
    return *this;
}

VFX& VFX::SetMaterialColor(Color color) {
    if (!HasEffect("SetMaterialColor")) return *this;
    auto* renderer = _ps->GetComponent<ParticleRenderer>();
    if (!renderer) {
        Log::Warning("VFX: the effect '" + _ps->Owner().Name() + "' has no particle renderer to colour");
        return *this;
    }
    renderer->SetMaterialColor(color);
    return *this;
}

void VFX::PlayAndDestroy() {
    if (!HasEffect("PlayAndDestroy")) return;
    _ps->Play();
    // Removes the whole scene object, not just the effect component, and delays that by the
    // effect's duration so that it can play first.
    Destroy(&_ps->Owner(), _ps->Duration());
}
