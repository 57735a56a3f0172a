// What the browser page can ask of the running game, as one line of JSON: the page's tests read
// where the buttons are, which level is on, where the car drives and what the notice lines say;
// that reading changes nothing. And what the page tells it: the screen's edges the device keeps (a
// notch, the home bar), and what it knows of the player's storage and of a newer build.
#include <string>

#include <nlohmann/json.hpp>

#include "assembly/CarCompositor.h"
#include "engine/canvas/canvas_draw_list.h"
#include "engine/canvas/canvas_system.h"
#include "engine/engine.h"
#include "platform/canvas.h"
#include "platform/input.h"
#include "platform/notices.h"
#include "platform/scenes.h"
#include "platform/time.h"
#include "storage/PlayerPrefsWrapper.h"

namespace {
// "onTop": a tap on its centre reaches it, with nothing (a panel sliding away) in between.
nlohmann::json Buttons() {
    nlohmann::json buttons = nlohmann::json::array();
    Engine* engine = Engine::CurrentOrNull();
    CanvasSystem* canvas = engine ? engine->FindSystem<CanvasSystem>() : nullptr;
    SceneObject::ForEachLoadedObject([&](SceneObject& o) {
        auto* button = o.ActiveInHierarchy() ? o.GetComponent<Button>() : nullptr;
        RectTransform* rect = button ? button->GetRectTransform() : nullptr;
        if (!rect || !button->Interactable()) return;
        const TextLabel* label = o.GetComponentInChildren<TextLabel>();
        Vec2 centre = rect->ScreenRect().Center();
        bool onTop = canvas && canvas->SelectableAt(centre) == button;
        buttons.push_back({{"name", o.Name()},
                           {"label", label ? label->PlainText() : ""},
                           {"x", centre.x},
                           {"y", centre.y},
                           {"onTop", onTop}});
    });
    return buttons;
}

// Every control a player can press now (buttons and switches), with its rectangle: what the page's
// tests measure against a fingertip.
nlohmann::json Controls() {
    nlohmann::json controls = nlohmann::json::array();
    Engine* engine = Engine::CurrentOrNull();
    CanvasSystem* canvas = engine ? engine->FindSystem<CanvasSystem>() : nullptr;
    SceneObject::ForEachLoadedObject([&](SceneObject& o) {
        if (!o.ActiveInHierarchy() || o.IsPendingRemoval()) return;
        for (Selectable* control : o.GetComponents<Selectable>()) {
            RectTransform* rect = control->GetRectTransform();
            if (!rect || !control->Enabled() || !control->Interactable()) continue;
            const Rect r = rect->ScreenRect();
            controls.push_back({{"name", o.Name()},
                                {"x", r.x},
                                {"y", r.y},
                                {"width", r.width},
                                {"height", r.height},
                                {"onTop", canvas && canvas->SelectableAt(r.Center()) == control}});
        }
    });
    return controls;
}

// The smallest text drawn on the screen in the last frame, in pixels, and what it says.
nlohmann::json SmallestText() {
    Engine* engine = Engine::CurrentOrNull();
    CanvasSystem* canvas = engine ? engine->FindSystem<CanvasSystem>() : nullptr;
    if (!canvas) return nullptr;
    const float w = static_cast<float>(Screen::Width()), h = static_cast<float>(Screen::Height());
    nlohmann::json smallest = nullptr;
    for (const CanvasDrawItem& item : canvas->DrawList().items) {
        const DrawRect& r = item.rect;
        if (item.kind != DrawItemKind::Text || r.x + r.width <= 0 || r.x >= w || r.y + r.height <= 0 || r.y >= h) continue;
        for (const DrawTextLine& line : item.lines) {
            for (const DrawTextRun& run : line.runs) {
                if (smallest.is_null() || run.fontSize < smallest["size"].get<float>()) {
                    smallest = {{"size", run.fontSize}, {"text", run.text}};
                }
            }
        }
    }
    return smallest;
}

// A shown label's text and its drawn size in screen pixels, or null while it is not shown.
nlohmann::json ShownText(const std::string& name) {
    nlohmann::json shown = nullptr;
    SceneObject::ForEachLoadedObject([&](SceneObject& o) {
        if (!shown.is_null() || o.Name() != name || !o.ActiveInHierarchy()) return;
        const TextLabel* label = o.GetComponent<TextLabel>();
        RectTransform* rect = o.GetComponent<RectTransform>();
        if (!label || !rect || label->Text().empty()) return;
        const float units = rect->Size().y;
        const float scale = units > 0 ? rect->ScreenRect().height / units : 0;
        shown = {{"text", label->PlainText()}, {"size", label->FontSize() * scale}};
    });
    return shown;
}

nlohmann::json MainCar() {
    nlohmann::json car = nullptr;
    SceneObject::ForEachLoadedObject([&](SceneObject& o) {
        if (!car.is_null() || !o.ActiveInHierarchy() || o.IsPendingRemoval()) return;
        auto* compositor = o.GetComponent<CarCompositor>();
        if (!compositor || !compositor->_isMainCar) return;
        Vec3 p = o.GetTransform().Position();
        car = {{"x", p.x}, {"z", p.z}};
    });
    return car;
}
}  // namespace

// Positions are screen pixels with the origin at the bottom left, as the input layer takes them.
extern "C" const char* convoy_page_state() {
    static std::string text;
    nlohmann::json scenes = nlohmann::json::array();
    for (Scene* scene : Scenes::LoadedScenes()) scenes.push_back(scene->Name());
    const Rect safe = Screen::SafeArea();
    nlohmann::json state = {{"frame", Time::FrameCount()},
                            {"screen", {Screen::Width(), Screen::Height()}},
                            {"safeArea", {safe.x, safe.y, safe.width, safe.height}},
                            {"scenes", scenes},
                            {"storedLevel", PlayerPrefsWrapper::Level()},
                            {"buttons", Buttons()},
                            {"controls", Controls()},
                            {"smallestText", SmallestText()},
                            {"notice", ShownText("NoticeText")},
                            {"keepingLine", ShownText("KeepingLine")},
                            {"car", MainCar()}};
    text = state.dump();
    return text.c_str();
}

// The page's env(safe-area-inset-*) in the canvas's pixels (the page multiplies its CSS pixels by
// the canvas's pixels per CSS pixel). Before the game runs there is nothing to tell.
extern "C" void convoy_set_screen_insets(float left, float top, float right, float bottom) {
    if (Engine* engine = Engine::CurrentOrNull()) engine->SetScreenInsets({left, top, right, bottom});
}

// What the page knows of the player's storage (1: kept for good, 3: not kept at all; anything else
// is a browser that may clear it), whether a newer build waits, and whether stored files were put
// aside (told once: a later call without them leaves them to be told).
extern "C" void convoy_set_page_notices(int keeping, int newBuildReady, int filesPutAside) {
    Engine* engine = Engine::CurrentOrNull();
    if (!engine) return;
    Engine::PageReport report;
    switch (keeping) {
        case 1: report.keeping = ProgressKeeping::ForGood; break;
        case 3: report.keeping = ProgressKeeping::NotKept; break;
        default: report.keeping = ProgressKeeping::MayBeCleared; break;
    }
    report.newBuildReady = newBuildReady != 0;
    report.filesPutAside = filesPutAside != 0;
    engine->SetPageReport(report);
}
