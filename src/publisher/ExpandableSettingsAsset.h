// The empty base of settings assets that later versions may add fields to.
#pragma once

namespace QuenfallSDK {

class ExpandableSettingsAsset {
public:
    virtual ~ExpandableSettingsAsset() = default;
};

}  // namespace QuenfallSDK
