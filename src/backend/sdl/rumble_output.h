// Plays the game's haptic impacts on a rumble device when SDL finds one (a gamepad on the
// desktop, the vibrator on a phone). Without one the impacts are still recorded by the engine.
#pragma once

class SdlRumble {
public:
    SdlRumble();
    ~SdlRumble();
    SdlRumble(const SdlRumble&) = delete;
    SdlRumble& operator=(const SdlRumble&) = delete;

    bool Available() const { return device_ != nullptr; }

private:
    void* device_ = nullptr;  // SDL_Haptic
    bool subsystemStarted_ = false;
};
