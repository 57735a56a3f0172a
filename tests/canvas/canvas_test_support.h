// Small builders for canvas tests: a canvas on a screen of a given size and placed rectangles.
#pragma once

#include <memory>
#include <string>

#include "engine/canvas/canvas_draw_list.h"
#include "engine/canvas/canvas_system.h"
#include "engine/engine.h"
#include "engine/scripted_input.h"
#include "platform/canvas.h"

struct Placed {
    Vec2 anchorMin{0.5f, 0.5f};
    Vec2 anchorMax{0.5f, 0.5f};
    Vec2 pivot{0.5f, 0.5f};
    Vec2 position{0, 0};
    Vec2 size{100, 100};
};

inline RectTransform* Element(const std::string& name, Transform* parent, const Placed& p) {
    RectTransform* rt = RectTransform::Create(name, parent);
    rt->SetAnchors(p.anchorMin, p.anchorMax);
    rt->SetPivot(p.pivot);
    rt->SetSizeDelta(p.size);
    rt->SetAnchoredPosition(p.position);
    return rt;
}

inline Canvas* MakeCanvas(const std::string& name = "Canvas") {
    RectTransform* root = RectTransform::Create(name);
    return root->Owner().AddComponent<Canvas>();
}

// Feeds scripted pointer events ("FRAME EVENT ARGS" lines) to the engine.
struct ScriptedPointer {
    ScriptedInput script;
    explicit ScriptedPointer(Engine& engine, const std::string& text) {
        std::string error;
        if (!script.LoadText(text, "pointer.txt", error)) throw std::runtime_error(error);
        engine.AddInputSource(&script);
    }
};

inline const CanvasDrawItem* ItemOf(const CanvasDrawList& list, const Component& element) {
    for (const auto& item : list.items) {
        if (item.element == element.InstanceId()) return &item;
    }
    return nullptr;
}
