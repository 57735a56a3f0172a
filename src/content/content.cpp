#include "content/content.h"

#include "content/placeholder_scene.h"
#include "platform/scenes.h"

void RegisterContent() { RegisterPlaceholderScene(); }

std::string StartSceneName() {
    return Scenes::IsRegistered("StartMenuScene") ? "StartMenuScene" : "Placeholder";
}
