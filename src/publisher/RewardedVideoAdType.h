// Why a rewarded ad was shown: the purpose its reward is reported for.
#pragma once

#include <cstdint>

namespace QuenfallSDK {

enum class RewardedVideoAdType : int32_t { ExtraCoins = 0, CustomizationDiscount = 1, SkipLevel = 2, ShopCoins = 3, Other = 4 };

const char* RewardedVideoAdTypeName(RewardedVideoAdType type);

}  // namespace QuenfallSDK
