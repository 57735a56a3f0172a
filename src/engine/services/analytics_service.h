// The analytics stand-in behind platform/analytics.h: one per engine, created on first use.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/engine_system.h"
#include "engine/services/service_support.h"
#include "platform/analytics.h"
#include "platform/object.h"
#include "platform/service_event.h"

class AnalyticsService : public EngineSystem {
public:
    static constexpr const char* kRecordFile = "analytics.jsonl";

    AnalyticsService();
    static AnalyticsService& Get();

    void LateFrame(float scaledDelta, float unscaledDelta) override;

    void Initialize(const std::string* gameKey, const std::string* secretKey);
    bool IsInitialized() const { return initialized_; }
    // An event line, unless submission is off.
    void Event(const std::string& call, nlohmann::json args);
    // A line of what the service was asked; with submission off only the switch calls are written.
    void Record(const std::string& call, nlohmann::json args);
    void SetSubmission(bool enabled);
    void SubscribeToAdImpressions();
    // From now until the next submission switch, records wait in memory (see platform/analytics.h).
    void HoldUntilAnswered() { holding_ = true; }
    bool Holding() const { return holding_; }

    bool RemoteConfigsReady() const { return remoteReady_; }
    const nlohmann::json& RemoteConfigs() const { return remoteConfigs_; }
    // As if the service sent a new configuration: merged in, then "updated" on a later frame.
    void PushRemoteConfigs(const nlohmann::json& values);
    ServiceEvent<>& RemoteConfigsReadyEvent() { return readyEvent_; }
    ServiceEvent<>& RemoteConfigsUpdatedEvent() { return updatedEvent_; }

    void RequestTrackingAuthorization(ITrackingAuthorizationListener* listener);

private:
    void ArriveRemoteConfigs(const nlohmann::json& values);

    services::DeliveryQueue queue_;
    bool initialized_ = false;
    bool adImpressions_ = false;
    bool holding_ = false;
    std::vector<nlohmann::json> held_;  // stamped lines, in the order raised
    double remoteDelay_ = 1.0;
    nlohmann::json configuredRemote_;
    std::string trackingAnswer_;
    std::string gameKey_, secretKey_;
    bool remoteReady_ = false;
    nlohmann::json remoteConfigs_ = nlohmann::json::object();
    ServiceEvent<> readyEvent_;
    ServiceEvent<> updatedEvent_;
};
