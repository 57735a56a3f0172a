// The player's identifier: the device's unique id, asked for at most once per run.
#pragma once

#include <optional>
#include <string>

namespace QuenfallSDK {

class PlayerID {
public:
    static std::string ID();
    // Forgets the id, as a new run of the app would (tests).
    static void Reset() { ID_.reset(); }

private:
    static std::optional<std::string> ID_;
};

}  // namespace QuenfallSDK
