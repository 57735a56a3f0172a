// The device and the application as the service layer reports them: the device's unique id,
// the application's identifier and version, and the platform it runs on.
#pragma once

#include <string>

enum class RuntimePlatform { Linux, Android, IPhone, Web };
// The member names in declaration order, used as texts.
const char* RuntimePlatformName(RuntimePlatform platform);

class Device {
public:
    // Made at random on the first run and kept in the data folder ("device_id"), so every run
    // on this device reports the same one: 32 lowercase hexadecimal digits.
    static std::string UniqueIdentifier();

    // How many processors this process may run on (its affinity set, so `taskset` and container
    // limits count); 1 in the browser build, which has no processor sets.
    static int ProcessorsAllowed();
};

class AppInfo {
public:
    static std::string Identifier();   // "game.convoy"
    static std::string Version();      // the build's version, such as "0.1.0"
    static RuntimePlatform Platform();
    static std::string PlatformName(); // "Linux", "Web" in the browser build
};
