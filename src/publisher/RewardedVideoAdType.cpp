/*
 * Turns an ad purpose into its name; names follows the enum order, so 2 gives "SkipLevel" and 5
 * gives "?".
 */
#include "publisher/RewardedVideoAdType.h"

namespace QuenfallSDK {

const char* RewardedVideoAdTypeName(RewardedVideoAdType type) {
    static const char* const names[] = {"ExtraCoins", "CustomizationDiscount", "SkipLevel", "ShopCoins", "Other"};
    auto index = static_cast<int32_t>(type);
    return index >= 0 && index < 5 ? names[index] : "?";
}

}  // namespace QuenfallSDK
