// A running engine with the game's real content: level scenes built from level data made in
// the test, or the shipped levels, on the simulated clock, with stored settings in a fresh folder.
// Each frame builds what a window would draw and drops it, so faults in building it show here.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

#include "assembly/CarCompositor.h"
#include "assembly/CarDecompositor.h"
#include "content/content.h"
#include "content/level_file.h"
#include "backend/headless/headless_backend.h"
#include "content/level_scene.h"
#include "engine/engine.h"
#include "engine/scripted_input.h"
#include "platform/files.h"
#include "platform/random.h"
#include "platform/scene_object.h"
#include "platform/scenes.h"

class GameFixture : public ::testing::Test {
protected:
    void SetUp() override {
        static std::atomic<int> counter{0};
        dataDir_ = std::filesystem::temp_directory_path() /
                   ("convoy-game-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        std::filesystem::remove_all(dataDir_);
        std::filesystem::create_directories(dataDir_);
        DataFolder::SetPath(dataDir_.string());
        EngineSettings settings;
        settings.seed = 7;
        settings.screenWidth = 540;
        settings.screenHeight = 960;
        engine_ = std::make_unique<Engine>(settings);
        headless_.SetSize(settings.screenWidth, settings.screenHeight);
        engine_->SetPresenter(&headless_);
        // The tests add and knock off parts with the developer's keys.
        engine_->SetDebugControls(true);
        Random::Seed(7);
        RegisterContent();
    }

    void TearDown() override {
        pointer_.reset();
        engine_.reset();
        DataFolder::SetPath("");
        std::error_code ec;
        std::filesystem::remove_all(dataDir_, ec);
    }

    // A level with nothing on the road but what the test adds, and the finish far away.
    static LevelDescription EmptyLevel(float length = 120) {
        LevelDescription level;
        level.name = "TestLevel";
        level.trackLength = length;
        level.finishZ = length;
        level.scenery.fog = false;
        level.scenery.trees = 0;
        return level;
    }

    // Builds the level as the only scene: no main scene, so nothing ends the game.
    Scene* LoadLevel(const LevelDescription& level) {
        Scenes::Register(level.name, [level](Scene& scene) { BuildLevelScene(scene, level); });
        return engine_->LoadSceneNow(level.name);
    }

    // The level as the main scene loads it for stored level 1, with the game monitor and the UI:
    // wins and losses count.
    void PlayInMain(LevelDescription level) {
        level.name = "Level1";
        Scenes::Register("Level1", [level](Scene& scene) { BuildLevelScene(scene, level); });
        engine_->LoadSceneNow("Main");
        for (int i = 0; i < 120 && !(Car() && Car()->HasStarted()); ++i) Frames(1);
        ASSERT_NE(Car(), nullptr) << "the level scene loads next to the main scene";
    }

    CarCompositor* Car() const { return SceneObject::FindFirstObjectOfType<CarCompositor>(); }
    CarDecompositor* Decompositor() const { return Car() ? Car()->Decompositor() : nullptr; }
    // The parts on the main car and its trailing cars.
    int PartsOn() const {
        int n = 0;
        for (const auto& p : Decompositor()->AllOpennedPartsFromAllCar()) n += p ? 1 : 0;
        return n;
    }
    Transform& CarTransform() const { return Car()->GetTransform(); }

    // The screen as the engine and the headless presenter both see it.
    void SetScreenSize(int width, int height) {
        engine_->SetScreenSize(width, height);
        headless_.SetSize(width, height);
    }
    void Frames(int n) { engine_->RunFrames(n); }
    void Seconds(double s) { engine_->RunSeconds(s); }

    // Pointer input through the input layer, as the window would deliver it.
    class Pointer : public InputSource {
    public:
        void Poll(long long, std::vector<InputEvent>& out) override {
            out.insert(out.end(), pending_.begin(), pending_.end());
            pending_.clear();
        }
        void Down(Vec2 at) { pending_.push_back({InputEvent::Type::PointerDown, at}); }
        void Move(Vec2 at) { pending_.push_back({InputEvent::Type::PointerMove, at}); }
        void Up(Vec2 at = {0, 0}) { pending_.push_back({InputEvent::Type::PointerUp, at}); }
        void Key(::Key key, bool down) {
            InputEvent e{down ? InputEvent::Type::KeyDown : InputEvent::Type::KeyUp, {0, 0}};
            e.key = key;
            pending_.push_back(e);
        }

    private:
        std::vector<InputEvent> pending_;
    };

    Pointer& Input() {
        if (!pointer_) {
            pointer_ = std::make_unique<Pointer>();
            engine_->AddInputSource(pointer_.get());
        }
        return *pointer_;
    }

    // One frame with the key held, then released.
    void TapKey(::Key key) {
        Input().Key(key, true);
        Frames(1);
        Input().Key(key, false);
        Frames(1);
    }

    HeadlessBackend headless_{540, 960, 1.0 / 60.0, HeadlessFrames::Extract};
    std::unique_ptr<Engine> engine_;
    std::unique_ptr<Pointer> pointer_;
    std::filesystem::path dataDir_;
};
