#include "content/audio_content.h"

#include <string>
#include <utility>
#include <vector>

#include "platform/scenes.h"
#include "platform/templates.h"
#include "storage/PlayerSwitches.h"
#include "toolkit/AudioManager.h"
#include "toolkit/REnum.h"
#include "toolkit/Utils.h"

namespace {
// The synthesised table with the volumes the game's moments want: pickups come often and sit
// under the music, a win or a fail is heard over it; the click is barely there.
std::vector<Sound> GameSoundTable() {
    std::vector<Sound> table = MakeSynthesisedSounds();
    const std::pair<AudioManager::Sounds, float> volumes[] = {
        {AudioManager::Sounds::Success, 0.55f}, {AudioManager::Sounds::Jump, 0.7f},
        {AudioManager::Sounds::SuperJump, 0.8f}, {AudioManager::Sounds::Win, 0.9f},
        {AudioManager::Sounds::Fail, 0.9f}};
    for (Sound& s : table) {
        for (const auto& [member, volume] : volumes) {
            if (s.name == REnum::Name(member)) s.volume = volume;
        }
    }
    Sound click;
    click.name = kClickSound;
    click.clip = Synth::Click();
    click.volume = 0.5f;
    table.push_back(std::move(click));
    return table;
}
}  // namespace

void RegisterAudioContent() {
    // A template, so the table is in place before the manager is created and makes its sources.
    Templates::Register(kAudioManagerTemplate, [](SceneObject& root) {
        root.SetName("AudioManager");
        root.AddComponent<AudioManager>()->sounds = GameSoundTable();
    });
    Scenes::SubscribeLoaded([](Scene& scene, LoadSceneMode) {
        const std::string& name = scene.Name();
        if (name != REnum::Name(Utils::Scenes::StartMenuScene) && name != "Main") return;
        // The player's switches hold from the first sound on, whichever scene a run starts in.
        PlayerSwitches::ApplyStored();
        Instantiate(Templates::Find(kAudioManagerTemplate));
    });
}
