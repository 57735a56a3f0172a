// The ground beside the road, as the window draws it for each scenery theme: the sun must light
// its facets unevenly, so it never reads as one flat colour, and snow must not be the white of
// the banner under it.
#include <algorithm>
#include <cmath>
#include <vector>

#include "content/content.h"
#include "content/level_file.h"
#include "content/level_scene.h"
#include "storage/temp_data_folder.h"
#include "window_fixture.h"

namespace {

// The car reads the player's garage from the stored settings: they live in a folder of the test's own.
class GroundLook : public WindowTest, public ::testing::WithParamInterface<SceneryTheme> {
protected:
    TempDataFolder folder_;
};

TEST_P(GroundLook, FacetsCatchTheLightUnevenlyAndAreNeverBannerWhite) {
    RegisterContent();
    LevelDescription level;
    level.name = std::string("Ground") + SceneryThemeName(GetParam());
    level.trackLength = level.finishZ = 200;
    level.scenery.theme = GetParam();
    level.scenery.trees = 0;
    level.scenery.fog = false;
    Render(
        [&](Scene& scene) {
            BuildLevelScene(scene, level);
            // Fog fades the far field by depth: without it, what differs is the light alone.
            RenderSettings::SetFogEnabled(false);
        },
        3);
    Camera* camera = Camera::Main();
    ASSERT_NE(camera, nullptr);
    // Points of the field either side of the road ahead of the car, where the screen shows them,
    // within one of the bands of colour the field is laid out in.
    std::vector<float> brightness;
    for (int side = -1; side <= 1; side += 2) {
        for (float x = kLevelRoadEdge + 2; x < kLevelRoadEdge + 12; x += 1.3f) {
            for (float z = 21.5f; z < 27.5f; z += 1.3f) {
                Vec3 at = camera->WorldToScreenPoint(Vec3(side * x, 0.0f, z));
                int px = static_cast<int>(at.x), py = kHeight - 1 - static_cast<int>(at.y);
                if (at.z <= 0 || px < 0 || py < 0 || px >= kWidth || py >= kHeight) continue;
                Color c = window_->LastFrame().At(px, py);
                EXPECT_LT(std::min({c.r, c.g, c.b}), 0.95f) << SceneryThemeName(GetParam()) << " ground at " << px
                                                            << "," << py << " is " << Describe(c);
                brightness.push_back(0.299f * c.r + 0.587f * c.g + 0.114f * c.b);
            }
        }
    }
    ASSERT_GE(brightness.size(), 20u) << "the field is in view";
    auto [lo, hi] = std::minmax_element(brightness.begin(), brightness.end());
    EXPECT_GT(*hi - *lo, 0.05f) << SceneryThemeName(GetParam()) << ": the field is one flat colour";
}

INSTANTIATE_TEST_SUITE_P(Themes, GroundLook,
                         ::testing::Values(SceneryTheme::Meadow, SceneryTheme::Desert, SceneryTheme::Snow,
                                           SceneryTheme::Dusk),
                         [](const auto& test) { return std::string(SceneryThemeName(test.param)); });

}  // namespace
