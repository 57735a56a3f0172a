#include "platform/notices.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

#include "engine/engine.h"
#include "engine/storage/stored_settings_access.h"

DataMishaps Notices::TakeMishaps() {
    DataMishaps mishaps;
    mishaps.settingsUnreadable = stored_settings::TakeDamage();
    if (Engine* engine = Engine::CurrentOrNull()) mishaps.filesPutAside = engine->TakeFilesPutAside();
    return mishaps;
}

ProgressKeeping Notices::Keeping() {
    // The settings in memory only are lost with the run, whatever the page says of its storage.
    if (!stored_settings::Keeps()) return ProgressKeeping::NotKept;
    Engine* engine = Engine::CurrentOrNull();
    return engine ? engine->GetPageReport().keeping : ProgressKeeping::OnDisk;
}

bool Notices::NewBuildReady() {
    Engine* engine = Engine::CurrentOrNull();
    return engine && engine->GetPageReport().newBuildReady;
}

void Notices::StartNewBuild() {
    if (!NewBuildReady()) return;
    Engine::Current().CountNewBuildRequest();
#ifdef __EMSCRIPTEN__
    // The page (web/page/index.html) saves the data folder, lets the new build take over and reloads.
    EM_ASM({
        if (Module.convoyPage && Module.convoyPage.startNewBuild) Module.convoyPage.startNewBuild();
    });
#endif
}
