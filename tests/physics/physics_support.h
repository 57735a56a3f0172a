// Small helpers for the physics tests: bodies made in one line, a behaviour that writes down
// every contact it hears of, and stepping by whole physics steps.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "platform/log.h"
#include "platform/physics.h"
#include "platform/time.h"

namespace physics_test {

enum class Kind { Static, Kinematic, Dynamic };

inline const char* KindName(Kind k) {
    switch (k) {
        case Kind::Static: return "static";
        case Kind::Kinematic: return "kinematic";
        case Kind::Dynamic: return "dynamic";
    }
    return "?";
}

struct ContactEvent {
    std::string what;   // "trigger+", "trigger-", "collision+", "collision-"
    std::string other;  // the other collider's object
    long long step;
};

class ContactLog : public Behaviour {
public:
    std::vector<ContactEvent> events;
    std::vector<Collision> collisions;  // enter events only
    std::function<void(const ContactEvent&, Collider* other)> react;

    int Count(const std::string& what) const {
        int n = 0;
        for (const auto& e : events) n += e.what == what;
        return n;
    }
    long long StepOf(const std::string& what, int occurrence = 0) const {
        for (const auto& e : events) {
            if (e.what == what && occurrence-- == 0) return e.step;
        }
        return -1;
    }

protected:
    void OnTriggerContact(Collider& other) override { Add("trigger+", other); }
    void OnTriggerExit(Collider& other) override { Add("trigger-", other); }
    void OnCollisionContact(Collision& c) override {
        collisions.push_back(c);
        Add("collision+", *c.collider);
    }
    void OnCollisionExit(Collision& c) override { Add("collision-", *c.collider); }

private:
    void Add(const char* what, Collider& other) {
        events.push_back({what, other.Owner().Name(), Engine::Current().GetClock().physicsStep});
        if (react) react(events.back(), &other);
    }
};

// Runs whole physics steps, one per frame.
inline void Steps(Engine& engine, int count) { engine.RunFrames(count, Time::kPhysicsStep); }

inline long long StepCount(Engine& engine) { return engine.GetClock().physicsStep; }

// Warning lines that contain a piece of text (an object's quoted name, say).
inline int WarningsWith(const LogCapture& log, const std::string& fragment) {
    int n = 0;
    for (const LogEntry& e : log.Entries()) n += e.level == LogLevel::Warning && e.text.find(fragment) != std::string::npos;
    return n;
}

struct BoxDesc {
    std::string name;
    Vec3 position{0.0f};
    Vec3 size{1.0f};
    Kind kind = Kind::Static;
    bool trigger = false;
    bool gravity = false;
    float mass = 1.0f;
};

inline SceneObject* MakeBox(const BoxDesc& d) {
    SceneObject* o = SceneObject::Create(d.name);
    o->GetTransform().SetPosition(d.position);
    if (d.kind != Kind::Static) {
        RigidBodySettings s;
        s.isKinematic = d.kind == Kind::Kinematic;
        s.useGravity = d.gravity;
        s.mass = d.mass;
        o->AddComponent<RigidBody>(s);
    }
    o->AddComponent<BoxCollider>(d.size)->SetIsTrigger(d.trigger);
    o->AddComponent<ContactLog>();
    return o;
}

inline ContactLog& LogOf(SceneObject* o) { return *o->GetComponent<ContactLog>(); }

// Writes a kinematic (or static) object's position each physics step, the way the car drives.
class StepMover : public Behaviour {
public:
    std::function<Vec3(long long step)> place;

protected:
    void OnPhysicsStep() override {
        if (place) GetTransform().SetPosition(place(Engine::Current().GetClock().physicsStep));
    }
};

}  // namespace physics_test
