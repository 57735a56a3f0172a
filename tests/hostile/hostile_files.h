// Inputs too large to keep as files, made the same way each time: the blow-ups once reported.
#pragma once

#include <string>

namespace hostile_files {

// data.dt: a dictionary whose one value is an array of `references` references to one string of
// `stringBytes` bytes (one 100 KB string and 20,000 references make 200 KB).
std::string SharedStringData(size_t stringBytes, int references);
// The same array of `objects` objects of one class, whose one member has a name `nameBytes` long.
std::string LongMemberNameData(size_t nameBytes, int objects);
// An array of `count` elements written as one run of nulls.
std::string NullRunData(int count);
// A dictionary of `keys` keys, as the game writes it.
std::string ManyKeysData(int keys);
// services.json with `depth` arrays nested inside its "ads" section.
std::string DeeplyNestedSettings(int depth);

}  // namespace hostile_files
