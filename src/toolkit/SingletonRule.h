// The singleton rule of the game's managers: a component that finds another registered instance
// that still exists removes its own scene object and does nothing more; otherwise it registers.
#pragma once

#include "platform/object.h"
#include "platform/scene_object.h"

// Returns true when `self` is now the registered instance. With `removalCountsAsGone`, an
// instance whose removal is under way no longer holds the place.
template <class T>
bool ClaimSingleton(Ref<T>& registered, T& self, bool removalCountsAsGone = false) {
    T* other = registered.Get();
    bool taken = other && other != &self && !(removalCountsAsGone && other->Owner().IsPendingRemoval());
    if (taken) {
        Destroy(&self.Owner());
        return false;
    }
    registered = &self;
    return true;
}
