// What the camera shows of a level at the start placement: the road running on into the fog and
// the convoy whole above the banner, on tall phones and in wide windows.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "assembly/NextCarCompositor.h"
#include "car/game_fixture.h"
#include "engine/canvas/canvas_system.h"
#include "engine/services/ad_mediation_service.h"
#include "platform/canvas.h"
#include "platform/input.h"
#include "platform/physics.h"
#include "platform/rendering.h"

namespace {

struct ViewCase {
    const char* shape;
    int width, height;
    int trailingCarsInView;
};

std::vector<NextCarCompositor*> TrailingCars() {
    std::vector<NextCarCompositor*> cars;
    SceneObject::ForEachLoadedObject([&](SceneObject& o) {
        if (auto* car = o.GetComponent<NextCarCompositor>(); car && o.ActiveInHierarchy() && !o.IsPendingRemoval()) {
            cars.push_back(car);
        }
    });
    // Nearest the main car first.
    std::sort(cars.begin(), cars.end(), [](NextCarCompositor* a, NextCarCompositor* b) {
        return a->GetTransform().Position().z > b->GetTransform().Position().z;
    });
    return cars;
}

// A banner strip over the bottom edge, as the ad overlay draws it.
void ShowBanner() {
    RectTransform* overlay = RectTransform::Create("Overlay");
    overlay->Owner().AddComponent<Canvas>()->SetFitArea(Canvas::FitArea::WholeScreen);
    RectTransform* banner = RectTransform::Create("Banner", overlay);
    banner->SetAnchors({0.5f, 0}, {0.5f, 0});
    banner->SetPivot({0.5f, 0});
    banner->SetSizeDelta(kBannerSizeUnits);
    CanvasSystem::Get().ReserveScreenEdge(*banner);
}

// Every corner of the object's box collider lies on screen, above the safe area's bottom.
::testing::AssertionResult WholeAboveBanner(SceneObject& car, const Camera& camera) {
    auto* box = car.GetComponent<BoxCollider>();
    if (!box) return ::testing::AssertionFailure() << car.Name() << " has no box collider";
    const Rect safe = Screen::SafeArea();
    const Vec3 half = box->Size() * 0.5f;
    for (int i = 0; i < 8; ++i) {
        Vec3 corner = box->Center() + Vec3(i & 1 ? half.x : -half.x, i & 2 ? half.y : -half.y, i & 4 ? half.z : -half.z);
        Vec3 screen = camera.WorldToScreenPoint(car.GetTransform().TransformPoint(corner));
        if (screen.z <= 0 || screen.x < 0 || screen.x > safe.XMax() || screen.y < safe.y || screen.y > safe.YMax()) {
            return ::testing::AssertionFailure() << car.Name() << " corner " << i << " at (" << screen.x << ", "
                                                 << screen.y << ") outside x 0.." << safe.XMax() << ", y " << safe.y
                                                 << ".." << safe.YMax();
        }
    }
    return ::testing::AssertionSuccess();
}

// A fresh game with an empty level on a screen of the case's size, under a banner.
class CameraView : public GameFixture {
protected:
    void StartOnScreen(const ViewCase& c) {
        TearDown();
        SetUp();
        SetScreenSize(c.width, c.height);
        LoadLevel(EmptyLevel(400));
        ShowBanner();
        Frames(2);
    }
};

TEST_F(CameraView, TheStartPlacementShowsTheRoadAheadAndTheConvoyAboveTheBanner) {
    const ViewCase cases[] = {
        {"9:16", 540, 960, 3},   {"9:19.5", 720, 1560, 3}, {"9:21", 720, 1680, 3},
        {"16:9", 1280, 720, 2},  {"4:3", 1024, 768, 2},    {"21:9", 2520, 1080, 2},
    };
    for (const ViewCase& c : cases) {
        SCOPED_TRACE(c.shape);
        StartOnScreen(c);
        // One pickup's worth of parts at a time until the third trailing car is made.
        for (int i = 0; i < 60 && TrailingCars().size() < 3; ++i) TapKey(Key::K);
        ASSERT_EQ(TrailingCars().size(), 3u);
        Seconds(4);  // the rig's glides back and up, and its slow climb, are over

        Camera* camera = Camera::Main();
        ASSERT_NE(camera, nullptr);
        EXPECT_TRUE(WholeAboveBanner(Car()->Owner(), *camera));
        std::vector<NextCarCompositor*> trailing = TrailingCars();
        for (int i = 0; i < c.trailingCarsInView; ++i) {
            EXPECT_TRUE(WholeAboveBanner(trailing[static_cast<size_t>(i)]->Owner(), *camera)) << "trailing car " << i + 1;
        }
        // The road is seen well into the fog, which starts 45 units out and hides all past 140.
        Vec3 ahead = camera->WorldToScreenPoint(CarTransform().Position() + Vec3(0, 0, 120));
        EXPECT_GT(ahead.z, 0.0f);
        EXPECT_LT(ahead.y, static_cast<float>(c.height)) << "the road 120 units ahead is below the top edge";
    }
}

// Each trailing car takes the rig one back and one up while the view looks down far less steeply:
// a long chain would sink the main car off the bottom of the screen and into the fog.
TEST_F(CameraView, TheMainCarStaysInViewAndOutOfTheFogBehindALongChain) {
    const ViewCase cases[] = {{"9:16", 540, 960, 0}, {"16:9", 1280, 720, 0}};
    for (const ViewCase& c : cases) {
        SCOPED_TRACE(c.shape);
        StartOnScreen(c);
        for (int i = 0; i < 2000 && TrailingCars().size() < 94; ++i) TapKey(Car()->Index() < static_cast<int>(Car()->CarParts().size()) ? Key::K : Key::L);
        ASSERT_EQ(TrailingCars().size(), 94u);
        Seconds(4);

        Camera* camera = Camera::Main();
        ASSERT_NE(camera, nullptr);
        EXPECT_TRUE(WholeAboveBanner(Car()->Owner(), *camera));
        EXPECT_LT(glm::length(CarTransform().Position() - camera->GetTransform().Position()), 45.0f)
            << "the main car is in the fog, which starts 45 units out";
    }
}

}  // namespace
