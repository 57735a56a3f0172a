/*
 * Owns the engine's objects, keyed by their own address, and keeps beside them lists of plain
 * pointers by tag. The lists follow TagChanged and Destroy; Adopt adds nothing to them. "Untagged"
 * is not indexed, and a list that becomes empty is dropped.
 */
#include "engine/object_store.h"

#include "platform/scenes.h"

SceneObject& ObjectStore::Adopt(std::unique_ptr<SceneObject> object) {
    // Taken before the move, which leaves the pointer empty.
    SceneObject& adopted = *object;
    objects_.emplace(&adopted, std::move(object));
    return adopted;
}

void ObjectStore::Destroy(SceneObject& object) {
    // Must come before the erase, which ends the object whose tag is read here.
    if (object.Tag() != kUntagged) Untag(object, object.Tag());
    objects_.erase(&object);
}

void ObjectStore::Clear() {
    tagged_.clear();
    objects_.clear();
}

// Null means the tag is not indexed and the scenes must be walked; an empty list means nobody
// wears it. Do not keep the pointer across tag changes, since the list may be erased.
const std::vector<SceneObject*>* ObjectStore::Tagged(const std::string& tag) const {
    if (tag == kUntagged) return nullptr;
    static const std::vector<SceneObject*> none;
    auto it = tagged_.find(tag);
    return it == tagged_.end() ? &none : &it->second;
}

// Call it once the object already has its new tag.
void ObjectStore::TagChanged(SceneObject& object, const std::string& oldTag) {
    if (oldTag != kUntagged) Untag(object, oldTag);
    if (object.Tag() != kUntagged) tagged_[object.Tag()].push_back(&object);
}

void ObjectStore::Untag(SceneObject& object, const std::string& tag) {
    if (auto it = tagged_.find(tag); it != tagged_.end()) {
        std::erase(it->second, &object);
        if (it->second.empty()) tagged_.erase(it);
    }
}

bool ObjectStore::IsFindable(const SceneObject& object) {
    if (!object.ActiveInHierarchy()) return false;
    const SceneObject* o = &object;
    for (;; o = o->Parent()) {
        // Checked on the ancestors too, as a parent on its way out takes its children along. The
        // loop ends at the root, whose scene is asked.
        if (o->IsPendingRemoval()) return false;
        if (!o->Parent()) break;
    }
    Scene* scene = o->GetScene();
    return scene && scene->IsLoaded();
}
