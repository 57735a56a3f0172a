// Plays a character's animator states by their enumeration and sets its integer parameters.
#pragma once

#include <string>

#include "platform/scene_object.h"
#include "track/Animations.h"

class Animator;

class AnimatorController : public Behaviour {
public:
    Animator* Anim() const { return _anim.Get(); }
    void Play(Animations anim);
    void SetInt(const std::string& name, int value);

    Ref<Animator> _anim;  // set by the character's template
};
