// A settings asset with the ad network's app id per platform; nothing reads it.
#pragma once

#include <string>

#include "publisher/ExpandableSettingsAsset.h"

namespace QuenfallSDK {

class GoogleAdMobIds : public ExpandableSettingsAsset {
public:
    std::string AdMobIDAndroid;
    std::string AdMobIdIOS;
};

}  // namespace QuenfallSDK
