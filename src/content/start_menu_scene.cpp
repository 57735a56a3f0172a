/*
 * Registers the start menu's builder under its enum name; the scene gets its frame-rate object
 * first, then the menu canvas.
 */
#include "content/start_menu_scene.h"

#include "content/ui_start_menu.h"
#include "platform/scenes.h"
#include "toolkit/REnum.h"
#include "toolkit/SetTargetFrameRate.h"
#include "toolkit/Utils.h"

void RegisterStartMenuScene() {
    Scenes::Register(REnum::Name(Utils::Scenes::StartMenuScene), [](Scene& scene) {
        scene.CreateObject("SetTargetFrameRate")->AddComponent<SetTargetFrameRate>();
        BuildStartMenuCanvas();
    }, 0);
}
