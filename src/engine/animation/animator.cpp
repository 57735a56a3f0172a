#include <algorithm>
#include <cmath>

#include "engine/animation/animation_system.h"
#include "engine/engine.h"
#include "platform/animation.h"
#include "platform/log.h"

// ---- pose ----

AnimationPose::Channel& AnimationPose::At(const std::string& bone) {
    for (Channel& c : channels_) {
        if (c.bone == bone) return c;
    }
    Channel channel;
    channel.bone = bone;
    channels_.push_back(std::move(channel));
    return channels_.back();
}

void AnimationPose::Move(const std::string& bone, Vec3 offset) {
    Channel& c = At(bone);
    c.offset += offset;
    c.moves = true;
}

void AnimationPose::Rotate(const std::string& bone, Vec3 eulerDegrees) {
    Channel& c = At(bone);
    c.euler += eulerDegrees;
    c.turns = true;
}

void AnimationPose::SetRotation(const std::string& bone, Vec3 eulerDegrees) {
    Channel& c = At(bone);
    c.setEuler = eulerDegrees;
    c.sets = true;
}

void AnimationPose::Scale(const std::string& bone, Vec3 factor) {
    Channel& c = At(bone);
    c.scale *= factor;
    c.scales = true;
}

// ---- animator ----

Animator::Animator() {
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

void Animator::AddState(const std::string& name, SharedClip clip, int layer, float stateSpeed) {
    if (layer < 0 || layer >= LayerCount()) {
        Log::Warning("Animator on '" + Owner().Name() + "' has no layer " + std::to_string(layer) +
                     " for the state '" + name + "'");
        return;
    }
    Layer& l = layers_[static_cast<size_t>(layer)];
    int existing = FindState(l, name);
    State state{name, std::move(clip), stateSpeed};
    if (existing >= 0) {
        l.states[static_cast<size_t>(existing)] = std::move(state);
        return;
    }
    l.states.push_back(std::move(state));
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
    Log::Warning("Animator on '" + Owner().Name() + "' has no parameter '" + name + "'");
}

int Animator::GetInteger(const std::string& name) const {
    for (const Parameter& p : parameters_) {
        if (p.name == name) return p.value;
    }
    return 0;
}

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
    if (!std::isfinite(normalizedTime)) normalizedTime = 0.0f;
    const State& s = l.states[static_cast<size_t>(index)];
    float length = s.clip ? s.clip->length : 0.0f;
    Enter(l, index, normalizedTime * length, 0.0f);
    return true;
}

void Animator::Enter(Layer& layer, int state, float time, float blendSeconds) {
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
    return length > 0.0f ? l.time / length : 0.0f;
}

void Animator::ApplyTransitions() {
    std::vector<bool> switched(layers_.size(), false);
    for (const AnimatorTransition& t : transitions_) {
        if (t.layer < 0 || t.layer >= LayerCount() || switched[static_cast<size_t>(t.layer)]) continue;
        Layer& l = layers_[static_cast<size_t>(t.layer)];
        std::string current = l.current >= 0 ? l.states[static_cast<size_t>(l.current)].name : std::string();
        if (t.from.empty() ? current == t.to : current != t.from) continue;
        if (!HasParameter(t.parameter)) continue;
        int v = GetInteger(t.parameter);
        bool met = false;
        switch (t.condition) {
        case ParameterCondition::Equals: met = v == t.threshold; break;
        case ParameterCondition::NotEquals: met = v != t.threshold; break;
        case ParameterCondition::Greater: met = v > t.threshold; break;
        case ParameterCondition::Less: met = v < t.threshold; break;
        }
        if (!met) continue;
        int target = FindState(l, t.to);
        if (target < 0) continue;
        Enter(l, target, 0.0f, t.blendSeconds);
        switched[static_cast<size_t>(t.layer)] = true;
    }
}

float Animator::ClipTime(const State& state, float time) const {
    if (!state.clip) return 0.0f;
    float length = state.clip->length;
    if (length <= 0.0f) return 0.0f;
    if (state.clip->loop) {
        float t = std::fmod(time, length);
        return t < 0 ? t + length : t;
    }
    return math::Clamp(time, 0.0f, length);
}

void Animator::Update(float dt) {
    if (!enabled) return;
    ApplyTransitions();
    float step = dt * speed;
    for (Layer& l : layers_) {
        if (l.current < 0) continue;
        l.time += step * l.states[static_cast<size_t>(l.current)].speed;
        if (l.previous >= 0) {
            l.previousTime += step * l.states[static_cast<size_t>(l.previous)].speed;
            l.blend += dt;
            if (l.blend >= l.blendLength) l.previous = -1;
        }
    }

    for (Bone& b : bones_) {
        b.offset = Vec3(0);
        b.turn = Quat(1, 0, 0, 0);
        b.scale = Vec3(1);
        b.setWeight = 0;
    }
    for (const Layer& l : layers_) {
        if (l.current < 0) continue;
        float w = (l.previous >= 0 && l.blendLength > 0.0f) ? math::Clamp01(l.blend / l.blendLength) : 1.0f;
        if (l.previous >= 0) Sample(l.states[static_cast<size_t>(l.previous)], l.previousTime, 1.0f - w);
        Sample(l.states[static_cast<size_t>(l.current)], l.time, w);
    }
    for (Bone& b : bones_) {
        Transform* t = b.transform.Get();
        if (!t) continue;
        if (b.moved) t->SetLocalPosition(b.restPosition + b.offset);
        if (b.turned) {
            Quat base = b.setWeight > 0 ? glm::slerp(b.restRotation, b.set, std::min(1.0f, b.setWeight)) : b.restRotation;
            t->SetLocalRotation(base * b.turn);
        }
        if (b.scaled) t->SetLocalScale(b.restScale * b.scale);
    }
}

void Animator::Sample(const State& state, float time, float weight) {
    if (!state.clip || !state.clip->sample || weight <= 0.0f) return;
    scratch_.Clear();
    state.clip->sample(ClipTime(state, time), scratch_);
    for (const AnimationPose::Channel& c : scratch_.Channels()) {
        for (int index : Group(c.bone).bones) {
            Bone& b = bones_[static_cast<size_t>(index)];
            if (c.moves) {
                b.offset += c.offset * weight;
                b.moved = true;
            }
            if (c.turns) {
                b.turn = b.turn * glm::slerp(Quat(1, 0, 0, 0), math::Euler(c.euler), weight);
                b.turned = true;
            }
            if (c.sets) {
                Quat target = math::Euler(c.setEuler);
                // Two states blending their set rotations meet in between, by their weights.
                b.set = b.setWeight > 0 ? glm::slerp(b.set, target, weight / (b.setWeight + weight)) : target;
                b.setWeight += weight;
                b.turned = true;
            }
            if (c.scales) {
                b.scale *= Vec3(1) + (c.scale - Vec3(1)) * weight;
                b.scaled = true;
            }
        }
    }
}

const Animator::BoneGroup& Animator::Group(const std::string& pattern) {
    for (const BoneGroup& g : groups_) {
        if (g.pattern == pattern) return g;
    }
    BoneGroup group;
    group.pattern = pattern;
    for (Transform* child : GetTransform().Children()) Collect(*child, pattern, group.bones);
    groups_.push_back(std::move(group));
    return groups_.back();
}

void Animator::Collect(Transform& t, const std::string& pattern, std::vector<int>& out) {
    // A model with an animator of its own (a passenger in a car) moves its own bones.
    if (t.Owner().GetComponent<Animator>()) return;
    const std::string& name = t.Owner().Name();
    bool match = !pattern.empty() && pattern.back() == '*'
                     ? name.compare(0, pattern.size() - 1, pattern, 0, pattern.size() - 1) == 0
                     : name == pattern;
    if (match) out.push_back(BoneFor(t));
    for (Transform* child : t.Children()) Collect(*child, pattern, out);
}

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

void Animator::Rebind() {
    for (Bone& b : bones_) {
        Transform* t = b.transform.Get();
        if (!t) continue;
        if (b.moved) t->SetLocalPosition(b.restPosition);
        if (b.turned) t->SetLocalRotation(b.restRotation);
        if (b.scaled) t->SetLocalScale(b.restScale);
    }
    bones_.clear();
    groups_.clear();
}
