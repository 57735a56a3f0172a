// The attribution stand-in behind platform/attribution.h: one per engine, created on first use.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "engine/engine_system.h"
#include "engine/services/service_support.h"
#include "platform/attribution.h"
#include "platform/object.h"

// Holds the settings read at construction and the state of one initialise-and-start sequence.
// started_ goes from false to true once and is not reset, so a second Start posts no further
// notification.
class AttributionService : public EngineSystem {
public:
    static constexpr const char* kRecordFile = "attribution.jsonl";

    AttributionService();
    static AttributionService& Get();
    void LateFrame(float scaledDelta, float unscaledDelta) override;

    const std::string& ConfiguredDevKey() const { return devKey_; }
    const std::string& ConfiguredAppId() const { return appId_; }
    void Record(const std::string& call, nlohmann::json args);
    void SetDebug(bool debug) { debug_ = debug; }
    void Trace(const std::string& text) const;
    void Init(const std::string& devKey, const std::string& appId, IConversionDataListener* listener);
    void Start();
    bool Started() const { return started_; }

private:
    // Callbacks posted by Start capture this service by pointer; since the queue is a member, they
    // are destroyed along with it.
    services::DeliveryQueue queue_;
    std::string devKey_, appId_;
    double delay_ = 1.0;
    nlohmann::json conversionData_;
    bool conversionFails_ = false;
    nlohmann::json appOpen_;
    bool appOpenFails_ = false;
    bool debug_ = false;
    bool initialized_ = false, started_ = false;
    Ref<IConversionDataListener> listener_;
    // Fixed by Init and read by Start to decide whether to post at all; whether the listener still
    // exists is asked again at delivery.
    bool hasListener_ = false;
};
