/*
 * Caches the device's unique identifier on first request and hands out copies.
 */
#include "publisher/PlayerID.h"

#include "platform/device.h"

namespace QuenfallSDK {

std::optional<std::string> PlayerID::ID_;

std::string PlayerID::ID() {
    if (!ID_) ID_ = Device::UniqueIdentifier();
    return *ID_;
}

}  // namespace QuenfallSDK
