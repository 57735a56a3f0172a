// Templates: named builders of object trees, instantiated at a place; looked up by path as
// "Resources" ("Prefabs/Quenfall Privacy UI").
#pragma once

#include <functional>
#include <string>

#include "platform/math.h"

class SceneObject;
class Transform;

using TemplateBuilder = std::function<void(SceneObject& root)>;

// A handle to a registered template; empty when the name was unknown.
class Template {
public:
    Template() = default;
    const std::string& Name() const;
    bool IsValid() const { return entry_ != nullptr; }
    explicit operator bool() const { return IsValid(); }
    bool operator==(const Template& other) const { return entry_ == other.entry_; }

    struct Entry;

private:
    friend class Templates;
    friend SceneObject* Instantiate(const Template&, Vec3, Quat, Transform*);
    friend SceneObject* Instantiate(const Template&, Transform*);
    explicit Template(const Entry* entry) : entry_(entry) {}
    const Entry* entry_ = nullptr;
};

class Templates {
public:
    static Template Register(const std::string& path, TemplateBuilder builder);
    // An unknown path logs an error and gives an empty template.
    static Template Find(const std::string& path);
    static bool Exists(const std::string& path);
};

// "Resources"-style lookup by path.
class Resources {
public:
    static Template Load(const std::string& path) { return Templates::Find(path); }
};

// Builds a fresh tree from the template at a world position and rotation (under `parent`,
// keeping that world placement). An empty template logs an error and gives none.
SceneObject* Instantiate(const Template& templ, Vec3 position, Quat rotation, Transform* parent = nullptr);
SceneObject* Instantiate(const Template& templ, Transform* parent = nullptr);
