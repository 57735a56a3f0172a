// Particles marked to go over the canvas are drawn after the menus and the HUD, with their own
// blending, and nothing in the scene hides them; the others stay among the scene's objects.
#include "platform/canvas.h"
#include "platform/effects.h"
#include "window_fixture.h"

namespace {

const Color kPanel = Color(0.1f, 0.2f, 0.9f, 1.0f);
const Color kBox = Color(0.1f, 0.8f, 0.2f, 1.0f);
const Color kParticle = Color(0.95f, 0.1f, 0.05f, 1.0f);

struct OverlayCase {
    const char* name;
    bool overCanvas;
    ParticleBlend blend;
    bool panel;  // an opaque canvas panel over the whole screen
    bool box;    // a solid box between the camera and the particle
    Color expected;
};

class ParticleOverlay : public WindowTest, public ::testing::WithParamInterface<OverlayCase> {};

TEST_P(ParticleOverlay, CentreShowsWhatIsDrawnLast) {
    const OverlayCase& c = GetParam();
    ParticleEffect* effect = nullptr;
    const FrameImage& before = Render([&](Scene& scene) {
        AddCamera(scene);
        if (c.box) AddBox(scene, {0, 0, 2.0f}, {1.5f, 1.5f, 0.2f}, kBox);
        SceneObject* holder = scene.CreateObject("Burst");
        holder->GetTransform().SetPosition({0, 0, 4.0f});
        ParticleSettings settings;
        settings.shape = EmitterShape::Point;
        settings.startSpeed = 0.0f;
        settings.startLifetime = 10.0f;
        settings.startSize = 2.0f;
        settings.startColor = kParticle;
        effect = holder->AddComponent<ParticleEffect>(settings);
        holder->AddComponent<ParticleRenderer>(ParticleShape::Square, c.blend)->overCanvas = c.overCanvas;
        if (c.panel) {
            auto* root = RectTransform::Create("Menu");
            root->Owner().AddComponent<Canvas>();
            auto* panel = RectTransform::Create("Panel", root);
            panel->SetAnchors({0, 0}, {1, 1});
            panel->SetSizeDelta({0, 0});
            panel->Owner().AddComponent<Image>()->SetColor(kPanel);
        }
    });
    Color behind = c.panel ? kPanel : c.box ? kBox : Color::Black();
    ASSERT_TRUE(Near(before.At(kWidth / 2, kHeight / 2), behind)) << Describe(before.At(kWidth / 2, kHeight / 2));

    ASSERT_NE(effect, nullptr);
    effect->Emit(1);
    const FrameImage& image = RenderAgain();
    Color centre = image.At(kWidth / 2, kHeight / 2);
    EXPECT_TRUE(Near(centre, c.expected, 6.0f / 255.0f)) << Describe(centre) << " wanted " << Describe(c.expected);
    // Away from the particle the frame is as it was.
    Color corner = image.At(4, 4);
    Color wantedCorner = c.panel ? kPanel : Color::Black();
    EXPECT_TRUE(Near(corner, wantedCorner)) << Describe(corner);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ParticleOverlay,
    ::testing::Values(
        OverlayCase{"OverCanvasCoversThePanel", true, ParticleBlend::Alpha, true, false, kParticle},
        OverlayCase{"AdditiveOverCanvasLightensThePanel", true, ParticleBlend::Additive, true, false,
                    Color(1.0f, 0.3f, 0.95f, 1.0f)},
        OverlayCase{"InSceneStaysUnderThePanel", false, ParticleBlend::Alpha, true, false, kPanel},
        OverlayCase{"OverCanvasIsNotHiddenByASolidObject", true, ParticleBlend::Alpha, false, true, kParticle},
        OverlayCase{"InSceneIsHiddenByASolidObject", false, ParticleBlend::Alpha, false, true, kBox}),
    [](const ::testing::TestParamInfo<OverlayCase>& test) { return std::string(test.param.name); });

}  // namespace
