// Frames drawn between physics steps show the car and the camera part of the way between them,
// so at any display rate every frame moves the picture on by about the same distance; and
// drawing that way changes nothing the game simulates.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <numeric>
#include <string>
#include <vector>

#include "car/game_fixture.h"
#include "engine/rendering/render_world.h"
#include "platform/log.h"
#include "storage/temp_data_folder.h"

namespace {

bool Under(const Transform* t, const Transform& root) {
    for (; t; t = t->Parent()) {
        if (t == &root) return true;
    }
    return false;
}

class SmoothMotion : public GameFixture, public ::testing::WithParamInterface<int> {
protected:
    // Where the last frame drew the main car (its first mesh) and the camera, along the road.
    struct Drawn {
        float car = 0, camera = 0;
    };
    Drawn LastDrawn() {
        const FrameView& view = headless_.LastView();
        Drawn drawn;
        drawn.camera = view.cameraPosition.z;
        auto item = std::find_if(view.items.begin(), view.items.end(),
                                 [&](const DrawItem& i) { return Under(i.source, CarTransform()); });
        EXPECT_NE(item, view.items.end()) << "the main car is drawn";
        if (item != view.items.end()) drawn.car = item->model[3].z;
        return drawn;
    }
};

// Per frame: the distance the drawn car and camera moved on, checked against their mean.
void ExpectEvenSteps(const std::vector<float>& advance, const std::string& what, int hz) {
    ASSERT_FALSE(advance.empty());
    float mean = std::accumulate(advance.begin(), advance.end(), 0.0f) / static_cast<float>(advance.size());
    ASSERT_GT(mean, 0.0f) << what << " drives on at " << hz << " Hz";
    for (size_t i = 0; i < advance.size(); ++i) {
        EXPECT_GT(advance[i], 0.5f * mean) << what << " at " << hz << " Hz, frame " << i << ": a repeated picture";
        EXPECT_LT(advance[i], 1.5f * mean) << what << " at " << hz << " Hz, frame " << i << ": a jump";
    }
}

TEST_P(SmoothMotion, EveryFrameMovesTheCarAndTheCameraOnByAboutTheSameDistance) {
    const int hz = GetParam();
    PlayInMain(EmptyLevel(400));
    Frames(30);  // under way, the camera settled behind the car
    std::vector<float> car, camera;
    Drawn before = LastDrawn();
    for (int frame = 0; frame < hz; ++frame) {
        engine_->RunFrame(1.0 / hz);
        Drawn now = LastDrawn();
        car.push_back(now.car - before.car);
        camera.push_back(now.camera - before.camera);
        before = now;
    }
    ExpectEvenSteps(car, "the main car", hz);
    ExpectEvenSteps(camera, "the camera", hz);
    EXPECT_EQ(RenderStats::LastFrame().repeatedFrames, 0);
}

INSTANTIATE_TEST_SUITE_P(DisplayRates, SmoothMotion, ::testing::Values(60, 90, 120, 144),
                         [](const auto& info) { return std::to_string(info.param) + "Hz"; });

// Drawn where the last step left it, a 60 Hz display repeats one picture in six.
TEST_F(GameFixture, WithoutDrawingBetweenStepsEverySixthFrameRepeatsAt60Hz) {
    engine_->System<RenderWorld>().drawBetweenSteps = false;
    PlayInMain(EmptyLevel(400));
    Frames(30);
    long long before = RenderStats::LastFrame().repeatedFrames;
    Frames(60);
    EXPECT_EQ(RenderStats::LastFrame().repeatedFrames - before, 10);
}

// The game as it plays with its picture built every frame, frame by frame: the car's placement
// to the bit, its parts, and every log line. Each play has an engine and a data folder of its own.
std::vector<std::string> PlayedTrace(bool drawBetweenSteps) {
    TempDataFolder data;
    LogCapture log;
    EngineSettings settings;
    settings.seed = 11;
    Engine engine(settings);
    HeadlessBackend headless(540, 960, 1.0 / 60.0, HeadlessFrames::Extract);
    engine.SetPresenter(&headless);
    engine.System<RenderWorld>().drawBetweenSteps = drawBetweenSteps;
    Random::Seed(11);
    RegisterContent();
    LevelDescription level;
    level.name = "Level1";
    level.trackLength = level.finishZ = 160;
    level.scenery.trees = 0;
    level.roadParts = {{0, 20}, {0.5f, 30}, {-0.5f, 40}, {0, 50}};
    level.diamonds = {{1, 25}, {-1, 45}};
    LevelObstacle barrel;
    barrel.kind = ObstacleKind::Cylinder;
    barrel.z = 60;
    level.obstacles = {barrel};
    Scenes::Register("Level1", [level](Scene& scene) { BuildLevelScene(scene, level); });
    engine.LoadSceneNow("Main");
    std::vector<std::string> trace;
    // Frame times of a display at 144 Hz with a late frame now and then.
    const double deltas[] = {1.0 / 144, 1.0 / 144, 1.0 / 60, 1.0 / 144, 0.05};
    for (int frame = 0; frame < 1500 && !engine.QuitRequested(); ++frame) {
        engine.RunFrame(deltas[frame % 5]);
        CarCompositor* car = SceneObject::FindFirstObjectOfType<CarCompositor>();
        if (!car) continue;
        Vec3 p = car->GetTransform().Position();
        char line[96];
        std::snprintf(line, sizeof line, "%d %a %a %a %zu", frame, p.x, p.y, p.z,
                      car->Decompositor()->AllOpennedPartsFromAllCar().size());
        trace.push_back(line);
    }
    for (const std::string& text : log.Texts()) trace.push_back("log " + text);
    return trace;
}

TEST(SmoothMotionPlay, DrawingBetweenStepsChangesNothingTheGameSimulates) {
    std::vector<std::string> between = PlayedTrace(true);
    std::vector<std::string> atSteps = PlayedTrace(false);
    ASSERT_GT(between.size(), 100u);
    EXPECT_EQ(between, atSteps);
}

}  // namespace
