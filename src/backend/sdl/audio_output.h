// Sound out of the speakers: mixes the engine's playing sources and queues the samples on an
// SDL audio device from the main thread each frame, a little ahead of what is being heard.
// With no sound device (or the dummy driver) it says so in one information line, keeps the sound
// library's own complaints off the console, and the game runs on in silence.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/audio/audio_system.h"
#include "engine/engine.h"

class SdlAudioOutput : public EngineSystem {
public:
    static constexpr int kOutputRate = 44100;

    // Adds the output to the engine and returns it; the device opens with the first frame (silent
    // when none can be opened).
    static SdlAudioOutput& Start(Engine& engine);
    SdlAudioOutput();
    ~SdlAudioOutput() override;
    SdlAudioOutput(const SdlAudioOutput&) = delete;
    SdlAudioOutput& operator=(const SdlAudioOutput&) = delete;

    int Order() const override { return 1000; }
    void BeforeRender() override;
    bool HasDevice() const { return device_ != 0; }
    // Closes the device before the window shuts SDL down; silent from then on.
    void Close();

private:
    void Open();
    void QuietSoundLibrary();
    void RestoreSoundLibraryErrors();

    uint32_t device_ = 0;
    bool opened_ = false;
    bool subsystemStarted_ = false;
    void* alsa_ = nullptr;  // the sound library, held while its errors are kept quiet
    AudioMixer mixer_{kOutputRate};
    std::vector<float> buffer_;
};
