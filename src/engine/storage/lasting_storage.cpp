#include "engine/storage/lasting_storage.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

#ifdef __EMSCRIPTEN__

// The page (web/page/module.js) provides the save; under node the files are the real ones.
void lasting_storage::Written() {
    EM_ASM({
        if (Module.convoyStorage) Module.convoyStorage.save();
    });
}

bool lasting_storage::SavedAsWholeFiles() {
    return EM_ASM_INT({ return Module.convoyStorage ? 1 : 0; }) != 0;
}

#else

void lasting_storage::Written() {}

bool lasting_storage::SavedAsWholeFiles() { return false; }

#endif
