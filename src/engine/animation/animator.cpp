/*
 * Poses a model's bones from clips that are functions of time. Each update applies the
 * transitions, advances the clocks, clears the bones' sums, lets the layers' states add their
 * weighted channels, then writes rest placement plus sums to the transforms. Channels are bound to
 * bones by name when they first move something, and that moment fixes the rest placement. While
 * nothing is drawn, bones that nothing else reads are left alone, yet the clocks and transitions
 * still run, so the states are right when drawing resumes.
 */
#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/animation/animation_system.h"
#include "engine/engine.h"
#include "engine/hierarchy_edits.h"
#include "platform/animation.h"
#include "platform/log.h"

// ---- pose ----

void AnimationPose::Reset(size_t bones) {
    // Clears every flag as well as the values, and reuses the storage, since this runs for each
    // state sampled.
    channels_.assign(bones, Channel{});
}

// A bone outside the clip's list gets a spare channel, cleared each time, so a clip may write to
// it without effect.
AnimationPose::Channel& AnimationPose::At(int bone) {
    if (bone < 0 || static_cast<size_t>(bone) >= channels_.size()) {
        ignored_ = Channel{};
        return ignored_;
    }
    return channels_[static_cast<size_t>(bone)];
}

void AnimationPose::Move(int bone, Vec3 offset) {
    Channel& c = At(bone);
    c.offset += offset;
    c.moves = true;
}

// Angles are summed per axis and turned into one rotation later, in Animator::Sample; two calls
// are not two rotations applied in turn.
void AnimationPose::Rotate(int bone, Vec3 eulerDegrees) {
    Channel& c = At(bone);
    c.euler += eulerDegrees;
    c.turns = true;
}

// The last call wins here, where the other three build on earlier calls. The rotation replaces the
// bone's rest rotation, and Rotate's turn goes on top.
void AnimationPose::SetRotation(int bone, Vec3 eulerDegrees) {
    Channel& c = At(bone);
    c.setEuler = eulerDegrees;
    c.sets = true;
}

void AnimationPose::Scale(int bone, Vec3 factor) {
    Channel& c = At(bone);
    c.scale *= factor;
    c.scales = true;
}

namespace {
// Bit for bit, so that a cached rotation is exactly the one working it out again would give.
bool Same(Vec3 a, Vec3 b) { return std::memcmp(&a, &b, sizeof a) == 0; }
bool Same(Quat a, Quat b) { return std::memcmp(&a, &b, sizeof a) == 0; }
// By bits, 0 and -0 differ, which costs one recalculation at worst, and a NaN equals itself, so it
// doesn't defeat the cache.
bool Same(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// glm::slerp to the bit. At full weight (the usual case) the sine of the whole angle is both
// the numerator's and the denominator's, so it is taken once.
bool NothingDraws() {
    Presenter* presenter = Engine::Current().GetPresenter();
    // Without a presenter the answer is no, and the bones are posed in full.
    return presenter && !presenter->DrawsFrames();
}

// Whether nothing in this subtree but a drawing reads where it is: it holds meshes and nothing
// else (no script, body, collider or joint, nor anything else that might look at its placement).
bool OnlyShows(const Transform& t) {
    for (const std::unique_ptr<Component>& c : t.Owner().Components()) {
        if (!hierarchy_edits::OnlyShows(*c)) return false;
    }
    for (const Transform* child : t.Children()) {
        if (!OnlyShows(*child)) return false;
    }
    return true;
}

Quat Slerp(const Quat& x, const Quat& y, float a) {
    if (a != 1.0f) return glm::slerp(x, y, a);
    Quat z = y;
    float cosTheta = glm::dot(x, y);
    // A quaternion and its negative are the same rotation; flipping the sign takes the shorter way
    // round.
    if (cosTheta < 0.0f) {
        z = -y;
        cosTheta = -cosTheta;
    }
    // Nearly equal rotations have a sine close to zero, which the division below could not take,
    // so glm handles them.
    if (cosTheta > 1.0f - glm::epsilon<float>()) return glm::slerp(x, y, a);
    float angle = std::acos(cosTheta);
    float whole = std::sin(angle);  // sin(a * angle) with a = 1
    // The first sine is of zero here. The term stays so that the arithmetic, and its rounding,
    // match the general formula.
    return (std::sin((1.0f - a) * angle) * x + whole * z) / whole;
}
}  // namespace

// ---- animator ----

Animator::Animator() {
    // Layers are added and never removed, so layer 0 exists for every animator.
    Layer base;
    base.name = "Base Layer";
    layers_.push_back(std::move(base));
}

void Animator::EngineCreated() { Engine::Current().System<AnimationSystem>().Add(*this); }

int Animator::AddLayer(const std::string& name) {
    Layer layer;
    layer.name = name;
    layers_.push_back(std::move(layer));
    return static_cast<int>(layers_.size()) - 1;
}

// A state of the same name is replaced in place. Its index stays valid, so if it is playing, the
// new clip goes on from the same time.
void Animator::AddState(const std::string& name, SharedClip clip, int layer, float stateSpeed) {
    if (layer < 0 || layer >= LayerCount()) {
        Log::Warning("Animator on '" + Owner().Name() + "' has no layer " + std::to_string(layer) +
                     " for the state '" + name + "'");
        return;
    }
    Layer& l = layers_[static_cast<size_t>(layer)];
    int existing = FindState(l, name);
    State state{name, std::move(clip), stateSpeed, {}};
    // One binding per bone of the clip, at the same index; Sample relies on the two lists
    // matching.
    if (state.clip) state.channels.resize(state.clip->bones.size());
    if (existing >= 0) {
        l.states[static_cast<size_t>(existing)] = std::move(state);
        return;
    }
    l.states.push_back(std::move(state));
    // Holds for a layer's first state alone, which therefore starts playing at once, without a
    // transition or a call to Play.
    if (l.current < 0) Enter(l, 0, 0.0f, 0.0f);
}

bool Animator::HasState(const std::string& name, int layer) const {
    return layer >= 0 && layer < LayerCount() && FindState(layers_[static_cast<size_t>(layer)], name) >= 0;
}

int Animator::FindState(const Layer& layer, const std::string& name) const {
    for (size_t i = 0; i < layer.states.size(); ++i) {
        if (layer.states[i].name == name) return static_cast<int>(i);
    }
    return -1;
}

void Animator::AddIntParameter(const std::string& name, int value) {
    for (Parameter& p : parameters_) {
        if (p.name == name) {
            p.value = value;
            return;
        }
    }
    parameters_.push_back({name, value});
}

bool Animator::HasParameter(const std::string& name) const {
    for (const Parameter& p : parameters_) {
        if (p.name == name) return true;
    }
    return false;
}

void Animator::SetInteger(const std::string& name, int value) {
    for (Parameter& p : parameters_) {
        if (p.name == name) {
            p.value = value;
            return;
        }
    }
    // An unknown name is reported and not added, while GetInteger answers 0 for one without a
    // message.
    Log::Warning("Animator on '" + Owner().Name() + "' has no parameter '" + name + "'");
}

int Animator::GetInteger(const std::string& name) const {
    for (const Parameter& p : parameters_) {
        if (p.name == name) return p.value;
    }
    return 0;
}

// The order of adding is the priority: on each layer the first transition whose condition is met
// is taken.
void Animator::AddTransition(AnimatorTransition transition) { transitions_.push_back(std::move(transition)); }

bool Animator::Play(const std::string& state, int layer, float normalizedTime) {
    if (layer < 0 || layer >= LayerCount()) {
        Log::Warning("Animator on '" + Owner().Name() + "' has no layer " + std::to_string(layer));
        return false;
    }
    Layer& l = layers_[static_cast<size_t>(layer)];
    int index = FindState(l, state);
    if (index < 0) {
        Log::Warning("Animator on '" + Owner().Name() + "' has no state '" + state + "' on layer " +
                     std::to_string(layer));
        return false;
    }
    // A NaN or infinite start would stay in the layer's clock for good, as later steps are added
    // to it.
    if (!std::isfinite(normalizedTime)) normalizedTime = 0.0f;
    const State& s = l.states[static_cast<size_t>(index)];
    float length = s.clip ? s.clip->length : 0.0f;
    // Half of a two second clip starts at 1.0. The switch is a cut, and playing the current state
    // again restarts it.
    Enter(l, index, normalizedTime * length, 0.0f);
    return true;
}

void Animator::Enter(Layer& layer, int state, float time, float blendSeconds) {
    // Blending needs a state to come from and a different one to go to; anything else is a cut. If
    // a blend is still running, its older state is dropped: going from A to B to C, the second
    // blend is between B and C.
    if (blendSeconds > 0.0f && layer.current >= 0 && layer.current != state) {
        layer.previous = layer.current;
        layer.previousTime = layer.time;
        layer.blend = 0;
        layer.blendLength = blendSeconds;
    } else {
        layer.previous = -1;
        layer.blendLength = 0;
    }
    layer.current = state;
    layer.time = time;
}

std::string Animator::CurrentState(int layer) const {
    if (layer < 0 || layer >= LayerCount()) return {};
    const Layer& l = layers_[static_cast<size_t>(layer)];
    return l.current >= 0 ? l.states[static_cast<size_t>(l.current)].name : std::string();
}

float Animator::NormalizedTime(int layer) const {
    if (layer < 0 || layer >= LayerCount()) return 0.0f;
    const Layer& l = layers_[static_cast<size_t>(layer)];
    if (l.current < 0) return 0.0f;
    const State& s = l.states[static_cast<size_t>(l.current)];
    float length = s.clip ? s.clip->length : 0.0f;
    // Not wrapped: three seconds into a two second loop is 1.5, so the whole part counts the
    // rounds.
    return length > 0.0f ? l.time / length : 0.0f;
}

void Animator::ApplyTransitions() {
    // A layer switches at most once a frame; layers past the first 64 are not switched.
    uint64_t switched = 0;
    for (const AnimatorTransition& t : transitions_) {
        // The limit of 64 comes first because shifting a 64 bit mask by more is undefined.
        if (t.layer < 0 || t.layer >= LayerCount() || t.layer >= 64 || (switched >> t.layer & 1u)) continue;
        Layer& l = layers_[static_cast<size_t>(t.layer)];
        static const std::string none;
        const std::string& current = l.current >= 0 ? l.states[static_cast<size_t>(l.current)].name : none;
        // An empty `from` means any state but the target, so a condition that stays true doesn't
        // restart the target every frame. A named one must be the current state.
        if (t.from.empty() ? current == t.to : current != t.from) continue;
        const Parameter* parameter = nullptr;
        for (const Parameter& p : parameters_) {
            if (p.name == t.parameter) {
                parameter = &p;
                break;
            }
        }
        if (!parameter) continue;
        int v = parameter->value;
        bool met = false;
        switch (t.condition) {
        case ParameterCondition::Equals: met = v == t.threshold; break;
        case ParameterCondition::NotEquals: met = v != t.threshold; break;
        case ParameterCondition::Greater: met = v > t.threshold; break;
        case ParameterCondition::Less: met = v < t.threshold; break;
        }
        if (!met) continue;
        int target = FindState(l, t.to);
        // The layer isn't marked as switched, so a later transition can still move it this frame.
        if (target < 0) continue;
        Enter(l, target, 0.0f, t.blendSeconds);
        switched |= uint64_t{1} << t.layer;
    }
}

float Animator::ClipTime(const State& state, float time) const {
    if (!state.clip) return 0.0f;
    float length = state.clip->length;
    if (length <= 0.0f) return 0.0f;
    if (state.clip->loop) {
        // The remainder keeps the sign of the time, as when playing backwards: -0.5 in a clip of 2
        // gives -0.5, and adding the length gives 1.5. Clips that don't loop hold their first or
        // last pose instead.
        float t = std::fmod(time, length);
        return t < 0 ? t + length : t;
    }
    return math::Clamp(time, 0.0f, length);
}

void Animator::Update(float dt) {
    if (!enabled) return;
    // Before the clocks move, so a state entered now is already advanced and shown this frame.
    ApplyTransitions();
    float step = dt * speed;
    for (Layer& l : layers_) {
        if (l.current < 0) continue;
        l.time += step * l.states[static_cast<size_t>(l.current)].speed;
        if (l.previous >= 0) {
            l.previousTime += step * l.states[static_cast<size_t>(l.previous)].speed;
            // Blends run on the plain frame time: neither the animator's speed nor a state's
            // stretches them, and a blend ends even at speed 0.
            l.blend += dt;
            if (l.blend >= l.blendLength) l.previous = -1;
        }
    }

    unseen_ = NothingDraws();
    if (unseen_) {
        if (showOnlyAt_ != hierarchy_edits::Count()) RefreshShowOnly();
        bool anyRead = false;
        for (const Layer& l : layers_) {
            if (l.current < 0) continue;
            // A state fading out counts too, since it still contributes to the pose.
            anyRead = anyRead || !l.states[static_cast<size_t>(l.current)].showOnly ||
                      (l.previous >= 0 && !l.states[static_cast<size_t>(l.previous)].showOnly);
        }
        // Skipped poses leave no drift, because each pose is built from rest and not from the last
        // one.
        if (!anyRead) return;
    }

    // The sums start over, but the moved, turned and scaled flags stay set. A bone that no clip
    // moves any longer is thus written once more with empty sums, which brings it back to rest.
    for (Bone& b : bones_) {
        b.offset = Vec3(0);
        b.turn = Quat(1, 0, 0, 0);
        b.scale = Vec3(1);
        b.setWeight = 0;
    }
    for (Layer& l : layers_) {
        if (l.current < 0) continue;
        // At 0.1 of a 0.4 second blend the new state weighs 0.25 and the old one 0.75. Each layer
        // reaches a full 1 by itself, so offsets of several layers add up.
        float w = (l.previous >= 0 && l.blendLength > 0.0f) ? math::Clamp01(l.blend / l.blendLength) : 1.0f;
        if (l.previous >= 0) Sample(l.states[static_cast<size_t>(l.previous)], l.previousTime, 1.0f - w);
        Sample(l.states[static_cast<size_t>(l.current)], l.time, w);
    }
    for (Bone& b : bones_) {
        Transform* t = b.transform.Get();
        if (!t || (unseen_ && b.showOnly)) continue;
        if (b.moved) t->SetLocalPosition(b.restPosition + b.offset);
        if (b.turned) {
            if (b.setWeight > 0) {
                // A set rotation mostly holds still (a seated leg): its blend from rest is kept.
                float weight = std::min(1.0f, b.setWeight);
                if (!(b.baseKnown && Same(b.baseSet, b.set) && Same(b.baseWeight, weight))) {
                    // When only part of the weight sets a rotation, the bone goes that part of the
                    // way from rest: at 0.25, a quarter.
                    b.base = Slerp(b.restRotation, b.set, weight);
                    b.baseSet = b.set;
                    b.baseWeight = weight;
                    b.baseKnown = true;
                }
                // The turn is on the right, so it happens about the bone's own axes after the set
                // rotation.
                t->SetLocalRotation(b.base * b.turn);
            } else {
                t->SetLocalRotation(b.restRotation * b.turn);
            }
        }
        if (b.scaled) t->SetLocalScale(b.restScale * b.scale);
    }
}

void Animator::Sample(State& state, float time, float weight) {
    if (!state.clip || !state.clip->sample || weight <= 0.0f) return;
    const AnimationClip& clip = *state.clip;
    scratch_.Reset(clip.bones.size());
    clip.sample(ClipTime(state, time), scratch_);
    const std::vector<AnimationPose::Channel>& channels = scratch_.Channels();
    for (size_t i = 0; i < channels.size(); ++i) {
        const AnimationPose::Channel& c = channels[i];
        // Untouched channels are passed over before binding, so their bones are not looked up.
        if (!c.moves && !c.turns && !c.sets && !c.scales) continue;
        ChannelBinding& bound = state.channels[i];
        // Found when first moved: the bones' rest placement is what they have then.
        if (bound.group < 0) {
            bound.group = GroupIndex(clip.bones[i]);
            showOnlyAt_ = ~0ull;  // taken as read until the flags are worked out again
        }
        if (unseen_ && groups_[static_cast<size_t>(bound.group)].showOnly) continue;
        if (c.turns && !(bound.turnKnown && Same(bound.euler, c.euler) && Same(bound.weight, weight))) {
            // Weighting goes from no turn to the full one: 40 degrees about one axis at 0.25
            // becomes 10. The result depends on the weight, so the cache is keyed by it too.
            bound.turn = Slerp(Quat(1, 0, 0, 0), math::Euler(c.euler), weight);
            bound.euler = c.euler;
            bound.weight = weight;
            bound.turnKnown = true;
        }
        // Kept unweighted, hence no weight in this key; the weight comes in when the bones mix
        // their set rotations.
        if (c.sets && !(bound.setKnown && Same(bound.setEuler, c.setEuler))) {
            bound.set = math::Euler(c.setEuler);
            bound.setEuler = c.setEuler;
            bound.setKnown = true;
        }
        for (int index : groups_[static_cast<size_t>(bound.group)].bones) {
            Bone& b = bones_[static_cast<size_t>(index)];
            if (c.moves) {
                b.offset += c.offset * weight;
                b.moved = true;
            }
            if (c.turns) {
                b.turn = b.turn * bound.turn;
                b.turned = true;
            }
            // With the old state at 0.75 and the new at 0.25, the second goes 0.25 / (0.75 + 0.25)
            // of the way, a quarter towards the new. On two layers of weight 1, the later goes
            // halfway.
            if (c.sets) {
                // Two states blending their set rotations meet in between, by their weights.
                b.set = b.setWeight > 0 ? Slerp(b.set, bound.set, weight / (b.setWeight + weight)) : bound.set;
                // Layers can take the sum past 1; Update caps it when blending from rest.
                b.setWeight += weight;
                b.turned = true;
            }
            if (c.scales) {
                // The distance from 1 is weighted, so a factor of 1.5 at half weight is 1.25, and
                // factors of several states multiply.
                b.scale *= Vec3(1) + (c.scale - Vec3(1)) * weight;
                b.scaled = true;
            }
        }
    }
}

// Groups are shared by all states and layers using the same pattern, and an empty result is kept
// as well: objects added afterwards join after Rebind. Until then groups are only appended, so
// indices handed out stay valid.
int Animator::GroupIndex(const std::string& pattern) {
    for (size_t i = 0; i < groups_.size(); ++i) {
        if (groups_[i].pattern == pattern) return static_cast<int>(i);
    }
    BoneGroup group;
    group.pattern = pattern;
    // Starts with the children: Collect stops at any object with an animator, which this one has.
    for (Transform* child : GetTransform().Children()) Collect(*child, pattern, group.bones);
    WorkOutShowOnly(group);
    groups_.push_back(std::move(group));
    return static_cast<int>(groups_.size()) - 1;
}

void Animator::Collect(Transform& t, const std::string& pattern, std::vector<int>& out) {
    // A model with an animator of its own (a passenger in a car) moves its own bones.
    if (t.Owner().GetComponent<Animator>()) return;
    const std::string& name = t.Owner().Name();
    // A trailing star matches by prefix: "Wheel*" takes "Wheel" and "WheelLeft", and a lone star
    // takes everything. Without one the name must be equal.
    bool match = !pattern.empty() && pattern.back() == '*'
                     ? name.compare(0, pattern.size() - 1, pattern, 0, pattern.size() - 1) == 0
                     : name == pattern;
    if (match) out.push_back(BoneFor(t));
    for (Transform* child : t.Children()) Collect(*child, pattern, out);
}

// One entry per transform, however many patterns find it, so their movements add up on the same
// bone. Its rest placement is whatever it has at this first finding.
int Animator::BoneFor(Transform& t) {
    for (size_t i = 0; i < bones_.size(); ++i) {
        if (bones_[i].transform.Get() == &t) return static_cast<int>(i);
    }
    Bone b;
    b.transform = Ref<Transform>(&t);
    b.restPosition = t.LocalPosition();
    b.restRotation = t.LocalRotation();
    b.restScale = t.LocalScale();
    bones_.push_back(b);
    return static_cast<int>(bones_.size()) - 1;
}

void Animator::WorkOutShowOnly(BoneGroup& group) {
    group.showOnly = true;
    for (int index : group.bones) {
        Bone& b = bones_[static_cast<size_t>(index)];
        // A bone found to be read stays so: only a removal could change that, and removals are
        // not counted (a bone taken as read is only posed when it need not be).
        if (!b.showKnown || b.showOnly) {
            const Transform* t = b.transform.Get();
            // A bone whose object is gone has no reader left. An empty group stays show-only too.
            b.showOnly = !t || OnlyShows(*t);
            b.showKnown = true;
        }
        group.showOnly = group.showOnly && b.showOnly;
    }
}

void Animator::RefreshShowOnly() {
    for (BoneGroup& g : groups_) WorkOutShowOnly(g);
    for (Layer& l : layers_) {
        for (State& state : l.states) {
            // A channel not bound yet makes its state count as read, so the state is posed, which
            // binds the channels it moves. Binding also voids the edit count, and the next undrawn
            // frame comes back here with the groups known.
            state.showOnly = state.clip && std::all_of(state.channels.begin(), state.channels.end(), [this](const ChannelBinding& c) {
                return c.group >= 0 && groups_[static_cast<size_t>(c.group)].showOnly;
            });
        }
    }
    showOnlyAt_ = hierarchy_edits::Count();
}

void Animator::Rebind() {
    // Rest placements go back before the lists are cleared, since the next binding takes what it
    // finds as rest; otherwise the current pose would become the new rest. Channels the clips
    // never drove are left as they are.
    for (Bone& b : bones_) {
        Transform* t = b.transform.Get();
        if (!t) continue;
        if (b.moved) t->SetLocalPosition(b.restPosition);
        if (b.turned) t->SetLocalRotation(b.restRotation);
        if (b.scaled) t->SetLocalScale(b.restScale);
    }
    bones_.clear();
    groups_.clear();
    for (Layer& l : layers_) {
        for (State& state : l.states) {
            // The indices pointed into the cleared groups. The cached rotations can stay, as they
            // depend on angles and weights alone, and the layers keep their states and times, so
            // playing goes on.
            for (ChannelBinding& bound : state.channels) bound.group = -1;
            state.showOnly = false;
        }
    }
    showOnlyAt_ = ~0ull;
}
