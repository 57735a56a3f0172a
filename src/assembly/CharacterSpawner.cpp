/*
 * Puts one character into a part when it is switched on and keeps it there for later times.
 * OnEnable and OnStart both lead to Spawn, where _spawned stops a second character.
 */
#include "assembly/CharacterSpawner.h"

#include "platform/animation.h"
#include "platform/random.h"

void CharacterSpawner::OnEnable() { Spawn(); }

void CharacterSpawner::OnStart() {
    if (Owner().ActiveInHierarchy()) Spawn();
}

void CharacterSpawner::Spawn() {
    if (_spawned || _characters.empty()) return;
    // The last model of the list is never drawn (upper bound excluded); one model is always index 0.
    int count = static_cast<int>(_characters.size());
    int index = count > 1 ? Random::Range(0, count - 1) : 0;
    Transform& part = GetTransform();
    SceneObject* character = Instantiate(_characters[static_cast<size_t>(index)], part.Position(), Quat(1, 0, 0, 0));
    if (!character) return;
    Transform& ct = character->GetTransform();
    ct.SetParent(&part, true);
    // Set after parenting, so that position and scale are relative to the part.
    ct.SetLocalPosition(_spawnLocalPos);
    ct.SetLocalScale(Vec3(2.5f, 2.5f, 2.5f));
    if (_isDriver) {
        if (auto* animator = character->GetComponentInChildren<Animator>(true)) animator->Play("Drive", 0);
    }
    // Set only on success, so a failed Instantiate is tried again at the next enable.
    _spawned = true;
}
