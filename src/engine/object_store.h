// The objects of one engine, owned from creation until their removal, and the index by tag that a
// find by tag reads instead of walking the scenes.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/scene_object.h"

class ObjectStore {
public:
    // Every object wears it from the start; a find for it walks the scenes.
    static constexpr const char* kUntagged = "Untagged";

    SceneObject& Adopt(std::unique_ptr<SceneObject> object);
    // Drops the object from the tag index and destroys it.
    void Destroy(SceneObject& object);
    void Clear();

    // Objects wearing a tag other than "Untagged", in no particular order; none when no object
    // wears it.
    const std::vector<SceneObject*>* Tagged(const std::string& tag) const;
    void TagChanged(SceneObject& object, const std::string& oldTag);
    // Whether a walk over the loaded objects would find the object and call it active: in a
    // loaded scene, active, and not on its way out.
    static bool IsFindable(const SceneObject& object);

private:
    void Untag(SceneObject& object, const std::string& tag);

    std::unordered_map<SceneObject*, std::unique_ptr<SceneObject>> objects_;
    std::unordered_map<std::string, std::vector<SceneObject*>> tagged_;
};
