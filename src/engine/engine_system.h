// Subsystems of the engine (physics, tweens, canvas, particles, rendering…) plug into the
// main loop through this interface, at the points the loop fixes.
#pragma once

class SceneObject;
class Component;

class EngineSystem {
public:
    virtual ~EngineSystem() = default;
    // Lower runs first within each loop stage.
    virtual int Order() const { return 0; }
    // Step 2, after input was polled (pointer routing of the canvas).
    virtual void AfterInput() {}
    // Step 4, at the start of each physics step, before its hooks.
    virtual void BeforePhysicsStep() {}
    // Step 4, after the physics-step hooks and routines of one step: the world steps here.
    virtual void PhysicsStep(float /*dt*/) {}
    // Step 6, after routines resumed: tweens, particles, animators.
    virtual void LateFrame(float /*scaledDelta*/, float /*unscaledDelta*/) {}
    // Step 7, before the backend presents the frame.
    virtual void BeforeRender() {}
    // A component is about to be removed (its object may go with it).
    virtual void ComponentRemoved(Component& /*component*/) {}
    // An object's removal is taking effect.
    virtual void ObjectRemoved(SceneObject& /*object*/) {}
};
