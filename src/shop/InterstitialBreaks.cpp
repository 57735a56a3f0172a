/*
 * Decides whether an interstitial goes before the next level and holds back the caller's
 * continuation until it is over. BeforeNextLevel asks Due: without an ad it runs next at once,
 * otherwise it subscribes, stores a Break and shows the ad, and Finish later takes the Break out
 * and runs next. The single Break in Current is the whole state of a running break.
 */
#include "shop/InterstitialBreaks.h"

#include <optional>
#include <string>

#include "platform/ad_mediation.h"
#include "platform/analytics.h"
#include "publisher/QuenfallAdvertisingManager.h"

namespace {
using QuenfallSDK::QuenfallAdvertisingManager;

bool gSkipped = false;

struct Break {
    int subscription = 0;
    Ref<Object> owner;
    // Tells a break asked for without an owner, whose next still runs, from one whose owner has
    // been removed since; the Ref is empty in both.
    bool hadOwner = false;
    std::function<void()> next;
};
std::optional<Break>& Current() {
    static std::optional<Break> current;
    return current;
}

int32_t FirstLevel() {
    return Analytics::GetRemoteConfigsValueAsInt(InterstitialBreaks::kFirstLevelKey, InterstitialBreaks::kDefaultFirstLevel);
}

// The manager's spacing follows remote configuration; a missing or unreadable value keeps 30 s.
float Spacing() {
    const float seconds = Analytics::GetRemoteConfigsValueAsFloat(QuenfallAdvertisingManager::MinTimeBetweenInterstitialAdsABTestKey,
                                                                  InterstitialBreaks::kDefaultSpacing);
    // 0 is allowed; a negative value, NaN, or a day and more falls back to 30.
    return seconds >= 0 && seconds < 86400 ? seconds : InterstitialBreaks::kDefaultSpacing;
}

void Finish() {
    std::optional<Break>& current = Current();
    if (!current) return;
    // Taken out before next runs, so next may itself ask for a break; with the old one still in
    // place it would be refused.
    Break done = std::move(*current);
    current.reset();
    QuenfallAdvertisingManager::UnsubscribeInterstitialAdFinished(done.subscription);
    if (done.hadOwner && !done.owner) return;
    if (done.next) done.next();
}
}  // namespace

bool InterstitialBreaks::Due(int32_t playedLevel) {
    if (gSkipped) return false;
    QuenfallAdvertisingManager* manager = QuenfallAdvertisingManager::Instance();
    if (!manager) return false;
    // With the default of 4, level 3 gets no ad and level 4 may.
    if (playedLevel < FirstLevel()) return false;
    QuenfallAdvertisingManager::SetMinTimeBetweenInterstitialAds(Spacing());
    if (!manager->ShouldShowInterstitialAd()) return false;
    return AdMediation::IsInterstitialReady(manager->InterstitialAdUnit().value_or(""));
}

bool InterstitialBreaks::InBreak() { return Current().has_value(); }

void InterstitialBreaks::BeforeNextLevel(int32_t playedLevel, const Object* owner, std::function<void()> next) {
    if (InBreak()) return;
    if (!Due(playedLevel)) {
        if (next) next();
        return;
    }
    Break pending;
    pending.owner = const_cast<Object*>(owner);
    pending.hadOwner = owner != nullptr;
    pending.next = std::move(next);
    // Finished comes on every outcome: closed, failed to show, or none ready after all.
    pending.subscription = QuenfallAdvertisingManager::SubscribeInterstitialAdFinished([] { Finish(); });
    // Stored before the ad is shown: if the finished event came during that call, Finish would
    // otherwise find no break and next would not run.
    Current() = std::move(pending);
    QuenfallAdvertisingManager::Instance()->ShowInterstitialAd();
}

void InterstitialBreaks::SetSkipped(bool skipped) { gSkipped = skipped; }

void InterstitialBreaks::Reset() {
    if (Current()) QuenfallAdvertisingManager::UnsubscribeInterstitialAdFinished(Current()->subscription);
    Current().reset();
}
