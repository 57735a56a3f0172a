// Seats a passenger (or the driver) in a part the first time the part is switched on.
#pragma once

#include <vector>

#include "platform/scene_object.h"
#include "platform/templates.h"

class CharacterSpawner : public Behaviour {
public:
    Template RagdollPrefab() const { return _ragdollPrefab; }
    bool Spawned() const { return _spawned; }

    // Set by the car's template.
    Template _ragdollPrefab;
    std::vector<Template> _characters;
    bool _isDriver = false;
    Vec3 _spawnLocalPos{-0.01675686f, -0.1881939f, -0.1060492f};

protected:
    void OnEnable() override;
    void OnStart() override;

private:
    void Spawn();

    bool _spawned = false;
};
