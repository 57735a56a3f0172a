// A settings asset with the ad network's app id per platform; nothing reads it.
#pragma once

#include <string>

namespace QuenfallSDK {

class QuenfallAdMobHelper {
public:
    std::string AdMobIOSId;
    std::string AdMobAndroidId;
};

}  // namespace QuenfallSDK
