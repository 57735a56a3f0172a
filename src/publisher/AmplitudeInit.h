// A component with no behaviour; scenes may carry it where the tracking service would start.
#pragma once

#include "platform/scene_object.h"

namespace QuenfallSDK {

class AmplitudeInit : public Behaviour {};

}  // namespace QuenfallSDK
