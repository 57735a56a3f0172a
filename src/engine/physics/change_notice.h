// How the scene tells the physics world about a body or collider whose object moved or is about to
// leave, so that a step looks at just those instead of checking every one. Other components are
// let by.
#pragma once

class Component;

void TellPhysicsOfChange(Component& component);
