/*
 * Opening the panel records a loss for the stored level, so Open should run once per loss. That
 * streak, read back by CanSkip, decides whether SkipLevel does anything.
 */
#include "ui/FailMenu.h"

#include "flow/GameMonitor.h"
#include "flow/RSceneManager.h"
#include "platform/log.h"
#include "publisher/QuenfallAnalyticsManager.h"
#include "shop/InterstitialBreaks.h"
#include "storage/LossStreak.h"
#include "storage/PlayerPrefsWrapper.h"

void FailMenu::Open() {
    ShowBackGround(true);
    ShowIngameUI(false);
    _isOpened = true;
    LossStreak::RecordLoss(PlayerPrefsWrapper::Level());
    SlideOpen(false);
}

void FailMenu::Close() {
    ShowBackGround(false);
    ShowIngameUI(true);
    _isOpened = false;
    SlideToRest(false);
}

void FailMenu::Restart() {
    // The reload is handed over as a callback, and the scene manager is looked up when that runs,
    // not when the button is pressed.
    InterstitialBreaks::BeforeNextLevel(PlayerPrefsWrapper::Level(), this, [] {
        if (RSceneManager* manager = RSceneManager::Instance()) {
            manager->ReloadGame();
        } else {
            Log::Error("Restart: there is no scene manager to reload the level");
        }
    });
}

bool FailMenu::CanSkip() const { return _isOpened && LossStreak::At(PlayerPrefsWrapper::Level()) >= 2; }

void FailMenu::SkipLevel() {
    if (!CanSkip()) return;
    // Read before the stored level advances, so the event names the level passed over and not the
    // one after it.
    const int32_t skipped = PlayerPrefsWrapper::Level();
    // Not a completion: the level was passed over, and the analytics say so in their own words.
    QuenfallSDK::QuenfallAnalyticsManager::CustomTrackingEvent("level:skip:" + std::to_string(skipped), 1);
    GameMonitor::AdvanceStoredLevel();
    LossStreak::RecordWin();
    LoadStoredLevel("Skip level");
}
