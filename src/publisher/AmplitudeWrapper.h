// Tracking events written to the log in one fixed format; nothing is sent anywhere.
#pragma once

#include <cstdint>

namespace QuenfallSDK {

class AmplitudeWrapper {
public:
    enum class TrackID : int32_t { GameStarted = 0, LevelBegins = 1, LevelCompleted = 2, LevelFailed = 3 };
    static const char* TrackIDName(TrackID id);
    // One information line: "TrackEvent: <b>LevelFailed</b> (7)".
    static void Track(TrackID aId, int aValue);
};

}  // namespace QuenfallSDK
