// The cars, made in code: the main car with its parts in their fixed order (body pieces,
// wheels, seats with passengers), the trailing car, the passenger ragdoll, the wheel-mark segment
// and the car effects.
#pragma once

class SceneObject;

namespace car_templates {
constexpr const char* kMainCar = "Cars/MainCar";
constexpr const char* kNextCar = "Cars/NextCar";
constexpr const char* kRagdoll = "Cars/PassengerRagdoll";
constexpr const char* kWheelTrail = "Cars/WheelTrailSegment";
constexpr const char* kPartDestroyVfx = "Effects/PartKnockOff";
constexpr const char* kCarRemovalVfx = "Effects/CarRemoval";
}  // namespace car_templates

struct CarLook;

void RegisterCarTemplates();
// The main car as the garage shows it: every part on, wearing `look`, with nothing that drives.
void BuildShowCar(SceneObject& root, const CarLook& look);
