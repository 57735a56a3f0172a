// How the data folder reaches storage that outlives the program. On the desktop a write is on disk
// once it returns. In a browser the folder is a copy in memory that the page saves to IndexedDB as
// whole files; every write that must survive asks for such a save.
#pragma once

namespace lasting_storage {

// After each write that must survive a reload: a stored-settings commit, a whole-file replace.
// In the page the save runs after the current frame and coalesces with one already under way.
void Written();

// True when the folder reaches lasting storage only as whole-file copies taken between writes
// (the browser page), false when every file is written through to a disk.
bool SavedAsWholeFiles();

}  // namespace lasting_storage
