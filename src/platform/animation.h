// The animator: named states on layers, each playing a clip that moves child transforms
// ("bones") away from where the model was built; integer parameters switch states through
// transitions. Clips are made in code (a run cycle, a dance, the car's drive bob…).
// The engine advances animators after the routines of each frame, in scaled time.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/math.h"
#include "platform/scene_object.h"

// What a clip sets at one moment: offsets from each bone's rest placement (the local placement
// it had when the animator first saw it). The clip names its bones once, in its bone list; a
// bone is a descendant of the animator's object, found by name, and a name ending in '*' means
// every descendant whose name starts with what comes before. The pose addresses bones by their
// place in that list, so sampling a clip looks nothing up.
class AnimationPose {
public:
    struct Channel {
        Vec3 offset{0};      // added to the rest local position
        Vec3 euler{0};       // degrees, turned after the rest local rotation
        Vec3 scale{1};       // multiplies the rest local scale
        Vec3 setEuler{0};    // degrees, replacing the rest local rotation
        bool moves = false;
        bool turns = false;
        bool scales = false;
        bool sets = false;
    };

    void Move(int bone, Vec3 offset);
    void Rotate(int bone, Vec3 eulerDegrees);
    // Turns the bone to this local rotation whatever its rest rotation (a pose that must look
    // the same on a model built standing and on one built already posed); Rotate adds on top.
    void SetRotation(int bone, Vec3 eulerDegrees);
    void Scale(int bone, Vec3 factor);
    // One channel per bone of the clip's list, in its order; untouched ones move nothing.
    const std::vector<Channel>& Channels() const { return channels_; }
    // Every channel untouched, for a clip of this many bones.
    void Reset(size_t bones);

private:
    Channel& At(int bone);
    std::vector<Channel> channels_;
    Channel ignored_;  // where a bone outside the clip's list writes
};

struct AnimationClip {
    std::string name;
    float length = 1.0f;  // seconds
    bool loop = true;     // a clip that does not loop holds its last moment
    std::vector<std::string> bones;
    // Fills the pose for `time` seconds into the clip, 0 <= time <= length.
    std::function<void(float time, AnimationPose& pose)> sample;
};
using SharedClip = std::shared_ptr<const AnimationClip>;

enum class ParameterCondition { Equals, NotEquals, Greater, Less };

// Switches a layer to `to` while the integer parameter meets the condition. With an empty
// `from` it applies from any state other than `to`.
struct AnimatorTransition {
    int layer = 0;
    std::string from;
    std::string to;
    std::string parameter;
    ParameterCondition condition = ParameterCondition::Equals;
    int threshold = 0;
    float blendSeconds = 0.15f;  // the old state fades out over this time
};

class Animator : public Component {
public:
    static constexpr int kBaseLayer = 0;

    Animator();

    bool enabled = true;
    float speed = 1.0f;

    // Layer 0 exists from the start; later layers add their offsets on top. Returns the index.
    int AddLayer(const std::string& name);
    int LayerCount() const { return static_cast<int>(layers_.size()); }
    // The first state added to a layer is the one it plays from the start.
    void AddState(const std::string& name, SharedClip clip, int layer = kBaseLayer, float stateSpeed = 1.0f);
    bool HasState(const std::string& name, int layer = kBaseLayer) const;

    void AddIntParameter(const std::string& name, int value = 0);
    bool HasParameter(const std::string& name) const;
    // Unknown names log a warning and change nothing.
    void SetInteger(const std::string& name, int value);
    int GetInteger(const std::string& name) const;
    void AddTransition(AnimatorTransition transition);

    // Plays a state on a layer from a point of its clip, 0 = start, 1 = end; from the start
    // when left out. An unknown state or layer logs a warning and the layer plays on as it was.
    bool Play(const std::string& state, int layer = kBaseLayer, float normalizedTime = 0.0f);

    // The state a layer is in, empty when it has none.
    std::string CurrentState(int layer = kBaseLayer) const;
    // Time in the current state over the clip's length: grows past 1 for a looping clip.
    float NormalizedTime(int layer = kBaseLayer) const;

    // Looks the bones up again (after children were added or renamed).
    void Rebind();
    // Advances the layers and moves the bones; the engine calls it once a frame. In a run that
    // draws nothing, bones whose subtrees hold only meshes keep their placement: nothing reads
    // them but a drawing, and a pose depends on the layers' times alone, so the first update
    // after something starts reading them poses them as if they had moved all along.
    void Update(float dt);

protected:
    void EngineCreated() override;

private:
    // How a state's clip reaches the bones: a bone group per entry of the clip's bone list,
    // found the first time the clip moves it, and the rotation last worked out for it, kept
    // while its angles and weight stay the same (most channels hold still or repeat).
    struct ChannelBinding {
        int group = -1;
        bool turnKnown = false, setKnown = false;
        Vec3 euler{0};
        float weight = 0;
        Quat turn{1, 0, 0, 0};
        Vec3 setEuler{0};
        Quat set{1, 0, 0, 0};
    };
    struct State {
        std::string name;
        SharedClip clip;
        float speed = 1.0f;
        std::vector<ChannelBinding> channels;
        bool showOnly = false;  // every channel bound, to groups that only show
    };
    struct Layer {
        std::string name;
        std::vector<State> states;
        int current = -1;
        float time = 0;  // seconds into the current state
        int previous = -1;
        float previousTime = 0;
        float blend = 0;       // seconds of the fade so far
        float blendLength = 0; // zero: no fade
    };
    struct Parameter {
        std::string name;
        int value = 0;
    };
    struct Bone {
        Ref<Transform> transform;
        Vec3 restPosition{0};
        Quat restRotation{1, 0, 0, 0};
        Vec3 restScale{1};
        bool moved = false, turned = false, scaled = false;
        Vec3 offset{0};
        Quat turn{1, 0, 0, 0};
        Vec3 scale{1};
        Quat set{1, 0, 0, 0};
        float setWeight = 0;
        // The rest rotation blended towards `set` by its weight, as last worked out.
        bool baseKnown = false;
        Quat baseSet{1, 0, 0, 0};
        float baseWeight = 0;
        Quat base{1, 0, 0, 0};
        bool showKnown = false, showOnly = false;  // its subtree holds nothing but meshes
    };
    struct BoneGroup {
        std::string pattern;
        std::vector<int> bones;  // indices into bones_
        bool showOnly = false;   // every bone of it does
    };

    int FindState(const Layer& layer, const std::string& name) const;
    void Enter(Layer& layer, int state, float time, float blendSeconds);
    void ApplyTransitions();
    void Sample(State& state, float time, float weight);
    float ClipTime(const State& state, float time) const;
    int GroupIndex(const std::string& pattern);
    void Collect(Transform& t, const std::string& pattern, std::vector<int>& out);
    int BoneFor(Transform& t);
    // Works out again which bones, groups and states only show, once the hierarchy has changed.
    void RefreshShowOnly();
    void WorkOutShowOnly(BoneGroup& group);

    std::vector<Layer> layers_;
    std::vector<Parameter> parameters_;
    std::vector<AnimatorTransition> transitions_;
    std::vector<Bone> bones_;
    std::vector<BoneGroup> groups_;
    AnimationPose scratch_;
    // The hierarchy edit count the show-only flags were worked out at; none yet at first.
    unsigned long long showOnlyAt_ = ~0ull;
    bool unseen_ = false;  // this update: nothing draws, so show-only bones are left alone
};

// Clips made in code, and the animators of the game's characters and cars.
//
// Character bones (each a pivot at its joint, the visible part hanging below or above it):
// "Body" (the trunk, pivot at the hips), "Head", "ArmL", "ArmR" (pivots at the shoulders,
// arms hanging along -y), "LegL", "LegR" (pivots at the hips, legs hanging along -y).
// Car bones: "Body" (bobs while driving) and every descendant named "Wheel…" (spins about its
// local x axis). Missing bones are skipped, so a simpler model still animates what it has.
namespace Clips {
SharedClip Running();   // the run cycle, looping
SharedClip StartFly();  // arms up, legs apart: the start of a flight, held
SharedClip Dance();     // looping
SharedClip Seated();    // a driver behind the wheel, looping gently; the character's "Drive"
SharedClip Drive();     // the car: a light bob of the body and spinning wheels, looping
}  // namespace Clips

// States "Running", "StartFly", "Dance" and "Drive" on layer 0; `firstState` plays from the
// start (a passenger sitting in a car may start in "Drive").
void SetupCharacterAnimator(Animator& animator, const std::string& firstState = "Running");
// The state "Drive" on layer 0, playing from the start.
void SetupCarAnimator(Animator& animator);
