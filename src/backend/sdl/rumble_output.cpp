#include "backend/sdl/rumble_output.h"

#include <SDL.h>
#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

#include <string>

#include "engine/storage/haptics_output.h"
#include "platform/log.h"

namespace {
// A light tap for a pickup, a firmer knock for an obstacle.
struct Pulse {
    float strength;
    Uint32 milliseconds;
};
Pulse PulseOf(HapticImpact impact) {
    return impact == HapticImpact::Medium ? Pulse{0.7f, 80} : Pulse{0.35f, 40};
}
}  // namespace

#ifdef __EMSCRIPTEN__

// A browser has no rumble device for SDL, but Android browsers vibrate the phone. The game's
// haptics switch decides before anything arrives here.
SdlRumble::SdlRumble() {
    if (!EM_ASM_INT({ return typeof navigator !== 'undefined' && typeof navigator.vibrate === 'function' ? 1 : 0; })) {
        Log::Info("Haptics: this browser cannot vibrate; impacts are recorded only");
        return;
    }
    installed_ = true;
    haptics::SetOutput([](HapticImpact impact) {
        // Until the first tap the browser refuses, and says so: not worth a word here.
        EM_ASM({ try { navigator.vibrate($0); } catch (e) {} }, PulseOf(impact).milliseconds);
    });
}

SdlRumble::~SdlRumble() {
    if (installed_) haptics::SetOutput({});
}

#else

SdlRumble::SdlRumble() {
    if (SDL_InitSubSystem(SDL_INIT_HAPTIC) != 0) {
        Log::Info(std::string("Haptics: no rumble support (") + SDL_GetError() + "); impacts are recorded only");
        return;
    }
    subsystemStarted_ = true;
    SDL_Haptic* device = SDL_NumHaptics() > 0 ? SDL_HapticOpen(0) : nullptr;
    if (device && SDL_HapticRumbleInit(device) != 0) {
        SDL_HapticClose(device);
        device = nullptr;
    }
    if (!device) {
        Log::Info("Haptics: no rumble device; impacts are recorded only");
        return;
    }
    device_ = device;
    installed_ = true;
    Log::Info(std::string("Haptics: rumbling on ") + (SDL_HapticName(0) ? SDL_HapticName(0) : "a device"));
    haptics::SetOutput([device](HapticImpact impact) {
        Pulse p = PulseOf(impact);
        SDL_HapticRumblePlay(device, p.strength, p.milliseconds);
    });
}

SdlRumble::~SdlRumble() {
    if (device_) {
        haptics::SetOutput({});
        SDL_HapticClose(static_cast<SDL_Haptic*>(device_));
    }
    if (subsystemStarted_) SDL_QuitSubSystem(SDL_INIT_HAPTIC);
}

#endif
