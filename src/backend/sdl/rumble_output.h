// Plays the game's haptic impacts on a rumble device when SDL finds one (a gamepad on the
// desktop, the vibrator on a phone), or on the phone's vibrator through a browser that has one.
// Without one the impacts are still recorded by the engine.
#pragma once

class SdlRumble {
public:
    SdlRumble();
    ~SdlRumble();
    SdlRumble(const SdlRumble&) = delete;
    SdlRumble& operator=(const SdlRumble&) = delete;

    bool Available() const { return installed_; }

private:
    bool installed_ = false;  // impacts reach a device
#ifndef __EMSCRIPTEN__
    void* device_ = nullptr;  // SDL_Haptic
    bool subsystemStarted_ = false;
#endif
};
