// A marker component with no fields or behaviour.
#pragma once

#include "platform/scene_object.h"

namespace QuenfallSDK {

class FacebookAdditionalFlag : public Component {};

}  // namespace QuenfallSDK
