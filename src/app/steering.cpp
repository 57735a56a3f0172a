/*
 * Turns a policy name into the object that picks the x to steer for, and tells whether a thing on
 * the road still exists and where it is now.
 */
#include "app/steering.h"

#include "platform/scene_object.h"

std::unique_ptr<SteeringPolicy> MakeOraclePolicy();
std::unique_ptr<SteeringPolicy> MakePeoplePolicy(const std::string& name, unsigned long long seed);

namespace {

// Lets the car drive where the road takes it: what a level offers a player who does nothing.
class StraightPolicy : public SteeringPolicy {
public:
    bool Steers() const override { return false; }
    void Pressed(float) override {}
    float Target(const DriveView& view) override { return view.car.x; }
};

}  // namespace

// False once the object is gone, is marked for removal or is inactive, so a policy can skip it.
bool RoadThing::StillThere() const {
    SceneObject* o = object.Get();
    return o && !o->IsPendingRemoval() && o->ActiveInHierarchy();
}

// Without an object the stored x is the answer.
float RoadThing::CurrentX() const {
    SceneObject* o = object.Get();
    return o ? o->GetTransform().Position().x : x;
}

// Any name but these two goes on to MakePeoplePolicy with the seed; the oracle and straight
// policies take none.
std::unique_ptr<SteeringPolicy> MakeSteeringPolicy(const std::string& name, unsigned long long seed) {
    if (name == "oracle") return MakeOraclePolicy();
    if (name == "straight") return std::make_unique<StraightPolicy>();
    return MakePeoplePolicy(name, seed);
}

const std::vector<std::string>& SteeringPolicyNames() {
    static const std::vector<std::string> names{"oracle", "novice", "casual", "expert", "straight"};
    return names;
}

const std::vector<std::string>& PeopleProfileNames() {
    static const std::vector<std::string> names{"novice", "casual", "expert", "straight"};
    return names;
}
