// A count of the changes that can give a part of the hierarchy something that reads where it
// is: a component other than a mesh joins an object under another, or an object moves under
// another. Whatever decides from an object's subtree how it may be treated (an animator leaving
// unposed the bones nobody but a drawing reads) keeps the count it decided at and looks again
// when it moved. Removals are not counted: they only ever leave less to read. The count only
// grows; it is shared by every engine of the process.
#pragma once

class Component;

namespace hierarchy_edits {
unsigned long long Count();
void Note();
// Whether the component is one only a drawing reads: a transform, a mesh or its renderer.
bool OnlyShows(const Component& component);
}  // namespace hierarchy_edits
