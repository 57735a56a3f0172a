// The game's link to the analytics service: level-progression and design events in the one format
// the whole game uses, and remote configuration turned into two class-wide events.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "platform/analytics.h"
#include "platform/scene_object.h"
#include "publisher/AtomicEvent.h"

namespace QuenfallSDK {

class QuenfallAnalyticsManager : public Behaviour, public ITrackingAuthorizationListener {
public:
    using RemoteConfigsReadyDelegate = std::function<void()>;
    using RemoteConfigsUpdatedDelegate = std::function<void()>;

    // Raised at most once per manager, when remote configuration is first ready.
    static int SubscribeOnRemoteConfigsReady(RemoteConfigsReadyDelegate handler);
    static void UnsubscribeOnRemoteConfigsReady(int id);
    // Raised every time the service reports that remote configuration was updated.
    static int SubscribeOnRemoteConfigsUpdated(RemoteConfigsUpdatedDelegate handler);
    static void UnsubscribeOnRemoteConfigsUpdated(int id);

    // The level number goes out as plain decimal digits, the only progression name.
    static void StartLevel(int level);
    static void FinishLevel(int level, int completion);
    static void FailLevel(int level, int completion);
    static void CustomTrackingEvent(const std::string& id, float value);

    static bool IsRemoteConfigsReady();
    static std::string GetRemoteConfigsContentAsString();
    // None when the key is unknown.
    static std::optional<std::string> GetRemoteConfigsValueAsString(const std::string& id);

    // Whatever the answer, the service is initialised: it decides itself what it may collect.
    void OnTrackingNotDetermined() override;
    void OnTrackingRestricted() override;
    void OnTrackingDenied() override;
    void OnTrackingAuthorized() override;

    bool ReadyCallback() const { return readyCallback; }

protected:
    void OnCreate() override;
    void OnDestroy() override;

private:
    Routine WaitForReady();
    void RemoteConfigUpdated();

    bool readyCallback = false;
    int _remoteConfigsUpdatedSubscription = 0;
};

}  // namespace QuenfallSDK
