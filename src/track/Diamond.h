// A diamond on the track: whatever touches it collects it, one stored diamond each.
#pragma once

#include "track/PickUpable.h"

class Diamond : public PickUpable {
public:
    Template _vfx;  // set by the diamond's template

protected:
    void OnTriggerContact(Collider& other) override;
};
