/*
 * Turns a tracking event and its value into one information line in the log.
 */
#include "publisher/AmplitudeWrapper.h"

#include <string>

#include "platform/log.h"

namespace QuenfallSDK {

const char* AmplitudeWrapper::TrackIDName(TrackID id) {
    static const char* const names[] = {"GameStarted", "LevelBegins", "LevelCompleted", "LevelFailed"};
    // A cast can produce an id outside 0 to 3; it is named "?".
    auto index = static_cast<int32_t>(id);
    return index >= 0 && index < 4 ? names[index] : "?";
}

void AmplitudeWrapper::Track(TrackID aId, int aValue) {
    Log::Info(std::string("TrackEvent: <b>") + TrackIDName(aId) + "</b> (" + std::to_string(aValue) + ")");
}

}  // namespace QuenfallSDK
