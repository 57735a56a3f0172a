/*
 * Plays named sounds through one AudioSource each and starts the theme by itself. OnCreate claims
 * the single instance and makes the sources, so it has to run before Play can be heard. A second
 * manager marks itself as a duplicate, makes no sources and does not start the theme.
 */
#include "toolkit/AudioManager.h"

#include "toolkit/REnum.h"
#include "toolkit/SingletonRule.h"

namespace {
Ref<AudioManager>& InstanceSlot() {
    static Ref<AudioManager> instance;
    return instance;
}
}  // namespace

AudioManager* AudioManager::Instance() { return InstanceSlot().Get(); }

void AudioManager::OnCreate() {
    if (!ClaimSingleton(InstanceSlot(), *this)) {
        // A second manager from a scene loaded later: the first one keeps the music going.
        _duplicate = true;
        return;
    }
    KeepAcrossLoads(&Owner());
    for (Sound& s : sounds) {
        auto* source = Owner().AddComponent<AudioSource>();
        s.source = Ref<AudioSource>(source);
        source->clip = s.clip;
        source->volume = s.volume;
        source->pitch = s.pitch;
        source->loop = s.loop;
    }
}

void AudioManager::OnStart() {
    if (_duplicate) return;
    Play(REnum::Name(Sounds::Theme));
}

// The first entry with the name counts. An unknown name, or an entry without a source, does
// nothing.
void AudioManager::Play(const std::string& name) {
    for (Sound& s : sounds) {
        if (s.name != name) continue;
        if (AudioSource* source = s.source.Get()) source->Play();
        return;
    }
}

std::vector<Sound> MakeSynthesisedSounds() {
    std::vector<Sound> table;
    for (AudioManager::Sounds member : REnum::Values<AudioManager::Sounds>()) {
        Sound s;
        // OnStart looks the theme up by this same REnum name, so the two must agree.
        s.name = REnum::Name(member);
        s.clip = Synth::ByName(s.name);
        s.loop = member == AudioManager::Sounds::Theme;
        s.volume = s.loop ? 0.45f : 0.9f;
        table.push_back(std::move(s));
    }
    return table;
}
