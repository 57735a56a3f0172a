// The install-attribution service, as the publisher layer uses it.
//
// Here it is a stand-in. It records every call as one JSON line (time, call, arguments) in
// attribution.jsonl in the data folder; the developer key and app id are never written, only
// whether they were set. Settings come from the "attribution" section of services.json (the
// game's assets, overridden field by field by services.json in the data folder):
//   devKey, appID                 the publisher's account values
//   conversionDataDelay           seconds (unscaled) after the start until the conversion data
//   conversionData                object handed to the listener as JSON text
//   conversionDataFails           true: the listener hears the failure instead
//   appOpenAttribution            object, or null for none
//   appOpenAttributionFails       true: the listener hears that failure instead
// Notifications come on the main thread, on a later frame than the call that caused them.
#pragma once

#include <string>

// The four callbacks, in the order the service defines them. The listener must be an engine
// object (a component): one removed before its answer arrives hears nothing.
class IConversionDataListener {
public:
    virtual ~IConversionDataListener() = default;
    virtual void onConversionDataSuccess(const std::string& conversionData) = 0;
    virtual void onConversionDataFail(const std::string& error) = 0;
    virtual void onAppOpenAttribution(const std::string& attributionData) = 0;
    virtual void onAppOpenAttributionFailure(const std::string& error) = 0;
};

class Attribution {
public:
    // The publisher's account values from the settings file.
    static std::string ConfiguredDevKey();
    static std::string ConfiguredAppId();

    static void SetCollectAndroidId(bool collect);
    static void SetCollectImei(bool collect);
    // On: the service writes its own trace lines to the engine log.
    static void SetIsDebug(bool debug);
    static void InitSdk(const std::string& devKey, const std::string& appId, IConversionDataListener* listener = nullptr);
    // Without a preceding InitSdk the start is refused with an error line.
    static void StartSdk();
    static bool IsStarted();
    // A tagged line in the engine log (and the records).
    static void Log(const std::string& tag, const std::string& text);
};
