// The main scene as the game builds it, on the simulated clock, with the real stored settings in
// a temporary data folder and small stand-in level scenes (a root and a "Finish") under every
// level name, so the flow runs without the tracks. Input goes through the engine's input layer.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "content/main_scene.h"
#include "content/start_menu_scene.h"
#include "engine/engine.h"
#include "engine/services/service_support.h"
#include "flow/GameMonitor.h"
#include "flow/LevelSystem.h"
#include "flow/RSceneManager.h"
#include "platform/canvas.h"
#include "platform/log.h"
#include "platform/random.h"
#include "platform/scenes.h"
#include "platform/stored_settings.h"
#include "platform/time.h"
#include "storage/PlayerPrefsWrapper.h"
#include "storage/temp_data_folder.h"

// Events handed to the engine on the next frame it runs.
class QueuedInput : public InputSource {
public:
    void Poll(long long /*frame*/, std::vector<InputEvent>& out) override {
        if (frames_.empty()) return;
        for (const InputEvent& e : frames_.front()) out.push_back(e);
        frames_.pop_front();
    }
    void At(size_t frameFromNow, InputEvent event) {
        while (frames_.size() <= frameFromNow) frames_.emplace_back();
        frames_[frameFromNow].push_back(event);
    }
    bool Empty() const { return frames_.empty(); }

private:
    std::deque<std::vector<InputEvent>> frames_;
};

class FlowTest : public ::testing::Test {
protected:
    void SetUp() override {
        Random::Seed(5);
        services::ConsentFlags::Reload();
        // The tests win levels and reset the stored level with the developer's keys.
        engine.SetDebugControls(true);
        engine.AddInputSource(&input);
        RegisterMainScene();
        RegisterStartMenuScene();
        for (int i = 1; i <= 100; ++i) RegisterLevel("Level" + std::to_string(i));
    }
    void TearDown() override { engine.RemoveInputSource(&input); }

    void RegisterLevel(const std::string& name) {
        Scenes::Register(name, [this, name](Scene& scene) {
            ++builds[name];
            SceneObject* root = scene.CreateObject("LevelRoot " + name);
            SceneObject* finish = SceneObject::Create("Finish", &root->GetTransform());
            finish->SetTag("Finish");
            finish->GetTransform().SetPosition({0, 0, 60});
        });
    }

    void StoreProgress(int level, int maxReached) {
        PlayerPrefsWrapper::SetMaxLevelReached(maxReached);
        PlayerPrefsWrapper::SetLevel(level);
    }

    // Loads "Main" as the game does and runs until its first level scene is in.
    void StartMain(int frames = 3) {
        engine.LoadSceneNow("Main");
        engine.RunFrames(frames);
    }
    void Frames(int n) { engine.RunFrames(n); }

    void PressKey(Key key) {
        input.At(0, {InputEvent::Type::KeyDown, {0, 0}, key});
        input.At(1, {InputEvent::Type::KeyUp, {0, 0}, key});
        engine.RunFrames(2);
    }
    // A press and release on the middle of a canvas element, as a player taps it.
    void Tap(const std::string& objectName) {
        SceneObject* target = Find(objectName);
        ASSERT_NE(target, nullptr) << objectName;
        RectTransform* rect = RectTransform::Of(*target);
        ASSERT_NE(rect, nullptr) << objectName;
        Vec2 at = rect->ScreenRect().Center();
        input.At(0, {InputEvent::Type::PointerDown, at, Key::Unknown});
        input.At(1, {InputEvent::Type::PointerUp, at, Key::Unknown});
        engine.RunFrames(2);
    }

    static SceneObject* Find(const std::string& name) {
        SceneObject* found = nullptr;
        SceneObject::ForEachLoadedObject([&](SceneObject& o) {
            if (!found && o.Name() == name && !o.IsPendingRemoval()) found = &o;
        });
        return found;
    }
    static bool Shown(const std::string& name) {
        SceneObject* o = Find(name);
        return o && o->ActiveInHierarchy();
    }
    static std::vector<std::string> LoadedLevelScenes() {
        std::vector<std::string> names;
        for (Scene* s : Scenes::LoadedScenes()) {
            if (s->Name().rfind("Level", 0) == 0) names.push_back(s->Name());
        }
        return names;
    }
    template <class T> static T* FindComponent() {
        T* found = nullptr;
        SceneObject::ForEachLoadedObject([&](SceneObject& o) {
            if (!found) found = o.GetComponent<T>();
        });
        return found;
    }

    // Level-progression events as the analytics service recorded them: "Start 3", "Complete 3 0".
    std::vector<std::string> ProgressionEvents() const {
        std::vector<std::string> out;
        std::ifstream in(folder.File("analytics.jsonl"));
        std::string line;
        while (std::getline(in, line)) {
            if (line.empty()) continue;
            auto record = nlohmann::json::parse(line, nullptr, false);
            if (record.is_discarded() || record.value("call", "") != "progressionEvent") continue;
            const auto& args = record["args"];
            std::string text = args.value("status", "?") + " " + args.value("progression01", "?");
            if (args.contains("score")) text += " " + std::to_string(args["score"].get<int>());
            out.push_back(text);
        }
        return out;
    }

    TempDataFolder folder;
    Engine engine;
    QueuedInput input;
    LogCapture log;
    std::map<std::string, int> builds;
};
