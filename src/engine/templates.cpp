/*
 * Keeps a registry from path to builder and makes scene objects from it. Register and Find hand
 * out Template handles that point at registry entries, and Instantiate passes the entry's builder
 * and name to the current engine, which does the building. An empty handle, as Find returns for an
 * unknown path, is logged and yields null.
 */
#include "platform/templates.h"

#include <map>
#include <memory>

#include "engine/engine.h"
#include "platform/log.h"

struct Template::Entry {
    std::string path;
    std::string name;  // the last part of the path: the root object's name
    TemplateBuilder builder;
};

namespace {
// Templates are code, registered once per run; they outlive every engine.
std::map<std::string, std::unique_ptr<Template::Entry>>& Registry() {
    static std::map<std::string, std::unique_ptr<Template::Entry>> registry;
    return registry;
}
}  // namespace

const std::string& Template::Name() const {
    // Static, because a reference to it is returned.
    static const std::string none;
    return entry_ ? entry_->name : none;
}

Template Templates::Register(const std::string& path, TemplateBuilder builder) {
    // Registering a path again refills the same entry instead of replacing it, so handles given
    // out earlier stay valid and use the new builder.
    auto& slot = Registry()[path];
    if (!slot) slot = std::make_unique<Template::Entry>();
    slot->path = path;
    // "enemies/Orc" gives "Orc"; a path without a slash is the name as it stands.
    auto slash = path.find_last_of('/');
    slot->name = slash == std::string::npos ? path : path.substr(slash + 1);
    slot->builder = std::move(builder);
    return Template(slot.get());
}

Template Templates::Find(const std::string& path) {
    auto it = Registry().find(path);
    if (it == Registry().end()) {
        Log::Error("Template '" + path + "' was not found");
        return {};
    }
    return Template(it->second.get());
}

bool Templates::Exists(const std::string& path) { return Registry().count(path) > 0; }

SceneObject* Instantiate(const Template& templ, Vec3 position, Quat rotation, Transform* parent) {
    if (!templ.entry_) {
        Log::Error("Instantiate was given an empty template");
        return nullptr;
    }
    // A parent that is dead or about to be removed is dropped, and the object is made without one.
    // IsAlive comes first so that Owner is asked only of a live transform.
    if (parent && (!parent->IsAlive() || parent->Owner().IsPendingRemoval())) parent = nullptr;
    return Engine::Current().InstantiateTemplate(templ.entry_->builder, templ.entry_->name,
                                                 std::make_pair(position, rotation), parent);
}

SceneObject* Instantiate(const Template& templ, Transform* parent) {
    if (!templ.entry_) {
        Log::Error("Instantiate was given an empty template");
        return nullptr;
    }
    if (parent && (!parent->IsAlive() || parent->Owner().IsPendingRemoval())) parent = nullptr;
    // No placement is handed over here, unlike the position and rotation pair above.
    return Engine::Current().InstantiateTemplate(templ.entry_->builder, templ.entry_->name, std::nullopt, parent);
}
