/*
 * Asks the touching object's decompositor for a random number of knock-offs; objects without one
 * pass with no effect.
 */
#include "track/ObstacleCylinder.h"

#include "assembly/CarDecompositor.h"
#include "platform/physics.h"
#include "platform/random.h"

void ObstacleCylinder::OnTriggerContact(Collider& other) {
    CarDecompositor* decompositor = other.Owner().GetComponent<CarDecompositor>();
    if (!decompositor) return;
    int knocks = Random::Range(4, 10);
    for (int i = 0; i < knocks; ++i) decompositor->DecomposeAppropriatePart();
}
