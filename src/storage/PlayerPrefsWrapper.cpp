/*
 * Reads and writes the progress keys directly in StoredSettings, with Level held to the range the
 * player has reached.
 */
#include "storage/PlayerPrefsWrapper.h"

#include "platform/stored_settings.h"

namespace {
constexpr const char* kLevelKey = "Level";
constexpr const char* kMaxLevelReachedKey = "MaxLevelReached";
constexpr const char* kDiamondsKey = "Diamonds";
}  // namespace

int32_t PlayerPrefsWrapper::Level() {
    int32_t stored = StoredSettings::GetInt(kLevelKey, 0);
    if (stored < 1) return 1;
    // A missing MaxLevelReached reads as 1, so a stored level of 9 gives 6 under a ceiling of 6,
    // and 1 when no ceiling is stored.
    int32_t ceiling = MaxLevelReached();
    if (ceiling < 1) return 1;
    return stored > ceiling ? ceiling : stored;
}

void PlayerPrefsWrapper::SetLevel(int32_t value) { StoredSettings::SetInt(kLevelKey, value); }

int32_t PlayerPrefsWrapper::MaxLevelReached() { return StoredSettings::GetInt(kMaxLevelReachedKey, 1); }

void PlayerPrefsWrapper::SetMaxLevelReached(int32_t value) { StoredSettings::SetInt(kMaxLevelReachedKey, value); }

int32_t PlayerPrefsWrapper::Diamonds() { return StoredSettings::GetInt(kDiamondsKey, 0); }

void PlayerPrefsWrapper::SetDiamonds(int32_t value) { StoredSettings::SetInt(kDiamondsKey, value); }
