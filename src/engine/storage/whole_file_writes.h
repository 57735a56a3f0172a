// Whole-file writes go through locked temporaries beside their target; this tidies away those a
// killed write left behind.
#pragma once

#include <string>
#include <string_view>

namespace whole_file_writes {

// A write killed before its rename leaves its temporary file behind. A temporary of ours that
// nobody holds a lock on belongs to no running write, so it goes: all of them in `folder`, or
// only those of the file named `target` there. Returns how many went.
int RemoveAbandonedTemporaries(const std::string& folder, std::string_view target = {});

}  // namespace whole_file_writes
