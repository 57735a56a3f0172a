// Calls a behaviour asked for by method name after a delay in game time (the methods a behaviour
// offers by name are its own list). A call comes on a later frame than the one that asked for it,
// after the routines of that frame, and not at all once its behaviour is gone or leaving.
#pragma once

#include <string>
#include <vector>

#include "platform/scene_object.h"

class DelayedCalls {
public:
    void Schedule(Behaviour& owner, const std::string& method, float delay, double now, long long frame);
    // Every call of the owner when `method` is null.
    void Cancel(Behaviour& owner, const std::string* method);
    bool Has(const Behaviour& owner, const std::string& method) const;

    void ResumeFrame(long long frame, double gameTime);

private:
    struct Entry { Ref<Behaviour> owner; std::string method; double due; long long frame; };
    std::vector<Entry> entries_;
};
