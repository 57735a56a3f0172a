// A switchable piece of a car: pops in when switched on; when knocked off it hides, tells its
// car, shows a small effect and throws a loose copy of itself or, carrying a passenger, a ragdoll.
#pragma once

#include "platform/rendering.h"
#include "platform/scene_object.h"

class ICarCompositor;

class CarPart : public Behaviour {
public:
    void SetupPart(ICarCompositor* thisCarCompositor) { _thisCarCompositor = thisCarCompositor; }
    void Decompose();
    ICarCompositor* Car() const { return _thisCarCompositor; }

protected:
    void OnEnable() override;

private:
    void CreateClonePartWithRb(const SharedMesh& mesh, const MaterialHandle& material, Vec3 position,
                               Vec3 worldScale, Scene* scene);

    // The car owns its parts, so it outlives them: a plain pointer cannot dangle here.
    ICarCompositor* _thisCarCompositor = nullptr;
    float _scaleFactor = 2;
};
