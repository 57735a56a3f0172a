// Starts install attribution on its own, for scenes without the advertising manager.
#pragma once

#include <string>

#include "platform/attribution.h"
#include "platform/scene_object.h"

namespace QuenfallSDK {

class QuenfallAttributionObjectScript : public Behaviour, public IConversionDataListener {
public:
    std::string devKey;
    std::string appID;
    bool isDebug = false;
    bool getConversionData = false;

    void onConversionDataSuccess(const std::string& conversionData) override;
    void onConversionDataFail(const std::string& error) override;
    void onAppOpenAttribution(const std::string& attributionData) override;
    void onAppOpenAttributionFailure(const std::string& error) override;

protected:
    void OnStart() override;
};

}  // namespace QuenfallSDK
