#include <cmath>

#include "platform/animation.h"

namespace {
constexpr float kTwoPi = 2.0f * math::kPi;

SharedClip MakeClip(const char* name, float length, bool loop, std::vector<std::string> bones,
                    std::function<void(float, AnimationPose&)> sample) {
    auto clip = std::make_shared<AnimationClip>();
    clip->name = name;
    clip->length = length;
    clip->loop = loop;
    clip->bones = std::move(bones);
    clip->sample = std::move(sample);
    return clip;
}

// A character's bones, in the order its clips list them.
enum CharacterBone { LegL, LegR, ArmL, ArmR, Body, Head };
std::vector<std::string> CharacterBones() { return {"LegL", "LegR", "ArmL", "ArmR", "Body", "Head"}; }
}  // namespace

namespace Clips {

// Legs and arms swing opposite each other; the body dips at each footfall and leans into the run.
SharedClip Running() {
    static const SharedClip clip = MakeClip("Running", 0.6f, true, CharacterBones(), [](float t, AnimationPose& pose) {
        float phase = kTwoPi * t / 0.6f;
        float s = std::sin(phase);
        pose.Rotate(LegL, {40.0f * s, 0, 0});
        pose.Rotate(LegR, {-40.0f * s, 0, 0});
        pose.Rotate(ArmL, {-50.0f * s, 0, -8.0f});
        pose.Rotate(ArmR, {50.0f * s, 0, 8.0f});
        pose.Move(Body, {0, 0.05f * std::fabs(std::cos(phase)), 0});
        pose.Rotate(Body, {8.0f, 0, 0});
        pose.Rotate(Head, {-4.0f, 0, 0});
    });
    return clip;
}

// Thrown: arms flung up, legs apart, leaning back; it eases in over the first fifth and holds.
SharedClip StartFly() {
    static const SharedClip clip = MakeClip("StartFly", 0.5f, false, CharacterBones(), [](float t, AnimationPose& pose) {
        float k = math::Clamp01(t / 0.1f);
        pose.Rotate(ArmL, {0, 0, -150.0f * k});
        pose.Rotate(ArmR, {0, 0, 150.0f * k});
        pose.Rotate(LegL, {-15.0f * k, 0, -25.0f * k});
        pose.Rotate(LegR, {15.0f * k, 0, 25.0f * k});
        pose.Rotate(Body, {-20.0f * k, 0, 0});
        pose.Rotate(Head, {-15.0f * k, 0, 0});
    });
    return clip;
}

// A happy bounce with waving arms and swaying hips, two beats a second.
SharedClip Dance() {
    static const SharedClip clip = MakeClip("Dance", 1.0f, true, CharacterBones(), [](float t, AnimationPose& pose) {
        float beat = kTwoPi * 2.0f * t;
        float sway = std::sin(kTwoPi * t);
        pose.Move(Body, {0, 0.08f * std::fabs(std::sin(beat * 0.5f)), 0});
        pose.Rotate(Body, {0, 18.0f * sway, 6.0f * sway});
        pose.Rotate(ArmL, {0, 0, -130.0f + 30.0f * std::sin(beat)});
        pose.Rotate(ArmR, {0, 0, 130.0f + 30.0f * std::sin(beat + math::kPi)});
        pose.Rotate(LegL, {12.0f * std::max(0.0f, std::sin(beat)), 0, -6.0f});
        pose.Rotate(LegR, {12.0f * std::max(0.0f, -std::sin(beat)), 0, 6.0f});
        pose.Rotate(Head, {0, 0, 10.0f * std::sin(beat)});
    });
    return clip;
}

// Sitting behind the wheel: legs forward, hands on the wheel, a little sway with the road.
SharedClip Seated() {
    static const SharedClip clip = MakeClip("Drive", 1.0f, true, CharacterBones(), [](float t, AnimationPose& pose) {
        float s = std::sin(kTwoPi * t);
        // Set, not added: a passenger model may be built already sitting.
        pose.SetRotation(LegL, {-85.0f, 0, 0});
        pose.SetRotation(LegR, {-85.0f, 0, 0});
        pose.SetRotation(ArmL, {-65.0f + 4.0f * s, 0, 0});
        pose.SetRotation(ArmR, {-65.0f - 4.0f * s, 0, 0});
        pose.Rotate(Body, {0, 0, 2.0f * s});
        pose.Rotate(Head, {0, 5.0f * s, 0});
    });
    return clip;
}

// The car rolling along: the body rides a little on its springs, the wheels turn twice a second.
SharedClip Drive() {
    enum CarBone { Body, Wheels };
    static const SharedClip clip = MakeClip("Drive", 1.0f, true, {"Body", "Wheel*"}, [](float t, AnimationPose& pose) {
        pose.Move(Body, {0, 0.025f * std::sin(kTwoPi * 3.0f * t), 0});
        pose.Rotate(Body, {0.8f * std::sin(kTwoPi * 2.0f * t), 0, 0});
        pose.Rotate(Wheels, {720.0f * t, 0, 0});
    });
    return clip;
}

}  // namespace Clips

void SetupCharacterAnimator(Animator& animator, const std::string& firstState) {
    animator.AddState("Running", Clips::Running());
    animator.AddState("StartFly", Clips::StartFly());
    animator.AddState("Dance", Clips::Dance());
    animator.AddState("Drive", Clips::Seated());
    if (firstState != "Running") animator.Play(firstState);
}

void SetupCarAnimator(Animator& animator) { animator.AddState("Drive", Clips::Drive()); }
