// The game's sound table turned into audio sources on one scene object that outlives scene
// loads; it starts the theme and plays any sound by name.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/audio.h"
#include "platform/object.h"
#include "platform/scene_object.h"

// One entry of the audio manager's table, filled in by the scene.
class Sound {
public:
    std::string name;
    SharedAudioClip clip;
    bool loop = false;
    float volume = 1.0f;
    float pitch = 1.0f;
    Ref<AudioSource> source;  // made by the audio manager at creation
};

class AudioManager : public Behaviour {
public:
    // A member's name is the name of its Sound.
    enum class Sounds : int32_t { Theme = 0, Success = 1, Win = 2, Jump = 3, SuperJump = 4, Fail = 5 };
    friend constexpr std::array<const char*, 6> EnumNames(Sounds) {
        return {"Theme", "Success", "Win", "Jump", "SuperJump", "Fail"};
    }

    // The table, searched in this order. Fill it in the scene or template builder: the sources
    // are made when the manager is created.
    std::vector<Sound> sounds;

    static AudioManager* Instance();
    // Plays the first sound of the table with exactly this name; nothing if there is none.
    void Play(const std::string& name);

protected:
    void OnCreate() override;
    void OnStart() override;

private:
    bool _duplicate = false;
};

// The game's own table: every member of AudioManager::Sounds with its synthesised clip, the
// theme looping under the other sounds. For the scene that holds the audio manager.
std::vector<Sound> MakeSynthesisedSounds();
