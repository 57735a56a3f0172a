#include "backend/sdl/audio_output.h"

#include <SDL.h>
#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif
#if defined(__linux__) && !defined(__EMSCRIPTEN__)
#include <dlfcn.h>
#define CONVOY_QUIET_ALSA 1
#endif

#include <cstring>
#include <string>

#include "platform/log.h"

namespace {
// Enough queued to ride over an uneven frame, little enough that a sound starts on cue.
constexpr double kQueueAheadSeconds = 0.08;
constexpr int kFrameBytes = 2 * static_cast<int>(sizeof(float));

#ifdef CONVOY_QUIET_ALSA
// ALSA's own error printer, as libasound declares it.
using AlsaErrorHandler = void (*)(const char* file, int line, const char* function, int err, const char* fmt, ...);
using SetAlsaErrorHandler = int (*)(AlsaErrorHandler handler);
void SayNothing(const char*, int, const char*, int, const char*, ...) {}

void SetAlsaErrors(void* library, AlsaErrorHandler handler) {
    if (!library) return;
    if (auto set = reinterpret_cast<SetAlsaErrorHandler>(dlsym(library, "snd_lib_error_set_handler"))) set(handler);
}
#endif
}  // namespace

SdlAudioOutput& SdlAudioOutput::Start(Engine& engine) {
    auto output = std::make_unique<SdlAudioOutput>();
    SdlAudioOutput& ref = *output;
    engine.AddSystem(std::move(output));
    return ref;
}

SdlAudioOutput::SdlAudioOutput() = default;

SdlAudioOutput::~SdlAudioOutput() { Close(); }

void SdlAudioOutput::Close() {
    opened_ = true;  // and never again
    if (device_) SDL_CloseAudioDevice(device_);
    device_ = 0;
    if (subsystemStarted_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    subsystemStarted_ = false;
#ifdef CONVOY_QUIET_ALSA
    if (alsa_) dlclose(alsa_);
#endif
    alsa_ = nullptr;
}

void SdlAudioOutput::QuietSoundLibrary() {
#ifdef CONVOY_QUIET_ALSA
    // Without a sound card ALSA prints a screenful of its own while SDL looks for one, before
    // our one line. SDL loads the same library later, so its probing is quiet too.
    if (!alsa_) alsa_ = dlopen("libasound.so.2", RTLD_LAZY | RTLD_LOCAL);
    SetAlsaErrors(alsa_, &SayNothing);
#endif
}

void SdlAudioOutput::RestoreSoundLibraryErrors() {
#ifdef CONVOY_QUIET_ALSA
    // With a device open, what ALSA has to say is about real trouble.
    SetAlsaErrors(alsa_, nullptr);
#endif
}

void SdlAudioOutput::Open() {
    QuietSoundLibrary();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        Log::Info(std::string("Audio: no sound device (") + SDL_GetError() + "); playing silently");
        return;
    }
    subsystemStarted_ = true;
    const char* driver = SDL_GetCurrentAudioDriver();
    if (driver && std::strcmp(driver, "dummy") == 0) {
        Log::Info("Audio: no sound device (the dummy audio driver); playing silently");
        return;
    }
    SDL_AudioSpec want{};
    want.freq = kOutputRate;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = 1024;
    want.callback = nullptr;  // queued from the main thread: no locks, no audio thread of ours
    SDL_AudioSpec have{};
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (!device_) {
        Log::Info(std::string("Audio: no sound device (") + SDL_GetError() + "); playing silently");
        return;
    }
    RestoreSoundLibraryErrors();
    SDL_PauseAudioDevice(device_, 0);
    Log::Info(std::string("Audio: playing through the '") + (driver ? driver : "default") + "' driver at " +
              std::to_string(kOutputRate) + " Hz");
}

namespace {
// A browser plays nothing before the player's first tap, nor while the page is hidden (the page
// suspends its sound then). Nothing is mixed meanwhile: the music is made once it can be heard,
// not while a phone is still starting the game.
bool Audible() {
#ifdef __EMSCRIPTEN__
    return EM_ASM_INT({
        const context = Module.SDL2 && Module.SDL2.audioContext;
        return context && context.state === 'running' ? 1 : 0;
    }) != 0;
#else
    return true;
#endif
}
}  // namespace

void SdlAudioOutput::BeforeRender() {
    // The device opens with the first frame rather than before it: a page makes its audio context
    // then, a tenth of a second on a slow phone, while the game's first picture waits for nothing.
    if (!opened_) {
        opened_ = true;
        Open();
    }
    if (!device_ || !Audible()) return;
    const AudioSystem* system = Engine::Current().FindSystem<AudioSystem>();
    auto queuedFrames = static_cast<int>(SDL_GetQueuedAudioSize(device_) / kFrameBytes);
    int wanted = static_cast<int>(kQueueAheadSeconds * kOutputRate) - queuedFrames;
    if (wanted <= 0) return;
    buffer_.assign(static_cast<size_t>(wanted) * 2, 0.0f);
    if (system) mixer_.Mix(*system, buffer_.data(), wanted);
    SDL_QueueAudio(device_, buffer_.data(), static_cast<uint32_t>(wanted * kFrameBytes));
}
