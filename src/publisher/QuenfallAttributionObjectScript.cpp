/*
 * Passes the attribution settings of the scene object to the SDK at start and writes each
 * conversion or app-open callback to the attribution log, with no further use of the data.
 */
#include "publisher/QuenfallAttributionObjectScript.h"

namespace QuenfallSDK {

void QuenfallAttributionObjectScript::OnStart() {
    Attribution::SetIsDebug(isDebug);
    // With getConversionData off, nullptr is passed in place of this object, so it is not
    // registered here for the four callbacks.
    Attribution::InitSdk(devKey, appID, getConversionData ? this : nullptr);
    Attribution::StartSdk();
}

void QuenfallAttributionObjectScript::onConversionDataSuccess(const std::string& conversionData) {
    Attribution::Log("didReceiveConversionData", conversionData);
}
void QuenfallAttributionObjectScript::onConversionDataFail(const std::string& error) {
    Attribution::Log("didReceiveConversionDataWithError", error);
}
void QuenfallAttributionObjectScript::onAppOpenAttribution(const std::string& attributionData) {
    Attribution::Log("onAppOpenAttribution", attributionData);
}
void QuenfallAttributionObjectScript::onAppOpenAttributionFailure(const std::string& error) {
    Attribution::Log("onAppOpenAttributionFailure", error);
}

}  // namespace QuenfallSDK
