#include "assembly/CarPart.h"

#include "assembly/CharacterSpawner.h"
#include "assembly/ICarCompositor.h"
#include "assembly/Ragdoll.h"
#include "platform/physics.h"
#include "platform/random.h"
#include "platform/rendering.h"
#include "platform/scenes.h"
#include "platform/tween.h"

namespace {
// What a car throws off belongs to the car's level scene, not to the scene that happens to be
// active, so that unloading the level takes it along.
void KeepInScene(SceneObject* object, Scene* scene) {
    if (scene && object->GetScene() != scene) Scenes::MoveObjectToScene(object, scene);
}
}  // namespace

void CarPart::OnEnable() {
    Transform& t = GetTransform();
    Vec3 s0 = t.LocalScale();
    Ref<Transform> self(&t);
    Tween::LocalScale(t, s0 * _scaleFactor, 0.15f).OnComplete([self, s0] {
        if (Transform* tr = self.Get()) Tween::LocalScale(*tr, s0, 0.15f);
    });
}

void CarPart::Decompose() {
    SceneObject& part = Owner();
    // Read before the car is told: a trailing car that loses its last part removes itself, and
    // the components of an object being removed are no longer found.
    auto* spawner = part.GetComponent<CharacterSpawner>();
    Template ragdollPrefab = spawner ? spawner->RagdollPrefab() : Template();
    auto* holder = part.GetComponent<MeshHolder>();
    auto* renderer = part.GetComponent<MeshRenderer>();
    SharedMesh mesh = holder ? holder->GetMesh() : SharedMesh();
    MaterialHandle material = renderer ? renderer->GetSharedMaterial() : MaterialHandle();
    Vec3 scale = GetTransform().LossyScale();
    Scene* scene = part.GetScene();
    part.SetActive(false);
    if (_thisCarCompositor) _thisCarCompositor->CheckIfCarFullDecomposed();
    Vec3 at = GetTransform().Position();
    if (_thisCarCompositor) {
        if (SceneObject* vfx = Instantiate(_thisCarCompositor->GetPartVfxDestoyPrefab(), at, Quat(1, 0, 0, 0))) {
            KeepInScene(vfx, scene);
            vfx->GetTransform().SetLocalScale(vfx->GetTransform().LocalScale() * 0.35f);
            Destroy(vfx, 2.0f);
        }
    }
    if (spawner) {
        if (SceneObject* ragdoll = Instantiate(ragdollPrefab, at, Quat(1, 0, 0, 0))) {
            KeepInScene(ragdoll, scene);
            if (auto* fly = ragdoll->GetComponent<Ragdoll>()) fly->RagdollFly();
            Destroy(ragdoll, 3.0f);
        }
        return;
    }
    CreateClonePartWithRb(mesh, material, at, scale, scene);
}

// The copy is made at the top level straight away with the part's world size: the part's parent
// may be a trailing car that is being removed, and a child of it would go with it.
void CarPart::CreateClonePartWithRb(const SharedMesh& mesh, const MaterialHandle& material, Vec3 position,
                                    Vec3 worldScale, Scene* scene) {
    SceneObject* clone = SceneObject::Create(Owner().Name() + "Simulakrum", nullptr);
    KeepInScene(clone, scene);
    clone->AddComponent<MeshHolder>(mesh);
    if (material) clone->AddComponent<MeshRenderer>(material);
    Transform& ct = clone->GetTransform();
    ct.SetPosition(position);
    ct.SetLocalScale(worldScale);
    ct.SetRotation(Random::RotationUniform());
    PhysicsMaterial bouncy;
    bouncy.bounciness = 0.5f;
    clone->AddComponent<MeshCollider>(mesh)->SetMaterial(bouncy);
    auto* body = clone->AddComponent<RigidBody>();
    float r = Random::Range(5.0f, 10.0f);
    body->AddForce(Random::OnUnitSphere() + Vec3(0, 0, 1) * 2.0f * r, ForceMode::Impulse);
    Destroy(clone, 3.0f);
}
