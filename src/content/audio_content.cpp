#include "content/audio_content.h"

#include <string>

#include "platform/scenes.h"
#include "platform/templates.h"
#include "storage/PlayerSwitches.h"
#include "toolkit/AudioManager.h"
#include "toolkit/REnum.h"
#include "toolkit/Utils.h"

void RegisterAudioContent() {
    // A template, so the table is in place before the manager is created and makes its sources.
    Templates::Register(kAudioManagerTemplate, [](SceneObject& root) {
        root.SetName("AudioManager");
        root.AddComponent<AudioManager>()->sounds = MakeSynthesisedSounds();
    });
    Scenes::SubscribeLoaded([](Scene& scene, LoadSceneMode) {
        const std::string& name = scene.Name();
        if (name != REnum::Name(Utils::Scenes::StartMenuScene) && name != "Main") return;
        // The player's switches hold from the first sound on, whichever scene a run starts in.
        PlayerSwitches::ApplyStored();
        Instantiate(Templates::Find(kAudioManagerTemplate));
    });
}
