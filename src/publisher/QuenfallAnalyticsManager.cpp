/*
 * Forwards level and design events to Analytics and passes on its remote configuration state
 * through two static events, so subscriptions do not belong to any one manager. OnCreate starts
 * the service except on an iPhone, where the OnTracking callbacks do it, then hooks the update
 * notice and starts WaitForReady. That routine checks once a frame until the configuration is
 * ready, raises the ready event and ends. OnDestroy takes back the update subscription.
 */
#include "publisher/QuenfallAnalyticsManager.h"

#include <string>

#include "platform/device.h"

namespace QuenfallSDK {

namespace {
// Built at the first call, so code may subscribe before any manager exists; all managers raise
// this same event.
AtomicEvent<>& OnRemoteConfigsReady() {
    static AtomicEvent<> event;
    return event;
}
AtomicEvent<>& OnRemoteConfigsUpdated() {
    static AtomicEvent<> event;
    return event;
}

// On an iPhone the tracking-authorisation answer initialises the service instead.
bool RunningOnIPhone() { return AppInfo::Platform() == RuntimePlatform::IPhone; }
}  // namespace

int QuenfallAnalyticsManager::SubscribeOnRemoteConfigsReady(RemoteConfigsReadyDelegate handler) {
    return OnRemoteConfigsReady().Subscribe(std::move(handler));
}
void QuenfallAnalyticsManager::UnsubscribeOnRemoteConfigsReady(int id) { OnRemoteConfigsReady().Unsubscribe(id); }
int QuenfallAnalyticsManager::SubscribeOnRemoteConfigsUpdated(RemoteConfigsUpdatedDelegate handler) {
    return OnRemoteConfigsUpdated().Subscribe(std::move(handler));
}
void QuenfallAnalyticsManager::UnsubscribeOnRemoteConfigsUpdated(int id) { OnRemoteConfigsUpdated().Unsubscribe(id); }

void QuenfallAnalyticsManager::StartLevel(int level) {
    Analytics::AddProgressionEvent(ProgressionStatus::Start, std::to_string(level));
}

// Completion travels as a value beside the level name: FinishLevel(12, 80) sends Complete, "12"
// and 80, while StartLevel sends no such value.
void QuenfallAnalyticsManager::FinishLevel(int level, int completion) {
    Analytics::AddProgressionEvent(ProgressionStatus::Complete, std::to_string(level), completion);
}

void QuenfallAnalyticsManager::FailLevel(int level, int completion) {
    Analytics::AddProgressionEvent(ProgressionStatus::Fail, std::to_string(level), completion);
}

void QuenfallAnalyticsManager::CustomTrackingEvent(const std::string& id, float value) {
    Analytics::AddDesignEvent(id, value);
}

bool QuenfallAnalyticsManager::IsRemoteConfigsReady() { return Analytics::IsRemoteConfigsReady(); }

std::string QuenfallAnalyticsManager::GetRemoteConfigsContentAsString() {
    return Analytics::GetRemoteConfigsContentAsString();
}

std::optional<std::string> QuenfallAnalyticsManager::GetRemoteConfigsValueAsString(const std::string& id) {
    return Analytics::GetRemoteConfigsValueAsString(id, std::nullopt);
}

void QuenfallAnalyticsManager::OnTrackingNotDetermined() { Analytics::Initialize(); }
void QuenfallAnalyticsManager::OnTrackingRestricted() { Analytics::Initialize(); }
void QuenfallAnalyticsManager::OnTrackingDenied() { Analytics::Initialize(); }
void QuenfallAnalyticsManager::OnTrackingAuthorized() { Analytics::Initialize(); }

void QuenfallAnalyticsManager::OnCreate() {
    if (!RunningOnIPhone()) Analytics::Initialize();
    // The handler captures this, so the id is kept for OnDestroy to remove it before the manager
    // goes.
    _remoteConfigsUpdatedSubscription = Analytics::SubscribeRemoteConfigsUpdated([this] { RemoteConfigUpdated(); });
    // Must be set before the routine starts, as WaitForReady raises nothing while it is false.
    readyCallback = true;
    StartRoutine(WaitForReady());
}

void QuenfallAnalyticsManager::OnDestroy() {
    Analytics::UnsubscribeRemoteConfigsUpdated(_remoteConfigsUpdatedSubscription);
    _remoteConfigsUpdatedSubscription = 0;
}

Routine QuenfallAnalyticsManager::WaitForReady() {
    while (true) {
        if (readyCallback && Analytics::IsRemoteConfigsReady()) {
            // Cleared before the raise, so a handler that asks ReadyCallback already sees false.
            readyCallback = false;
            OnRemoteConfigsReady().Raise();
            co_return;
        }
        co_await WaitFrame();
    }
}

void QuenfallAnalyticsManager::RemoteConfigUpdated() { OnRemoteConfigsUpdated().Raise(); }

}  // namespace QuenfallSDK
