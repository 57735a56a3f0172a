/*
 * Checks sound in two halves that keep separate clocks. An AudioSource counts its play time, loops
 * and end as engine frames pass, without any samples being read, while an AudioMixer turns the
 * sources of the engine's AudioSystem into interleaved stereo and moves its voices on by the
 * samples it mixes. The mixer tests therefore run no frames at all and tell the position from
 * sample values alone. The rest covers clips made on demand, the built-in sounds and running
 * without a sound device.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "backend/sdl/audio_output.h"
#include "engine/audio/audio_system.h"
#include "engine/engine.h"
#include "platform/audio.h"
#include "platform/log.h"
#include "platform/time.h"

namespace {

constexpr double kFrame = 1.0 / 60.0;

// One second of a steady tone: easy to hear in the mix and to time.
SharedAudioClip Tone(float seconds = 1.0f) {
    // At 1000 samples a second an index is a time in milliseconds.
    std::vector<float> samples(static_cast<size_t>(seconds * 1000), 0.5f);
    return std::make_shared<AudioClip>("Tone", 1000, std::move(samples));
}

AudioSource* MakeSource(SharedAudioClip clip, bool loop) {
    auto* s = SceneObject::Create("Speaker")->AddComponent<AudioSource>();
    s->clip = std::move(clip);
    s->loop = loop;
    return s;
}

// Pitch scales how fast the clip is used up: at 0.5, 2.5 s of frames play 1.25 s of a 1 s clip,
// which is one full turn and 0.25 s. A sound that has ended reports time 0, not its length.
TEST(AudioSource, ALoopPlaysOnAndCountsItsTurnsWhileAShortSoundEnds) {
    struct Case {
        bool loop;
        float pitch;
        double seconds;
        bool playing;
        int loops;
        float time;
    };
    const Case cases[] = {
        {true, 1.0f, 2.5, true, 2, 0.5f},
        {false, 1.0f, 0.5, true, 0, 0.5f},
        {false, 1.0f, 1.2, false, 0, 0.0f},
        {false, 2.0f, 0.6, false, 0, 0.0f},
        {true, 0.5f, 2.5, true, 1, 0.25f},
    };
    for (const Case& c : cases) {
        Engine engine;
        AudioSource* s = MakeSource(Tone(), c.loop);
        s->pitch = c.pitch;
        s->Play();
        engine.RunSeconds(c.seconds, kFrame);
        EXPECT_EQ(s->IsPlaying(), c.playing) << c.loop << " " << c.pitch << " " << c.seconds;
        EXPECT_EQ(s->LoopCount(), c.loops);
        EXPECT_NEAR(s->Time(), c.time, 0.03f);
    }
}

// The source follows real frame time and not the scaled game time. A second Play while it is
// playing goes back to the start and counts as a new play.
TEST(AudioSource, PlaysOnThroughAPauseAndRestartsOnPlay) {
    Engine engine;
    AudioSource* s = MakeSource(Tone(), true);
    s->Play();
    Time::SetTimeScale(0.0f);
    engine.RunSeconds(0.4, kFrame);
    EXPECT_NEAR(s->Time(), 0.4f, 0.02f) << "music goes on in the pause menu";
    s->Play();
    EXPECT_EQ(s->Time(), 0.0f);
    EXPECT_EQ(s->PlayCount(), 2u);
}

TEST(AudioSource, NoClipPlaysNothingAndSwitchingOffOrRemovingStopsIt) {
    Engine engine;
    AudioSource* none = MakeSource(nullptr, true);
    none->Play();
    EXPECT_FALSE(none->IsPlaying());

    AudioSource* s = MakeSource(Tone(), true);
    s->Play();
    engine.RunFrames(3, kFrame);
    s->Owner().SetActive(false);
    EXPECT_FALSE(s->IsPlaying());
    s->Owner().SetActive(true);
    // Playing again before the removal makes sure a source is destroyed in the middle of its
    // sound.
    s->Play();
    Destroy(&s->Owner());
    engine.RunFrames(3, kFrame);
    SUCCEED();
}

TEST(AudioSource, PlayOnStartWaitsForTheObjectToBeOn) {
    Engine engine;
    SceneObject* o = SceneObject::Create("Speaker");
    o->SetActive(false);
    auto* s = o->AddComponent<AudioSource>();
    s->clip = Tone();
    s->playOnStart = true;
    engine.RunFrames(2, kFrame);
    EXPECT_FALSE(s->IsPlaying());
    // Switching the object on starts the sound at once, with no frame in between.
    o->SetActive(true);
    EXPECT_TRUE(s->IsPlaying());
}

float Peak(const std::vector<float>& v) {
    float p = 0;
    for (float x : v) p = std::max(p, std::fabs(x));
    return p;
}

// The mix passes through tanh, so a lone tone of 0.5 comes out as tanh(0.5). If one of the silent
// sources leaked in, the sum would be 1.0 and the peak clearly higher.
TEST(AudioMixer, MixesWhatIsAudibleAtItsVolumeAndStopsAtTheEndOfAShortSound) {
    Engine engine;
    AudioSource* loud = MakeSource(Tone(0.5f), false);
    AudioSource* muted = MakeSource(Tone(), true);
    muted->mute = true;
    AudioSource* quiet = MakeSource(Tone(), true);
    quiet->volume = 0.0f;
    AudioSource* off = MakeSource(Tone(), true);
    for (AudioSource* s : {loud, muted, quiet, off}) s->Play();
    // The object is switched off after Play, so the source was started like the others and is
    // silent only because of this.
    off->Owner().SetActive(false);

    AudioMixer mixer(1000);
    const AudioSystem& system = engine.System<AudioSystem>();
    std::vector<float> block(2 * 400);
    mixer.Mix(system, block.data(), 400);
    EXPECT_NEAR(Peak(block), std::tanh(0.5f), 1e-4f) << "only the loud source is heard";
    EXPECT_EQ(block[0], block[1]) << "mono clips sit in the middle";

    loud->volume = 0.5f;
    mixer.Mix(system, block.data(), 400);
    // Samples 400 to 499 are the last of the clip; after them the voice is finished.
    EXPECT_NEAR(block[2 * 50], std::tanh(0.25f), 1e-4f);
    EXPECT_EQ(block[2 * 150], 0.0f);
}

TEST(AudioMixer, ANewPlayStartsTheVoiceAfreshAndALoopWrapsWithoutAGap) {
    Engine engine;
    std::vector<float> ramp(100);
    // Each sample holds its own index divided by 200, so an output value tells which sample was
    // played.
    for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<float>(i) / 200.0f;
    AudioSource* s = MakeSource(std::make_shared<AudioClip>("Ramp", 100, ramp), true);
    s->Play();
    AudioMixer mixer(100);
    const AudioSystem& system = engine.System<AudioSystem>();
    std::vector<float> block(2 * 150);
    mixer.Mix(system, block.data(), 150);
    EXPECT_NEAR(block[2 * 99], std::tanh(99 / 200.0f), 1e-4f);
    EXPECT_NEAR(block[2 * 100], 0.0f, 1e-4f) << "wrapped to the start";
    // Frame 140 of the block is 40 samples into the second turn.
    EXPECT_NEAR(block[2 * 140], std::tanh(40 / 200.0f), 1e-4f);
    s->Play();
    mixer.Mix(system, block.data(), 10);
    EXPECT_NEAR(block[0], 0.0f, 1e-4f);
}

// The player's sound switch: nothing is heard while muted, and a tune comes back where it would
// have got to, not from its start.
TEST(AudioListener, MutedNothingIsHeardAndTheMusicPlaysOnUnheard) {
    Engine engine;
    std::vector<float> ramp(100);
    for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<float>(i) / 200.0f;
    AudioSource* s = MakeSource(std::make_shared<AudioClip>("Ramp", 100, ramp), true);
    s->Play();
    AudioMixer mixer(100);
    const AudioSystem& system = engine.System<AudioSystem>();
    std::vector<float> block(2 * 30);
    AudioListener::SetMuted(true);
    EXPECT_TRUE(AudioListener::Muted());
    // The mixer still moves the voice on by 30 samples while it writes silence, so the next block
    // opens with sample 30, or 0.15 before tanh.
    mixer.Mix(system, block.data(), 30);
    EXPECT_EQ(Peak(block), 0.0f);
    AudioListener::SetMuted(false);
    mixer.Mix(system, block.data(), 10);
    EXPECT_NEAR(block[0], std::tanh(30 / 200.0f), 1e-4f) << "thirty samples on";
}

// A silent run never mixes, so a synthesised clip must play, loop and end on its length alone.
TEST(AudioClip, ASynthesisedClipPlaysOnItsLengthAndMakesItsSamplesOnceWhenFirstRead) {
    Engine engine;
    int made = 0;
    // The clip promises 50 samples at 100 a second, so it lasts 0.5 s and 1.2 s of playing makes
    // two full turns. The promised length holds even when fewer samples are delivered.
    auto clip = std::make_shared<AudioClip>("Late", 100, 50, [&made] {
        ++made;
        return std::vector<float>(40, 0.5f);  // short of what it promised: the rest is silence
    });
    AudioSource* s = MakeSource(clip, true);
    s->Play();
    engine.RunSeconds(1.2, 0.1);
    EXPECT_EQ(s->LoopCount(), 2);
    EXPECT_EQ(made, 0) << "nothing read the samples";
    ASSERT_EQ(clip->Samples().size(), 50u);
    EXPECT_EQ(clip->Samples()[39], 0.5f);
    EXPECT_EQ(clip->Samples()[40], 0.0f);
    EXPECT_EQ(made, 1);
}

// Asking twice gives the same clip object, so the samples are not made again for each source.
// Names are matched by case, and an unknown or empty one gives null.
TEST(Synth, EveryTableSoundIsMadeOnceCleanAndTheThemeIsATune) {
    for (const char* name : {"Theme", "Success", "Win", "Jump", "SuperJump", "Fail"}) {
        SharedAudioClip clip = Synth::ByName(name);
        ASSERT_NE(clip, nullptr) << name;
        EXPECT_EQ(clip->Name(), name);
        EXPECT_EQ(clip->SampleRate(), Synth::kSampleRate);
        EXPECT_EQ(Synth::ByName(name), clip) << "made once and shared";
        float peak = 0;
        bool finite = true;
        for (float v : clip->Samples()) {
            finite = finite && std::isfinite(v);
            peak = std::max(peak, std::fabs(v));
        }
        EXPECT_TRUE(finite) << name;
        EXPECT_GT(peak, 0.3f) << name << " is audible";
        EXPECT_LE(peak, 1.0f) << name << " does not clip";
        if (std::string(name) == "Theme") {
            EXPECT_GE(clip->Length(), 6.0f);
        } else {
            EXPECT_LE(clip->Length(), 2.0f) << name << " is a short sound";
        }
    }
    EXPECT_EQ(Synth::ByName("theme"), nullptr);
    EXPECT_EQ(Synth::ByName(""), nullptr);
}

TEST(SdlAudioOutput, WithNoSoundDeviceSaysSoOnceAndTheGameRunsTheSame) {
    // SDL picks its audio driver from this variable, so it must be set before the output starts.
    // The output counts the dummy driver as having no device.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    Engine engine;
    LogCapture log;
    SdlAudioOutput& output = SdlAudioOutput::Start(engine);
    EXPECT_FALSE(output.HasDevice());
    AudioSource* s = MakeSource(Synth::Theme(), true);
    s->Play();
    engine.RunSeconds(1.0, kFrame);
    EXPECT_TRUE(s->IsPlaying());
    int audioLines = 0;
    for (const LogEntry& e : log.Entries()) {
        // Only lines that begin with this prefix are counted, so other log output does not disturb
        // the check for a single message.
        if (e.text.rfind("Audio:", 0) == 0) {
            ++audioLines;
            EXPECT_EQ(e.level, LogLevel::Info);
            EXPECT_NE(e.text.find("playing silently"), std::string::npos) << e.text;
        }
    }
    EXPECT_EQ(audioLines, 1);
}

}  // namespace
