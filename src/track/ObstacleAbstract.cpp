/*
 * Sends trigger and collision contacts through one hit routine, which ignores objects without a
 * decompositor.
 */
#include "track/ObstacleAbstract.h"

#include "assembly/CarDecompositor.h"
#include "platform/haptics.h"
#include "platform/physics.h"
#include "platform/random.h"

void ObstacleAbstract::OnTriggerContact(Collider& other) { Hit(other.Owner()); }

void ObstacleAbstract::OnCollisionContact(Collision& collision) {
    if (collision.sceneObject) Hit(*collision.sceneObject);
}

void ObstacleAbstract::Hit(SceneObject& other) {
    CarDecompositor* decompositor = other.GetComponent<CarDecompositor>();
    if (!decompositor) return;
    Haptics::Medium();
    // Drawn anew for each contact; the upper bound is left out, so 8 itself never comes up.
    int knocks = Random::Range(3, 8);
    for (int i = 0; i < knocks; ++i) decompositor->DecomposeAppropriatePart();
}
